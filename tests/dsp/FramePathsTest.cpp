// The strip's frame on its vector paths against its baseline paths: the published meters and the
// audio after every host block, for every host block length up to the strip's own, bad input,
// glides of the master and the bypass, and the dynamics at work or at rest.

#include "Agreement.h"
#include "ChannelStrip.h"
#include "StripTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace cvn
{
namespace
{
    /** The settings for host block `block`: neutral, then the dynamics at work, then the master
        and the bypass gliding, in turns of a few blocks. */
    Parameters frameSettings (size_t block, size_t turn)
    {
        auto p = test::neutral();
        switch ((block / turn) % 4)
        {
            case 0: break;
            case 1:
                p.gateThreshold = -30.0;
                p.gateRange = 40.0;
                p.compThreshold = -24.0;
                p.compRatio = 4.0;
                p.compMakeup = 6.0;
                break;
            case 2:
                p.masterLevel = -7.5;
                p.bypassed = true;
                break;
            default:
                p.masterLevel = 3.0;
                break;
        }
        return p;
    }

    struct Worst
    {
        test::Agreement audio, meters, needles;
    };

    /** A baseline strip and a vector strip fed the same host blocks of a signal, silent past
        `length`; `a` and `b` hold their outputs, channel after channel. */
    struct StripPair
    {
        StripPair (double fs, int channelCount, int blockLength)
            : hostBlock (static_cast<size_t> (blockLength)), channels (channelCount), a (2 * hostBlock), b (2 * hostBlock)
        {
            baseline.setVectorised (false);
            baseline.prepare (fs);
            vector.prepare (fs);
        }

        void process (const test::TestSignal& signal, size_t start, size_t length, const Parameters& p)
        {
            for (size_t i = 0; i < hostBlock; ++i)
                for (int c = 0; c < 2; ++c)
                    a[static_cast<size_t> (c) * hostBlock + i] = start + i < length ? signal.sample (start + i, c) : 0.0;
            b = a;
            double* pa[2] = { a.data(), a.data() + hostBlock };
            double* pb[2] = { b.data(), b.data() + hostBlock };
            const auto blockLength = static_cast<int> (hostBlock);
            baseline.process (pa, channels, blockLength, p);
            vector.process (pb, channels, blockLength, p);
        }

        ChannelStrip baseline, vector;
        size_t hostBlock;
        int channels;
        std::vector<double> a, b;
    };

    /** Renders `signal` through a baseline strip and a vector strip in host blocks of `blockLength`
        and compares every output sample and, after every block, every published meter. */
    void compareFrame (const test::TestSignal& signal, double fs, int channels, int blockLength, Worst& worst)
    {
        StripPair pair (fs, channels, blockLength);
        auto& baseline = pair.baseline;
        auto& vector = pair.vector;
        const auto& a = pair.a;
        const auto& b = pair.b;

        const size_t length = 3000, silence = 1000;
        const auto hostBlock = pair.hostBlock;
        const auto turn = std::max<size_t> (1, 500 / hostBlock);
        std::vector<double> expected, actual;
        double needleScale[2] = { 0.0, 0.0 };
        const std::string where = std::string (signal.name) + " at " + std::to_string (fs) + " Hz, " + std::to_string (channels)
                                  + " channel(s), blocks of " + std::to_string (blockLength);

        for (size_t start = 0, block = 0; start < length + silence; start += hostBlock, ++block)
        {
            pair.process (signal, start, length, frameSettings (block, turn));
            expected.insert (expected.end(), a.begin(), a.begin() + channels * blockLength);
            actual.insert (actual.end(), b.begin(), b.begin() + channels * blockLength);

            const std::atomic<float>* meters[][2] = { { &baseline.inputVuDb, &vector.inputVuDb },
                                                      { &baseline.gainReductionDb, &vector.gainReductionDb },
                                                      { &baseline.peakLeft, &vector.peakLeft },
                                                      { &baseline.peakRight, &vector.peakRight } };
            for (const auto& [reference, value] : meters)
                ASSERT_TRUE (worst.meters.agrees (reference->load(), value->load())) << where << ", block " << block << ": meter "
                                                                                     << reference->load() << " vs " << value->load();
            ASSERT_EQ (baseline.gateOpen.load(), vector.gateOpen.load()) << where << ", block " << block;

            // The needles themselves, before the meter's rounding to float hides their differences;
            // each compared at the level of its swing.
            for (size_t c = 0; c < 2; ++c)
            {
                const auto& reference = baseline.needle (c);
                const auto& value = vector.needle (c);
                needleScale[c] = std::max (needleScale[c], std::abs (reference.position));
                ASSERT_TRUE (worst.needles.agrees (reference.position, value.position, needleScale[c]))
                    << where << ", block " << block << ": needle " << c + 1 << " at " << reference.position << " vs " << value.position;
            }

            // Taken as an editor takes them, so that each block's maxima are compared on their own.
            for (auto* strip : { &baseline, &vector })
            {
                strip->gainReductionDb.exchange (0.0f);
                strip->peakLeft.exchange (0.0f);
                strip->peakRight.exchange (0.0f);
            }
        }

        const auto scale = test::peakOf (expected);
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_TRUE (worst.audio.agrees (expected[k], actual[k], scale)) << where << ", value " << k << ": " << expected[k] << " vs " << actual[k];
    }
} // namespace

TEST (FramePaths, TheVectorPathsAreChosenWhereverTheCpuHasThem)
{
    ChannelStrip strip;
    EXPECT_EQ (strip.isVectorised(), BlockMath::vectorAvailable());
    strip.setVectorised (false);
    EXPECT_FALSE (strip.isVectorised());
}

TEST (FramePaths, MetersAndAudioAgreeWithTheBaselineForEveryBlockLength)
{
    std::vector<int> blockLengths;
    for (int length = 1; length <= kBlockLength; ++length)
        blockLengths.push_back (length);
    blockLengths.insert (blockLengths.end(), { 65, 100, 511, 512 });

    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 1, 2 })
            for (const auto& signal : test::hardSignals())
            {
                Worst worst;
                for (const auto blockLength : blockLengths)
                {
                    compareFrame (signal, fs, channels, blockLength, worst);
                    if (HasFatalFailure())
                        return;
                }
                std::printf ("[          ] %s, %g Hz, %d channel(s): meters worst relative %.3g, needles worst to their swing %.3g; audio worst to the level %.3g, absolute %.3g\n",
                             signal.name, fs, channels, worst.meters.worstScaled, worst.needles.worstScaled, worst.audio.worstScaled, worst.audio.worstAbsolute);
            }
}

