// The whole strip on its vector paths against its baseline paths (the per-sample formulas),
// over bursts, bad input and the silence after them.

#include "Agreement.h"
#include "ChannelStrip.h"
#include "EightLaneKernels.h"
#include "StripTestSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace cvn
{
namespace
{
    /** Gate, 4:1 compression, four gliding bands, harmonics and saturation all at work. */
    Parameters everythingActive (bool flip)
    {
        // Flipping moves all four bands to a lower frequency, reverses the sign of their gains and
        // changes the saturation drive and tone: band 0 goes from 120 Hz at +6 dB to 60 Hz at -6
        // dB. The gate, compressor and harmonics settings are the same either way.
        auto p = test::neutral();
        p.gateThreshold = -30.0;
        p.gateRange = 40.0;
        p.compThreshold = -24.0;
        p.compRatio = 4.0;
        p.compMakeup = 6.0;
        const double sign = flip ? -1.0 : 1.0;
        p.eq[0] = { flip ? 60.0 : 120.0, 6.0 * sign, 0.7 };
        p.eq[1] = { flip ? 400.0 : 800.0, -4.0 * sign, 1.5 };
        p.eq[2] = { flip ? 2000.0 : 4000.0, 3.0 * sign, 2.0 };
        p.eq[3] = { flip ? 8000.0 : 14000.0, -5.0 * sign, 0.5 };
        p.harmonicsEven = 0.5;
        p.harmonicsOdd = 0.5;
        p.harmonicsMix = 1.0;
        p.satDrive = flip ? 18.0 : 12.0;
        p.satTone = flip ? 300.0 : 3000.0;
        p.satMix = 1.0;
        return p;
    }
} // namespace

TEST (StripPaths, VectorPathsAgreeWithTheBaselineAndSilenceEndsInExactZeros)
{
    // Without AVX2 both strips run the baseline, and must agree exactly.
    for (const auto& path : test::vectorPathsHere())
        for (const auto fs : { 44100.0, 48000.0, 96000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto& signal : test::hardSignals())
                {
                    // Both strips are built anew for each combination, so no filter or envelope
                    // state carries over from the signal before.
                    ChannelStrip baseline, vector;
                    baseline.setVectorised (false);
                    vector.setVectorised (path.vectorised, path.eightLanes);
                    baseline.prepare (fs);
                    vector.prepare (fs);

                    // Three seconds of tail, rounded down to whole blocks of 512 samples: 258
                    // blocks at 44.1 kHz, 281 at 48 kHz.
                    const size_t signalBlocks = 60, silentBlocks = static_cast<size_t> (3 * fs / 512);
                    std::vector<double> a (2 * 512), b (2 * 512), expected, actual;

                    for (size_t block = 0; block < signalBlocks + silentBlocks; ++block)
                    {
                        // Channel c starts at c * 512. Both halves are filled even in a mono run,
                        // where process is told of one channel and only the first half is
                        // collected.
                        for (size_t i = 0; i < 512; ++i)
                            for (int c = 0; c < 2; ++c)
                                a[static_cast<size_t> (c) * 512 + i] = block < signalBlocks ? signal.sample (block * 512 + i, c) : 0.0;
                        // Copied before either strip runs, because process overwrites the buffers
                        // it is given.
                        b = a;

                        double* pa[2] = { a.data(), a.data() + 512 };
                        double* pb[2] = { b.data(), b.data() + 512 };
                        // The settings swap every seven blocks and go on swapping through the
                        // silence, so the tail decays while the bands are still being moved.
                        const auto p = everythingActive ((block / 7) % 2 == 1);
                        baseline.process (pa, channels, 512, p);
                        vector.process (pb, channels, 512, p);
                        expected.insert (expected.end(), a.begin(), a.begin() + channels * 512);
                        actual.insert (actual.end(), b.begin(), b.begin() + channels * 512);
                    }

                    // Compared at the level of the output, and silence must end in exact zeros.
                    test::Agreement agreement;
                    // The peak covers the whole baseline run, so the comparison has to wait until
                    // the last block is collected.
                    const auto scale = test::peakOf (expected);
                    size_t lastNonZero = 0;
                    for (size_t k = 0; k < expected.size(); ++k)
                    {
                        ASSERT_TRUE (std::isfinite (actual[k])) << path.name << ", " << signal.name << " at " << k;
                        ASSERT_TRUE (agreement.agrees (expected[k], actual[k], scale))
                            << path.name << ", " << signal.name << " at " << fs << ", value " << k << ": " << expected[k] << " vs " << actual[k];
                        // Turns a sample index into the block it came from. In stereo a block adds
                        // 1024 values, so k = 66560 belongs to block 65.
                        if (expected[k] != 0.0 || actual[k] != 0.0)
                            lastNonZero = k / static_cast<size_t> (channels * 512);
                    }
                    // At 48 kHz there are 341 blocks, so the last non-zero value may lie in block
                    // 330 at the latest and the final ten must be zero on both paths.
                    EXPECT_LT (lastNonZero, signalBlocks + silentBlocks - 10)
                        << path.name << ", " << signal.name << " at " << fs << ": silence ends in exact zeros";
                    std::printf ("[          ] %s, %s, %g Hz, %d channel(s): worst relative %.3g, to the level %.3g, absolute %.3g\n", path.name,
                                 signal.name, fs, channels, agreement.worstRelative, agreement.worstScaled, agreement.worstAbsolute);
                }
}

} // namespace cvn
