// The colour stage: shaper and level match, the exact clean path, the quiet-signal response of
// the saturation path, the compression colour, what the harmonics and the oversampling sound
// like, agreement of the scalar and vector paths, and bad input.

#include "ChannelStrip.h"
#include "ColourStage.h"
#include "StripTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace cvn
{
namespace
{
    using test::amplitudeAt;
    using test::sine;

    // Fields stand in the order setParameters takes them, because the tests fill this struct by
    // position: { 0.0, 0.0, 0.0, 12.0, 800.0, 1.0 } is 12 dB of drive, an 800 Hz tone and full
    // saturation. Moving a field would silently change the meaning of those braces. The defaults
    // switch off whatever colours, so {} doubles as the clean setting.
    struct Settings
    {
        double even = 0.0, odd = 0.0, mix = 0.0, drive = 0.0, tone = 1000.0, saturation = 0.0;
    };

    void apply (ColourStage& stage, const Settings& s)
    {
        stage.setParameters (s.even, s.odd, s.mix, s.drive, s.tone, s.saturation);
    }

    /** The per-sample formulas, or the block passes on the baseline or the vector path. */
    struct Path
    {
        const char* name;
        // The first flag picks the overload of process(), the second is handed to setVectorised().
        // The per-sample entry leaves both false.
        bool block, vectorised;
    };
    constexpr Path kPerSample { "per-sample path", false, false };

    // The path is chosen before prepare() and the settings follow it. Several tests read gains or
    // coefficients from the returned stage without running a sample, so they rely on settings made
    // right after prepare() applying at once instead of gliding.
    ColourStage prepared (double fs, const Settings& s, const Path& path = kPerSample)
    {
        ColourStage stage;
        stage.setVectorised (path.vectorised);
        stage.prepare (fs);
        apply (stage, s);
        return stage;
    }

    /** One host sample of `n` channels through the stage on `path`. */
    void step (ColourStage& stage, double* frame, int n, double depth, const Path& path)
    {
        if (! path.block)
            return stage.process (frame, n, depth);
        // With one channel, frame + 1 may point just past a single double. Forming that pointer is
        // legal as long as n is 1 and it is not read. The block here is one host sample long, so
        // the stage has to carry its state over from call to call.
        double* channels[2] = { frame, frame + 1 };
        stage.process (channels, n, &depth, 1);
    }

    /** One channel through the stage, the reduction depth constant; block paths take 61 samples at a time. */
    std::vector<double> render (ColourStage& stage, std::vector<double> x, double depth = 0.0, const Path& path = kPerSample)
    {
        if (! path.block)
        {
            for (auto& sample : x)
                stage.process (&sample, 1, depth);
            return x;
        }
        // 61 shares no factor with 64, so the block edges keep shifting against the 64-sample
        // delay. The last block takes what is left: 4000 samples make 65 full blocks and one of
        // 35.
        const std::vector<double> depths (61, depth);
        for (size_t start = 0; start < x.size(); start += 61)
        {
            double* channel = x.data() + start;
            stage.process (&channel, 1, depths.data(), static_cast<int> (std::min<size_t> (61, x.size() - start)));
        }
        return x;
    }

    /** Magnitudes of the first half of an in-place radix-2 FFT. */
    std::vector<double> spectrum (const std::vector<double>& x)
    {
        // The length must be a power of two, which nothing here checks. There is no window and no
        // scaling, so use the result for ratios between tones that fall on whole bins.
        const auto n = x.size();
        std::vector<std::complex<double>> a (x.begin(), x.end());
        // Bit-reversal reordering: j counts upwards with its bits mirrored, which for n = 8 gives
        // 4, 2, 6, 1, 5, 3, 7. The inner loop carries from the top bit downwards. Swapping when i
        // < j exchanges a pair once; without that test the second visit would undo the first.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }
        // Butterflies join neighbouring transforms of len / 2 points into one of len. The twiddle
        // wk restarts at 1 for every group, so the rounding of its repeated product cannot build
        // up beyond len / 2 steps.
        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto w = std::polar (1.0, -2.0 * kPi / static_cast<double> (len));
            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> wk (1.0, 0.0);
                for (size_t k = 0; k < len / 2; ++k, wk *= w)
                {
                    const auto u = a[i + k];
                    const auto v = a[i + k + len / 2] * wk;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                }
            }
        }
        // For real input the upper half mirrors the lower one, so dropping it loses nothing but
        // the bin at exactly half the rate.
        std::vector<double> magnitude (n / 2);
        for (size_t i = 0; i < n / 2; ++i)
            magnitude[i] = std::abs (a[i]);
        return magnitude;
    }

    /** Strongest component in (20 Hz, 14 kHz) relative to the one at `fundamental`, in dB. */
    double strongestBelow14kHz (const std::vector<double>& y, double fundamental, double fs)
    {
        const auto bins = spectrum (y);
        const auto hz = fs / static_cast<double> (y.size());
        double strongest = 0.0;
        // Starts at the first bin above 20 Hz, which leaves out DC: with 65536 samples at 48 kHz a
        // bin is 0.73 Hz wide and the search begins at bin 28. The fundamental has to lie at 14
        // kHz or higher, or it would be found as its own strongest alias.
        for (size_t k = static_cast<size_t> (20.0 / hz) + 1; static_cast<double> (k) * hz < 14000.0; ++k)
            strongest = std::max (strongest, bins[k]);
        return 20.0 * std::log10 (strongest / bins[static_cast<size_t> (std::lround (fundamental / hz))]);
    }

    /** Every path this CPU has. */
    std::vector<Path> paths()
    {
        // The vector path joins the list when the stage reports it as available, so on other
        // machines the tests pass without having run it.
        std::vector<Path> all { kPerSample, { "block baseline path", true, false } };
        if (ColourStage::vectorPathAvailable())
            all.push_back ({ "block vector path", true, true });
        return all;
    }
} // namespace

