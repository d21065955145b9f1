// The dynamics stages in block passes against their per-sample formulas: bit for bit on the
// baseline path, within rounding on the vector path, over bursts, bad input and silence.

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

    std::vector<BlockMath> paths()
    {
        BlockMath baseline;
        baseline.vectorised = false;
        BlockMath vector;
        return { baseline, vector };
    }

    const char* pathName (const BlockMath& math) { return math.vectorised ? "vector path" : "baseline path"; }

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
        for (const auto& math : paths())
            for (const auto& signal : test::hardSignals())
            {
                const auto left = channel (signal, 0), right = channel (signal, 1);
                Gate reference, gate;
                for (auto* g : { &reference, &gate })
                {
                    g->prepare (48000.0);
                    g->setParameters (s.threshold, s.range, s.attack, s.release);
                }

                test::Agreement agreement;
                std::vector<double> detector (kBlock), gains (kBlock);
                for (size_t start = 0; start < left.size(); start += kBlock)
                {
                    const auto count = static_cast<int> (std::min<size_t> (kBlock, left.size() - start));
                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                        detector[i] = std::max (std::abs (left[start + i]), std::abs (right[start + i]));
                    gate.process (detector.data(), gains.data(), count, math);

                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                    {
                        const auto expected = reference.process (detector[i]);
                        if (math.vectorised)
                            ASSERT_TRUE (agreement.agrees (expected, gains[i])) << signal.name << " at " << start + i << ": " << expected << " vs " << gains[i];
                        else
                            ASSERT_EQ (gains[i], expected) << signal.name << " at " << start + i << ", " << pathName (math);
                    }
                    ASSERT_EQ (gate.isOpen(), reference.isOpen()) << signal.name << " at " << start;
                }
                EXPECT_EQ (gate.gain(), reference.gain()) << signal.name;
                std::printf ("[          ] gate, %s, %s: worst relative %.3g, absolute %.3g\n", signal.name, pathName (math),
                             agreement.worstRelative, agreement.worstAbsolute);
            }
}

TEST (BlockPasses, CompressorAgreesWithItsPerSampleFormulas)
{
    struct Settings
    {
        double threshold, ratio, attack, release, knee, makeup;
    };
    for (const auto& s : { Settings { -24.0, 4.0, 10.0, 150.0, 6.0, 6.0 }, Settings { -60.0, 10.0, 0.1, 10.0, 0.0, 0.0 },
                           Settings { -6.0, 2.0, 100.0, 2000.0, 12.0, 24.0 } })
        for (const auto& math : paths())
            for (const auto& signal : test::hardSignals())
            {
                const auto left = channel (signal, 0), right = channel (signal, 1);
                Compressor reference, compressor;
                for (auto* c : { &reference, &compressor })
                {
                    c->prepare (48000.0);
                    c->setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee, s.makeup);
                }

                test::Agreement agreement;
                std::vector<double> gains (kBlock), reductions (kBlock);
                for (size_t start = 0; start < left.size(); start += kBlock)
                {
                    const auto count = static_cast<int> (std::min<size_t> (kBlock, left.size() - start));
                    compressor.process (left.data() + start, right.data() + start, gains.data(), reductions.data(), count, math);

                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                    {
                        const auto expected = reference.process (left[start + i], right[start + i]);
                        if (math.vectorised)
                        {
                            ASSERT_TRUE (agreement.agrees (expected, gains[i])) << signal.name << " at " << start + i << ": " << expected << " vs " << gains[i];
                            ASSERT_TRUE (agreement.agrees (reference.reduction(), reductions[i])) << signal.name << " at " << start + i;
                        }
                        else
                        {
                            ASSERT_EQ (gains[i], expected) << signal.name << " at " << start + i << ", " << pathName (math);
                            ASSERT_EQ (reductions[i], reference.reduction()) << signal.name << " at " << start + i;
                        }
                    }
                }
                EXPECT_TRUE (agreement.agrees (reference.slowReduction(), compressor.slowReduction())) << signal.name;
                std::printf ("[          ] compressor, %s, %s: worst relative %.3g, absolute %.3g\n", signal.name, pathName (math),
                             agreement.worstRelative, agreement.worstAbsolute);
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

TEST (BlockPasses, VectorMathsStaysWithinAFewUlpOfTheLibrary)
{
    std::vector<double> x;
    for (double v = -400.0; v <= 400.0; v += 0.01)
        x.push_back (v);
    for (double v = 1e-300; v < 1e3; v *= 1.01)
        x.push_back (v);
    for (const auto v : { 0.0, -0.0, 1e-12, 64.0, 20.0, 30.0, -1e300, 1e300 })
        x.push_back (v);

    BlockMath math;
    std::vector<double> y (x.size());
    const auto eps = std::numeric_limits<double>::epsilon();

    struct Function
    {
        const char* name;
        void (BlockMath::*block) (const double*, double*, int) const noexcept;
        double (*scalar) (double);
    };
    for (const auto& f : { Function { "levelsDb", &BlockMath::levelsDb, [] (double v) { return levelDb (v); } },
                           Function { "gainsFromDb", &BlockMath::gainsFromDb, [] (double v) { return gainFromDb (v); } },
                           Function { "tanh", &BlockMath::tanh, [] (double v) { return std::tanh (v); } } })
    {
        (math.*f.block) (x.data(), y.data(), static_cast<int> (x.size()));
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto expected = f.scalar (x[i]);
            if (std::isinf (expected) || expected == 0.0)
            {
                ASSERT_EQ (y[i], expected) << f.name << " (" << x[i] << ")";
                continue;
            }
            const auto ulps = std::abs (y[i] - expected) / (eps * std::abs (expected));
            worst = std::max (worst, ulps);
            ASSERT_LE (ulps, 8.0) << f.name << " (" << x[i] << ")";
        }
        std::printf ("[          ] %s: worst %.2f epsilon relative (%s)\n", f.name, worst, pathName (math));
    }
}

} // namespace cvn
