/*
 * Checks the channel strip through its public calls: prepare sets the sample rate, process renders
 * blocks in place under a parameter record, and reset returns the strip to its starting state.
 * Most tests feed noise or constant levels through settings that should leave the signal alone,
 * then compare the result sample by sample with the input shifted by the strip's latency. State
 * carries over between process calls, so tests of glides and fades settle the strip with one block
 * first, while tests of immediate changes use a new or reset strip. Parameter limits are checked
 * by rendering twice and expecting identical output.
 */
#include "ChannelStrip.h"
#include "StripTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace cvn
{
namespace
{
    // Latency in samples, not in time, so the same shift applies at each sample rate used below.
    constexpr int kDelay = ChannelStrip::kLatency;

    using test::neutral;

    // A fixed seed repeats the same sequence within a build, which lets a test generate the same
    // signal twice and compare results exactly. The exact values may differ between standard
    // libraries, so no test should hard-code them.
    std::vector<double> noise (size_t length, unsigned seed, double amplitude = 0.5)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-amplitude, amplitude);
        std::vector<double> v (length);
        for (auto& x : v)
            x = dist (rng);
        return v;
    }

    /** Channel buffers of one sample type that render through a strip in blocks. */
    template <typename Sample>
    struct Buffers
    {
        // One vector per channel. Rendering overwrites it, so after render it holds the output.
        std::vector<std::vector<Sample>> data;

        // The iterator pair converts each double to Sample, so the float version rounds here,
        // before the strip sees the signal. NaN and infinities survive the conversion.
        Buffers (const std::vector<std::vector<double>>& input)
        {
            for (const auto& ch : input)
                data.emplace_back (ch.begin(), ch.end());
        }

        // Renders in place from start to end. The input needs one or two channels of equal length,
        // because the length is read from the first channel and the pointer array has two slots.
        void render (ChannelStrip& strip, const Parameters& p, int blockSize)
        {
            const auto length = static_cast<int> (data[0].size());
            for (int start = 0; start < length; start += blockSize)
            {
                // Rebuilt for each block because the pointers move along with start. With mono
                // input the second entry stays null.
                Sample* ptrs[2] = { nullptr, nullptr };
                for (size_t c = 0; c < data.size(); ++c)
                    ptrs[c] = data[c].data() + start;
                // The minimum shortens the last block so it ends with the data: 4000 samples in
                // blocks of 333 give twelve full blocks, 3996 samples, and one of 4.
                strip.process (ptrs, static_cast<int> (data.size()), std::min (blockSize, length - start), p);
            }
        }
    };

    // Models what the strip should do to an input sample: 80 becomes 64, while NaN and both
    // infinities become 0. The finite test has to come first, since clamp alone would turn
    // infinity into 64 and let NaN through.
    double sanitised (double x)
    {
        return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0;
    }
} // namespace

struct DelayCase
{
    bool useDouble;
    int numChannels;
    // Both settings share one expected result: a neutral processed path and the bypass path must
    // have the same delay and the same input limiting.
    bool bypassed;
};

class NeutralStripDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P (NeutralStripDelay, OutputIsSanitisedInputDelayedBy64Samples)
{
    const auto param = GetParam();
    std::vector<std::vector<double>> input;
    // A different seed per channel makes swapped or duplicated channels show up as mismatches.
    for (int c = 0; c < param.numChannels; ++c)
        input.push_back (noise (4000, 7u + static_cast<unsigned> (c), 80.0)); // includes values beyond +-64

    // Three unusable samples in a row, in the first channel only. They should leave the strip as
    // zeros at positions 164 to 166 without disturbing the samples after them, which would fail if
    // a NaN lodged in any running state.
    input[0][100] = std::numeric_limits<double>::quiet_NaN();
    input[0][101] = std::numeric_limits<double>::infinity();
    input[0][102] = -std::numeric_limits<double>::infinity();

    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    p.bypassed = param.bypassed;