TEST (ColourStage, ShaperIsZeroAtZeroWithUnitSlopeAndBiased)
{
    EXPECT_EQ (ColourStage::shaper (0.0), 0.0);
    EXPECT_NEAR (ColourStage::shaper (1.0), 0.6981, 1e-4);
    // The negative side comes out larger than the positive one, 0.8378 against 0.6981. That
    // asymmetry is the bias in the test's name, and it is what gives the curve its even harmonics.
    EXPECT_NEAR (ColourStage::shaper (-1.0), -0.8378, 1e-4);
    // A central difference: the even-order terms of the curve cancel between +1e-6 and -1e-6, so
    // the bias does not disturb the slope and the remaining error is of the order of the step
    // squared.
    EXPECT_NEAR ((ColourStage::shaper (1e-6) - ColourStage::shaper (-1e-6)) / 2e-6, 1.0, 1e-9);
}

TEST (ColourStage, LevelMatchKeepsTheReferenceLevel)
{
    struct Case
    {
        double driveDb, gain;
    };
    for (const auto& c : { Case { 0.0, 1.022981 }, Case { 6.0, 1.085285 }, Case { 12.0, 1.282369 },
                           Case { 18.0, 1.797360 }, Case { 24.0, 2.957254 } })
    {
        // The stage's drive gain is compared with this value for exact equality below, so a
        // rearranged formula that differs in the last bit would fail.
        const auto drive = c.driveDb == 0.0 ? 1.0 : std::pow (10.0, c.driveDb / 20.0);
        EXPECT_NEAR (ColourStage::levelMatch (drive), c.gain, 1e-6) << c.driveDb << " dB";

        const auto stage = prepared (48000.0, { 0.0, 0.0, 0.0, c.driveDb, 1000.0, 1.0 });
        EXPECT_EQ (stage.getDriveGain(), drive) << c.driveDb << " dB";
        EXPECT_EQ (stage.getLevelMatchGain(), ColourStage::levelMatch (drive)) << c.driveDb << " dB";
    }
}

