#pragma once

// The four bell bands' block kernels, written once and compiled twice: for the baseline
// instruction set (vectors of two lanes) and for AVX2 (four lanes). Built without contraction
// into fused multiply-adds, every lane rounds as the per-sample formulas do, bit for bit.
//
// Everything here has internal linkage, so that the copy built for AVX2 can never be picked by
// the linker for a caller on another CPU.

#include "BellBankLanes.h"
#include "BiquadCoeffs.h"
#include "MatchedBellFormula.h"
#include "VectorLanes.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__)
    #include <immintrin.h>
#endif

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace bellKernels
    {
        using namespace vectorLanes;

        template <int W>
        using Vec = typename LaneTypes<W>::Vector;
        template <int W>
        using Mask = typename LaneTypes<W>::Mask;

        /** Bands designed side by side: one register's worth, so that the design's many values
            stay in registers. */
#if defined(__AVX__)
        using DesignLanes = Vec<4>;
#else
        using DesignLanes = Vec<2>;
#endif

        template <int W>
        Vec<W> load (const double* p) noexcept
        {
            Vec<W> v;
            __builtin_memcpy (&v, p, sizeof (v));
            return v;
        }

        template <int W>
        void store (double* p, Vec<W> v) noexcept
        {
            __builtin_memcpy (p, &v, sizeof (v));
        }

        template <int W>
        Vec<W> broadcast (double x) noexcept
        {
            Vec<W> v {};
            for (int i = 0; i < W; ++i)
                v[i] = x;
            return v;
        }
    } // namespace bellKernels
} // namespace

namespace
{
    namespace bellKernels
    {
        /** The design's element-wise operations on W bands at once: arithmetic on the vector, the C
            library's scalar functions lane by lane (lanes past `lanes` repeat lane 0). */
        template <typename V>
        struct BellVectorMath
        {
            static constexpr int W = static_cast<int> (sizeof (V) / sizeof (double));
            using Mask = decltype (V {} < V {});

            static V splat (double x) noexcept
            {
                V v {};
                for (int i = 0; i < W; ++i)
                    v[i] = x;
                return v;
            }
            static V select (Mask m, V a, V b) noexcept { return m ? a : b; }
            static V magnitude (V v) noexcept { return v < 0.0 ? -v : v; }
            /** The correctly rounded square root, lane by lane, in the widest instructions this build has. */
            static V root (V v) noexcept
            {
#if ! defined(__x86_64__)
                for (int i = 0; i < W; ++i)
                    v[i] = __builtin_sqrt (v[i]);
                return v;
#else
    #if defined(__AVX__)
                using Part = __m256d;
#else
                using Part = __m128d;
    #endif
                static_assert (sizeof (V) % sizeof (Part) == 0, "whole registers of lanes");
                constexpr size_t kParts = sizeof (V) / sizeof (Part);
                Part parts[kParts];
                __builtin_memcpy (parts, &v, sizeof (V));
                for (auto& p : parts)
    #if defined(__AVX__)
                    p = _mm256_sqrt_pd (p);
    #else
                    p = _mm_sqrt_pd (p);
    #endif
                __builtin_memcpy (&v, parts, sizeof (V));
                return v;
#endif
            }

            template <typename F>
            static V eachLane (V v, int lanes, F f) noexcept
            {
                for (int i = 0; i < lanes; ++i)
                    v[i] = f (v[i]);
                for (int i = lanes; i < W; ++i)
                    v[i] = v[0];
                return v;
            }
            static V exp (V v, int lanes) noexcept { return eachLane (v, lanes, [] (double x) { return std::exp (x); }); }
            static V sine (V v, int lanes) noexcept { return eachLane (v, lanes, [] (double x) { return std::sin (x); }); }
            static V powerOfTen (V v, int lanes) noexcept { return eachLane (v, lanes, [] (double x) { return std::pow (10.0, x); }); }
            static V poleCosine (V zeta, V w0, int lanes) noexcept
            {
                // As ScalarBellMath::poleCosine, written here so that this build keeps its own copy.
                for (int i = 0; i < lanes; ++i)
                    zeta[i] = zeta[i] <= 1.0 ? std::cos (w0[i] * __builtin_sqrt (1.0 - zeta[i] * zeta[i]))
                                             : std::cosh (w0[i] * __builtin_sqrt (zeta[i] * zeta[i] - 1.0));
                for (int i = lanes; i < W; ++i)
                    zeta[i] = zeta[0];
                return zeta;
            }
        };