    // Generic because the output holds floats or doubles depending on the case.
    auto check = [&] (const auto& output)
    {
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
            {
                // The first 64 outputs must be exactly zero, as the delay starts empty. After
                // that, output 164 corresponds to input 100.
                const auto expected = i < kDelay ? 0.0 : sanitised (input[c][i - kDelay]);
                using Sample = typename std::decay_t<decltype (output[c])>::value_type;
                // The expected value is limited in double and then rounded, while the float strip
                // receives an already rounded sample. Both orders agree because 64 is exact in
                // float and rounding never reverses the order of two values.
                ASSERT_EQ (output[c][i], static_cast<Sample> (expected)) << "channel " << c << " sample " << i;
            }
    };

    if (param.useDouble)
    {
        Buffers<double> buffers (input);
        // 333 is not a multiple of 64, so block edges fall at varying positions in the delay and
        // its contents must carry over correctly.
        buffers.render (strip, p, 333);
        check (buffers.data);
    }
    else
    {
        Buffers<float> buffers (input);
        buffers.render (strip, p, 333);
        check (buffers.data);
    }
}

INSTANTIATE_TEST_SUITE_P (FloatAndDoubleMonoAndStereo, NeutralStripDelay,
                          ::testing::Values (DelayCase { false, 1, false }, DelayCase { false, 2, false },
                                             DelayCase { true, 1, false }, DelayCase { true, 2, false },
                                             DelayCase { true, 2, true }, DelayCase { false, 1, true }));

TEST (ChannelStripBypass, CrossfadesLinearlyOver10Milliseconds)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    p.masterLevel = -90.0; // processed path silent, so the output is the dry share alone

    // Room for the whole 480-sample fade, 10 ms at 48 kHz, plus 200 samples after it. The settling
    // call below uses only the first 200, which is more than the 64 needed to fill the dry delay
    // with ones.
    std::vector<double> block (480 + 200, 1.0);
    double* ptr = block.data();
    strip.process (&ptr, 1, 200, p); // settle: first block snaps, processed path is silent

    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (block[static_cast<size_t> (i)], 0.0);

    p.bypassed = true;
    std::fill (block.begin(), block.end(), 1.0);
    // The fade moves on the very first sample: output 0 is 1/480, output 239 is one half and
    // output 479 reaches 1.
    strip.process (&ptr, 1, 680, p);

    // The dry delay is full of ones from here on, so the output is the bypass mix itself.
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (block[static_cast<size_t> (i)], (i + 1) / 480.0, 1e-12) << i;
    // Exact equality after the ramp means that the mix must land on 1 itself and not merely come
    // close through accumulated steps.
    for (size_t i = 480; i < block.size(); ++i)
        ASSERT_EQ (block[i], 1.0);
}

TEST (ChannelStripBypass, AppliesAtOnceInTheFirstBlockAfterReset)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    // About double the gain, so any share of the processed path left in the bypassed output would
    // be visible.
    p.masterLevel = 6.0;
    std::vector<double> block (256, 0.25);
    double* ptr = block.data();
    strip.process (&ptr, 1, 256, p);

    // Makes the next block count as the first again, so bypass takes hold without the 10 ms fade.
    // It also has to empty the delay, otherwise the first 64 outputs below would carry the old
    // signal rather than zeros.
    strip.reset();
    p.bypassed = true;
    const auto input = noise (256, 3u);
    block = input;
    strip.process (&ptr, 1, 256, p);

    for (size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ (block[i], i < kDelay ? 0.0 : input[i - kDelay]) << i;
}

TEST (ChannelStripMaster, BottomOfTheFaderSilencesOnlyTheProcessedPath)
{
    // The bottom itself, a level just above it that must already be fully silent, and one far
    // below the range.
    for (const double level : { -90.0, -89.95, -1000.0 })
    {
        ChannelStrip strip;
        strip.prepare (44100.0);
        auto p = neutral();
        p.masterLevel = level;

        const auto input = noise (2048, 11u);
        auto block = input;
        double* ptr = block.data();
        strip.process (&ptr, 1, 2048, p);
        for (const auto x : block)
            ASSERT_EQ (x, 0.0) << level;

        p.bypassed = true;
        // Without the reset, the switch to bypass would crossfade from silence and the first
        // samples compared would be too low.
        strip.reset();
        block = input;
        strip.process (&ptr, 1, 2048, p);
        for (size_t i = kDelay; i < block.size(); ++i)
            ASSERT_EQ (block[i], input[i - kDelay]) << level;
    }
}