TEST (ColourStage, ColourOffIsAnExactSixtyFourSampleDelay)
{
    // Every amount that colours is off; the rest may be anything.
    const Settings settings[] = { {}, { 1.0, 1.0, 0.0, 24.0, 100.0, 0.0 }, { 0.3, 0.7, 0.0, 6.0, 10000.0, 0.0 } };

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> wide (-64.0, 64.0);
    std::vector<double> left (3000), right (3000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // One sample in seven is subnormal, at most 6.4e-309 in size, and would be lost if the
        // clean path flushed such values to zero or did arithmetic that rounds. On the right, one
        // in five is a negative zero, which an addition of +0.0 would turn positive.
        left[i] = i % 7 == 0 ? 1e-310 * wide (rng) : wide (rng);
        right[i] = i % 5 == 0 ? -0.0 : 0.25 * wide (rng);
    }

    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
        for (const auto& path : paths())
            for (const auto& s : settings)
            {
                auto stage = prepared (fs, s, path);
                for (size_t i = 0; i < left.size(); ++i)
                {
                    double frame[2] = { left[i], right[i] };
                    step (stage, frame, 2, 0.0, path);
                    const auto l = i >= 64 ? left[i - 64] : 0.0;
                    const auto r = i >= 64 ? right[i - 64] : 0.0;
                    // Bytes are compared because == treats -0.0 and 0.0 as equal. The first 64
                    // outputs must therefore be positive zeros.
                    ASSERT_EQ (std::memcmp (&frame[0], &l, sizeof l), 0) << i << " at " << fs << ", " << path.name;
                    ASSERT_EQ (std::memcmp (&frame[1], &r, sizeof r), 0) << i << " at " << fs << ", " << path.name;
                }
            }
}

TEST (ColourStage, HarmonicsMixZeroIgnoresEvenAndOdd)
{
    const auto x = sine (440.0, 0.5, 48000.0, 4000);
    for (const auto& path : paths())
    {
        auto plain = prepared (48000.0, { 0.0, 0.0, 0.0, 12.0, 800.0, 1.0 }, path);
        auto coloured = prepared (48000.0, { 1.0, 1.0, 0.0, 12.0, 800.0, 1.0 }, path);
        // Saturation is full and the reduction is 3 dB, so both stages are really colouring here;
        // equality does not come from the clean path. The vectors are compared sample by sample
        // without tolerance.
        EXPECT_EQ (render (plain, x, 3.0, path), render (coloured, x, 3.0, path)) << path.name;
    }
}

TEST (ColourStage, QuietSignalThroughTheSaturationIsOnlyLevelMatched)
{
    // Shelf and bell are undone exactly around a shaper of unit slope: what is left is the
    // level match, +0.197 dB, with the phase of the delayed input.
    const auto expected = ColourStage::levelMatch (1.0);
    EXPECT_NEAR (20.0 * std::log10 (expected), 0.197, 0.0005);

    for (const auto fs : { 48000.0, 96000.0 })
        for (const auto& path : paths())
            for (const auto f : { 200.0, 1000.0, 8000.0 })
            {
                auto stage = prepared (fs, { 0.0, 0.0, 0.0, 0.0, 1000.0, 1.0 }, path);
                const auto x = sine (f, 1e-4, fs, static_cast<size_t> (fs / 2), 0.4);
                const auto y = render (stage, x, 0.0, path);

                // Least-squares gain against the delayed input, and what it leaves unexplained.
                double xy = 0.0, xx = 0.0;
                // The first half of the render is left out so the filters can settle. It also
                // keeps i - 64 in range, since i starts at 12000 or later.
                for (size_t i = y.size() / 2; i < y.size(); ++i)
                {
                    xy += y[i] * x[i - 64];
                    xx += x[i - 64] * x[i - 64];
                }
                const auto gain = xy / xx;
                double residual = 0.0;
                for (size_t i = y.size() / 2; i < y.size(); ++i)
                    residual += (y[i] - gain * x[i - 64]) * (y[i] - gain * x[i - 64]);

                EXPECT_NEAR (gain, expected, 2e-4) << f << " Hz at " << fs << ", " << path.name;
                // What remains after the best gain is mostly phase error: a shift of p radians
                // leaves about sin p, so the limit allows roughly a thousandth of a radian. Being
                // one sample late at 8 kHz and 48 kHz would be 60 degrees and leave about 0.87.
                EXPECT_LT (std::sqrt (residual / xx), 1e-3) << f << " Hz at " << fs << ", " << path.name;
            }
}