        /** Designs `count` bands from plain frequency, gain and Q, each exactly as `matchedBell`
            designs it, into `*out[i]`: a register of them side by side at a time, the registers one
            after another, so that one's long chain of divisions and roots overlaps the next's. */
        inline void design (const double* frequency, const double* gain, const double* q, int count, double sampleRate,
                            BiquadCoeffs* const* out) noexcept
        {
            constexpr int W = static_cast<int> (sizeof (DesignLanes) / sizeof (double));
            for (int first = 0; first < count; first += W)
            {
                const auto lanes = count - first < W ? count - first : W;
                DesignLanes f, g, qs;
                for (int i = 0; i < W; ++i)
                {
                    const auto k = first + (i < lanes ? i : 0);
                    f[i] = frequency[k];
                    g[i] = gain[k];
                    qs[i] = q[k];
                }
                const auto d = matchedBellDesign<BellVectorMath<DesignLanes>> (f, g, qs, sampleRate, lanes);
                for (int i = 0; i < lanes; ++i)
                    *out[first + i] = { d.b0[i], d.b1[i], d.b2[i], d.a1[i], d.a2[i] };
            }
        }

        /** The lanes of one coefficient, or of the state, as vectors. */
        template <int W>
        struct LaneSet
        {
            static constexpr int kVectors = BellBankLanes::kLanes / W;
            Vec<W> v[static_cast<size_t> (kVectors)];

            static LaneSet load (const double* p) noexcept
            {
                LaneSet s;
                for (int j = 0; j < kVectors; ++j)
                    s.v[j] = bellKernels::load<W> (p + j * W);
                return s;
            }
            void store (double* p) const noexcept
            {
                for (int j = 0; j < kVectors; ++j)
                    bellKernels::store<W> (p + j * W, v[j]);
            }
        };

        /** Band b's inputs: the block's sample for band 0, else what band b - 1 gave one step earlier. */
        template <int W>
        LaneSet<W> shiftIn (Vec<W> input, const LaneSet<W>& y) noexcept
        {
            LaneSet<W> x;
            if constexpr (W == 2)
            {
                x.v[0] = input;
                for (int j = 1; j < LaneSet<W>::kVectors; ++j)
                    x.v[j] = y.v[j - 1];
            }
            else
            {
                // GCC's shuffle and clang's (the sanitizer builds) take the same lane indices.
#if defined(__clang__)
                x.v[0] = __builtin_shufflevector (input, y.v[0], 0, 1, 4, 5);
                for (int j = 1; j < LaneSet<W>::kVectors; ++j)
                    x.v[j] = __builtin_shufflevector (y.v[j - 1], y.v[j], 2, 3, 4, 5);
#else
                x.v[0] = __builtin_shuffle (input, y.v[0], Mask4 { 0, 1, 4, 5 });
                for (int j = 1; j < LaneSet<W>::kVectors; ++j)
                    x.v[j] = __builtin_shuffle (y.v[j - 1], y.v[j], Mask4 { 2, 3, 4, 5 });
#endif
            }
            return x;
        }