TEST (ChannelStripMaster, GainGlidesInTwentyMilliseconds)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    std::vector<double> block (2000, 0.5);
    double* ptr = block.data();
    // Settles the gain at 0 dB and fills the delay with 0.5, so during the second block only the
    // gain changes the output.
    strip.process (&ptr, 1, 2000, p);

    p.masterLevel = -6.0;
    std::fill (block.begin(), block.end(), 0.5);
    strip.process (&ptr, 1, 2000, p);
    // -6 dB is a factor of about 0.501, so the target is about 0.2506. The glide lasts 960
    // samples, 20 ms at 48 kHz: sample 958 is still above the target and sample 959, the 960th,
    // lands on it.
    const auto target = 0.5 * std::pow (10.0, -6.0 / 20.0);
    EXPECT_LT (block[0], 0.5);
    EXPECT_GT (block[958], target);
    EXPECT_DOUBLE_EQ (block[959], target);
    EXPECT_DOUBLE_EQ (block[1999], target);
}

TEST (ChannelStripSanitising, UnusableParametersFallBackAndStayFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Mixes NaN, infinities and huge or out-of-range finite numbers across all stages at once. The
    // exact replacement for each value is checked separately; here the output only has to remain
    // finite and bounded.
    Parameters p;
    p.gateThreshold = nan;
    p.gateRange = inf;
    p.gateAttack = -inf;
    p.gateRelease = 1e30;
    p.compThreshold = -1e30;
    p.compRatio = nan;
    p.compAttack = 0.0;
    p.compRelease = inf;
    p.compKnee = -5.0;
    p.compMakeup = 1e9;
    for (auto& band : p.eq)
        band = { nan, inf, -inf };
    p.harmonicsEven = nan;
    p.harmonicsOdd = 7.0;
    p.harmonicsMix = inf;
    p.satDrive = nan;
    p.satTone = -1.0;
    p.satMix = nan;

    for (const double master : { nan, inf, -inf, 1e6 })
    {
        p.masterLevel = master;
        // A new strip per master level keeps one case from influencing the next.
        ChannelStrip strip;
        strip.prepare (48000.0);
        auto block = noise (4096, 5u, 2.0);
        std::vector<double> right (block);
        double* ptrs[2] = { block.data(), right.data() };
        strip.process (ptrs, 2, 4096, p);
        for (size_t i = 0; i < block.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (block[i]) && std::isfinite (right[i])) << master << " at " << i;
            // The ceiling is the input limit of 64 times 4, just above the factor of about 3.98
            // that the highest master level, 12 dB, gives. The right channel has the same input
            // and is checked for finiteness only.
            ASSERT_LE (std::abs (block[i]), 64.0 * 4.0);
        }
        EXPECT_TRUE (std::isfinite (strip.inputVuDb.load()));
    }
}

