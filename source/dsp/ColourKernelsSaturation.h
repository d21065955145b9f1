#pragma once

// The saturation's kernel over a block (see SaturationBlock), written once and compiled twice as
// the other colour kernels are: two lanes on the baseline path, bit for bit the per-sample
// formulas, and four lanes built for AVX2, within rounding of them.
//
// The four sections of a channel are recursions over its oversampled values in order, with the
// shaper between the second and the third. They run as two pipelines, both channels side by
// side in each: the sections before the shaper, and those after it, a chunk of host samples
// behind, step by step beside each other so that their recursions overlap. Between them the
// shaper takes a chunk's values at once, tanh over a long line, off the recursions' path.
// Internal linkage, as for the other kernels.

#include "BiquadCoeffs.h"
#include "ColourKernels.h"
#include "ColourStageSaturation.h"
#include "VectorTanh.h"

#include <algorithm>
#include <cstdint>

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
            unsigned resting = 0; // a bit for each lane whose states the last step left at zero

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

            /** One step: the first section takes `x`, the second the first's outputs of the step
                before. Returns the second's outputs. */
            Pair step (Pair x) noexcept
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
                resting = 0;
                for (size_t h = 0; h < H; ++h)
                {
                    V n1, n2;
                    y[h] = filterTerms (b0[h], b1[h], b2[h], a1[h], a2[h], z1[h], z2[h], in[h], n1, n2);
                    const auto rest = flushed (n1, n2);
                    z1[h] = rest ? V {} : n1;
                    z2[h] = rest ? V {} : n2;
                    resting |= laneBits (rest) << (static_cast<int> (h) * W);
                }

                if constexpr (W == 4)
                    return __builtin_shufflevector (y[0], y[0], 2, 3);
                else
                    return y[1];
            }

            /** `step` for a value that only two of the lanes have: lanes `First` and `First` + 1
                keep their states. */
            template <int First>
            Pair stepKeeping (Pair x) noexcept
            {
                V kept1[H], kept2[H];
                for (size_t h = 0; h < H; ++h)
                {
                    kept1[h] = z1[h];
                    kept2[h] = z2[h];
                }
                const auto out = step (x);
                for (int l = First; l < First + 2; ++l)
                {
                    const auto h = static_cast<size_t> (l / W);
                    const auto lane = l % W;
                    z1[h][lane] = kept1[h][lane];
                    z2[h][lane] = kept2[h][lane];
                }
                return out;
            }

        private:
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

        /** y = tanh (x) over a line: inline in four lanes where built for them, else the block maths'
            (on the baseline path, the library's tanh value by value). */
        template <int W>
        void tanhLine (const double* x, double* y, int count, const BlockMath& math) noexcept
        {
#if defined(__AVX2__) && defined(__FMA__)
            if constexpr (W == 4)
            {
                vectorTanh::line (x, y, count);
                return;
            }
#endif
            math.tanh (x, y, count);
        }

        /** tanh's argument for the tone bell's output `b`, and the shaped value for tanh's value
            `t`: together shaper (b drive) / drive * level, with shaper (x) = (tanh (x + bias) - offset) / slope. */
        template <typename T>
        T shaperArgument (T b, double drive, double bias) noexcept { return b * drive + bias; }

        template <typename T>
        T shaped (T t, const SaturationBlock& s, const ToneDesign& d) noexcept
        {
            return (t - s.offset) / s.slope / d.drive * d.level;
        }

        /** Host samples the shaper takes at once: enough vectors in flight for tanh's latency to pass. */
        constexpr int kShaperChunk = 8;

        /** A run of `samples` host samples from `first` on, all with saturation, in chunks: each
            turn of the loop takes a chunk through the sections before the shaper and, step by
            step beside it, the chunk before it through the sections after the shaper; then
            the shaper takes the chunk. */
        template <int W>
        void saturateRun (SaturationBlock& s, StaggeredSections<W>& beforeKept, StaggeredSections<W>& afterKept, int first,
                          int samples) noexcept
        {
            // Copies no store through a pointer can alias, so that the states stay in registers.
            auto before = beforeKept;
            auto after = afterKept;
            using L = Lanes<W>;
            constexpr int kMaxValues = kMaxBlock * OversamplerKernel::kMaxFactor;
            const int factor = s.factor;
            const int values = samples * factor; // per channel

            // One line holds value v of both channels side by side at 2 (v + 1), in turn the
            // signal, the bell's outputs, the shaped values and the outputs of the sections after
            // the shaper. Step i of either pipeline takes value i and finishes value i - 1: its
            // outputs replace a value it has taken already. The last step, i = values, takes zeros.
            alignas (32) double line[2 * (kMaxValues + 2)];
            uint8_t restBefore[kMaxValues + 1], restAfter[kMaxValues + 1];

            for (int c = 0; c < 2; ++c)
                for (int p = 0; p < factor; ++p)
                {
                    const double* x = s.signal[c] + p * s.phaseStride + first;
                    double* to = line + 2 * (p + 1) + c;
                    for (int r = 0; r < samples; ++r)
                        to[2 * factor * r] = x[r];
                }
            line[2 * (values + 1)] = line[2 * (values + 1) + 1] = 0.0;

            const auto stepPipeline = [&] (auto& pipeline, uint8_t* rests, int i)
            {
                const auto x = loadPair (line + 2 * (i + 1));
                // The second section has no value before the first, the first none after the last.
                const auto out = i == 0 ? pipeline.template stepKeeping<2> (x)
                                 : i == values ? pipeline.template stepKeeping<0> (x) : pipeline.step (x);
                storePair (line + 2 * i, out);
                rests[i] = static_cast<uint8_t> (pipeline.resting);
            };
            const auto stepBefore = [&] (int i) { stepPipeline (before, restBefore, i); };
            const auto stepAfter = [&] (int i) { stepPipeline (after, restAfter, i); };

            // The shaper over samples [from, to): arguments, tanh over the whole line, shaped values.
            const auto shape = [&] (int from, int to)
            {
                const int n = 2 * factor;
                for (int r = from; r < to; ++r)
                {
                    const auto& d = s.designs[s.design[first + r]];
                    double* p = line + 2 * (r * factor + 1);
                    for (int k = 0; k < n; k += W)
                        L::store (p + k, shaperArgument (L::load (p + k), d.drive, s.bias));
                }
                double* p = line + 2 * (from * factor + 1);
                tanhLine<W> (p, p, n * (to - from), *s.math);
                for (int r = from; r < to; ++r)
                {
                    const auto& d = s.designs[s.design[first + r]];
                    double* q = line + 2 * (r * factor + 1);
                    for (int k = 0; k < n; k += W)
                        L::store (q + k, shaped (L::load (q + k), s, d));
                }
            };

            int beforeDesign = -1, afterDesign = -1;
            stepBefore (0);
            const int chunks = (samples + kShaperChunk - 1) / kShaperChunk;
            for (int k = 0; k <= chunks; ++k)
            {
                for (int m = 0; m < kShaperChunk; ++m)
                {
                    const int r = k * kShaperChunk + m, q = r - kShaperChunk;
                    const auto hasBefore = r < samples, hasAfter = q >= 0 && q < samples;
                    if (hasBefore && s.design[first + r] != beforeDesign)
                    {
                        beforeDesign = s.design[first + r];
                        before.setSection (2, s.designs[beforeDesign].bell);
                    }
                    if (hasAfter && s.design[first + q] != afterDesign)
                    {
                        afterDesign = s.design[first + q];
                        after.setSection (0, s.designs[afterDesign].inverseBell);
                    }
                    // Steps r F + 1 to (r + 1) F finish sample r's values in the bell; steps q F to
                    // (q + 1) F - 1 take sample q's shaped values into the inverse bell.
                    if (hasBefore && hasAfter)
                    {
                        for (int p = 0; p < factor; ++p)
                        {
                            stepBefore (r * factor + 1 + p);
                            stepAfter (q * factor + p);
                        }
                    }
                    else if (hasBefore)
                    {
                        for (int p = 0; p < factor; ++p)
                            stepBefore (r * factor + 1 + p);
                    }
                    else if (hasAfter)
                    {
                        for (int p = 0; p < factor; ++p)
                            stepAfter (q * factor + p);
                    }
                }
                if (k < chunks)
                    shape (k * kShaperChunk, std::min ((k + 1) * kShaperChunk, samples));
            }
            stepAfter (values);
            beforeKept = before;
            afterKept = after;

            for (int c = 0; c < 2; ++c)
                for (int p = 0; p < factor; ++p)
                {
                    double* v = s.signal[c] + p * s.phaseStride + first;
                    const double* w = line + 2 * (p + 1) + c;
                    const double* mix = s.mix + first;
                    for (int r = 0; r < samples; ++r)
                        v[r] = v[r] + (w[2 * factor * r] - v[r]) * mix[r];
                }

            // A channel is silent after sample r where each section's states are zero after its
            // step for the sample's last value.
            for (int r = 0; r < samples; ++r)
            {
                const auto last = (r + 1) * factor - 1;
                const auto bits = static_cast<unsigned> ((restBefore[last] & restAfter[last]) & ((restBefore[last + 1] & restAfter[last + 1]) >> 2));
                s.silent[0][first + r] = (bits & 1u) != 0;
                s.silent[1][first + r] = (bits & 2u) != 0;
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
                saturateRun<W> (s, before, after, j, end - j);
                j = end;
            }

            before.store (s.states[0]);
            after.store (s.states[1]);
        }
    } // namespace colourKernels
} // namespace
} // namespace cvn
