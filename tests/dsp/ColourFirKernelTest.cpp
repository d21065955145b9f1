// The colour stage's FIR block kernels against the oversampler's per-sample interpolation and
// decimation: bit for bit on the baseline path, within rounding on the vector paths of four and
// eight lanes, at both oversampling factors, for every block length the passes split differently.

#include "Agreement.h"
#include "EightLaneKernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace cvn
{
namespace
{
    constexpr int kHistory = colourKernels::kHistory;
    constexpr int kLine = colourKernels::kLineLength;
    constexpr int kCounts[] { 1, 3, 4, 5, 7, 8, 9, 31, 32, 33, 47, 63, 64, 65, 100, 129, 200, kBlockLength };

    /** Full-scale noise with every exponent a signal brings, so that a missing or misplaced
        term shows far above the rounding. */
    std::vector<double> noise (size_t length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> value (-1.0, 1.0);
        std::vector<double> x (length);
        for (auto& v : x)
            v = value (rng);
        return x;
    }

    void expectAgreement (const ColourKernelTable* vectorised, test::Agreement& agreement, double expected, double actual, const char* what, double fs,
                          int count, int phase, int j)
    {
        if (vectorised)
            ASSERT_TRUE (agreement.agrees (expected, actual, 1.0))
                << what << " at " << fs << ", " << count << " samples, phase " << phase << ", sample " << j << ": " << expected << " vs " << actual;
        else
            ASSERT_EQ (std::memcmp (&expected, &actual, sizeof expected), 0)
                << what << " at " << fs << ", " << count << " samples, phase " << phase << ", sample " << j << ": " << expected << " vs " << actual;
    }

    /** `vectorised` is the vector kernels to try, or null for the baseline. */
    void checkInterpolation (const ColourKernelTable* vectorised, double fs, int count, test::Agreement& agreement)
    {
        OversamplerKernel kernel;
        kernel.design (fs);
        const auto x = noise (static_cast<size_t> (kHistory + count), static_cast<unsigned> (count));

        // The block kernel: kHistory older inputs, the block, then padding it may read but not use.
        alignas (32) double input[kLine] {};
        std::copy (x.begin(), x.end(), input);
        alignas (32) double phases[OversamplerKernel::kMaxFactor][kLine] {};
        if (vectorised)
            vectorised->interpolate (kernel.taps, kernel.factor, kernel.length, input, count, phases);
        else
            colourKernels::interpolate<2, false> (kernel.taps, kernel.factor, kernel.length, input, count, phases);

        // The per-sample interpolator over the same inputs.
        InterpolatorHistory history;
        for (int i = 0; i < kHistory; ++i)
            OversamplerKernel::push (history, x[static_cast<size_t> (i)]);
        for (int j = 0; j < count; ++j)
        {
            OversamplerKernel::push (history, x[static_cast<size_t> (kHistory + j)]);
            double expected[OversamplerKernel::kMaxFactor] {};
            kernel.interpolate (history, expected);
            for (int p = 0; p < kernel.factor; ++p)
                expectAgreement (vectorised, agreement, expected[p], phases[p][j], "interpolation", fs, count, p, j);
        }
    }

    void checkDecimation (const ColourKernelTable* vectorised, double fs, int count, test::Agreement& agreement)
    {
        OversamplerKernel kernel;
        kernel.design (fs);
        const auto factor = kernel.factor;
        const auto y = noise (static_cast<size_t> ((kHistory + count) * factor), static_cast<unsigned> (1000 + count));

        // Phase q of host sample i at streams[q][i], the kHistory older samples first.
        alignas (32) double streams[OversamplerKernel::kMaxFactor][kLine] {};
        for (int i = 0; i < kHistory + count; ++i)
            for (int q = 0; q < factor; ++q)
                streams[q][i] = y[static_cast<size_t> (i * factor + q)];
        alignas (32) double out[kLine] {};
        if (vectorised)
            vectorised->decimate (kernel.taps, factor, kernel.length, streams, count, out);
        else
            colourKernels::decimate<2, false> (kernel.taps, factor, kernel.length, streams, count, out);

        DecimatorHistory history;
        for (int i = 0; i < kHistory; ++i)
            kernel.decimate (history, y.data() + i * factor);
        for (int j = 0; j < count; ++j)
            expectAgreement (vectorised, agreement, kernel.decimate (history, y.data() + (kHistory + j) * factor), out[j], "decimation", fs,
                             count, 0, j);
    }

    void checkBoth (const ColourKernelTable* vectorised, const char* name)
    {
        for (const auto fs : { 48000.0, 96000.0 })
        {
            test::Agreement interpolation, decimation;
            for (const auto count : kCounts)
            {
                checkInterpolation (vectorised, fs, count, interpolation);
                checkDecimation (vectorised, fs, count, decimation);
            }
            if (vectorised)
                std::printf ("[          ] %s, %g Hz: interpolation worst %.3g, decimation worst %.3g (of full scale)\n",
                             name, fs,
                             interpolation.worstScaled, decimation.worstScaled);
        }
    }
} // namespace

TEST (ColourFirKernel, BaselineIsThePerSampleFilterBitForBit)
{
    checkBoth (nullptr, "baseline");
}

TEST (ColourFirKernel, VectorPathsAgreeWithThePerSampleFilter)
{
#if defined(__x86_64__)
    if (BlockMath::vectorAvailable())
    {
        checkBoth (&colourKernelsAvx2(), "four lanes");
        checkBoth (&test::eightLaneKernels(), "eight lanes");
        return;
    }
#endif
    std::printf ("[          ] no AVX2 here: the baseline kernels run in their place\n");
    checkBoth (nullptr, "baseline");
}

} // namespace cvn
