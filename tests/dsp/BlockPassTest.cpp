// The dynamics stages in block passes against their per-sample formulas, bit for bit, over
// bursts, bad input and silence; and the vector tanh against the library's.

#include "Agreement.h"
#include "BlockMath.h"
#include "Compressor.h"
#include "Gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace cvn
{
namespace
{
    constexpr size_t kSignalLength = 24000;
    constexpr size_t kSilenceLength = 48000;

    /** What the strip hands its stages: finite, within +-64. */
    double sanitised (double x) { return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0; }

    std::vector<double> channel (const test::TestSignal& signal, int c)
    {
        std::vector<double> x (kSignalLength + kSilenceLength, 0.0);
        for (size_t i = 0; i < kSignalLength; ++i)
            x[i] = sanitised (signal.sample (i, c));
        return x;
    }

    /** Block lengths that do not divide the signal, so partial passes are tried too. */
    constexpr int kBlock = 61;
} // namespace

TEST (BlockPasses, GateAgreesWithItsPerSampleFormulas)
{
    struct Settings
    {
        double threshold, range, attack, release;
    };
    for (const auto& s : { Settings { -30.0, 40.0, 1.0, 150.0 }, Settings { -60.0, 60.0, 0.1, 10.0 }, Settings { 0.0, 20.0, 100.0, 2000.0 } })
        for (const auto& signal : test::hardSignals())
            {
                const auto left = channel (signal, 0), right = channel (signal, 1);
                Gate reference, gate;
                for (auto* g : { &reference, &gate })
                {
                    g->prepare (48000.0);
                    g->setParameters (s.threshold, s.range, s.attack, s.release);
                }

                std::vector<double> detector (kBlock), gains (kBlock);
                for (size_t start = 0; start < left.size(); start += kBlock)
                {
                    const auto count = static_cast<int> (std::min<size_t> (kBlock, left.size() - start));
                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                        detector[i] = std::max (std::abs (left[start + i]), std::abs (right[start + i]));
                    gate.process (detector.data(), gains.data(), count);

                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                    {
                        ASSERT_EQ (gains[i], reference.process (detector[i])) << signal.name << " at " << start + i;
                    }
                    ASSERT_EQ (gate.isOpen(), reference.isOpen()) << signal.name << " at " << start;
                }
                EXPECT_EQ (gate.gain(), reference.gain()) << signal.name;
            }
}

TEST (BlockPasses, CompressorAgreesWithItsPerSampleFormulas)
{
    struct Settings
    {
        double threshold, ratio, attack, release, knee, makeup;
    };
    for (const auto& s : { Settings { -24.0, 4.0, 10.0, 150.0, 6.0, 6.0 }, Settings { -60.0, 10.0, 0.1, 10.0, 0.0, 0.0 },
                           Settings { -6.0, 2.0, 100.0, 2000.0, 12.0, 24.0 }, Settings { -24.0, 1.0, 10.0, 150.0, 6.0, 6.0 },
                           Settings { -30.0, 1.0, 1.0, 50.0, 0.0, 0.0 } })
        for (const auto& signal : test::hardSignals())
            {
                const auto left = channel (signal, 0), right = channel (signal, 1);
                Compressor reference, compressor;
                for (auto* c : { &reference, &compressor })
                {
                    c->prepare (48000.0);
                    c->setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee, s.makeup);
                }

                std::vector<double> gains (kBlock), reductions (kBlock);
                for (size_t start = 0; start < left.size(); start += kBlock)
                {
                    const auto count = static_cast<int> (std::min<size_t> (kBlock, left.size() - start));
                    compressor.process (left.data() + start, right.data() + start, gains.data(), reductions.data(), count);

                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                    {
                        const auto expected = reference.process (left[start + i], right[start + i]);
                        ASSERT_EQ (gains[i], expected) << signal.name << " at " << start + i;
                        ASSERT_EQ (reductions[i], reference.reduction()) << signal.name << " at " << start + i;
                    }
                }
                EXPECT_EQ (compressor.slowReduction(), reference.slowReduction()) << signal.name;
            }
}

TEST (BlockPasses, TheVectorPathIsChosenWhereverTheCpuHasIt)
{
    BlockMath math;
    EXPECT_EQ (math.vectorised, BlockMath::vectorAvailable());
#if defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ (BlockMath::vectorAvailable(), __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"));
#endif
}

TEST (BlockPasses, VectorTanhStaysWithinAFewUlpOfTheLibrary)
{
    std::vector<double> x;
    for (double v = -30.0; v <= 30.0; v += 0.0001)
        x.push_back (v);
    for (double v = 1e-300; v < 1.0; v *= 1.01)
    {
        x.push_back (v);
        x.push_back (-v);
    }
    for (const auto v : { 0.0, -0.0, 1e4, -1e300, 0.5493061443340548 })
        x.push_back (v);

    BlockMath math;
    std::vector<double> y (x.size());
    math.tanh (x.data(), y.data(), static_cast<int> (x.size()));

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto expected = std::tanh (x[i]);
        const auto ulps = expected == 0.0 ? (y[i] == 0.0 ? 0.0 : 1e9) : std::abs (y[i] - expected) / (std::numeric_limits<double>::epsilon() * std::abs (expected));
        worst = std::max (worst, ulps);
        ASSERT_LE (ulps, 4.0) << "tanh (" << x[i] << ")";
    }
    EXPECT_TRUE (std::signbit (y[x.size() - 4])); // tanh (-0) = -0
    std::printf ("[          ] tanh: worst %.2f epsilon relative (%s)\n", worst, math.vectorised ? "vector path" : "baseline path, no AVX2");
}

} // namespace cvn