TEST (ColourStage, CompressionColourFollowsTheReductionThirtyTwoSamplesLate)
{
    struct Case
    {
        double depth, amount;
    };
    // The amount is a hundredth of the depth in dB and stops at 0.12: 3 dB gives 0.03, 12 dB gives
    // 0.12, and 30 dB still gives 0.12.
    for (const auto& c : { Case { 6.0, 0.06 }, Case { 12.0, 0.12 }, Case { 30.0, 0.12 }, Case { 3.0, 0.03 }, Case { 0.0, 0.0 } })
    {
        auto stage = prepared (48000.0, {});
        for (int i = 0; i < 40; ++i)
        {
            double x = 0.0;
            // The depth is a one-sample pulse, so the amount must appear at exactly one sample and
            // be zero on either side. Smoothing of the depth would spread the pulse and fail the
            // test, as would a delay that is off by one.
            stage.process (&x, 1, i == 0 ? c.depth : 0.0);
            const auto expected = i == ColourStage::kReductionDelay ? c.amount : 0.0;
            ASSERT_NEAR (stage.getCompressionAmount(), expected, 1e-15) << c.depth << " dB, sample " << i;
        }
    }
}

TEST (ColourStage, CompressionColourAddsASecondHarmonicOfItsAmount)
{
    // v = u + c tanh(u)^2 for u = A sin: the second harmonic of c tanh(A sin)^2, integrated here.
    const double amplitude = 0.1, c = 0.06;
    double cosine = 0.0;
    for (int k = 0; k < 100000; ++k)
    {
        const auto theta = 2.0 * kPi * (k + 0.5) / 100000.0;
        const auto t = std::tanh (amplitude * std::sin (theta));
        // A midpoint sum for the cos 2θ Fourier coefficient: 2 / 100000 times the sum, hence the
        // division by 50000. The result is negative, because sin² is (1 - cos 2θ) / 2, so its
        // magnitude is taken. For small signals it is close to c A² / 2, here 0.0003.
        cosine += c * t * t * std::cos (2.0 * theta) / 50000.0;
    }
    const auto expected = std::abs (cosine);

    for (const auto& path : paths())
    {
        auto stage = prepared (48000.0, {}, path);
        // A constant depth of 6 dB is what yields the amount c = 0.06 used in the integral; the
        // two have to be changed together.
        const auto y = render (stage, sine (1000.0, amplitude, 48000.0, 72000), 6.0, path);
        EXPECT_NEAR (amplitudeAt (y, 24000, 2000.0, 48000.0), expected, 0.01 * expected) << path.name;
        // tanh² is an even function and adds nothing at the fundamental, so 1 kHz must keep its
        // input amplitude.
        EXPECT_NEAR (amplitudeAt (y, 24000, 1000.0, 48000.0), amplitude, 1e-3 * amplitude) << path.name;
    }
}

TEST (ColourStage, AtNinetySixKilohertzTheFiltersAreDesignedAtTheOversampledRate)
{
    const Settings s { 0.0, 0.0, 0.0, 6.0, 2500.0, 1.0 };
    // 48 kHz runs at four times the rate and 96 kHz at twice, so both filter at 192 kHz and must
    // hold identical coefficients. 44.1 kHz ends at 176.4 kHz and serves as the differing case.
    const auto at48 = prepared (48000.0, s);
    const auto at96 = prepared (96000.0, s);
    const auto at44 = prepared (44100.0, s);

    EXPECT_EQ (at96.getKernel().factor, 2);
    EXPECT_EQ (at96.getOversampledRate(), 192000.0);
    EXPECT_EQ (at44.getOversampledRate(), 176400.0);

    // exp (log (2500)) need not return exactly 2500. The coefficients are compared for equality,
    // so the expected bell has to go through the same rounding.
    const auto bell = matchedBell (std::exp (std::log (2500.0)), 9.0, 0.5, 192000.0); // the tone glides as a logarithm
    for (const auto* stage : { &at48, &at96 })
    {
        const auto& b = stage->getToneBell();
        EXPECT_EQ (b.b0, bell.b0);
        EXPECT_EQ (b.b1, bell.b1);
        EXPECT_EQ (b.b2, bell.b2);
        EXPECT_EQ (b.a1, bell.a1);
        EXPECT_EQ (b.a2, bell.a2);
        EXPECT_NEAR (b.magnitude (2500.0, 192000.0), std::pow (10.0, 9.0 / 20.0), 1e-9);
    }

    // The shelf: 10 dB more in the lows, unity at the top, identical wherever the oversampled rate is.
    const auto& shelf = at96.getEmphasisShelf();
    EXPECT_EQ (shelf.b0, at48.getEmphasisShelf().b0);
    EXPECT_EQ (shelf.a1, at48.getEmphasisShelf().a1);
    EXPECT_NE (shelf.a1, at44.getEmphasisShelf().a1);
    EXPECT_NEAR (20.0 * std::log10 (shelf.magnitude (0.0, 192000.0)), 10.0, 0.01);
    // 96 kHz is half the oversampled rate, the highest frequency the shelf can see.
    EXPECT_NEAR (shelf.magnitude (96000.0, 192000.0), 1.0, 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (shelf.magnitude (1000.0, 192000.0)), 0.0, 0.1);
}