TEST (FramePaths, TheInputRecursionsAgreeWithTheBaselineBitForBitThroughTheirFlushes)
{
    // Loud and quiet input, and input so quiet that the recursions live around the flush's
    // threshold, each followed by silence long enough for every recursion to decay through it.
    auto signals = test::hardSignals();
    signals.push_back ({ "noise at 1e-11", [] (size_t i, int c) { return 1e-11 * test::pinkishNoise (i, c); } });
    signals.push_back ({ "noise at 3e-12", [] (size_t i, int c) { return 3e-12 * test::pinkishNoise (i, c); } });
    signals.push_back ({ "noise at 1e-13", [] (size_t i, int c) { return 1e-13 * test::pinkishNoise (i, c); } });
    signals.push_back ({ "noise at 1e-25", [] (size_t i, int c) { return 1e-25 * test::pinkishNoise (i, c); } });
    signals.push_back ({ "a single click", [] (size_t i, int c) { return i == 5 && c == 0 ? 0.5 : 0.0; } });

    for (const auto fs : { 44100.0, 96000.0 })
        for (const auto channels : { 1, 2 })
            for (const auto& signal : signals)
                for (const auto blockLength : { 3, 64, 512 })
                {
                    StripPair pair (fs, channels, blockLength);
                    const auto& baseline = pair.baseline;
                    const auto& vector = pair.vector;
                    const auto hostBlock = pair.hostBlock;
                    const size_t length = 4000, total = length + static_cast<size_t> (2.5 * fs);
                    for (size_t start = 0, block = 0; start < total; start += hostBlock, ++block)
                    {
                        // Neutral dynamics (the detectors run in the input pass) and dynamics at work.
                        pair.process (signal, start, length, frameSettings (block, std::max<size_t> (1, 700 / hostBlock) * 2));

                        const auto expected = baseline.compressorDetectors(), actual = vector.compressorDetectors();
                        const auto where = [&]
                        { return std::string (signal.name) + " at " + std::to_string (fs) + " Hz, " + std::to_string (channels) + " channel(s), blocks of " + std::to_string (blockLength) + ", sample " + std::to_string (start); };
                        ASSERT_EQ (baseline.gateEnvelope(), vector.gateEnvelope()) << where();
                        for (size_t c = 0; c < 2; ++c)
                        {
                            ASSERT_EQ (expected.peak[c], actual.peak[c]) << where() << ", channel " << c + 1;
                            ASSERT_EQ (expected.meanSquare[c], actual.meanSquare[c]) << where() << ", channel " << c + 1;
                        }
                        ASSERT_EQ (baseline.gateOpen.load(), vector.gateOpen.load()) << where();
                    }
                    EXPECT_EQ (vector.gateEnvelope(), 0.0) << signal.name << ": the envelope flushed to zero";
                    EXPECT_EQ (vector.compressorDetectors().meanSquare[0], 0.0) << signal.name << ": the detector flushed to zero";
                }
}

TEST (FramePaths, TheNeedleRestsAtExactZeroAfterSilenceOnEitherPath)
{
    for (const auto vectorised : { false, true })
    {
        ChannelStrip strip;
        strip.setVectorised (vectorised);
        strip.prepare (48000.0);
        std::vector<double> block (37);
        double* ptr = block.data();

        for (int b = 0; b < 200; ++b)
        {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = test::pinkishNoise (static_cast<size_t> (b) * block.size() + i, 0);
            strip.process (&ptr, 1, static_cast<int> (block.size()), test::neutral());
        }
        EXPECT_GT (strip.inputVuDb.load(), -30.0f);

        // The needle's slowest mode falls by about 1e-26 in ten seconds, and then flushes to zero.
        for (int b = 0; b < 48000 * 20 / 37; ++b)
        {
            std::fill (block.begin(), block.end(), 0.0);
            strip.process (&ptr, 1, static_cast<int> (block.size()), test::neutral());
        }
        EXPECT_EQ (strip.inputVuDb.load(), -60.0f) << (vectorised ? "vector" : "baseline");
        EXPECT_EQ (strip.needle (0).position, 0.0) << (vectorised ? "vector" : "baseline");
        EXPECT_EQ (strip.needle (0).velocity, 0.0) << (vectorised ? "vector" : "baseline");
    }
}

} // namespace cvn
