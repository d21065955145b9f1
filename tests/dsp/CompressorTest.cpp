#include "Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

constexpr double kFs = 48000.0;

double fromDb (double db) { return std::pow (10.0, db / 20.0); }

struct Settings
{
    double threshold = -20.0, ratio = 4.0, attack = 10.0, release = 50.0, knee = 0.0, makeup = 0.0;
};

cvn::Compressor makeCompressor (const Settings& s)
{
    cvn::Compressor comp;
    comp.prepare (kFs);
    comp.setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee, s.makeup);
    return comp;
}

// A DC input makes the peak follower and the RMS average agree, so once the RMS has
// settled the detector level is simply the DC level.
double runDc (cvn::Compressor& comp, double levelDb, int samples)
{
    double gain = 1.0;
    for (int i = 0; i < samples; ++i)
        gain = comp.process (fromDb (levelDb), 0.0);
    return gain;
}

TEST (Compressor, RatioOneWithoutMakeupIsExactlyUnity)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> loud (-64.0, 64.0);

    for (const auto knee : { 0.0, 6.0, 12.0 })
    {
        auto comp = makeCompressor ({ -60.0, 1.0, 0.1, 10.0, knee, 0.0 });
        for (int i = 0; i < 20000; ++i)
        {
            ASSERT_EQ (comp.process (loud (rng), loud (rng)), 1.0);
            ASSERT_EQ (comp.reduction(), 0.0);
        }
    }
}

TEST (Compressor, SettledReductionFollowsTheStaticCurve)
{
    struct Case
    {
        double knee, ratio, threshold, level, expected;
    };

    const Case cases[] = {
        { 0.0, 4.0, -20.0, -10.0, -7.5 },       // hard knee: 3/4 of 10 dB over
        { 0.0, 4.0, -20.0, -30.0, 0.0 },        // below a hard knee
        { 12.0, 2.0, -20.0, -20.0, -0.75 },     // centre of the knee: -0.5 * 36 / 24
        { 12.0, 2.0, -20.0, -25.0, -0.5 / 24 }, // 1 dB into the knee
        { 12.0, 2.0, -20.0, -26.0, 0.0 },       // the knee starts strictly 6 dB below
        { 12.0, 2.0, -20.0, -10.0, -5.0 },      // above the knee the curve is the straight line
        { 6.0, 10.0, -40.0, -37.0, -2.7 },      // upper knee edge meets the line: 0.9 * 3
    };

    for (const auto& c : cases)
    {
        auto comp = makeCompressor ({ c.threshold, c.ratio, 10.0, 50.0, c.knee, 0.0 });
        const auto gain = runDc (comp, c.level, 96000);
        EXPECT_NEAR (comp.reduction(), c.expected, 1e-9) << c.knee << " " << c.ratio << " " << c.level;
        EXPECT_NEAR (gain, fromDb (c.expected), 1e-9);
    }
}

TEST (Compressor, DetectorAveragesPeakAndRms)
{
    // A sine at a quarter of the rate: the peak follower sits at the amplitude, the RMS at
    // amplitude / sqrt 2, so the detector is 1.38 dB below the peak.
    const double amplitude = 0.5;
    auto comp = makeCompressor ({ -30.0, 4.0, 10.0, 50.0, 0.0, 0.0 });

    double sum = 0.0;
    const int settle = 48000, measure = 4800;
    for (int i = 0; i < settle + measure; ++i)
    {
        comp.process (amplitude * std::sin (0.5 * 3.14159265358979323846 * i), 0.0);
        if (i >= settle)
            sum += comp.reduction();
    }

    const auto level = 20.0 * std::log10 (amplitude * (0.5 + 0.5 / std::sqrt (2.0)));
    EXPECT_NEAR (sum / measure, -0.75 * (level + 30.0), 0.01);
}

TEST (Compressor, BelowTheKneeIsExactlyUnity)
{
    auto comp = makeCompressor ({ -20.0, 2.0, 10.0, 50.0, 12.0, 0.0 });
    EXPECT_EQ (runDc (comp, -26.0, 96000), 1.0);
    EXPECT_EQ (comp.reduction(), 0.0);
}

TEST (Compressor, MakeupOnSilenceIsExact)
{
    auto comp = makeCompressor ({ -20.0, 4.0, 10.0, 50.0, 6.0, 24.0 });
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (comp.process (0.0, 0.0), std::pow (10.0, 24.0 / 20.0));
}

