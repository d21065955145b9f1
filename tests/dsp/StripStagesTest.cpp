// The stages as the strip runs them: rendered responses against the design, and the published meters.

#include "ChannelStrip.h"
#include "StripTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cvn
{
namespace
{
    using test::neutral;
    using test::amplitudeAt;
} // namespace

TEST (StripEqualiser, RenderedSinesMatchTheDesignedResponse)
{
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        auto p = neutral();
        // Each band is given as frequency in Hz, gain in dB and Q. Boosts and cuts overlap, so the
        // response at any one test frequency is the product of all four.
        p.eq[0] = { 90.0, 7.5, 0.8 };
        p.eq[1] = { 600.0, -9.0, 2.5 };
        p.eq[2] = { 3000.0, 4.0, 1.2 };
        p.eq[3] = { 12000.0, -12.0, 0.6 };

        for (const double f : { 30.0, 90.0, 150.0, 400.0, 600.0, 1000.0, 2000.0, 3000.0, 5000.0, 9000.0, 12000.0, 17000.0 })
        {
            ChannelStrip strip;
            strip.prepare (fs);
            // The first half second lets the filters settle and is left out of the measurement.
            // The buffer holds exactly one further second, which is what amplitudeAt reads.
            const auto settle = static_cast<size_t> (fs / 2);
            std::vector<double> y (settle + static_cast<size_t> (fs));
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = 0.1 * std::sin (2.0 * kPi * f * static_cast<double> (i) / fs);

            // The last block is shorter when the length is no multiple of 1024: at 48 kHz, 70 full
            // blocks cover 71680 of the 72000 samples and 320 remain.
            for (size_t start = 0; start < y.size(); start += 1024)
            {
                double* ptr = y.data() + start;
                strip.process (&ptr, 1, static_cast<int> (std::min<size_t> (1024, y.size() - start)), p);
            }

            // The test frequencies are whole hertz, so one second holds whole cycles and the
            // projection picks up the tone alone. The tolerance of 0.01 dB is about 0.12 % in
            // amplitude.
            const auto measured = 20.0 * std::log10 (amplitudeAt (y, settle, f, fs) / 0.1);
            const auto designed = 20.0 * std::log10 (ChannelStrip::eqMagnitude (p.eq, f, fs));
            EXPECT_NEAR (measured, designed, 0.01) << f << " Hz at " << fs;
        }
    }
}

TEST (StripGate, SilenceClosesTheGateInTheFirstBlock)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    p.gateRange = 0.0; // the lamp still follows the signal with the effect switched off
    std::vector<double> block (64, 0.0);
    double* ptr = block.data();
    strip.process (&ptr, 1, 64, p);
    EXPECT_FALSE (strip.gateOpen.load());

    // The block has to be refilled, since process has written its output over the input.
    std::fill (block.begin(), block.end(), 0.5);
    strip.process (&ptr, 1, 64, p);
    EXPECT_TRUE (strip.gateOpen.load());
}

TEST (StripGate, ClosedGateTurnsTheSignalDownByItsRange)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    p.gateThreshold = -20.0;
    p.gateRange = 30.0;
    p.gateRelease = 10.0;

    // A steady tone 40 dB below the threshold: after the release the output sits at -30 dB of it.
    std::vector<double> y (72000);
    // An amplitude of 0.001 is -60 dB. The buffer lasts 1.5 seconds, and measuring from sample
    // 24000 skips the first half second, in which the gate closes, and uses the remaining 48000
    // samples to the end.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.001 * std::sin (2.0 * kPi * 1000.0 * static_cast<double> (i) / 48000.0);
    for (size_t start = 0; start < y.size(); start += 480)
    {
        double* ptr = y.data() + start;
        strip.process (&ptr, 1, 480, p);
    }
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (y, 24000, 1000.0, 48000.0) / 0.001), -30.0, 0.3);
}

TEST (StripCompressor, PublishesTheDeepestReductionAndAppliesItToBothChannels)
{
    ChannelStrip strip;
    strip.prepare (48000.0);
    auto p = neutral();
    // With no knee the ratio applies in full from the threshold up. The left level is 10 dB above
    // it, 4:1 leaves 2.5 dB of that, and so 7.5 dB of reduction is expected. The right channel
    // sits at 0.1, exactly -20 dB, and would ask for none by itself.
    p.compThreshold = -20.0;
    p.compRatio = 4.0;
    p.compKnee = 0.0;
    p.compAttack = 1.0;

    // Full-scale DC on the left only: the linked detector drives the right channel's gain too.
    const auto level = std::pow (10.0, -10.0 / 20.0);
    std::vector<double> left (480, level), right (480, 0.1);
    double* ptrs[2] = { left.data(), right.data() };
    // One second in all, with both inputs restored before each block because they are processed in
    // place.
    for (int b = 0; b < 100; ++b)
    {
        std::fill (left.begin(), left.end(), level);
        std::fill (right.begin(), right.end(), 0.1);
        strip.process (ptrs, 2, 480, p);
    }

    // The reduction is published as a positive number of dB. The exchange also resets the meter to
    // zero as it reads it.
    EXPECT_NEAR (strip.gainReductionDb.exchange (0.0f), 7.5f, 0.05f);
    EXPECT_NEAR (20.0 * std::log10 (right.back() / 0.1), -7.5, 0.05);
    EXPECT_NEAR (20.0 * std::log10 (left.back() / level), -7.5, 0.05);
}

} // namespace cvn

namespace cvn
{

TEST (StripEqualiser, SilenceAfterSignalDecaysToExactZeros)
{
    struct Case
    {
        double frequency, gain, q;
    };
    for (const auto& c : { Case { 20.0, -18.0, 0.3 }, Case { 40.0, -18.0, 0.7 }, Case { 100.0, -18.0, 0.3 },
                           Case { 20.0, 18.0, 2.0 }, Case { 5000.0, -12.0, 2.0 } })
    {
        ChannelStrip strip;
        strip.prepare (48000.0);
        auto p = neutral();
        p.eq[0] = { c.frequency, c.gain, c.q };

        std::vector<double> block (4800);
        double* ptr = block.data();
        // A step of 0.05 radians per sample is about 382 Hz at 48 kHz.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = 0.5 * std::sin (0.05 * static_cast<double> (i));
        strip.process (&ptr, 1, 4800, p);

        // Ten seconds of silence is far longer than any band rings.
        for (int b = 0; b < 100; ++b)
        {
            // Without the refill the strip would be fed its own previous output and not silence.
            std::fill (block.begin(), block.end(), 0.0);
            strip.process (&ptr, 1, 4800, p);
        }
        // Only the last of the hundred blocks is left to look at. The comparison is exact, so even
        // a denormal residue fails.
        for (const auto x : block)
            ASSERT_EQ (x, 0.0) << c.frequency << " Hz " << c.gain << " dB Q " << c.q;
    }
}

} // namespace cvn