TEST (ParametersRecord, StartsAtEveryParametersDefaultInEngineUnits)
{
    const Parameters p;
    struct Case
    {
        const char* what;
        double value;
        double expected;
    };
    // Frequencies are listed for all four bands, gain and q for the outer two. Exact comparison
    // needs each default stored as the same double: a 0.7 that had passed through float would
    // fail.
    const Case cases[] = {
        { "gate threshold", p.gateThreshold, -40.0 },
        { "gate range", p.gateRange, 0.0 },
        { "gate attack", p.gateAttack, 1.0 },
        { "gate release", p.gateRelease, 150.0 },
        { "compressor threshold", p.compThreshold, -18.0 },
        { "compressor ratio", p.compRatio, 1.0 },
        { "compressor attack", p.compAttack, 10.0 },
        { "compressor release", p.compRelease, 150.0 },
        { "compressor knee", p.compKnee, 6.0 },
        { "compressor makeup", p.compMakeup, 0.0 },
        { "low frequency", p.eq[0].frequency, 80.0 },
        { "low mid frequency", p.eq[1].frequency, 500.0 },
        { "high mid frequency", p.eq[2].frequency, 2500.0 },
        { "high frequency", p.eq[3].frequency, 10000.0 },
        { "low gain", p.eq[0].gain, 0.0 },
        { "high gain", p.eq[3].gain, 0.0 },
        { "low q", p.eq[0].q, 0.7 },
        { "high q", p.eq[3].q, 0.7 },
        { "harmonics even", p.harmonicsEven, 0.5 },
        { "harmonics odd", p.harmonicsOdd, 0.25 },
        { "harmonics mix", p.harmonicsMix, 0.0 },
        { "saturation drive", p.satDrive, 6.0 },
        { "saturation tone", p.satTone, 1000.0 },
        { "saturation mix", p.satMix, 0.0 },
        { "master level", p.masterLevel, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value, c.expected) << c.what;
    EXPECT_FALSE (p.bypassed);
}

TEST (ChannelStripSanitising, EveryValueIsLimitedToItsRangeAndReplacedByItsFallback)
{
    // A setting under which every stage is heard, so that any value reaching it shows in the output.
    auto working = []
    {
        Parameters p;
        p.gateThreshold = -30.0;
        p.gateRange = 20.0;
        p.compThreshold = -30.0;
        p.compRatio = 4.0;
        p.compMakeup = 3.0;
        // Keeps each band's own default frequency. The bands need to act on the signal, or a wrong
        // frequency would leave the output unchanged and go unnoticed.
        for (auto& band : p.eq)
            band = { band.frequency, 3.0, 2.0 };
        p.harmonicsMix = 0.5;
        p.satDrive = 12.0;
        p.satMix = 0.5;
        p.masterLevel = -3.0;
        return p;
    };

    auto render = [] (const Parameters& p)
    {
        // A new strip and fixed seeds make the output depend on the parameters alone, so two
        // renders can be compared bit for bit.
        ChannelStrip strip;
        strip.prepare (48000.0);
        auto left = noise (4096, 11u);
        auto right = noise (4096, 12u);
        double* ptrs[2] = { left.data(), right.data() };
        for (int start = 0; start < 4096; start += 512)
        {
            double* block[2] = { ptrs[0] + start, ptrs[1] + start };
            strip.process (block, 2, 512, p);
        }
        // Appends the right channel to the left, so one vector comparison covers both.
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // field, a value the engine cannot use, and what it must use instead
    struct Case
    {
        const char* what;
        // Returns a reference so that one accessor can write the field in either record. The
        // lambdas in the table capture nothing, which lets them convert to this plain function
        // pointer.
        double& (*field) (Parameters&);
        double given;
        double used;
    };
    // Finite values outside a range move to its nearest limit, while non-finite ones take a
    // fallback. That fallback is not always the default: a NaN low frequency acts as 1000 although
    // the record starts at 80, and NaN drive acts as 0 instead of 6. Minus infinity for the master
    // level likewise gives 0 dB, not the -90 bottom.
    const Case cases[] = {
        { "gate threshold", [] (Parameters& p) -> double& { return p.gateThreshold; }, nan, -40.0 },
        { "gate threshold", [] (Parameters& p) -> double& { return p.gateThreshold; }, -100.0, -60.0 },
        { "gate range", [] (Parameters& p) -> double& { return p.gateRange; }, inf, 0.0 },
        { "gate range", [] (Parameters& p) -> double& { return p.gateRange; }, 80.0, 60.0 },
        { "gate attack", [] (Parameters& p) -> double& { return p.gateAttack; }, nan, 1.0 },
        { "gate attack", [] (Parameters& p) -> double& { return p.gateAttack; }, 0.01, 0.1 },
        { "gate release", [] (Parameters& p) -> double& { return p.gateRelease; }, nan, 150.0 },
        { "gate release", [] (Parameters& p) -> double& { return p.gateRelease; }, 5.0, 10.0 },
        { "compressor threshold", [] (Parameters& p) -> double& { return p.compThreshold; }, nan, -18.0 },
        { "compressor threshold", [] (Parameters& p) -> double& { return p.compThreshold; }, 6.0, 0.0 },
        { "compressor ratio", [] (Parameters& p) -> double& { return p.compRatio; }, nan, 1.0 },
        { "compressor ratio", [] (Parameters& p) -> double& { return p.compRatio; }, 50.0, 10.0 },
        { "compressor attack", [] (Parameters& p) -> double& { return p.compAttack; }, -inf, 10.0 },
        { "compressor attack", [] (Parameters& p) -> double& { return p.compAttack; }, 500.0, 100.0 },
        { "compressor release", [] (Parameters& p) -> double& { return p.compRelease; }, nan, 150.0 },
        { "compressor release", [] (Parameters& p) -> double& { return p.compRelease; }, 9000.0, 2000.0 },
        { "compressor knee", [] (Parameters& p) -> double& { return p.compKnee; }, nan, 6.0 },
        { "compressor knee", [] (Parameters& p) -> double& { return p.compKnee; }, 20.0, 12.0 },
        { "compressor makeup", [] (Parameters& p) -> double& { return p.compMakeup; }, nan, 0.0 },
        { "compressor makeup", [] (Parameters& p) -> double& { return p.compMakeup; }, 30.0, 24.0 },
        { "low frequency", [] (Parameters& p) -> double& { return p.eq[0].frequency; }, nan, 1000.0 },
        { "low frequency", [] (Parameters& p) -> double& { return p.eq[0].frequency; }, 5.0, 20.0 },
        { "high mid frequency", [] (Parameters& p) -> double& { return p.eq[2].frequency; }, 30000.0, 20000.0 },
        { "high frequency", [] (Parameters& p) -> double& { return p.eq[3].frequency; }, inf, 1000.0 },
        { "low mid gain", [] (Parameters& p) -> double& { return p.eq[1].gain; }, nan, 0.0 },
        { "low mid gain", [] (Parameters& p) -> double& { return p.eq[1].gain; }, -30.0, -18.0 },
        { "high q", [] (Parameters& p) -> double& { return p.eq[3].q; }, nan, 0.7 },
        { "high q", [] (Parameters& p) -> double& { return p.eq[3].q; }, 0.1, 0.3 },
        { "harmonics even", [] (Parameters& p) -> double& { return p.harmonicsEven; }, nan, 0.0 },
        { "harmonics even", [] (Parameters& p) -> double& { return p.harmonicsEven; }, 2.0, 1.0 },
        { "harmonics odd", [] (Parameters& p) -> double& { return p.harmonicsOdd; }, inf, 0.0 },
        { "harmonics mix", [] (Parameters& p) -> double& { return p.harmonicsMix; }, nan, 0.0 },
        { "harmonics mix", [] (Parameters& p) -> double& { return p.harmonicsMix; }, -1.0, 0.0 },
        { "saturation drive", [] (Parameters& p) -> double& { return p.satDrive; }, nan, 0.0 },
        { "saturation drive", [] (Parameters& p) -> double& { return p.satDrive; }, 40.0, 24.0 },
        { "saturation tone", [] (Parameters& p) -> double& { return p.satTone; }, nan, 1000.0 },
        { "saturation tone", [] (Parameters& p) -> double& { return p.satTone; }, 50.0, 100.0 },
        { "saturation mix", [] (Parameters& p) -> double& { return p.satMix; }, nan, 0.0 },
        { "saturation mix", [] (Parameters& p) -> double& { return p.satMix; }, 3.0, 1.0 },
        { "master level", [] (Parameters& p) -> double& { return p.masterLevel; }, nan, 0.0 },
        { "master level", [] (Parameters& p) -> double& { return p.masterLevel; }, -inf, 0.0 },
        { "master level", [] (Parameters& p) -> double& { return p.masterLevel; }, 20.0, 12.0 },
        { "master level", [] (Parameters& p) -> double& { return p.masterLevel; }, -200.0, -90.0 },
    };

    for (const auto& c : cases)
    {
        // Both records start equal and differ in one field only, so a mismatch points to that
        // field.
        auto given = working();
        auto used = working();
        c.field (given) = c.given;
        c.field (used) = c.used;
        // Compares every sample exactly. A NaN in the output would also fail, since NaN never
        // equals itself. EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ (render (given), render (used)) << c.what << " " << c.given << " should act as " << c.used;
    }
}

TEST (ChannelStripSanitising, SampleRatesOutsideTheRangeAreClampedOrReplaced)
{
    struct Case
    {
        double requested;
        double used;
    };
    // Finite rates are clamped to 8000 and 768000, non-finite ones become 48000, and 96000 passes
    // unchanged.
    for (const auto& c : { Case { 0.0, 8000.0 }, Case { 1.0, 8000.0 }, Case { 1e7, 768000.0 },
                           Case { std::numeric_limits<double>::quiet_NaN(), 48000.0 },
                           Case { -std::numeric_limits<double>::infinity(), 48000.0 }, Case { 96000.0, 96000.0 } })
    {
        ChannelStrip strip;
        strip.prepare (c.requested);
        EXPECT_EQ (strip.getSampleRate(), c.used) << c.requested;

        // The strip must also work at the rate it settled on, with the same 64-sample delay at 8
        // kHz as at 768 kHz.
        auto block = noise (1024, 9u);
        const auto input = block;
        double* ptr = block.data();
        strip.process (&ptr, 1, 1024, neutral());
        for (size_t i = kDelay; i < block.size(); ++i)
            ASSERT_EQ (block[i], input[i - kDelay]);
    }
}

TEST (ChannelStripSanitising, CallsWithoutAudioDoNothing)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    // A marker value: a call that reset or updated the meter would change it.
    strip.peakLeft = 0.5f;
    std::vector<float> block (16, 0.25f);
    float* ptrs[2] = { block.data(), nullptr };
    // A missing first channel makes the whole call a no-op, even though the second pointer is
    // valid.
    float* missingFirst[2] = { nullptr, block.data() };

    strip.process (ptrs, 1, 0, neutral());
    strip.process (ptrs, 0, 16, neutral());
    strip.process (static_cast<float* const*> (nullptr), 2, 16, neutral());
    strip.process (missingFirst, 2, 16, neutral());

    for (const auto x : block)
        EXPECT_EQ (x, 0.25f);
    EXPECT_EQ (strip.peakLeft.load(), 0.5f);
    EXPECT_EQ (strip.inputVuDb.load(), -60.0f);

    // A null second pointer makes a mono strip.
    strip.process (ptrs, 2, 16, neutral());
    // The block held 0.25, so a zero here is the start of the empty delay and proves that this
    // call did process audio.
    EXPECT_EQ (block[0], 0.0f);
}

TEST (ChannelStripMeters, MonoPublishesTheSamePeakOnBothSides)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto block = noise (512, 21u, 0.8);
    double* ptr = block.data();
    strip.process (&ptr, 1, 512, neutral());

    float expected = 0.0f;
    // The peak is taken from the rendered output, not the input. Each sample is converted to float
    // before comparing, to match the precision of the meter exactly.
    for (const auto x : block)
        expected = std::max (expected, std::abs (static_cast<float> (x)));

    EXPECT_GT (expected, 0.0f);
    EXPECT_EQ (strip.peakLeft.load(), expected);
    EXPECT_EQ (strip.peakRight.load(), expected);
}

