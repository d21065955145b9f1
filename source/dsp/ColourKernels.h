#pragma once

// The colour stage's two long FIR sums over a block, and its colours, written once and compiled
// for each instruction set: the baseline (two lanes), AVX2 with FMA (four lanes) and AVX-512
// (eight lanes, the FIR sums and the colours only). Each lane is one host sample. The baseline
// adds its terms in the order the per-sample formulas do and multiplies and adds separately, so
// its lanes are bit for bit the per-sample results; the vector builds fuse each multiply-add,
// half the arithmetic, and add the terms in groups that share their loads, and their lanes agree
// with them to rounding.
//
// Everything here has internal linkage, so that a copy built for AVX2 or AVX-512 can never be
// picked by the linker for a caller on another CPU. Only plain arithmetic, no library templates.

#include "BlockMath.h"
#include "ColourStageDcBlock.h"
#include "ColourStageFormulas.h"
#include "OversamplerKernel.h"
#include "VectorLanes.h"
#include "VectorTanh.h"

#include <cmath>
#include <cstddef>

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace colourKernels
    {
        /** The older host samples every pass reads, the most a block holds, and how many samples
            one pass of W lanes computes together (the last pass is padded): at eight lanes the 32
            vector registers hold sixteen sums, and every vector loaded from a line serves more of
            them, the loads being what bounds these sums. */
        constexpr int kHistory = OversamplerKernel::kPhaseLength;
        constexpr int kMaxBlock = kBlockLength;
        template <int W>
        constexpr int kLanesPerPass = W == 8 ? 128 : 32;
        constexpr int kMostLanesPerPass = kLanesPerPass<8>;

        /** One signal of a block pass: kHistory older samples, the block, the padding. */
        constexpr int kLineLength = kHistory + kMaxBlock + kMostLanesPerPass;

        using namespace vectorLanes;

        /** W host samples side by side. */
        template <int W>
        struct Lanes
        {
            using Vector = typename LaneTypes<W>::Vector;
            using Unaligned = typename LaneTypes<W>::Unaligned;

            static Vector load (const double* p) noexcept { return *reinterpret_cast<const Unaligned*> (p); }
            static void store (double* p, Vector v) noexcept { *reinterpret_cast<Unaligned*> (p) = v; }
            static Vector broadcast (double v) noexcept { return splat<Vector> (v); }

            /** a where `mask` is set, else b. */
            template <typename M>
            static Vector select (M mask, Vector a, Vector b) noexcept
            {
                using Mask = typename LaneTypes<W>::Mask;
                const auto m = reinterpret_cast<Mask> (mask);
                return reinterpret_cast<Vector> ((reinterpret_cast<Mask> (a) & m) | (reinterpret_cast<Mask> (b) & ~m));
            }

            /** sum + t x: one rounding where the build has FMA, two otherwise. */
            static Vector mulAdd (Vector sum, Vector t, Vector x) noexcept
            {
#if defined(__FMA__)
                if constexpr (W >= 4)
                    return fusedMulAdd (t, x, sum);
#endif
                return sum + t * x;
            }
        };

        /** Phases p and p + 1 (P = 2) or phase p alone (P = 1) of `interpolate`, sharing the loads. */
        template <int W, int P>
        void interpolatePhases (const double* taps, int factor, int length, const double* input, int count,
                                double (*phases)[kLineLength], int p) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            // Vectors of samples per pass: eight sums in flight, enough to hide the adder's latency.
            constexpr int J = 8 / P;
            static_assert (J * W <= kLanesPerPass<W>);

            for (int j0 = 0; j0 < count; j0 += J * W)
            {
                V sum[static_cast<size_t> (P)][static_cast<size_t> (J)];
                for (int q = 0; q < P; ++q)
                    for (int v = 0; v < J; ++v)
                        sum[q][v] = L::broadcast (0.0);

                // Phase p has one tap more than phase p + 1 when the length is odd.
                const double* x0 = input + kHistory + j0;
                int m = 0;
                for (; p + P - 1 + m * factor < length; ++m)
                {
                    V t[static_cast<size_t> (P)];
                    for (int q = 0; q < P; ++q)
                        t[q] = L::broadcast (taps[p + q + m * factor]);
                    for (int v = 0; v < J; ++v)
                    {
                        const auto x = L::load (x0 + v * W - m);
                        for (int q = 0; q < P; ++q)
                            sum[q][v] = L::mulAdd (sum[q][v], t[q], x);
                    }
                }
                for (; p + m * factor < length; ++m)
                {
                    const auto t = L::broadcast (taps[p + m * factor]);
                    for (int v = 0; v < J; ++v)
                        sum[0][v] = L::mulAdd (sum[0][v], t, L::load (x0 + v * W - m));
                }

                const auto scale = L::broadcast (static_cast<double> (factor));
                for (int q = 0; q < P; ++q)
                    for (int v = 0; v < J; ++v)
                        L::store (phases[p + q] + j0 + v * W, scale * sum[q][v]);
            }
        }

        /** The kernel's taps at the sinc's zeros, every factor-th from the centre, are rounding residue
            of sin (k pi), below 1e-16 of the centre tap. The vector path skips them: phase 0 of the
            interpolator is then the centre tap alone, and the decimator skips a quarter of its taps
            at factor 4 (half at 2). The sums change by far less than their rounding. */
        constexpr bool kSkipSincZeros = true;

        /** Taps every interpolator phase but 0 has, and every decimator line but phase 0's. */
        constexpr int kTapsPerLine = OversamplerKernel::kPhaseLength;

        // The vector path's FIR sums fold the symmetric kernel: two terms that share a tap are added
        // first, then multiplied once. Loads bound these sums as much as the multiply-adds do (a
        // vector load that straddles a cache line costs two), and lane block v at tap m reads what
        // block v + 1 reads at tap m + W: so the taps go in groups of K, W apart, and each loaded
        // vector serves up to K of them. The helpers are always inlined: their sums must stay in
        // registers, which a call (the compiler's choice, made differently in each build) would
        // put in memory.

        /** sum[v] += t[k] (a[W (v - k)] + b[W (v + k)]) for v < J and k < K. */
        template <int W, int J, int K>
        __attribute__ ((always_inline)) inline void pairedSums (typename Lanes<W>::Vector (&sum)[static_cast<size_t> (J)],
                                                                const typename Lanes<W>::Vector (&t)[static_cast<size_t> (K)],
                                                                const double* a, const double* b) noexcept
        {
            using L = Lanes<W>;
#pragma GCC unroll 16
            for (int v = 0; v < J; ++v)
#pragma GCC unroll 4
                for (int k = 0; k < K; ++k)
                    sum[v] = L::mulAdd (sum[v], t[k], L::load (a + W * (v - k)) + L::load (b + W * (v + k)));
        }

        /** sum[v] += taps[m stride] (a[W v - m] + b[W v - (kTapsPerLine - 1 - m)]) over the first
            half of the taps m of two lines whose taps mirror each other, tap m of one being tap
            kTapsPerLine - 1 - m of the other (the kernel is symmetric, bit for bit). The two lines
            may be one. */
        template <int W, int J>
        __attribute__ ((always_inline)) inline void mirroredLineSums (typename Lanes<W>::Vector (&sum)[static_cast<size_t> (J)], const double* a,
                                                                      const double* b, const double* taps, int stride) noexcept
        {
            using L = Lanes<W>;
            constexpr int K = 4; // with the J sums and the loads, within the 16 registers
            constexpr int half = kTapsPerLine / 2;
            static_assert (half % (K * W) == 0);
            for (int g = 0; g < half; g += K * W)
                for (int c = 0; c < W; ++c) // innermost: groups in a row share no loads the compiler would keep
                {
                    typename L::Vector t[static_cast<size_t> (K)];
                    for (int k = 0; k < K; ++k)
                        t[k] = L::broadcast (taps[(g + c + k * W) * stride]);
                    pairedSums<W, J, K> (sum, t, a - g - c, b - (kTapsPerLine - 1) + g + c);
                }
        }

        /** s[v] += ts[k] (a + b) and d[v] += td[k] (a - b), a = x[W (v - k)], b = x[W (v + k)], for
            v < J and k < K. */
        template <int W, int J, int K>
        __attribute__ ((always_inline)) inline void sumAndDifferenceSums (typename Lanes<W>::Vector (&s)[static_cast<size_t> (J)],
                                                                          typename Lanes<W>::Vector (&d)[static_cast<size_t> (J)],
                                                                          const typename Lanes<W>::Vector (&ts)[static_cast<size_t> (K)],
                                                                          const typename Lanes<W>::Vector (&td)[static_cast<size_t> (K)],
                                                                          const double* a, const double* b) noexcept
        {
            using L = Lanes<W>;
#pragma GCC unroll 16
            for (int v = 0; v < J; ++v)
#pragma GCC unroll 4
                for (int k = 0; k < K; ++k)
                {
                    const auto x = L::load (a + W * (v - k));
                    const auto y = L::load (b + W * (v + k));
                    s[v] = L::mulAdd (s[v], ts[k], x + y);
                    d[v] = L::mulAdd (d[v], td[k], x - y);
                }
        }

        /** Interpolator phases p and q = factor - p over kLanesPerPass<W> / 2 host samples. Their taps
            mirror each other: with n = kTapsPerLine, phase p's taps t_m and x_m = line[W v - m],
            phase q's tap m is t_(n-1-m), so p + q = sum over m < n / 2 of (t_m + t_(n-1-m))
            (x_m + x_(n-1-m)), and p - q likewise with both differences: half the multiply-adds. */
        template <int W>
        void mirroredPhases (const double* taps, int factor, const double* line, double* phaseP, double* phaseQ, int p) noexcept
        {
            using L = Lanes<W>;
            constexpr int J = kLanesPerPass<W> / 2 / W; // two sums a block: the registers of one at twice the lanes
            // Eight lanes have 32 registers: four taps a group, each loaded vector serving more of them.
            constexpr int K = W == 8 ? 4 : 2;
            constexpr int half = kTapsPerLine / 2;
            static_assert (half % (K * W) == 0);
            typename L::Vector s[static_cast<size_t> (J)], d[static_cast<size_t> (J)];
            for (int v = 0; v < J; ++v)
                s[v] = d[v] = L::broadcast (0.0);
            for (int g = 0; g < half; g += K * W)
                for (int c = 0; c < W; ++c)
                {
                    typename L::Vector ts[static_cast<size_t> (K)], td[static_cast<size_t> (K)];
                    for (int k = 0; k < K; ++k)
                    {
                        const auto m = g + c + k * W;
                        const auto tp = taps[p + m * factor], tq = taps[factor - p + m * factor];
                        ts[k] = L::broadcast (tp + tq);
                        td[k] = L::broadcast (tp - tq);
                    }
                    sumAndDifferenceSums<W, J, K> (s, d, ts, td, line - g - c, line - (kTapsPerLine - 1) + g + c);
                }
            // factor / 2 times the sum (or the difference) of the two is factor times each, exactly.
            const auto scale = L::broadcast (0.5 * factor);
            for (int v = 0; v < J; ++v)
            {
                L::store (phaseP + v * W, scale * (s[v] + d[v]));
                L::store (phaseQ + v * W, scale * (s[v] - d[v]));
            }
        }

        /** Phase p of host sample j: factor * sum over m of taps[p + m factor] * input[kHistory + j - m],
            m ascending, for every phase and j < count. `input` holds kHistory older samples, then
            the block. Without the sinc's zeros (see kSkipSincZeros) phase 0 is the centre tap's
            term, the middle phase adds its mirrored terms in pairs, and the others come from the
            sum and the difference of two mirrored phases (see mirroredPhases), all within rounding
            of that order. */
        template <int W, bool SkipSincZeros>
        void interpolate (const double* taps, int factor, int length, const double* input, int count,
                          double (*phases)[kLineLength]) noexcept
        {
            if (! SkipSincZeros)
            {
                for (int p = 0; p < factor; p += 2)
                    interpolatePhases<W, 2> (taps, factor, length, input, count, phases, p);
                return;
            }

            using L = Lanes<W>;
            using V = typename L::Vector;
            constexpr int J = kLanesPerPass<W> / W;
            const auto centre = (length - 1) / 2;
            const auto tap = L::broadcast (taps[centre]);
            const auto scale = L::broadcast (static_cast<double> (factor));
            const double* x0 = input + kHistory - centre / factor;
            for (int j = 0; j < count; j += W)
                L::store (phases[0] + j, scale * L::mulAdd (L::broadcast (0.0), tap, L::load (x0 + j)));

            const auto middle = factor / 2;
            for (int j0 = 0; j0 < count; j0 += J * W)
            {
                V sum[static_cast<size_t> (J)];
                for (int v = 0; v < J; ++v)
                    sum[v] = L::broadcast (0.0);
                const double* line = input + kHistory + j0;
                mirroredLineSums<W, J> (sum, line, line, taps + middle, factor);
                for (int v = 0; v < J; ++v)
                    L::store (phases[middle] + j0 + v * W, scale * sum[v]);
            }

            for (int p = 1; p < middle; ++p)
                for (int j0 = 0; j0 < count; j0 += kLanesPerPass<W> / 2)
                    mirroredPhases<W> (taps, factor, input + kHistory + j0, phases[p] + j0, phases[factor - p] + j0, p);
        }

        /** `decimate` for one factor F, so that the phases' lines are fixed pointers. */
        template <int W, int F, bool SkipSincZeros>
        void decimateBy (const double* taps, int length, const double (*streams)[kLineLength], int count, double* out) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            // Eight sums in flight, enough to hide the adder's latency; sixteen where the registers
            // hold them, so that each loaded vector serves more.
            constexpr int J = W == 8 ? 16 : 8;
            static_assert (J * W <= kLanesPerPass<W>);

            // k = m F + r, ascending: phase 0 of sample j - m, or phase F - r of sample j - m - 1.
            const double* lines[static_cast<size_t> (F)];
            lines[0] = streams[0] + kHistory;
            for (int r = 1; r < F; ++r)
                lines[r] = streams[F - r] + kHistory - 1;

            for (int j0 = 0; j0 < count; j0 += J * W)
            {
                V sum[static_cast<size_t> (J)];
                if (SkipSincZeros)
                {
                    // The centre tap first, then the lines off phase 0, whose taps mirror those of
                    // line F - r: each pair of terms once.
                    const auto centre = (length - 1) / 2;
                    const auto t = L::broadcast (taps[centre]);
                    const double* line = lines[0] + j0 - centre / F;
                    for (int v = 0; v < J; ++v)
                        sum[v] = L::mulAdd (L::broadcast (0.0), t, L::load (line + v * W));
                    for (int r = 1; r < F; ++r)
                        mirroredLineSums<W, J> (sum, lines[r] + j0, lines[F - r] + j0, taps + r, F);
                }
                else
                {
                    for (int v = 0; v < J; ++v)
                        sum[v] = L::broadcast (0.0);

                    int m = 0;
                    for (; (m + 1) * F <= length; ++m)
                        for (int r = 0; r < F; ++r)
                        {
                            const auto t = L::broadcast (taps[m * F + r]);
                            const double* line = lines[r] + j0 - m;
                            for (int v = 0; v < J; ++v)
                                sum[v] = L::mulAdd (sum[v], t, L::load (line + v * W));
                        }
                    for (int r = 0; m * F + r < length; ++r)
                    {
                        const auto t = L::broadcast (taps[m * F + r]);
                        const double* line = lines[r] + j0 - m;
                        for (int v = 0; v < J; ++v)
                            sum[v] = L::mulAdd (sum[v], t, L::load (line + v * W));
                    }
                }

                for (int v = 0; v < J; ++v)
                    L::store (out + j0 + v * W, sum[v]);
            }
        }

        /** The decimator's output for each host sample j < count: sum over k of taps[k] times the
            oversampled value k steps before phase 0 of sample j, k ascending. `streams[q]` holds phase q
            of kHistory older samples, then of the block's. Without the sinc's zeros (see kSkipSincZeros)
            the centre tap's term comes first, then the mirrored terms in pairs, within rounding of that
            order. */
        template <int W, bool SkipSincZeros>
        void decimate (const double* taps, int factor, int length, const double (*streams)[kLineLength],
                       int count, double* out) noexcept
        {
            if (factor == 4)
                decimateBy<W, 4, SkipSincZeros> (taps, length, streams, count, out);
            else
                decimateBy<W, 2, SkipSincZeros> (taps, length, streams, count, out);
        }

        /** One vector of host samples of `compressionColours`. */
        template <int W>
        typename Lanes<W>::Vector compressionColourWhereOn (typename Lanes<W>::Vector u, typename Lanes<W>::Vector t,
                                                             typename Lanes<W>::Vector c) noexcept
        {
            return Lanes<W>::select (c > Lanes<W>::broadcast (0.0), colourFormulas::compressionColour (u, t, c), u);
        }

        /** One vector of host samples of `harmonicsColours`. */
        template <int W>
        typename Lanes<W>::Vector harmonicsWhereOn (typename Lanes<W>::Vector v, typename Lanes<W>::Vector t, typename Lanes<W>::Vector t3,
                                                    const double* harmonics, const double* odd, const double* even, int j) noexcept
        {
            using L = Lanes<W>;
            const auto h = L::load (harmonics + j);
            const auto coloured = colourFormulas::harmonicsColour (v, t, t3, h, L::load (odd + j), L::load (even + j));
            return L::select (h > L::broadcast (0.0), coloured, v);
        }

        /** One phase's compression colour over a block: v = compressionColour (u, t, c) where the
            amount c is on, else u; t = tanh (u). Whole vectors: the lines and the amounts are padded. */
        template <int W>
        void compressionColours (const double* u, const double* t, const double* amount, double* v, int count) noexcept
        {
            using L = Lanes<W>;
            for (int j = 0; j < count; j += W)
                L::store (v + j, compressionColourWhereOn<W> (L::load (u + j), L::load (t + j), L::load (amount + j)));
        }

        /** One phase's harmonics over a block, in place, where their amount is on; t = tanh (v),
            t3 = tanh (kOddDrive v). Whole vectors, as above. */
        template <int W>
        void harmonicsColours (const double* t, const double* t3, const double* harmonics, const double* odd, const double* even,
                               double* v, int count) noexcept
        {
            using L = Lanes<W>;
            for (int j = 0; j < count; j += W)
                L::store (v + j, harmonicsWhereOn<W> (L::load (v + j), L::load (t + j), L::load (t3 + j), harmonics, odd, even, j));
        }