TEST (ColourStage, SaturationGlidingToZeroClearsItsFiltersAndFallsBackToTheCleanPath)
{
    for (const auto& path : paths())
    {
        auto stage = prepared (48000.0, { 0.0, 0.0, 0.0, 12.0, 300.0, 0.5 }, path);
        const auto x = sine (110.0, 0.5, 48000.0, 48000 * 3);
        std::vector<double> y (x.size());

        size_t glideEnd = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The new settings arrive before sample 4800 is processed, so that sample is already
            // the first step of the glide. 30 ms are 1440 samples, which makes 6239 the last step
            // and the first index at which the stage may report rest.
            if (i == 4800)
                apply (stage, {}); // a 30 ms glide of the saturation mix to 0, the rest with it
            y[i] = x[i];
            step (stage, &y[i], 1, 0.0, path);

            if (i == 4800 + 1000)
            {
                EXPECT_FALSE (stage.saturationAtRest()) << path.name;
            }
            // Records the first rest after the change and ignores later ones. Stepping one sample
            // at a time, on the block paths too, is what makes the exact index visible.
            if (glideEnd == 0 && i > 4800 && stage.saturationAtRest())
                glideEnd = i;
        }
        EXPECT_EQ (glideEnd, 4800u + 1440u - 1u) << path.name;

        // The DC-blocker and decimator tails die away to the exact clean path.
        for (size_t i = 48000 * 2; i < x.size(); ++i)
            ASSERT_EQ (y[i], x[i - 64]) << i << ", " << path.name;
    }
}

TEST (ColourStage, EvenAndOddHarmonicsAreHeard)
{
    // 1 kHz at -12 dBFS through the harmonics alone: even brings the second harmonic, odd the third.
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    const auto x = sine (1000.0, amplitude, 48000.0, 72000);

    struct Case
    {
        Settings settings;
        double rises, staysOut; // harmonic numbers
    };
    // Saturation is off and the harmonics mix is full, with one of the two amounts at 1. The
    // harmonic that belongs to the other amount must stay 100 dB below the fundamental, so even
    // and odd have to be independent of each other.
    for (const auto& c : { Case { { 1.0, 0.0, 1.0, 0.0, 1000.0, 0.0 }, 2.0, 3.0 },
                           Case { { 0.0, 1.0, 1.0, 0.0, 1000.0, 0.0 }, 3.0, 2.0 } })
        for (const auto& path : paths())
        {
            auto stage = prepared (48000.0, c.settings, path);
            const auto y = render (stage, x, 0.0, path);
            const auto fundamental = amplitudeAt (y, 24000, 1000.0, 48000.0);
            const auto rises = 20.0 * std::log10 (amplitudeAt (y, 24000, 1000.0 * c.rises, 48000.0) / fundamental);
            const auto staysOut = 20.0 * std::log10 (amplitudeAt (y, 24000, 1000.0 * c.staysOut, 48000.0) / fundamental);
            EXPECT_GT (rises, -30.0) << "harmonic " << c.rises << ", " << path.name;
            EXPECT_LT (staysOut, -100.0) << "harmonic " << c.staysOut << ", " << path.name;
        }
}