TEST (ChannelStripMeters, MaximaHoldTheLargerOfTwoBlocksUntilTaken)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();

    std::vector<double> left (200, 0.0), right (200, 0.0);
    double* ptrs[2] = { left.data(), right.data() };

    // Refills both channels before each call, because process has overwritten them with the
    // previous output.
    auto block = [&] (double l, double r)
    {
        std::fill (left.begin(), left.end(), l);
        std::fill (right.begin(), right.end(), r);
        strip.process (ptrs, 2, 200, p);
    };

    // Each block has 200 samples, longer than the delay, so part of its own level comes out in the
    // same call. The first block peaks at 0.9 and 0.2. The second emits 64 samples of that tail
    // and then 0.3 and 0.6, so the held maxima are 0.9 and 0.6.
    block (0.9, 0.2);
    block (0.3, 0.6);
    // Exchange reads the maximum and clears it in one step, which starts a new measuring period.
    EXPECT_EQ (strip.peakLeft.exchange (0.0f), 0.9f);
    EXPECT_EQ (strip.peakRight.exchange (0.0f), 0.6f);

    // The output runs 64 samples late, so the third block still carries the second's tail.
    block (0.1, 0.1);
    // The 64-sample tail at 0.3 and 0.6 outweighs the new level of 0.1. Had the maxima not been
    // cleared, the left side would still read 0.9.
    EXPECT_EQ (strip.peakLeft.exchange (0.0f), 0.3f);
    EXPECT_EQ (strip.peakRight.exchange (0.0f), 0.6f);
    EXPECT_EQ (strip.peakLeft.load(), 0.0f);
}

