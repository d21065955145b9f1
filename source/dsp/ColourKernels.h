#pragma once

// The colour stage's two long FIR sums over a block, written once and compiled twice: for the
// baseline instruction set (two lanes) and for AVX2 with FMA (four lanes). Each lane is one host
// sample and adds its terms in the order the per-sample formulas do. The baseline multiplies and
// adds separately, so its lanes are bit for bit the per-sample results; the AVX2 build fuses each
// multiply-add, half the arithmetic, and its lanes agree with them to rounding.
//
// Everything here has internal linkage, so that the copy built for AVX2 can never be picked by
// the linker for a caller on another CPU. Only plain arithmetic, no library templates.

#include "BlockMath.h"
#include "OversamplerKernel.h"

#include <cstddef>

#if defined(__FMA__)
#include <immintrin.h>
#endif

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
        constexpr int kLanesPerPass = 32;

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

            /** sum + t x: one rounding where the build has FMA, two otherwise. */
            static Vector mulAdd (Vector sum, Vector t, Vector x) noexcept
            {
#if defined(__FMA__)
                if constexpr (W == 4)
                    return reinterpret_cast<Vector> (_mm256_fmadd_pd (reinterpret_cast<__m256d> (t), reinterpret_cast<__m256d> (x),
                                                                      reinterpret_cast<__m256d> (sum)));
#endif
                return sum + t * x;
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
            // Vectors of samples per phase pair: eight sums in flight, enough to hide the adder's latency.
            constexpr int J = 4;
            static_assert (J * W <= kLanesPerPass);

            for (int p = 0; p < factor; p += 2)
                for (int j0 = 0; j0 < count; j0 += J * W)
                {
                    V a[J], b[J];
                    for (int v = 0; v < J; ++v)
                        a[v] = b[v] = L::broadcast (0.0);

                    // Phase p has one tap more than phase p + 1 when the length is odd.
                    const double* x0 = input + kHistory + j0;
                    int m = 0;
                    for (; p + 1 + m * factor < length; ++m)
                    {
                        const auto ta = L::broadcast (taps[p + m * factor]);
                        const auto tb = L::broadcast (taps[p + 1 + m * factor]);
                        for (int v = 0; v < J; ++v)
                        {
                            const auto x = L::load (x0 + v * W - m);
                            a[v] = L::mulAdd (a[v], ta, x);
                            b[v] = L::mulAdd (b[v], tb, x);
                        }
                    }
                    for (; p + m * factor < length; ++m)
                    {
                        const auto ta = L::broadcast (taps[p + m * factor]);
                        for (int v = 0; v < J; ++v)
                            a[v] = L::mulAdd (a[v], ta, L::load (x0 + v * W - m));
                    }

                    const auto scale = L::broadcast (static_cast<double> (factor));
                    for (int v = 0; v < J; ++v)
                    {
                        L::store (phases[p] + j0 + v * W, scale * a[v]);
                        L::store (phases[p + 1] + j0 + v * W, scale * b[v]);
                    }
                }
        }

        /** `decimate` for one factor F, so that the phases' lines are fixed pointers. */
        template <int W, int F>
        void decimateBy (const double* taps, int length, const double (*streams)[kLineLength], int count, double* out) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            // Eight sums in flight, enough to hide the adder's latency.
            constexpr int J = 8;
            static_assert (J * W <= kLanesPerPass);

            // k = m F + r, ascending: phase 0 of sample j - m, or phase F - r of sample j - m - 1.
            const double* lines[static_cast<size_t> (F)];
            lines[0] = streams[0] + kHistory;
            for (int r = 1; r < F; ++r)
                lines[r] = streams[F - r] + kHistory - 1;

            for (int j0 = 0; j0 < count; j0 += J * W)
            {
                V sum[J];
                for (int v = 0; v < J; ++v)
                    sum[v] = L::broadcast (0.0);

                int m = 0, k = 0;
                for (; k + F <= length; ++m)
                    for (int r = 0; r < F; ++r, ++k)
                    {
                        const auto t = L::broadcast (taps[k]);
                        const double* line = lines[r] + j0 - m;
                        for (int v = 0; v < J; ++v)
                            sum[v] = L::mulAdd (sum[v], t, L::load (line + v * W));
                    }
                for (int r = 0; k < length; ++r, ++k)
                {
                    const auto t = L::broadcast (taps[k]);
                    const double* line = lines[r] + j0 - m;
                    for (int v = 0; v < J; ++v)
                        sum[v] = L::mulAdd (sum[v], t, L::load (line + v * W));
                }

                for (int v = 0; v < J; ++v)
                    L::store (out + j0 + v * W, sum[v]);
            }
        }

        /** The decimator's output for each host sample j < count: sum over k of taps[k] times the
            oversampled value k steps before phase 0 of sample j, k ascending. `streams[q]` holds phase q
            of kHistory older samples, then of the block's. */
        template <int W>
        void decimate (const double* taps, int factor, int length, const double (*streams)[kLineLength],
                       int count, double* out) noexcept
        {
            if (factor == 4)
                decimateBy<W, 4> (taps, length, streams, count, out);
            else
                decimateBy<W, 2> (taps, length, streams, count, out);
        }
    } // namespace colourKernels
} // namespace
} // namespace cvn