        /** Lanes of the bands below `k` (0 to 4) set, the others clear. */
        template <int W>
        LaneSet<W> bandsBelow (int k) noexcept
        {
            alignas (32) static constexpr double kTable[BellBankLanes::kBands + 1][BellBankLanes::kLanes] {
                { 0, 0, 0, 0, 0, 0, 0, 0 }, { 1, 1, 0, 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 0, 0, 0, 0 },
                { 1, 1, 1, 1, 1, 1, 0, 0 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
            };
            return LaneSet<W>::load (kTable[k < 0 ? 0 : k > BellBankLanes::kBands ? BellBankLanes::kBands : k]);
        }

        /** Lanes of the bands from `first` up to, not including, `end`, as a mask per vector. */
        template <int W>
        LaneSet<W> bandRange (int first, int end) noexcept
        {
            auto m = bandsBelow<W> (end);
            const auto before = bandsBelow<W> (first);
            for (int j = 0; j < LaneSet<W>::kVectors; ++j)
                m.v[j] -= before.v[j];
            return m;
        }

        /** The lanes of band `band`. */
        template <int W>
        LaneSet<W> bandLanes (int band) noexcept
        {
            return bandRange<W> (band, band + 1);
        }

        /** The lanes whose band has its sample for step t within the block of `count`: bands b with
            t - count < b <= t. */
        template <int W>
        LaneSet<W> liveLanes (int t, int count) noexcept
        {
            return bandRange<W> (t - count + 1, t + 1);
        }

        template <int W>
        struct Sections
        {
            LaneSet<W> b0, b1, b2, a1, a2;

            static Sections load (const BellBankLanes& lanes) noexcept
            {
                return { LaneSet<W>::load (lanes.coeffs[0]), LaneSet<W>::load (lanes.coeffs[1]), LaneSet<W>::load (lanes.coeffs[2]),
                         LaneSet<W>::load (lanes.coeffs[3]), LaneSet<W>::load (lanes.coeffs[4]) };
            }
            void store (BellBankLanes& lanes) const noexcept
            {
                b0.store (lanes.coeffs[0]);
                b1.store (lanes.coeffs[1]);
                b2.store (lanes.coeffs[2]);
                a1.store (lanes.coeffs[3]);
                a2.store (lanes.coeffs[4]);
            }
        };

        /** How a run of steps treats the states' flush. */
        enum class Flush
        {
            always,  ///< every step flushes, as the per-sample steps do
            deferred ///< steps leave the flush out, and keep what tells whether it would have acted
        };

        /** `least` lowered, lane by lane, to the larger magnitude of the states `n1`, `n2` unless that
            is zero, taken as its bits less one: zero's bits less one are a NaN, which the comparison
            passes over. The flush would have cleared a state that was not zero where the result
            ends below the floor's bits less one. */
        template <int W>
        inline Vec<W> leastNonzero (Vec<W> least, Vec<W> n1, Vec<W> n2) noexcept
        {
            using M = Mask<W>;
            const auto magnitudeBits = ~(M {} + (1ll << 63));
            const auto a = (Vec<W>) ((M) n1 & magnitudeBits), b = (Vec<W>) ((M) n2 & magnitudeBits);
            const auto larger = a < b ? b : a;
            const auto below = (Vec<W>) ((M) larger - 1);
            return below < least ? below : least;
        }

        /** One step of every section; with `Masked`, only the `live` lanes' states move. A deferred
            flush keeps the test off the chain from one step to the next and lowers `least` instead
            (see leastNonzero). */
        template <int W, bool Masked, Flush F>
        inline void step (const Sections<W>& c, LaneSet<W>& z1, LaneSet<W>& z2, LaneSet<W>& y, Vec<W> input,
                          const LaneSet<W>& live, Vec<W>& least) noexcept
        {
            const auto x = shiftIn<W> (input, y);
            for (int j = 0; j < LaneSet<W>::kVectors; ++j)
            {
                auto n1 = z1.v[j], n2 = z2.v[j];
                if constexpr (F == Flush::always)
                    y.v[j] = filterStep (c.b0.v[j], c.b1.v[j], c.b2.v[j], c.a1.v[j], c.a2.v[j], n1, n2, x.v[j]);
                else
                {
                    y.v[j] = filterTerms (c.b0.v[j], c.b1.v[j], c.b2.v[j], c.a1.v[j], c.a2.v[j], z1.v[j], z2.v[j], x.v[j], n1, n2);
                    least = leastNonzero<W> (least, n1, n2);
                }
                if constexpr (Masked)
                {
                    n1 = live.v[j] != 0.0 ? n1 : z1.v[j];
                    n2 = live.v[j] != 0.0 ? n2 : z2.v[j];
                }
                z1.v[j] = n1;
                z2.v[j] = n2;
            }
        }

        /** Runs the block's steps from the states in `lanes`, reading `in` and writing `out` (which
            may be the same channels: a step writes the sample three steps behind the one it reads).
            With a deferred flush, returns false, leaving `lanes` as they were, where the flush would
            have changed a state; otherwise stores the new states and sections and returns true. */
        template <int W, Flush F>
        bool run (BellBankLanes& lanes, const BellBankLanes::Redesign* redesigns, int redesignCount, const double* inLeft,
                  const double* inRight, double* outLeft, double* outRight, int count) noexcept
        {
            using Set = LaneSet<W>;
            constexpr int K = Set::kVectors;
            constexpr int kDelay = BellBankLanes::kBands - 1;

            Set z1 = Set::load (lanes.z1), z2 = Set::load (lanes.z2), y {};
            for (int j = 0; j < K; ++j)
                y.v[j] = Vec<W> {};
            auto sections = Sections<W>::load (lanes);
            auto least = broadcast<W> (__builtin_huge_val());

            const auto output = [&] (int t)
            {
                outLeft[t - kDelay] = y.v[K - 1][W - 2];
                outRight[t - kDelay] = y.v[K - 1][W - 1];
            };
            const auto input = [&] (int t)
            {
                Vec<W> v {};
                if (t < count)
                {
                    v[0] = inLeft[t];
                    v[1] = inRight[t];
                }
                return v;
            };

            int next = 0; // the first redesign not yet reaching every band
            const auto steps = count + kDelay;
            for (int t = 0; t < steps;)
            {
                // A redesign reaches band b at step sample + b; a band switched off starts from rest.
                int runEnd = steps;
                for (int r = next; r < redesignCount; ++r)
                {
                    const auto band = t - redesigns[r].sample;
                    if (band < 0)
                    {
                        runEnd = redesigns[r].sample;
                        break;
                    }
                    if (band > kDelay)
                    {
                        next = r + 1;
                        continue;
                    }
                    const auto m = bandLanes<W> (band);
                    if (redesigns[r].changed[band])
                    {
                        const auto& d = redesigns[r].coeffs[band];
                        for (int j = 0; j < K; ++j)
                        {
                            const auto in = m.v[j] != 0.0;
                            sections.b0.v[j] = in ? broadcast<W> (d.b0) : sections.b0.v[j];
                            sections.b1.v[j] = in ? broadcast<W> (d.b1) : sections.b1.v[j];
                            sections.b2.v[j] = in ? broadcast<W> (d.b2) : sections.b2.v[j];
                            sections.a1.v[j] = in ? broadcast<W> (d.a1) : sections.a1.v[j];
                            sections.a2.v[j] = in ? broadcast<W> (d.a2) : sections.a2.v[j];
                        }
                    }
                    if (redesigns[r].rests[band])
                        for (int j = 0; j < K; ++j)
                        {
                            z1.v[j] = m.v[j] != 0.0 ? Vec<W> {} : z1.v[j];
                            z2.v[j] = m.v[j] != 0.0 ? Vec<W> {} : z2.v[j];
                        }
                    runEnd = t + 1;
                    break;
                }

                // Bands whose sample for this step lies outside the block keep their state.
                if (t < kDelay || t >= count)
                {
                    // These few steps flush at once, as each step of the other pass does.
                    step<W, true, Flush::always> (sections, z1, z2, y, input (t), liveLanes<W> (t, count), least);
                    if (t >= kDelay)
                        output (t);
                    ++t;
                    continue;
                }

                for (const auto end = runEnd < count ? runEnd : count; t < end; ++t)
                {
                    step<W, false, F> (sections, z1, z2, y, input (t), y, least);
                    output (t);
                }
            }

            if constexpr (F == Flush::deferred)
            {
                Mask<W> floorBits {};
                floorBits += static_cast<long long> (__builtin_bit_cast (unsigned long long, kFlushBelow) - 1);
                const auto acted = least < (Vec<W>) floorBits;
                for (int i = 0; i < W; ++i)
                    if (acted[i] != 0)
                        return false;
            }
            z1.store (lanes.z1);
            z2.store (lanes.z2);
            sections.store (lanes);
            return true;
        }

        /** Filters `count` samples of both channels through the four bands in place. Band b
            runs one step behind band b - 1, so the four sections of a step are independent; a
            redesign at sample s reaches band b at step s + b, with the sample it applies to.

            The states' flush changes a state only near silence, so the block is first run with the
            flush out of the steps' chain, and only where it would have changed something run again
            with it in every step. */
        template <int W>
        void filter (BellBankLanes& lanes, const BellBankLanes::Redesign* redesigns, int redesignCount, double* left,
                     double* right, int count) noexcept
        {
            alignas (32) double out[2][BellBankLanes::kMaxBlock];
            if (run<W, Flush::deferred> (lanes, redesigns, redesignCount, left, right, out[0], out[1], count))
            {
                __builtin_memcpy (left, out[0], static_cast<size_t> (count) * sizeof (double));
                __builtin_memcpy (right, out[1], static_cast<size_t> (count) * sizeof (double));
                return;
            }
            run<W, Flush::always> (lanes, redesigns, redesignCount, left, right, left, right, count);
        }
    } // namespace bellKernels
} // namespace
} // namespace cvn