#if defined(__AVX2__) && defined(__FMA__)
        /** `compressionColours` with t = tanh (u) taken here, `t` its scratch line: tanh's exponentials
            over the phase first, then its divisions with the colours, which fill the time the
            divisions take. The values are those of the two passes. */
        template <int W>
        void compressionColoursOfTanh (const double* u, double* t, const double* amount, double* v, int count) noexcept
        {
            using L = Lanes<W>;
            for (int j = 0; j < count; j += W)
                L::store (t + j, vectorTanh::signedExpm1Twice (L::load (u + j)));
            for (int j = 0; j < count; j += W)
            {
                const auto tanh = vectorTanh::fromSignedExpm1 (L::load (t + j));
                L::store (v + j, compressionColourWhereOn<W> (L::load (u + j), tanh, L::load (amount + j)));
            }
        }

        /** `harmonicsColours` with t = tanh (v) and t3 = tanh (kOddDrive v) taken here in the same way,
            `t` and `t3` their scratch lines. */
        template <int W>
        void harmonicsColoursOfTanh (double* t, double* t3, const double* harmonics, const double* odd, const double* even,
                                     double* v, int count) noexcept
        {
            using L = Lanes<W>;
            const auto drive = L::broadcast (colourFormulas::kOddDrive);
            for (int j = 0; j < count; j += W)
            {
                const auto x = L::load (v + j);
                L::store (t + j, vectorTanh::signedExpm1Twice (x));
                L::store (t3 + j, vectorTanh::signedExpm1Twice (drive * x));
            }
            for (int j = 0; j < count; j += W)
            {
                const auto tanh = vectorTanh::fromSignedExpm1 (L::load (t + j));
                const auto tanh3 = vectorTanh::fromSignedExpm1 (L::load (t3 + j));
                L::store (v + j, harmonicsWhereOn<W> (L::load (v + j), tanh, tanh3, harmonics, odd, even, j));
            }
        }
