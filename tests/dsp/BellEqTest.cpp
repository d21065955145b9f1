/*
 * Checks the design of a single bell filter and the band that glides through it, at 48 kHz
 * throughout. The MatchedBell tests call the design directly and read its coefficients or
 * magnitudes. The BellBand tests go through BandRunner, which holds the band and a 16-sample
 * counter and keeps one order on each sample: ramps forward, possible redesign, filtering in
 * place. Its step reports whether the band really redesigned, so the tests can pin down when a
 * glide ends or switches the band off, and then look at the filter state.
 */
#include "BellBand.h"
#include "BiquadCoeffs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr double kFs = 48000.0;

void expectCoeffs (const cvn::BiquadCoeffs& c, const cvn::BiquadCoeffs& expected, double tolerance)
{
    EXPECT_NEAR (c.b0, expected.b0, tolerance);
    EXPECT_NEAR (c.b1, expected.b1, tolerance);
    EXPECT_NEAR (c.b2, expected.b2, tolerance);
    EXPECT_NEAR (c.a1, expected.a1, tolerance);
    EXPECT_NEAR (c.a2, expected.a2, tolerance);
}

// Exact comparison, with no tolerance: a coefficient that differs in its last bit counts as
// different, and a NaN never counts as the same.
bool sameCoeffs (const cvn::BiquadCoeffs& x, const cvn::BiquadCoeffs& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

std::vector<double> sweep()
{
    // DC and Nyquist are listed by hand because the geometric walk reaches neither: it starts at 1
    // Hz, grows by 5 % and stops below 24 kHz after 207 values.
    std::vector<double> f { 0.0, kFs / 2.0 };
    for (double x = 1.0; x < kFs / 2.0; x *= 1.05)
        f.push_back (x);
    return f;
}

TEST (MatchedBell, KnownDesignsAt1kHz)
{
    struct Case
    {
        double gainDb;
        cvn::BiquadCoeffs expected;
    };

    // The second row is the first turned upside down: numerator and denominator swap and are
    // divided by the boost's b0. So b0 becomes 1 / 1.065768 = 0.93829 and a1 becomes -1.868105 /
    // 1.065768 = -1.752825.
    const Case cases[] = {
        { 6.0, { 1.065768, -1.868105, 0.818363, -1.859977, 0.876003 } },
        { -6.0, { 0.93829, -1.745199, 0.821945, -1.752825, 0.767862 } },
    };

    for (const auto& c : cases)
    {
        const auto bell = cvn::matchedBell (1000.0, c.gainDb, 0.7, kFs);
        expectCoeffs (bell, c.expected, 1e-6);
        EXPECT_NEAR (bell.magnitude (1000.0, kFs), std::pow (10.0, c.gainDb / 20.0), 1e-12);
        EXPECT_NEAR (bell.magnitude (0.0, kFs), 1.0, 1e-12);
    }
}

TEST (MatchedBell, CutIsTheExactInverseOfTheBoost)
{
    struct Case
    {
        double frequency, gainDb, q;
    };

    // 5 Hz, 30 kHz and Q 0.01 lie outside the design's limits; boost and cut must be limited alike
    // for the product to stay at 1.
    const Case cases[] = {
        { 1000.0, 6.0, 0.7 }, { 80.0, 18.0, 10.0 }, { 18000.0, 12.0, 0.3 },
        { 5.0, 3.0, 1.0 },    { 30000.0, 9.0, 2.0 }, { 440.0, 0.25, 0.01 },
    };

    for (const auto& c : cases)
    {
        const auto boost = cvn::matchedBell (c.frequency, c.gainDb, c.q, kFs);
        const auto cut = cvn::matchedBell (c.frequency, -c.gainDb, c.q, kFs);
        for (const auto f : sweep())
            ASSERT_NEAR (boost.magnitude (f, kFs) * cut.magnitude (f, kFs), 1.0, 1e-9) << c.frequency << " Hz at " << f;
    }
}

TEST (MatchedBell, CentreGainIsExactEvenNearNyquist)
{
    struct Case
    {
        double frequency, gainDb, q;
    };

    const Case cases[] = { { 18000.0, 18.0, 0.3 }, { 18000.0, -18.0, 0.3 }, { 20000.0, 18.0, 10.0 }, { 20.0, 18.0, 0.3 } };

    for (const auto& c : cases)
    {
        const auto bell = cvn::matchedBell (c.frequency, c.gainDb, c.q, kFs);
        EXPECT_NEAR (20.0 * std::log10 (bell.magnitude (c.frequency, kFs)), c.gainDb, 1e-9) << c.frequency;
        EXPECT_NEAR (bell.magnitude (0.0, kFs), 1.0, 1e-9) << c.frequency;
    }
}

TEST (MatchedBell, CentreIsLimitedTo10HzAnd049TimesTheRateAndQTo005)
{
    struct Case
    {
        double requested, requestedQ, designed, designedQ;
    };

    // Pairs each request with the setting it must be designed as. The upper limit is 0.49 * 48000
    // = 23520 Hz, so 24000 and 30000 Hz both end there.
    const Case cases[] = {
        { 30000.0, 2.0, 23520.0, 2.0 }, { 24000.0, 2.0, 23520.0, 2.0 }, { 5.0, 2.0, 10.0, 2.0 },
        { 0.0, 2.0, 10.0, 2.0 },        { 1000.0, 0.01, 1000.0, 0.05 },
    };

    // The Q floor sits at 0.05, not above it.
    EXPECT_FALSE (sameCoeffs (cvn::matchedBell (1000.0, 9.0, 0.05, kFs), cvn::matchedBell (1000.0, 9.0, 0.06, kFs)));

    for (const auto& c : cases)
    {
        for (const auto gain : { 9.0, -9.0 })
        {
            const auto bell = cvn::matchedBell (c.requested, gain, c.requestedQ, kFs);
            EXPECT_TRUE (sameCoeffs (bell, cvn::matchedBell (c.designed, gain, c.designedQ, kFs))) << c.requested;
            // At 10 Hz the numerator solve divides by a tiny sin^4, which costs a few digits.
            EXPECT_NEAR (20.0 * std::log10 (bell.magnitude (c.designed, kFs)), gain, 1e-6) << c.requested;
        }
    }
}

TEST (MatchedBell, ZeroGainIsTheIdentity)
{
    // 30 kHz is above the centre limit, so a clamped setting has to give the identity too.
    for (const auto f : { 20.0, 1000.0, 30000.0 })
    {
        const auto bell = cvn::matchedBell (f, 0.0, 0.7, kFs);
        EXPECT_TRUE (sameCoeffs (bell, cvn::BiquadCoeffs {}));
        for (const auto x : sweep())
            ASSERT_EQ (bell.magnitude (x, kFs), 1.0);
    }
}

// Drives a band the way the strip's render loop does: advance every sample, redesign
// every 16th sample starting with the first, filter while active.
struct BandRunner
{
    cvn::BellBand band;
    int counter = 0;
    // Finding these values still in place after update means that nothing was redesigned.
    const cvn::BiquadCoeffs sentinel { 9.0, 9.0, 9.0, 9.0, 9.0 };

    explicit BandRunner (const cvn::EqBand& settings)
    {
        // 30 ms at 48 kHz makes a glide 1440 samples long. The targets then snap, so the runner
        // starts out at its settings.
        band.setLength (cvn::rampLength (kFs, 30.0));
        band.setTargets (settings, true);
    }

    /** Runs one sample; returns true when that sample redesigned the band. */
    bool step (double* x, int channels)
    {
        // The ramps move first, so a redesign on this sample uses this sample's values.
        band.advance();
        bool redesigned = false;
        if (counter == 0)
        {
            // Only a redesign overwrites the sentinel.
            band.coeffs = sentinel;
            band.update (kFs);
            redesigned = ! sameCoeffs (band.coeffs, sentinel);
            // The sentinel must not reach the filter. Without a redesign the settings have not
            // moved since the last one, so computing from the ramps gives back the coefficients
            // that were overwritten.
            if (! redesigned)
                band.coeffs = designFromRamps();
        }
        counter = (counter + 1) % 16;
        if (band.active)
            band.process (x, channels);
        return redesigned;
    }

    cvn::BiquadCoeffs designFromRamps() const
    {
        return cvn::matchedBell (std::exp (band.logFrequency.value()), band.gain.value(), std::exp (band.logQ.value()), kFs);
    }
};

TEST (BellBand, GainGlideRedesignsEvery16SamplesBoostThenCut)
{
    BandRunner runner ({ 1000.0, 6.0, 0.7 });
    double x[2] { 0.0, 0.0 };

    ASSERT_TRUE (runner.step (x, 2));
    EXPECT_TRUE (runner.band.active);
    expectCoeffs (runner.band.coeffs, cvn::matchedBell (1000.0, 6.0, 0.7, kFs), 1e-12);

    runner.band.setTargets ({ 1000.0, -6.0, 0.7 }, false);

    std::vector<double> designedGains;
    for (int i = 1; i < 3000; ++i)
    {
        x[0] = std::sin (0.13 * i);
        // The second channel feeds on its own filtered output, since step writes back into x, so
        // the two channels carry different signals.
        x[1] = 0.5 * x[1] + 0.25;
        const auto redesigned = runner.step (x, 2);
        // Sample 0 was the snapped design above, so redesigns fall on 16, 32 and so on up to 1440,
        // where the ramp lands. After that update has to leave the coefficients alone.
        ASSERT_EQ (redesigned, i % 16 == 0 && i <= 1440) << i;

        if (redesigned)
        {
            EXPECT_TRUE (sameCoeffs (runner.band.coeffs, runner.designFromRamps())) << i;
            EXPECT_TRUE (runner.band.active) << i;
            designedGains.push_back (runner.band.designedGain);
        }
    }

    // 30 ms at 48 kHz is 1440 samples: 90 redesigns, falling in gain, ending on the target.
    ASSERT_EQ (designedGains.size(), 90u);
    for (size_t i = 1; i < designedGains.size(); ++i)
        EXPECT_LT (designedGains[i], designedGains[i - 1]);
    EXPECT_GT (designedGains.front(), 0.0);
    EXPECT_EQ (designedGains.back(), -6.0);

    // Every boost design comes before every cut design.
    const auto firstCut = std::find_if (designedGains.begin(), designedGains.end(), [] (double g) { return g < 0.0; });
    EXPECT_TRUE (std::all_of (firstCut, designedGains.end(), [] (double g) { return g < 0.0; }));
    // An even glide from 6 to -6 dB meets 0 dB on sample 720, the 45th redesign; asking for more
    // than 40 designs before the first cut leaves some slack.
    EXPECT_GT (firstCut - designedGains.begin(), 40);
}

TEST (BellBand, RedesignLandingOnZeroSwitchesTheBandOffAndClearsState)
{
    BandRunner runner ({ 250.0, 6.0, 2.0 });
    double x[2] { 0.0, 0.0 };
    runner.step (x, 2);

    runner.band.setTargets ({ 250.0, 0.0, 2.0 }, false);

    int i = 1;
    for (; runner.band.active; ++i)
    {
        // The ramp lands on sample 1440, itself a redesign point; the bound allows two more
        // redesign periods before the test gives up.
        ASSERT_LT (i, 1440 + 32);
        x[0] = std::sin (0.05 * i);
        x[1] = -x[0];
        runner.step (x, 2);
        if (runner.band.active)
        {
            // State in use while the band is active shows that the zeros found below come from
            // switching off.
            ASSERT_NE (runner.band.state[0][0], 0.0);
        }
    }

    EXPECT_EQ (runner.band.gain.value(), 0.0);
    EXPECT_TRUE (sameCoeffs (runner.band.coeffs, cvn::BiquadCoeffs {}));
    for (const auto& z : runner.band.state)
    {
        EXPECT_EQ (z[0], 0.0);
        EXPECT_EQ (z[1], 0.0);
    }

    // From now on the band leaves samples untouched, bit for bit.
    for (int k = 0; k < 100; ++k)
    {
        const double in[2] { std::sin (0.3 * k), std::cos (0.7 * k) };
        double out[2] { in[0], in[1] };
        // Six redesign points fall within these 100 samples, so update must not switch the resting
        // band back on either.
        runner.step (out, 2);
        ASSERT_EQ (out[0], in[0]);
        ASSERT_EQ (out[1], in[1]);
    }
}

TEST (BellBand, UnchangedValuesAreNotRedesignedUntilAReset)
{
    BandRunner runner ({ 3000.0, -4.0, 1.5 });
    double x[2] { 0.0, 0.0 };
    ASSERT_TRUE (runner.step (x, 2));

    // Resending the same settings starts no glide and causes no redesign.
    for (int i = 1; i < 2000; ++i)
    {
        runner.band.setTargets ({ 3000.0, -4.0, 1.5 }, false);
        ASSERT_FALSE (runner.step (x, 2)) << i;
    }

    runner.band.reset();
    EXPECT_FALSE (runner.band.active);
    // A step calls update only with the counter at zero, so the redesign that the reset brings
    // about needs it there.
    runner.counter = 0;
    EXPECT_TRUE (runner.step (x, 2));
    EXPECT_TRUE (runner.band.active);
}

TEST (BellBand, FiltersAtTheDesignedGainAndDecaysToExactZero)
{
    BandRunner runner ({ 1000.0, 6.0, 0.7 });
    const auto w = 2.0 * 3.14159265358979323846 * 1000.0 / kFs;

    // Channel 1 carries the sine, channel 2 is a mono strip's unused lane.
    double peak = 0.0;
    // The tone has 48 samples per cycle, so its crests fall on samples. The filter gets the first
    // half second to settle before the peak is taken.
    for (int i = 0; i < 48000; ++i)
    {
        double x[2] { std::sin (w * i), 0.0 };
        runner.step (x, 1);
        if (i > 24000)
            peak = std::max (peak, std::abs (x[0]));
    }
    EXPECT_NEAR (peak, std::pow (10.0, 6.0 / 20.0), 1e-3);
    EXPECT_EQ (runner.band.state[1][0], 0.0);
    EXPECT_EQ (runner.band.state[1][1], 0.0);

    // Silence ends in exact zeros rather than a subnormal tail.
    double out = 1.0;
    for (int i = 0; i < 96000; ++i)
    {
        double x[2] { 0.0, 0.0 };
        runner.step (x, 1);
        out = x[0];
        // The two states come to rest together, never lingering both below the flush level.
        const auto& z = runner.band.state[0];
        ASSERT_TRUE ((z[0] == 0.0 && z[1] == 0.0) || std::max (std::abs (z[0]), std::abs (z[1])) >= 1e-25) << i;
    }
    EXPECT_EQ (out, 0.0);
    EXPECT_EQ (runner.band.state[0][0], 0.0);
    EXPECT_EQ (runner.band.state[0][1], 0.0);
}

} // namespace
