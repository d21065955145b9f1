#pragma once

// The colour stage's two long FIR sums over a block, written once and compiled twice: for the
// baseline instruction set (two lanes) and for AVX2 (four lanes). Each lane is one host sample
// and adds its terms in the order the per-sample formulas do, with no fused multiply-add, so
// every lane's result is bit for bit the per-sample one on either instruction set.
//
// Everything here has internal linkage, so that the copy built for AVX2 can never be picked by
// the linker for a caller on another CPU. Only plain arithmetic, no library templates.

#include "BlockMath.h"
#include "OversamplerKernel.h"

#include <cstddef>

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace colourKernels
    {
        /** The older host samples every pass reads, the most a block holds, and how many samples
            one pass computes together (the last pass is padded). */
        constexpr int kHistory = OversamplerKernel::kPhaseLength;
        constexpr int kMaxBlock = kBlockLength;
        constexpr int kLanesPerPass = 16;

        /** One signal of a block pass: kHistory older samples, the block, the padding. */
        constexpr int kLineLength = kHistory + kMaxBlock + kLanesPerPass;

        typedef double Double2 __attribute__ ((vector_size (16)));
        typedef double Double2Unaligned __attribute__ ((vector_size (16), aligned (8)));
        typedef double Double4 __attribute__ ((vector_size (32)));
        typedef double Double4Unaligned __attribute__ ((vector_size (32), aligned (8)));

        template <int W>
        struct LaneTypes;
        template <>
        struct LaneTypes<2>
        {
            using Vector = Double2;
            using Unaligned = Double2Unaligned;
        };
        template <>
        struct LaneTypes<4>
        {
            using Vector = Double4;
            using Unaligned = Double4Unaligned;
        };

        /** W host samples side by side. */
        template <int W>
        struct Lanes
        {
            using Vector = typename LaneTypes<W>::Vector;
            using Unaligned = typename LaneTypes<W>::Unaligned;

            static Vector load (const double* p) noexcept { return *reinterpret_cast<const Unaligned*> (p); }
            static void store (double* p, Vector v) noexcept { *reinterpret_cast<Unaligned*> (p) = v; }
            static Vector broadcast (double v) noexcept
            {
                Vector r {};
                for (int i = 0; i < W; ++i)
                    r[i] = v;
                return r;
            }
        };

        /** Phase p of host sample j: factor * sum over m of taps[p + m factor] * input[kHistory + j - m],
            m ascending, for every phase and j < count. `input` holds kHistory older samples, then the block. */
        template <int W>
        void interpolate (const double* taps, int factor, int length, const double* input, int count,
                          double (*phases)[kLineLength]) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            constexpr size_t J = kLanesPerPass / W / 2; // vectors of samples per phase pair

            for (int p = 0; p < factor; p += 2)
                for (int j0 = 0; j0 < count; j0 += static_cast<int> (J) * W)
                {
                    V a[J], b[J];
                    for (size_t v = 0; v < J; ++v)
                        a[v] = b[v] = L::broadcast (0.0);

                    // Phase p has one tap more than phase p + 1 when the length is odd.
                    int m = 0;
                    for (; p + 1 + m * factor < length; ++m)
                    {
                        const auto ta = L::broadcast (taps[p + m * factor]);
                        const auto tb = L::broadcast (taps[p + 1 + m * factor]);
                        for (size_t v = 0; v < J; ++v)
                        {
                            const auto x = L::load (input + kHistory + j0 + static_cast<int> (v) * W - m);
                            a[v] = a[v] + ta * x;
                            b[v] = b[v] + tb * x;
                        }
                    }
                    for (; p + m * factor < length; ++m)
                    {
                        const auto ta = L::broadcast (taps[p + m * factor]);
                        for (size_t v = 0; v < J; ++v)
                            a[v] = a[v] + ta * L::load (input + kHistory + j0 + static_cast<int> (v) * W - m);
                    }

                    const auto scale = L::broadcast (static_cast<double> (factor));
                    for (size_t v = 0; v < J; ++v)
                    {
                        L::store (phases[p] + j0 + static_cast<int> (v) * W, scale * a[v]);
                        L::store (phases[p + 1] + j0 + static_cast<int> (v) * W, scale * b[v]);
                    }
                }
        }

        /** The decimator's output for each host sample j < count: sum over k of taps[k] times the
            oversampled value k steps before phase 0 of sample j, k ascending. `streams[q]` holds phase q
            of kHistory older samples, then of the block's. */
        template <int W>
        void decimate (const double* taps, int factor, int length, const double (*streams)[kLineLength],
                       int count, double* out) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            constexpr size_t J = kLanesPerPass / W;

            for (int j0 = 0; j0 < count; j0 += kLanesPerPass)
            {
                V sum[J];
                for (size_t v = 0; v < J; ++v)
                    sum[v] = L::broadcast (0.0);

                // k = m factor + r, ascending: phase 0 of sample j - m, or phase factor - r of sample j - m - 1.
                for (int m = 0, k = 0; k < length; ++m)
                    for (int r = 0; r < factor && k < length; ++r, ++k)
                    {
                        const double* line = r == 0 ? streams[0] + kHistory - m : streams[factor - r] + kHistory - m - 1;
                        const auto t = L::broadcast (taps[k]);
                        for (size_t v = 0; v < J; ++v)
                            sum[v] = sum[v] + t * L::load (line + j0 + static_cast<int> (v) * W);
                    }

                for (size_t v = 0; v < J; ++v)
                    L::store (out + j0 + static_cast<int> (v) * W, sum[v]);
            }
        }
    } // namespace colourKernels
} // namespace
} // namespace cvn