TEST (ChannelStripMeters, InputVuReadsZeroForASineAtMinus18AndFallsToMinus60InSilence)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    const auto amplitude = std::pow (10.0, -18.0 / 20.0);
    std::vector<double> block (480);
    double* ptr = block.data();
    double phase = 0.0;

    // Start values far outside the expected readings, so the first reading replaces both.
    float lowest = 100.0f, highest = -100.0f;
    for (int b = 0; b < 400; ++b) // 4 s
    {
        for (auto& x : block)
        {
            x = amplitude * std::sin (phase);
            // Phase runs on across blocks to keep the sine continuous. At 1 kHz a period is 48
            // samples, so each 10 ms block holds ten full periods.
            phase += 2.0 * 3.14159265358979323846 * 1000.0 / 48000.0;
        }
        strip.process (&ptr, 1, 480, neutral());
        // Leaves the meter 3 s to settle and then watches the last second, 100 readings. Bounding
        // both extremes limits ripple as well as the average.
        if (b >= 300)
        {
            lowest = std::min (lowest, strip.inputVuDb.load());
            highest = std::max (highest, strip.inputVuDb.load());
        }
    }
    EXPECT_NEAR (lowest, 0.0f, 0.2f);
    EXPECT_NEAR (highest, 0.0f, 0.2f);

    for (int b = 0; b < 400; ++b)
    {
        // Silence has to be written again each time, since the rendered block would otherwise feed
        // the delayed end of the sine back in as input.
        std::fill (block.begin(), block.end(), 0.0);
        strip.process (&ptr, 1, 480, neutral());
    }
    EXPECT_EQ (strip.inputVuDb.load(), -60.0f);
}