#endif

        /** The DC blocker y = k y' + (dd - dd') over a block (see DcAheadBlock), `F` phases a sample,
            for each of `channels` channels. Without its thresholds the blocker is linear: the last
            phase of each sample follows from the previous sample's last phase in one fused step, so
            the recursion carried from sample to sample is one multiply-add long (the channels' side
            by side), and the rest runs over the block in vector lanes. A channel whose value comes
            near the thresholds (or is NaN) is left with `done` false and its outputs meaningless:
            its block must run in order. */
        template <int W, int F>
        void dcAhead (DcAheadBlock* work, int channels, bool* done) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            constexpr auto phases = static_cast<size_t> (F);
            constexpr auto lanes = static_cast<size_t> (W);
            const auto count = channels > 0 ? work[0].count : 0;
            const auto samples = static_cast<size_t> (count);
            const auto k = work[0].coefficient;
            auto perSample = 1.0; // the coefficient over one host sample's phases
            for (size_t p = 0; p < phases; ++p)
                perSample *= k;
            const auto kV = L::broadcast (k);

            alignas (32) double step[2][phases][kMaxBlock];
            alignas (32) double ahead[2][kMaxBlock];
            alignas (32) double last[2][kMaxBlock + 1];
            double input[2] {}; // each channel's last dd
            for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
            {
                auto& w = work[c];
                done[c] = false;
                if (count <= 0)
                    continue;

                // Each vector of samples in one pass: the differences dd (scaled by 0 or 1 rather
                // than chosen, which keeps the loop branch-free; where it differs from the choice,
                // a NaN or a zero's sign, the values fail the test below), their steps from phase to
                // phase and the sum ahead, all in registers. The first phase steps from the previous
                // sample's last, the lanes' neighbour.
                const auto difference = [&w] (size_t p, size_t j) { return (w.coloured[p][j] - w.clean[p][j]) * w.active[j]; };
                auto previousLast = L::broadcast (w.in); // lane W - 1: the last phase before the vector
                size_t j = 0;
                for (; j + lanes <= samples; j += lanes)
                {
                    const auto active = L::load (w.active + j);
                    V y[phases];
                    for (size_t p = 0; p < phases; ++p)
                        y[p] = (L::load (w.coloured[p] + j) - L::load (w.clean[p] + j)) * active;
                    const auto& lastPhase = y[phases - 1];
                    V before;
                    before[0] = previousLast[W - 1];
                    for (size_t l = 1; l < lanes; ++l)
                        before[l] = lastPhase[l - 1];
                    auto sum = y[0] - before;
                    L::store (step[c][0] + j, sum);
                    for (size_t p = 1; p < phases; ++p)
                    {
                        const auto s = y[p] - y[p - 1];
                        if (p + 1 < phases)
                            L::store (step[c][p] + j, s);
                        sum = sum * kV + s;
                    }
                    L::store (ahead[c] + j, sum);
                    previousLast = lastPhase;
                }
                auto lastInput = previousLast[W - 1];
                for (; j < samples; ++j)
                {
                    auto previous = difference (0, j);
                    const auto first = previous - lastInput;
                    auto sum = first;
                    for (size_t p = 1; p < phases; ++p)
                    {
                        const auto y = difference (p, j);
                        const auto s = y - previous;
                        if (p + 1 < phases)
                            step[c][p][j] = s;
                        sum = sum * k + s;
                        previous = y;
                    }
                    step[c][0][j] = first;
                    ahead[c][j] = sum;
                    lastInput = previous;
                }
                input[c] = lastInput;

                last[c][0] = w.out;
            }
            if (count <= 0)
                return;

            // The last phases in order (last[j + 1]: sample j's), both channels' chains together.
            if (channels == 2)
                for (size_t j = 0; j < samples; ++j)
                {
                    last[0][j + 1] = std::fma (perSample, last[0][j], ahead[0][j]);
                    last[1][j + 1] = std::fma (perSample, last[1][j], ahead[1][j]);
                }
            else
                for (size_t j = 0; j < samples; ++j)
                    last[0][j + 1] = std::fma (perSample, last[0][j], ahead[0][j]);

            // The other phases from them; only far from the flush and the snap are the values those
            // of the steps in order.
            const auto threshold = L::broadcast (work[0].threshold);
            for (size_t c = 0; c < static_cast<size_t> (channels); ++c)
            {
                auto& w = work[c];
                using Mask = typename LaneTypes<W>::Mask;
                Mask far = L::broadcast (0.0) == L::broadcast (0.0);
                const auto check = [&] (V v) { far &= (v >= threshold) | (v <= -threshold); };
                size_t j = 0;
                for (; j + lanes <= samples; j += lanes)
                {
                    auto phase = L::load (last[c] + j);
                    for (size_t p = 0; p + 1 < phases; ++p)
                    {
                        phase = L::mulAdd (L::load (step[c][p] + j), kV, phase);
                        L::store (w.outputs[p] + j, phase);
                        check (phase);
                    }
                    const auto lastPhase = L::load (last[c] + j + 1);
                    L::store (w.outputs[phases - 1] + j, lastPhase);
                    check (lastPhase);
                }
                auto farTail = true;
                for (; j < samples; ++j)
                {
                    auto phase = last[c][j];
                    for (size_t p = 0; p + 1 < phases; ++p)
                    {
                        phase = std::fma (k, phase, step[c][p][j]);
                        w.outputs[p][j] = phase;
                        farTail &= std::abs (phase) >= w.threshold;
                    }
                    w.outputs[phases - 1][j] = last[c][j + 1];
                    farTail &= std::abs (last[c][j + 1]) >= w.threshold;
                }
                auto allFar = farTail;
                for (size_t l = 0; l < lanes; ++l)
                    allFar &= far[l] != 0;
                if (! allFar)
                    continue;

                w.in = input[c];
                w.out = last[c][samples];
                done[c] = true;
            }
        }
    } // namespace colourKernels
} // namespace
} // namespace cvn
