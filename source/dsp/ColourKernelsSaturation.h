#pragma once

// The saturation's kernel over a block (see SaturationBlock), written once and compiled twice as
// the other colour kernels are: two lanes on the baseline path, bit for bit the per-sample
// formulas, and four lanes built for AVX2, within rounding of them.
//
// The four sections of a channel are recursions over its oversampled values in order, with the
// shaper between the second and the third. They run as two pipelines, both channels side by
// side in each: the sections before the shaper, and those after it, a chunk of host samples
// behind, step by step beside each other so that their recursions overlap. Between them the
// shaper takes a chunk's values at once, off the recursions' path. Values move into and out of
// the pipelines' line in blocks of four by four (two by two on the baseline path), and each
// pipeline notes where it came to rest only at the steps the sample's silence is read from.
// Internal linkage, as for the other kernels.

#include "BiquadCoeffs.h"
#include "ColourKernels.h"
#include "ColourStageSaturation.h"
#include "VectorTanh.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace colourKernels
    {
        using Pair = vectorLanes::Double2; // one value of each channel

        Pair loadPair (const double* p) noexcept { return *reinterpret_cast<const vectorLanes::Double2Unaligned*> (p); }
        void storePair (double* p, Pair v) noexcept { *reinterpret_cast<vectorLanes::Double2Unaligned*> (p) = v; }

        /** Two sections in cascade for both channels, in four lanes: the first section's two,
            then the second's, which runs one step behind on the first's outputs of the step before. */
        template <int W>
        struct StaggeredSections
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            static constexpr size_t H = 4 / W; // vectors per four lanes

            V b0[H] {}, b1[H] {}, b2[H] {}, a1[H] {}, a2[H] {};
            V z1[H] {}, z2[H] {};
            V y[H] {}; // the last step's outputs

            /** Lanes `first` and `first` + 1 take section `c`. */
            void setSection (int first, const BiquadCoeffs& c) noexcept
            {
                for (int l = first; l < first + 2; ++l)
                {
                    const auto h = static_cast<size_t> (l / W);
                    const auto lane = l % W;
                    b0[h][lane] = c.b0;
                    b1[h][lane] = c.b1;
                    b2[h][lane] = c.b2;
                    a1[h][lane] = c.a1;
                    a2[h][lane] = c.a2;
                }
            }

            void load (const double (*states)[SaturationBlock::kLanes]) noexcept
            {
                for (size_t h = 0; h < H; ++h)
                {
                    z1[h] = L::load (states[0] + h * W);
                    z2[h] = L::load (states[1] + h * W);
                }
            }

            void store (double (*states)[SaturationBlock::kLanes]) const noexcept
            {
                for (size_t h = 0; h < H; ++h)
                {
                    L::store (states[0] + h * W, z1[h]);
                    L::store (states[1] + h * W, z2[h]);
                }
            }

            void clear() noexcept
            {
                for (size_t h = 0; h < H; ++h)
                    z1[h] = z2[h] = L::broadcast (0.0);
            }

            using Mask = decltype (V {} < 0.0);
            using Rest = Mask[H]; // per lane, where the flush left both states at zero

            /** One step: the first section takes `x`, the second the first's outputs of the step
                before. Returns the second's outputs; `rest` gets where the step left each lane at rest. */
            Pair step (Pair x, Rest& rest) noexcept
            {
                V in[H];
                if constexpr (W == 4)
                {
                    in[0] = __builtin_shufflevector (x, __builtin_shufflevector (y[0], y[0], 0, 1), 0, 1, 2, 3);
                }
                else
                {
                    in[0] = x;
                    in[1] = y[0];
                }
                // filterStep, keeping where the flush left each lane at rest: there, and only
                // there, both its states are zero.
                for (size_t h = 0; h < H; ++h)
                {
                    V n1, n2;
                    y[h] = filterTerms (b0[h], b1[h], b2[h], a1[h], a2[h], z1[h], z2[h], in[h], n1, n2);
                    rest[h] = flushed (n1, n2);
                    z1[h] = flushedFirst (n1, n2);
                    z2[h] = clearedWhere (rest[h], n2);
                }

                if constexpr (W == 4)
                    return __builtin_shufflevector (y[0], y[0], 2, 3);
                else
                    return y[1];
            }

            /** `step` for a value that only two of the lanes have: lanes `First` and `First` + 1
                keep their states. */
            template <int First>
            Pair stepKeeping (Pair x, Rest& rest) noexcept
            {
                V kept1[H], kept2[H];
                for (size_t h = 0; h < H; ++h)
                {
                    kept1[h] = z1[h];
                    kept2[h] = z2[h];
                }
                const auto out = step (x, rest);
                for (int l = First; l < First + 2; ++l)
                {
                    const auto h = static_cast<size_t> (l / W);
                    const auto lane = l % W;
                    z1[h][lane] = kept1[h][lane];
                    z2[h][lane] = kept2[h][lane];
                }
                return out;
            }

            /** A bit for each lane at rest. */
            static unsigned restBits (const Rest& rest) noexcept
            {
                unsigned bits = 0;
                for (size_t h = 0; h < H; ++h)
                    bits |= laneBits (rest[h]) << (static_cast<int> (h) * W);
                return bits;
            }

        private:
            /** The first state after the flush, `n1` cleared where `flushed (n1, n2)`. The chain
                of the recursion runs through n1 while n2 is known earlier: where n2 is below the
                threshold, n1 is cleared where it is below it too, and that choice is the last
                instruction on the chain. */
            static V flushedFirst (V n1, V n2) noexcept
            {
#if defined(__AVX__)
                if constexpr (W == 4)
                {
                    const auto ifSmall = reinterpret_cast<__m256d> (clearedWhere (below (n2, kFlushBelow), n1));
                    const auto small = reinterpret_cast<__m256d> (below (n1, kFlushBelow));
                    return reinterpret_cast<V> (_mm256_blendv_pd (reinterpret_cast<__m256d> (n1), ifSmall, small));
                }
#endif
                return clearedWhere (flushed (n1, n2), n1);
            }

            /** v, or zero where `mask` is set: one instruction on the chain from the states back to them. */
            static V clearedWhere (Mask mask, V v) noexcept
            {
#if defined(__AVX__)
                if constexpr (W == 4)
                    return reinterpret_cast<V> (_mm256_andnot_pd (reinterpret_cast<__m256d> (mask), reinterpret_cast<__m256d> (v)));
#endif
#if defined(__SSE2__)
                if constexpr (W == 2)
                    return reinterpret_cast<V> (_mm_andnot_pd (reinterpret_cast<__m128d> (mask), reinterpret_cast<__m128d> (v)));
#endif
                return reinterpret_cast<V> (~mask & reinterpret_cast<Mask> (v));
            }

            template <typename M>
            static unsigned laneBits (M mask) noexcept
            {
#if defined(__AVX__)
                if constexpr (W == 4)
                    return static_cast<unsigned> (_mm256_movemask_pd (reinterpret_cast<__m256d> (mask)));
#endif
#if defined(__SSE2__)
                if constexpr (W == 2)
                    return static_cast<unsigned> (_mm_movemask_pd (reinterpret_cast<__m128d> (mask)));
#endif
                unsigned bits = 0;
                for (int lane = 0; lane < W; ++lane)
                    bits |= (mask[lane] != 0 ? 1u : 0u) << lane;
                return bits;
            }
        };

        using colourFormulas::Reciprocal;
        using colourFormulas::shaped;
        using colourFormulas::shaperArgument;

        /** The dry value `v` moved towards the saturated `w` by `amount`. */
        template <typename T>
        T mixed (T v, T w, T amount) noexcept { return v + (w - v) * amount; }

        /** Four vectors of four as the columns of four: lane j of the results is the j-th vector. */
        template <typename V>
        void transpose4 (V& a, V& b, V& c, V& d) noexcept
        {
            const V t0 = __builtin_shufflevector (a, b, 0, 4, 2, 6);
            const V t1 = __builtin_shufflevector (a, b, 1, 5, 3, 7);
            const V t2 = __builtin_shufflevector (c, d, 0, 4, 2, 6);
            const V t3 = __builtin_shufflevector (c, d, 1, 5, 3, 7);
            a = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
            b = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
            c = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
            d = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
        }

        /** The line of a run (see saturateRun): value p of host sample r, both channels side by
            side, at 2 (r F + p + 1). `Into` moves the run's phases into it; otherwise each phase
            takes its value from it, mixed by the sample's amount. */
        template <int W, int F, bool Into>
        void throughLine (SaturationBlock& s, int first, int samples, double* line) noexcept
        {
            using L = Lanes<W>;
            using V = typename L::Vector;
            const int stride = s.phaseStride;
            const auto at = [&] (int c, int p) { return s.signal[c] + p * stride + first; };
            const auto pass = [&] (double* x, int r, double* w)
            {
                if (Into)
                    *w = *x;
                else
                    *x = mixed (*x, *w, s.mix[first + r]);
            };
            const auto rows = [&] (V* row, double* const* x, int r0)
            {
                if (! Into)
                {
                    const auto amount = L::load (s.mix + first + r0);
                    for (size_t k = 0; k < W; ++k)
                        row[k] = mixed (L::load (x[k]), row[k], amount);
                }
                for (size_t k = 0; k < W; ++k)
                    L::store (x[k], row[k]);
            };

            int r0 = 0;
            for (; r0 + W <= samples; r0 += W)
            {
                // Host samples r0 to r0 + W - 1: for four lanes, the vectors of phases 2h and
                // 2h + 1 of both channels as one block of four by four; for two lanes, phase p
                // of both channels as one of two by two.
                for (int h = 0; h < F / (W / 2); ++h)
                {
                    double* x[static_cast<size_t> (W)];
                    double* w[static_cast<size_t> (W)];
                    for (int k = 0; k < W; ++k)
                    {
                        x[static_cast<size_t> (k)] = at (k % 2, h * (W / 2) + k / 2) + r0;
                        w[static_cast<size_t> (k)] = line + 2 * ((r0 + k) * F + 1) + h * W;
                    }

                    V row[static_cast<size_t> (W)];
                    for (size_t k = 0; k < W; ++k)
                        row[k] = Into ? L::load (x[k]) : L::load (w[k]);
                    if constexpr (W == 4)
                        transpose4 (row[0], row[1], row[2], row[3]);
                    else
                    {
                        const auto low = __builtin_shufflevector (row[0], row[1], 0, 2);
                        row[1] = __builtin_shufflevector (row[0], row[1], 1, 3);
                        row[0] = low;
                    }
                    if (Into)
                        for (size_t k = 0; k < W; ++k)
                            L::store (w[k], row[k]);
                    else
                        rows (row, x, r0);
                }
            }
            for (; r0 < samples; ++r0)
                for (int c = 0; c < 2; ++c)
                    for (int p = 0; p < F; ++p)
                        pass (at (c, p) + r0, r0, line + 2 * (r0 * F + p + 1) + c);
        }

        /** Oversampled values of each channel the shaper takes at once: enough vectors in flight for
            tanh's latency to pass, and few enough that the pipelines overlap over most of a run. */
        constexpr int kShaperValues = 16;

        /** A run of `samples` host samples from `first` on, all with saturation, in chunks: each
            turn of the loop takes a chunk through the sections before the shaper and, step by
            step beside it, the chunk before it through the sections after the shaper; then
            the shaper takes the chunk. F is the oversampling factor. */
        template <int W, int F>
        void saturateRun (SaturationBlock& s, StaggeredSections<W>& beforeKept, StaggeredSections<W>& afterKept, int first,
                          int samples) noexcept
        {
            using Sections = StaggeredSections<W>;
            using Rest = typename Sections::Rest;
            constexpr int kShaperChunk = kShaperValues / F; // host samples
            using L = Lanes<W>;
            // Copies no store through a pointer can alias, so that the states stay in registers.
            auto before = beforeKept;
            auto after = afterKept;
            constexpr int kMaxValues = kMaxBlock * F;
            const int values = samples * F; // per channel

            // One line holds value v of both channels side by side at 2 (v + 1), in turn the
            // signal, the bell's outputs, the shaped values and the outputs of the sections after
            // the shaper. Step i of either pipeline takes value i and finishes value i - 1: its
            // outputs replace a value it has taken already. The last step, i = values, takes zeros.
            alignas (32) double line[static_cast<size_t> (2 * (kMaxValues + 2))];
            throughLine<W, F, true> (s, first, samples, line);
            line[2 * (values + 1)] = line[2 * (values + 1) + 1] = 0.0;

            // Per host sample, a bit for each lane whose states are zero once the sample's last
            // value has passed it: lanes 0 and 1 after the step taking that value, lanes 2 and 3
            // after the step after. restAfter is one sample late.
            uint8_t restBefore[kMaxBlock], restAfter[kMaxBlock + 1];
            unsigned beforeFirst = 0, afterFirst = 0; // lanes 0 and 1's bits, waiting for the step after

            // Steps r F + 1 to (r + 1) F finish sample r's values in the bell; steps q F to
            // (q + 1) F - 1 take sample q's shaped values into the inverse bell. Where `Ends`,
            // step `values` before the shaper and step 0 after it take a value that only two
            // of the lanes have.
            const auto stepBefore = [&] (int r, int p, auto ends)
            {
                Rest rest;
                const int i = r * F + 1 + p;
                const auto x = loadPair (line + 2 * (i + 1));
                storePair (line + 2 * i, decltype (ends)::value && i == values ? before.template stepKeeping<0> (x, rest) : before.step (x, rest));
                if (p == F - 2)
                    beforeFirst = Sections::restBits (rest) & 3u;
                if (p == F - 1)
                    restBefore[r] = static_cast<uint8_t> (beforeFirst | (Sections::restBits (rest) & 12u));
            };
            const auto stepAfter = [&] (int q, int p, auto ends)
            {
                Rest rest;
                const int i = q * F + p;
                const auto x = loadPair (line + 2 * (i + 1));
                storePair (line + 2 * i, decltype (ends)::value && i == 0 ? after.template stepKeeping<2> (x, rest) : after.step (x, rest));
                if (p == 0)
                    restAfter[q] = static_cast<uint8_t> (afterFirst | (Sections::restBits (rest) & 12u));
                if (p == F - 1)
                    afterFirst = Sections::restBits (rest) & 3u;
            };

            int beforeDesign = -1, afterDesign = -1;
            const auto designBefore = [&] (int r)
            {
                const int d = s.design[first + r];
                if (d != beforeDesign)
                {
                    beforeDesign = d;
                    before.setSection (2, s.designs[d].bell);
                }
            };
            const auto designAfter = [&] (int q)
            {
                const int d = s.design[first + q];
                if (d != afterDesign)
                {
                    afterDesign = d;
                    after.setSection (0, s.designs[d].inverseBell);
                }
            };

            // The vector path's divisors, the drive's kept while the design holds.
            [[maybe_unused]] const Reciprocal slope { 1.0 / s.slope };
            Reciprocal shaperDrive { 1.0 };
            int shaperDesign = -1;
            const auto designOf = [&] (int r) -> const ToneDesign&
            {
                const int d = s.design[first + r];
                if (d != shaperDesign)
                {
                    shaperDesign = d;
                    shaperDrive = { 1.0 / s.designs[d].drive };
                }
                return s.designs[d];
            };

            // The shaper over samples [from, to): in four lanes two passes, the argument and tanh's
            // exponential, then tanh's division and the shaped value, so that the divisions stay
            // off the exponentials' chains; on the baseline path passes around the block maths' tanh.
            const auto shape = [&] (int from, int to)
            {
#if defined(__AVX2__) && defined(__FMA__)
                if constexpr (W == 4)
                {
                    using V = typename L::Vector;
                    for (int r = from; r < to; ++r)
                    {
                        const auto& d = designOf (r);
                        double* p = line + 2 * (r * F + 1);
                        for (int k = 0; k < 2 * F; k += W)
                        {
                            const auto x = shaperArgument (L::load (p + k), d.drive, s.bias);
                            L::store (p + k, reinterpret_cast<V> (vectorTanh::signedExpm1Twice (reinterpret_cast<__m256d> (x))));
                        }
                    }
                    for (int r = from; r < to; ++r)
                    {
                        const auto& d = designOf (r);
                        double* p = line + 2 * (r * F + 1);
                        for (int k = 0; k < 2 * F; k += W)
                        {
                            const auto t = reinterpret_cast<V> (vectorTanh::fromSignedExpm1 (reinterpret_cast<__m256d> (L::load (p + k))));
                            L::store (p + k, shaped (t, s.offset, slope, shaperDrive, d.level));
                        }
                    }
                    return;
                }
#endif
                const int n = 2 * F;
                for (int r = from; r < to; ++r)
                {
                    const auto& d = s.designs[s.design[first + r]];
                    double* p = line + 2 * (r * F + 1);
                    for (int k = 0; k < n; k += W)
                        L::store (p + k, shaperArgument (L::load (p + k), d.drive, s.bias));
                }
                double* p = line + 2 * (from * F + 1);
                s.math->tanh (p, p, n * (to - from));
                for (int r = from; r < to; ++r)
                {
                    const auto& d = designOf (r);
                    double* q = line + 2 * (r * F + 1);
                    for (int k = 0; k < n; k += W)
                        L::store (q + k, shaped (L::load (q + k), s.offset, s.slope, d.drive, d.level));
                }
            };

            // A turn: samples [from, from + chunk) before the shaper, the chunk before them after it.
            const auto turn = [&] (int from, auto ends)
            {
                const int beforeEnd = std::min (from + kShaperChunk, samples), afterEnd = std::min (from, samples);
                const int inBefore = std::max (0, beforeEnd - from), inAfter = from == 0 ? 0 : afterEnd - (from - kShaperChunk);
                int m = 0;
                for (; m < inBefore && m < inAfter; ++m)
                {
                    const int r = from + m, q = r - kShaperChunk;
                    designBefore (r);
                    designAfter (q);
                    for (int p = 0; p < F; ++p)
                    {
                        stepBefore (r, p, ends);
                        stepAfter (q, p, ends);
                    }
                }
                for (; m < inBefore; ++m)
                {
                    designBefore (from + m);
                    for (int p = 0; p < F; ++p)
                        stepBefore (from + m, p, ends);
                }
                for (; m < inAfter; ++m)
                {
                    const int q = from + m - kShaperChunk;
                    designAfter (q);
                    for (int p = 0; p < F; ++p)
                        stepAfter (q, p, ends);
                }
                if (inBefore > 0)
                    shape (from, beforeEnd);
            };

            {
                // The second section has no value before the first.
                Rest rest;
                before.template stepKeeping<2> (loadPair (line + 2), rest);
            }
            for (int from = 0; from < samples + kShaperChunk; from += kShaperChunk)
            {
                if (from == kShaperChunk || from + kShaperChunk >= samples)
                    turn (from, std::true_type {});
                else
                    turn (from, std::false_type {});
            }
            {
                // The first section has no value after the last.
                Rest rest;
                storePair (line + 2 * values, after.template stepKeeping<0> (loadPair (line + 2 * (values + 1)), rest));
                restAfter[samples] = static_cast<uint8_t> (afterFirst | (Sections::restBits (rest) & 12u));
            }
            beforeKept = before;
            afterKept = after;

            throughLine<W, F, false> (s, first, samples, line);

            // A channel is silent after sample r where each section's states are zero after its
            // step for the sample's last value.
            for (int r = 0; r < samples; ++r)
            {
                const auto bits = static_cast<unsigned> (restBefore[r] & restAfter[r + 1]);
                s.silent[0][first + r] = (bits & 5u) == 5u;
                s.silent[1][first + r] = (bits & 10u) == 10u;
            }
        }

        /** The saturation over a block: runs of samples with saturation through the kernel, and
            each sample without it leaving every state at zero, as the per-sample formulas do. */
        template <int W>
        void saturate (SaturationBlock& s) noexcept
        {
            StaggeredSections<W> before, after;
            before.load (s.states[0]);
            after.load (s.states[1]);
            before.setSection (0, *s.emphasisShelf);
            after.setSection (2, *s.inverseShelf);

            int j = 0;
            while (j < s.count)
            {
                if (! (s.mix[j] > 0.0))
                {
                    before.clear();
                    after.clear();
                    s.silent[0][j] = s.silent[1][j] = true;
                    ++j;
                    continue;
                }
                auto end = j + 1;
                while (end < s.count && s.mix[end] > 0.0)
                    ++end;
                if (s.factor == 4)
                    saturateRun<W, 4> (s, before, after, j, end - j);
                else
                    saturateRun<W, 2> (s, before, after, j, end - j);
                j = end;
            }

            before.store (s.states[0]);
            after.store (s.states[1]);
        }
    } // namespace colourKernels
} // namespace
} // namespace cvn