TEST (ChannelStripLifecycle, ResetRestoresTheMetersAndTheSnap)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    std::vector<double> block (256, 0.7);
    double* ptr = block.data();
    strip.process (&ptr, 1, 256, p);
    // Confirms that the meter had moved, so the zero expected after the reset means something.
    EXPECT_GT (strip.peakLeft.load(), 0.0f);

    strip.reset();
    EXPECT_EQ (strip.peakLeft.load(), 0.0f);
    EXPECT_EQ (strip.peakRight.load(), 0.0f);
    EXPECT_EQ (strip.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (strip.inputVuDb.load(), -60.0f);
    EXPECT_TRUE (strip.gateOpen.load());

    // After a reset a new master level applies at once instead of gliding.
    p.masterLevel = -6.0;
    std::fill (block.begin(), block.end(), 0.5);
    strip.process (&ptr, 1, 256, p);
    // The first sample out of the delay must already be at about 0.2506. A glide over 960 samples
    // would still be close to 0.5 here.
    EXPECT_DOUBLE_EQ (block[kDelay], 0.5 * std::pow (10.0, -6.0 / 20.0));
    // The last sample before the delay ends is zero, so the 0.7 signal from before the reset is
    // gone.
    EXPECT_EQ (block[kDelay - 1], 0.0);
}

TEST (ChannelStripLifecycle, SingleSampleBlocksMatchOneLargeBlock)
{
    auto p = neutral();
    p.masterLevel = -3.0;
    const auto input = noise (1000, 4u);

    ChannelStrip whole, single;
    whole.prepare (48000.0);
    single.prepare (48000.0);
    auto a = input, b = input;
    double* pa = a.data();
    whole.process (&pa, 1, 1000, p);
    p.masterLevel = -3.0;
    // Each call processes one sample, so the delay and any other running state must carry across
    // 1000 calls. Both strips see the master level in their first block and therefore start
    // without a glide.
    for (size_t i = 0; i < b.size(); ++i)
    {
        double* pb = b.data() + i;
        single.process (&pb, 1, 1, p);
    }
    // Exact equality requires that block boundaries have no influence on the arithmetic, not even
    // in rounding.
    EXPECT_EQ (a, b);
}

} // namespace cvn