TEST (ColourStage, OversamplingKeepsAliasesOfAHardDrivenTopOctaveFarDown)
{
    // 15 kHz at -6 dBFS, 48 kHz, drive 24 dB, saturation only. Everything below 14 kHz can only
    // be folded back: at four times the rate the 13th harmonic (195 kHz) still folds to 3 kHz,
    // about 33 dB down at this drive; the same shaper at the host rate folds the third (45 kHz)
    // to 3 kHz at about 11 dB down.
    const double fs = 48000.0, f = 15000.0, amplitude = std::pow (10.0, -6.0 / 20.0);
    // One second to settle, then a power of two for spectrum(). 15 kHz falls exactly on bin 20480
    // of 65536, and products folded to multiples of 3 kHz fall on multiples of bin 4096, so no
    // window is needed.
    const size_t settle = 48000, length = 65536;
    const auto x = sine (f, amplitude, fs, settle + length);

    const auto drive = std::pow (10.0, 24.0 / 20.0);
    const auto level = ColourStage::levelMatch (drive);
    std::vector<double> plain (length);
    for (size_t i = 0; i < length; ++i)
        plain[i] = ColourStage::shaper (x[settle + i] * drive) / drive * level;
    const auto plainDb = strongestBelow14kHz (plain, f, fs);

    for (const auto& path : paths())
    {
        auto stage = prepared (fs, { 0.0, 0.0, 0.0, 24.0, 1000.0, 1.0 }, path);
        const auto y = render (stage, x, 0.0, path);
        // Only the settled part is analysed. The delay of the stage shifts phases, which the
        // magnitudes ignore, so the render need not be lined up with the reference.
        const auto oversampledDb = strongestBelow14kHz ({ y.begin() + settle, y.end() }, f, fs);

        std::printf ("[          ] strongest alias below 14 kHz: %.1f dB oversampled (%s), %.1f dB at the host rate\n",
                     oversampledDb, path.name, plainDb);
        EXPECT_LT (oversampledDb, plainDb - 20.0) << path.name;
    }
}

TEST (ColourStage, BadInputStaysFiniteAndSilenceReturnsExactZeros)
{
    struct Case
    {
        const char* name;
        double (*signal) (size_t);
    };
    // The square waves are counted in samples, so their pitch doubles at 96 kHz. The denormal case
    // multiplies the smallest subnormal by 0 to 999 and flips the sign on every third sample.
    const Case cases[] = {
        { "full-scale square", [] (size_t i) { return (i / 24) % 2 == 0 ? 1.0 : -1.0; } },
        { "clipped at +-64", [] (size_t i) { return (i / 7) % 2 == 0 ? 64.0 : -64.0; } },
        { "DC", [] (size_t) { return 0.75; } },
        { "denormal noise", [] (size_t i) { return (i % 3 == 0 ? -1.0 : 1.0) * 4.9e-324 * static_cast<double> (i % 1000); } },
    };

    const Settings everything { 1.0, 1.0, 1.0, 24.0, 100.0, 1.0 };
    for (const auto fs : { 48000.0, 96000.0 })
        for (const auto& path : paths())
            for (const auto& c : cases)
            {
                auto stage = prepared (fs, everything, path);
                const auto signalLength = static_cast<size_t> (fs / 2);
                const auto silenceLength = static_cast<size_t> (fs * 3);
                double worst = 0.0;
                size_t lastNonZero = 0;
                for (size_t i = 0; i < signalLength + silenceLength; ++i)
                {
                    const auto x = i < signalLength ? c.signal (i) : 0.0;
                    // The channels carry opposite signs, so the asymmetric shaper meets both
                    // polarities of a signal at once. The 30 dB depth during the signal holds the
                    // compression colour at its 0.12 ceiling.
                    double frame[2] = { x, -x };
                    step (stage, frame, 2, i < signalLength ? 30.0 : 0.0, path);
                    // This check has to precede the maximum: std::max compares with <, which is
                    // false for NaN, so a NaN would slip past worst unnoticed.
                    ASSERT_TRUE (std::isfinite (frame[0]) && std::isfinite (frame[1])) << c.name << " at " << i;
                    worst = std::max ({ worst, std::abs (frame[0]), std::abs (frame[1]) });
                    if (frame[0] != 0.0 || frame[1] != 0.0)
                        lastNonZero = i;
                }
                EXPECT_LT (worst, 200.0) << c.name << " at " << fs << ", " << path.name;
                // The last half second must be exact zeros. Of the three seconds of silence, the
                // tails may therefore use 2.5.
                EXPECT_LT (lastNonZero, signalLength + silenceLength - fs / 2) << c.name << " at " << fs << ", " << path.name;
                // The saturation setting is still 1 here, so rest must follow from the silence
                // itself and not from the mix reaching zero.
                EXPECT_TRUE (stage.saturationAtRest()) << c.name << " at " << fs << ", " << path.name;
            }
}