// Hard knee, ratio 10: a DC level 13.33 dB over the threshold asks for -12 dB.
// When the input stops the detector can only fall 6 dB at once (the peak follower
// still holds half of it), so the target lingers for about 25 ms instead of
// vanishing; the figures below include that tail, which leaves the fast envelope a
// little deeper than a clean step to 0 dB would (about -2.0 rather than -1.6 dB at
// 100 ms). The fast figures are held tightly because the tail's length is set by the
// 30 ms peak decay.
constexpr Settings kRecovery { -40.0, 10.0, 10.0, 50.0, 0.0, 0.0 };
constexpr double kTwelveDbLevel = -40.0 + 12.0 / 0.9;

TEST (Compressor, SustainedCompressionRecoversSlowly)
{
    auto comp = makeCompressor (kRecovery);
    runDc (comp, kTwelveDbLevel, 3 * 48000);

    EXPECT_NEAR (comp.fastReduction(), -12.0, 1e-3);
    EXPECT_NEAR (comp.slowReduction(), -11.71, 0.01);
    EXPECT_EQ (comp.reduction(), comp.fastReduction());

    auto silence = [&comp] (int samples) {
        for (int i = 0; i < samples; ++i)
            comp.process (0.0, 0.0);
    };

    silence (4800); // 100 ms
    EXPECT_NEAR (comp.reduction(), -5.0, 0.15);
    EXPECT_EQ (comp.reduction(), 0.5 * comp.slowReduction());
    EXPECT_NEAR (comp.fastReduction(), -2.04, 0.03);

    silence (9600); // 300 ms
    EXPECT_NEAR (comp.reduction(), -2.65, 0.1);
    EXPECT_EQ (comp.reduction(), 0.5 * comp.slowReduction());

    silence (33600); // 1 s
    EXPECT_NEAR (comp.reduction(), -0.255, 0.015);

    // Both envelopes end at exact zeros, so the gain returns to exact unity.
    silence (20 * 48000);
    EXPECT_EQ (comp.fastReduction(), 0.0);
    EXPECT_EQ (comp.slowReduction(), 0.0);
    EXPECT_EQ (comp.process (0.0, 0.0), 1.0);
}

TEST (Compressor, ShortBurstRecoversWithTheRelease)
{
    auto comp = makeCompressor (kRecovery);
    runDc (comp, kTwelveDbLevel, 960); // 20 ms

    EXPECT_NEAR (comp.fastReduction(), -10.3, 0.15);
    EXPECT_NEAR (comp.slowReduction(), -0.165, 0.01);

    double deepestHalfSlow = 0.0;
    for (int i = 1; i <= 48000; ++i)
    {
        comp.process (0.0, 0.0);
        deepestHalfSlow = std::min (deepestHalfSlow, 0.5 * comp.slowReduction());

        if (i == 4800) // 100 ms after the burst the hold is not involved
        {
            EXPECT_EQ (comp.reduction(), comp.fastReduction());
            EXPECT_NEAR (comp.reduction(), -1.82, 0.03);
        }
    }

    EXPECT_LT (deepestHalfSlow, -0.3);
    EXPECT_GT (deepestHalfSlow, -0.42);
}

TEST (Compressor, MonoLeftDetectorAloneDrivesTheGain)
{
    const Settings s { -30.0, 4.0, 1.0, 50.0, 6.0, 3.0 };
    auto mono = makeCompressor (s);
    auto linked = makeCompressor (s);
    auto swapped = makeCompressor (s);

    std::mt19937 rng (3);
    std::normal_distribution<double> noise (0.0, 0.2);

    double deepest = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        // A right channel equal to the left changes nothing: the louder side drives both.
        const auto x = noise (rng) * (i < 24000 ? 1.0 : 0.01);
        const auto g = mono.process (x, 0.0);
        ASSERT_EQ (g, linked.process (x, x)) << i;
        ASSERT_EQ (g, swapped.process (0.0, x)) << i;
        deepest = std::min (deepest, mono.reduction());
    }
    EXPECT_LT (deepest, -3.0);
}

TEST (Compressor, ResetClearsEnvelopesAndSnapsTheNextSettings)
{
    auto comp = makeCompressor ({ -20.0, 4.0, 10.0, 50.0, 0.0, 0.0 });
    runDc (comp, -10.0, 48000);
    ASSERT_LT (comp.reduction(), -7.0);

    comp.reset();
    EXPECT_EQ (comp.reduction(), 0.0);
    EXPECT_EQ (comp.fastReduction(), 0.0);
    EXPECT_EQ (comp.slowReduction(), 0.0);

    // A makeup set right after the reset applies on the very next sample.
    comp.setParameters (-20.0, 4.0, 10.0, 50.0, 0.0, 12.0);
    EXPECT_EQ (comp.process (0.0, 0.0), std::pow (10.0, 12.0 / 20.0));
}

} // namespace