TEST (ColourStage, NaNBurstsAtTheStripLeaveNoTrace)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    Parameters p;
    p.harmonicsMix = 1.0;
    p.satMix = 1.0;
    p.satDrive = 24.0;
    p.compThreshold = -30.0;
    p.compRatio = 4.0;

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> left (512), right (512);
    double* channels[2] = { left.data(), right.data() };
    size_t lastNonZero = 0;
    for (size_t block = 0; block < 400; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto n = block * left.size() + i;
            // 20 bad samples open every 300, starting with the very first. The period does not fit
            // the 512-sample blocks, so some bursts cross an edge: the one from 8700 to 8719
            // straddles the block starting at 8704.
            const auto burst = block < 40 && n % 300 < 20;
            left[i] = block < 40 ? (burst ? nan : 0.5 * std::sin (0.05 * static_cast<double> (n))) : 0.0;
            right[i] = block < 40 ? (burst ? -std::numeric_limits<double>::infinity() : 0.25) : 0.0;
        }
        strip.process (channels, 2, static_cast<int> (left.size()), p);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << block << ":" << i;
            if (left[i] != 0.0 || right[i] != 0.0)
                lastNonZero = block * left.size() + i;
        }
    }
    // The final second must be exact zeros. Signal ends at sample 20480 of 204800, which leaves
    // the strip about 2.8 s to die away. The literals repeat the block count and block size above
    // and must follow them.
    EXPECT_LT (lastNonZero, 400u * 512u - 48000u);
}

TEST (ColourStage, SampleRateChangesBetweenPreparesStartClean)
{
    const Settings coloured { 0.5, 0.5, 1.0, 18.0, 3000.0, 1.0 };
    for (const auto& path : paths())
    {
        // One stage lives through the whole list of rates, so whatever prepare() fails to clear is
        // carried into the next round.
        ColourStage stage;
        stage.setVectorised (path.vectorised);
        const auto x = sine (440.0, 0.8, 48000.0, 4000);

        // Each rate follows loud colour at the one before: nothing of it may survive the prepare.
        for (const auto fs : { 48000.0, 96000.0, 44100.0, 192000.0, 48000.0 })
        {
            stage.prepare (fs);
            EXPECT_EQ (stage.getOversampledRate(), stage.getKernel().factor * fs);

            // The round before left the tone at 3000 Hz. The bell is checked before a sample runs,
            // so the default 1000 Hz must be in place at once; a glide from the old tone would
            // show in a1 and b0.
            apply (stage, {});
            const auto bell = matchedBell (std::exp (std::log (1000.0)), 9.0, 0.5, stage.getOversampledRate());
            EXPECT_EQ (stage.getToneBell().a1, bell.a1) << fs;
            EXPECT_EQ (stage.getToneBell().b0, bell.b0) << fs;

            const auto y = render (stage, x, 0.0, path);
            // Old samples left in the delay line would appear among the first 64 outputs, and
            // leftover filter tails or a mix still gliding would break the exact match after them.
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ (y[i], i < 64 ? 0.0 : x[i - 64]) << i << " at " << fs << ", " << path.name;

            apply (stage, coloured);
            // The output is dropped on purpose: this run just loads the delay lines, filters and
            // compression colour before the next prepare().
            render (stage, x, 10.0, path);
        }
    }
}

} // namespace cvn
