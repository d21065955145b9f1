// The colour stage's vector path, built with AVX2 and FMA and only called where the CPU has them.
//
// Everything here is either a member of ColourStage or has internal linkage, and no inline
// function or template from a shared header is used: such code would be emitted with AVX
// instructions and could be picked by the linker for callers on any CPU.
//
// Layout: the oversampled values of one host sample are held as vectors over the phases
// (factor 4: one vector per channel; factor 2: both channels in one vector), where the sums
// and the tanh evaluations run. The recursive filters and the DC blocker run phase by phase
// on pairs (channel 0, channel 1).

#include "ColourStage.h"

#include <cstddef>
#include <immintrin.h>

namespace cvn
{
namespace
{
    struct Coeffs
    {
        __m128d b0, b1, b2, a1, a2;
    };

    Coeffs broadcast (const BiquadCoeffs& c) noexcept
    {
        return { _mm_set1_pd (c.b0), _mm_set1_pd (c.b1), _mm_set1_pd (c.b2), _mm_set1_pd (c.a1), _mm_set1_pd (c.a2) };
    }

    __m128d absolute (__m128d x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }

    /** Where 0 < |x| < limit: the values that a flush at `limit` would change. */
    __m128d wouldFlush (__m128d x, double limit) noexcept
    {
        return _mm_and_pd (_mm_cmp_pd (absolute (x), _mm_set1_pd (limit), _CMP_LT_OQ),
                           _mm_cmp_pd (x, _mm_setzero_pd(), _CMP_NEQ_OQ));
    }

    /** A new filter state. With Flush, states below 1e-25 become zero. Without, the flush is left
        off the recursion's dependency chain and `missed` collects where it would have changed
        something, so the caller can redo that sample with it; both use the same arithmetic,
        so otherwise they agree bit for bit. */
    template <bool Flush>
    __m128d settle (__m128d z, __m128d& missed) noexcept
    {
        if constexpr (Flush)
        {
            return _mm_andnot_pd (_mm_cmp_pd (absolute (z), _mm_set1_pd (1e-25), _CMP_LT_OQ), z);
        }
        else
        {
            missed = _mm_or_pd (missed, wouldFlush (z, 1e-25));
            return z;
        }
    }

    /** Transposed direct form II: y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y.
        Both states come to rest together, as in the scalar path. */
    template <bool Flush>
    __m128d biquad (const Coeffs& c, __m128d& z1, __m128d& z2, __m128d x, __m128d& missed) noexcept
    {
        const auto y = _mm_fmadd_pd (c.b0, x, z1);
        const auto n1 = _mm_fnmadd_pd (c.a1, y, _mm_fmadd_pd (c.b1, x, z2));
        const auto n2 = _mm_fnmadd_pd (c.a2, y, _mm_mul_pd (c.b2, x));
        const auto tiny = _mm_set1_pd (1e-25);
        const auto rest = _mm_and_pd (_mm_cmp_pd (absolute (n1), tiny, _CMP_LT_OQ), _mm_cmp_pd (absolute (n2), tiny, _CMP_LT_OQ));
        if constexpr (Flush)
        {
            z1 = _mm_andnot_pd (rest, n1);
            z2 = _mm_andnot_pd (rest, n2);
        }
        else
        {
            const auto nonZero = _mm_or_pd (_mm_cmp_pd (n1, _mm_setzero_pd(), _CMP_NEQ_OQ), _mm_cmp_pd (n2, _mm_setzero_pd(), _CMP_NEQ_OQ));
            missed = _mm_or_pd (missed, _mm_and_pd (rest, nonZero));
            z1 = n1;
            z2 = n2;
        }
        return y;
    }

    /** A section with b2 = a2 = 0: its z2 would only ever hold zeros. */
    template <bool Flush>
    __m128d firstOrder (const Coeffs& c, __m128d& z1, __m128d x, __m128d& missed) noexcept
    {
        const auto y = _mm_fmadd_pd (c.b0, x, z1);
        z1 = settle<Flush> (_mm_fnmadd_pd (c.a1, y, _mm_mul_pd (c.b1, x)), missed);
        return y;
    }

    /** tanh to a few ulp: e / (e + 2) with e = expm1 (2|x|), the sign restored afterwards.

        expm1 (y) = 2^n expm1 (r) + 2^n - 1 with y = n ln2 + r, |r| <= ln2 / 2, and expm1 (r) from
        its Taylor series to the 13th power (truncation below 1e-17), which keeps small
        arguments exact to rounding. Beyond 20, tanh is 1 in double precision. Within 3 ulp
        of the library's tanh everywhere. */
    __m256d tanh4 (__m256d x) noexcept
    {
        const auto sign = _mm256_set1_pd (-0.0);
        const auto a = _mm256_min_pd (_mm256_andnot_pd (sign, x), _mm256_set1_pd (20.0));
        const auto y = _mm256_add_pd (a, a);

        // Adding 1.5 * 2^52 rounds to an integer held in the low mantissa bits.
        const auto shifter = _mm256_set1_pd (6755399441055744.0);
        const auto k = _mm256_fmadd_pd (y, _mm256_set1_pd (1.4426950408889634), shifter);
        const auto n = _mm256_sub_pd (k, shifter);
        auto r = _mm256_fnmadd_pd (n, _mm256_set1_pd (0.6931471805599453), y);
        r = _mm256_fnmadd_pd (n, _mm256_set1_pd (2.3190468138462996e-17), r);

        // Estrin's scheme: the same terms as Horner's rule with a third of its dependency chain.
        const auto c = [] (double v) { return _mm256_set1_pd (v); };
        const auto r2 = _mm256_mul_pd (r, r);
        const auto r4 = _mm256_mul_pd (r2, r2);
        const auto r8 = _mm256_mul_pd (r4, r4);
        const auto p23 = _mm256_fmadd_pd (r, c (1.0 / 6.0), c (0.5));
        const auto p45 = _mm256_fmadd_pd (r, c (1.0 / 120.0), c (1.0 / 24.0));
        const auto p67 = _mm256_fmadd_pd (r, c (1.0 / 5040.0), c (1.0 / 720.0));
        const auto p89 = _mm256_fmadd_pd (r, c (1.0 / 362880.0), c (1.0 / 40320.0));
        const auto p1011 = _mm256_fmadd_pd (r, c (1.0 / 39916800.0), c (1.0 / 3628800.0));
        const auto p1213 = _mm256_fmadd_pd (r, c (1.0 / 6227020800.0), c (1.0 / 479001600.0));
        const auto p2to5 = _mm256_fmadd_pd (r2, p45, p23);
        const auto p6to9 = _mm256_fmadd_pd (r2, p89, p67);
        const auto p10to13 = _mm256_fmadd_pd (r2, p1213, p1011);
        const auto p = _mm256_fmadd_pd (r8, p10to13, _mm256_fmadd_pd (r4, p6to9, p2to5));
        const auto em1 = _mm256_fmadd_pd (r2, p, r);

        // 2^n, n in 0..58, built in the exponent field.
        const auto bits = _mm256_slli_epi64 (_mm256_add_epi64 (_mm256_castpd_si256 (k), _mm256_set1_epi64x (1023)), 52);
        const auto scale = _mm256_castsi256_pd (bits);
        const auto e = _mm256_fmadd_pd (scale, em1, _mm256_sub_pd (scale, _mm256_set1_pd (1.0)));

        const auto t = _mm256_div_pd (e, _mm256_add_pd (e, _mm256_set1_pd (2.0)));
        return _mm256_or_pd (t, _mm256_and_pd (x, sign));
    }

    __m128d low (__m256d v) noexcept { return _mm256_castpd256_pd128 (v); }
    __m128d high (__m256d v) noexcept { return _mm256_extractf128_pd (v, 1); }
    __m256d join (__m128d lo, __m128d hi) noexcept { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (lo), hi, 1); }

    double lane0 (__m128d v) noexcept { return _mm_cvtsd_f64 (v); }
    double lane1 (__m128d v) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    double horizontalSum (__m256d v) noexcept
    {
        const auto s = _mm_add_pd (low (v), high (v));
        return _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
    }

    /** Phase vectors to per-phase pairs (channel 0, channel 1), and back. */
    template <int L>
    void toPairs (const __m256d* vec, __m128d* pair) noexcept
    {
        if constexpr (L == 4)
        {
            const auto lo = _mm256_unpacklo_pd (vec[0], vec[1]); // a0 b0 a2 b2
            const auto hi = _mm256_unpackhi_pd (vec[0], vec[1]); // a1 b1 a3 b3
            pair[0] = low (lo);
            pair[1] = low (hi);
            pair[2] = high (lo);
            pair[3] = high (hi);
        }
        else
        {
            const auto a = low (vec[0]);  // a0 a1
            const auto b = high (vec[0]); // b0 b1
            pair[0] = _mm_unpacklo_pd (a, b);
            pair[1] = _mm_unpackhi_pd (a, b);
        }
    }

    template <int L>
    void toVectors (const __m128d* pair, __m256d* vec) noexcept
    {
        if constexpr (L == 4)
        {
            const auto lo = join (pair[0], pair[2]);
            const auto hi = join (pair[1], pair[3]);
            vec[0] = _mm256_unpacklo_pd (lo, hi);
            vec[1] = _mm256_unpackhi_pd (lo, hi);
        }
        else
        {
            vec[0] = join (_mm_unpacklo_pd (pair[0], pair[1]), _mm_unpackhi_pd (pair[0], pair[1]));
        }
    }

    /** Phase vectors of the newest inputs `x` (not yet pushed): at factor 4 one vector per
        channel, at factor 2 both channels in one. The sums over the older inputs read the
        history as it was, so they neither wait for the newest input nor for its store; both
        channels run in one loop, so that enough independent sums are in flight to hide the
        latency of the multiply-adds. */
    template <int L, int N>
    void interpolate (const OversamplerKernel& kernel, const ColourChannel* ch, const double* x, __m256d* u) noexcept
    {
        constexpr int M = OversamplerKernel::kPhaseLength;
        const double* h0 = ch[0].interpolator.values + ch[0].interpolator.index;
        const double* h1 = ch[N - 1].interpolator.values + ch[N - 1].interpolator.index;
        const auto& taps = kernel.olderPhaseTaps;

        if constexpr (L == 4)
        {
            auto a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0; // channel 0, phases 0..3
            auto b0 = a0, b1 = a0, b2 = a0, b3 = a0;                   // channel 1
            for (int m = 0; m < M; m += 4)
            {
                const auto t0 = _mm256_load_pd (taps[0] + m);
                const auto t1 = _mm256_load_pd (taps[1] + m);
                const auto t2 = _mm256_load_pd (taps[2] + m);
                const auto t3 = _mm256_load_pd (taps[3] + m);
                const auto v = _mm256_loadu_pd (h0 + m);
                a0 = _mm256_fmadd_pd (t0, v, a0);
                a1 = _mm256_fmadd_pd (t1, v, a1);
                a2 = _mm256_fmadd_pd (t2, v, a2);
                a3 = _mm256_fmadd_pd (t3, v, a3);
                if constexpr (N == 2)
                {
                    const auto w = _mm256_loadu_pd (h1 + m);
                    b0 = _mm256_fmadd_pd (t0, w, b0);
                    b1 = _mm256_fmadd_pd (t1, w, b1);
                    b2 = _mm256_fmadd_pd (t2, w, b2);
                    b3 = _mm256_fmadd_pd (t3, w, b3);
                }
            }

            // The newest input meets taps 0..3, one per phase.
            const auto newest = _mm256_load_pd (kernel.taps);
            const auto finish = [newest] (__m256d p0, __m256d p1, __m256d p2, __m256d p3, double input)
            {
                const auto s01 = _mm256_hadd_pd (p0, p1);
                const auto s23 = _mm256_hadd_pd (p2, p3);
                const auto sum = _mm256_add_pd (_mm256_permute2f128_pd (s01, s23, 0x20), _mm256_permute2f128_pd (s01, s23, 0x31));
                return _mm256_mul_pd (_mm256_fmadd_pd (newest, _mm256_set1_pd (input), sum), _mm256_set1_pd (4.0));
            };

            u[0] = finish (a0, a1, a2, a3, x[0]);
            u[1] = N == 2 ? finish (b0, b1, b2, b3, x[1]) : _mm256_setzero_pd();
        }
        else
        {
            auto a0 = _mm256_setzero_pd(), a1 = a0, c0 = a0, c1 = a0; // channel 0, phases 0 and 1, two sets
            auto b0 = a0, b1 = a0, d0 = a0, d1 = a0;                   // channel 1
            for (int m = 0; m < M; m += 8)
            {
                const auto t0 = _mm256_load_pd (taps[0] + m);
                const auto t1 = _mm256_load_pd (taps[1] + m);
                const auto s0 = _mm256_load_pd (taps[0] + m + 4);
                const auto s1 = _mm256_load_pd (taps[1] + m + 4);
                const auto v = _mm256_loadu_pd (h0 + m);
                const auto w = _mm256_loadu_pd (h0 + m + 4);
                a0 = _mm256_fmadd_pd (t0, v, a0);
                a1 = _mm256_fmadd_pd (t1, v, a1);
                c0 = _mm256_fmadd_pd (s0, w, c0);
                c1 = _mm256_fmadd_pd (s1, w, c1);
                if constexpr (N == 2)
                {
                    const auto y = _mm256_loadu_pd (h1 + m);
                    const auto z = _mm256_loadu_pd (h1 + m + 4);
                    b0 = _mm256_fmadd_pd (t0, y, b0);
                    b1 = _mm256_fmadd_pd (t1, y, b1);
                    d0 = _mm256_fmadd_pd (s0, z, d0);
                    d1 = _mm256_fmadd_pd (s1, z, d1);
                }
            }

            // [channel 0 phase 0, channel 0 phase 1, channel 1 phase 0, channel 1 phase 1]
            const auto s0 = _mm256_hadd_pd (_mm256_add_pd (a0, c0), _mm256_add_pd (a1, c1));
            const auto s1 = _mm256_hadd_pd (_mm256_add_pd (b0, d0), _mm256_add_pd (b1, d1));
            const auto sum = _mm256_add_pd (_mm256_permute2f128_pd (s0, s1, 0x20), _mm256_permute2f128_pd (s0, s1, 0x31));
            const auto newest = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (kernel.taps));
            const auto input = _mm256_set_pd (N == 2 ? x[1] : 0.0, N == 2 ? x[1] : 0.0, x[0], x[0]);
            u[0] = _mm256_mul_pd (_mm256_fmadd_pd (newest, input, sum), _mm256_set1_pd (2.0));
            u[1] = _mm256_setzero_pd();
        }
    }

    /** The decimation sums without their newest term: taps[1..] over the values pushed before
        this sample, which are known before any of this sample's work. Both channels in one loop. */
    template <int L, int N>
    void olderTerms (const OversamplerKernel& kernel, const double* h0, const double* h1, double* out) noexcept
    {
        constexpr int taps = 64 * L; // all but the newest
        const double* t = kernel.olderTaps;

        auto a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        auto b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        for (int k = 0; k < taps; k += 16)
        {
            const auto t0 = _mm256_load_pd (t + k);
            const auto t1 = _mm256_load_pd (t + k + 4);
            const auto t2 = _mm256_load_pd (t + k + 8);
            const auto t3 = _mm256_load_pd (t + k + 12);
            a0 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (h0 + k), a0);
            a1 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (h0 + k + 4), a1);
            a2 = _mm256_fmadd_pd (t2, _mm256_loadu_pd (h0 + k + 8), a2);
            a3 = _mm256_fmadd_pd (t3, _mm256_loadu_pd (h0 + k + 12), a3);
            if constexpr (N == 2)
            {
                b0 = _mm256_fmadd_pd (t0, _mm256_loadu_pd (h1 + k), b0);
                b1 = _mm256_fmadd_pd (t1, _mm256_loadu_pd (h1 + k + 4), b1);
                b2 = _mm256_fmadd_pd (t2, _mm256_loadu_pd (h1 + k + 8), b2);
                b3 = _mm256_fmadd_pd (t3, _mm256_loadu_pd (h1 + k + 12), b3);
            }
        }

        out[0] = horizontalSum (_mm256_add_pd (_mm256_add_pd (a0, a1), _mm256_add_pd (a2, a3)));
        if constexpr (N == 2)
            out[1] = horizontalSum (_mm256_add_pd (_mm256_add_pd (b0, b1), _mm256_add_pd (b2, b3)));
    }

    /** Pushes one sample's L phase values of one channel, phase 0 first, into its decimator
        history; returns whether the push of phase 0 completed a run of 257 zeros. `y` holds the
        values phase 0 first, `nonZero` the movemask of the phases that are not zero. */
    template <int L>
    bool pushPhases (DecimatorHistory& history, const double* y, int nonZero) noexcept
    {
        constexpr int size = DecimatorHistory::kSize;
        const auto run = history.zeroRun;
        const auto silent = (nonZero & 1) == 0 && run < 2;

        // Newest first: phase L - 1 lands lowest.
        const auto index = history.index;
        if (index >= L)
        {
            // One store per copy, which the next sample's loads of the newest values match exactly.
            double* at = history.values + index - L;
            if constexpr (L == 4)
            {
                const auto reversed = _mm256_permute4x64_pd (_mm256_load_pd (y), 0x1b);
                _mm256_storeu_pd (at, reversed);
                _mm256_storeu_pd (at + size, reversed);
            }
            else
            {
                const auto v = _mm_load_pd (y);
                const auto reversed = _mm_shuffle_pd (v, v, 1);
                _mm_storeu_pd (at, reversed);
                _mm_storeu_pd (at + size, reversed);
            }
            history.index = index - L;
        }
        else
        {
            auto i = index;
            for (int p = 0; p < L; ++p)
            {
                i = i == 0 ? size - 1 : i - 1;
                history.values[i] = y[p];
                history.values[i + size] = y[p];
            }
            history.index = i;
        }

        // 257 after a non-zero value, counting down with every zero pushed after it.
        if (nonZero != 0)
            history.zeroRun = size - (L - 1 - (31 - __builtin_clz (static_cast<unsigned> (nonZero))));
        else
            history.zeroRun = run < L ? 0 : run - L;

        return silent;
    }

    struct Saturation
    {
        Coeffs shelf, bell, inverseBell, inverseShelf;
        __m256d drive, offset, scale;
        __m128d mix;
    };

    struct SaturationState
    {
        __m128d shelf, bell1, bell2, inverseBell1, inverseBell2, inverseShelf;
    };

    /** The saturation path and its blend for every phase of both channels; returns the lanes
        where a skipped flush would have changed something. */
    template <int L, int N, bool Flush>
    __m128d saturationPass (const Saturation& s, SaturationState& z, const __m128d* v, __m128d* mixed) noexcept
    {
        constexpr int vectors = L == 4 ? N : 1;
        constexpr std::size_t P = L;
        auto missed = _mm_setzero_pd();

        __m128d b[P];
        for (int p = 0; p < L; ++p)
            b[p] = biquad<Flush> (s.bell, z.bell1, z.bell2, firstOrder<Flush> (s.shelf, z.shelf, v[p], missed), missed);

        // The shaper, with the division by the drive and the level match folded into one scale.
        __m256d shaped[2] = { _mm256_setzero_pd(), _mm256_setzero_pd() };
        toVectors<L> (b, shaped);
        for (int i = 0; i < vectors; ++i)
        {
            const auto t = tanh4 (_mm256_fmadd_pd (shaped[i], s.drive, _mm256_set1_pd (0.12)));
            shaped[i] = _mm256_mul_pd (_mm256_sub_pd (t, s.offset), s.scale);
        }
        toPairs<L> (shaped, b);

        for (int p = 0; p < L; ++p)
        {
            const auto w = firstOrder<Flush> (s.inverseShelf, z.inverseShelf,
                                              biquad<Flush> (s.inverseBell, z.inverseBell1, z.inverseBell2, b[p], missed), missed);
            mixed[p] = _mm_fmadd_pd (_mm_sub_pd (w, v[p]), s.mix, v[p]);
        }
        return missed;
    }

    /** DC blocker over the phases; returns the lanes where a skipped flush or snap would have
        changed something. */
    template <int L, bool Flush>
    __m128d dcPass (__m128d r, __m128d& in, __m128d& out, const __m128d* dd, __m128d* y) noexcept
    {
        auto missed = _mm_setzero_pd();
        for (int p = 0; p < L; ++p)
        {
            auto next = _mm_fmadd_pd (r, out, _mm_sub_pd (dd[p], in));
            if constexpr (Flush)
            {
                next = _mm_andnot_pd (_mm_cmp_pd (absolute (next), _mm_set1_pd (1e-25), _CMP_LT_OQ), next);
                const auto snap = _mm_and_pd (_mm_cmp_pd (dd[p], _mm_setzero_pd(), _CMP_EQ_OQ),
                                              _mm_cmp_pd (absolute (next), _mm_set1_pd (1e-12), _CMP_LT_OQ));
                next = _mm_andnot_pd (snap, next);
            }
            else
            {
                missed = _mm_or_pd (missed, wouldFlush (next, 1e-12));
            }
            in = dd[p];
            out = next;
            y[p] = next;
        }
        return missed;
    }
} // namespace

struct ColourStage::Avx2
{
    template <int L, int N>
    static void render (ColourStage& stage, double* frame, const Amounts& a, bool active) noexcept
    {
        constexpr int vectors = L == 4 ? N : 1;
        constexpr std::size_t P = L;                // phases
        constexpr int lanes = N == 2 ? 0b11 : 0b01; // movemask bits of the channels in use
        const auto& kernel = stage.kernel;
        ColourChannel* ch = stage.channels;
        const auto zero = _mm_setzero_pd();

        // Everything of the output sums but this sample's phase 0, off the critical path.
        // A history whose run of zeros is complete sums to zero without the work.
        double older[2] = { 0.0, 0.0 };
        if (ch[0].decimator.zeroRun != 0 || ch[N - 1].decimator.zeroRun != 0)
            olderTerms<L, N> (kernel,
                              ch[0].decimator.values + ch[0].decimator.index,
                              ch[N - 1].decimator.values + ch[N - 1].decimator.index,
                              older);

        const double x[2] = { frame[0], N == 2 ? frame[N - 1] : 0.0 };
        __m256d u[2];
        if (active)
            interpolate<L, N> (kernel, ch, x, u);

        double clean[2] = { 0.0, 0.0 };
        for (int k = 0; k < N; ++k)
        {
            clean[k] = ch[k].clean[ch[k].cleanIndex];
            ch[k].clean[ch[k].cleanIndex] = x[k];
            ch[k].cleanIndex = (ch[k].cleanIndex + 1) & (kLatency - 1);

            auto& history = ch[k].interpolator;
            history.index = history.index == 0 ? InterpolatorHistory::kSize - 1 : history.index - 1;
            history.values[history.index] = x[k];
            history.values[history.index + InterpolatorHistory::kSize] = x[k];
        }

        __m128d dd[P];
        if (! active)
        {
            for (int p = 0; p < L; ++p)
                dd[p] = zero;
        }
        else
        {
            __m256d v[2] = { u[0], u[1] };

            if (a.compression > 0.0)
            {
                const auto c = _mm256_set1_pd (a.compression);
                for (int i = 0; i < vectors; ++i)
                {
                    const auto t = tanh4 (u[i]);
                    v[i] = _mm256_fmadd_pd (c, _mm256_mul_pd (t, t), u[i]);
                }
            }

            if (a.harmonics > 0.0)
            {
                const auto h = _mm256_set1_pd (a.harmonics);
                const auto odd = _mm256_set1_pd (a.odd);
                const auto even = _mm256_set1_pd (0.8 * a.even);
                for (int i = 0; i < vectors; ++i)
                {
                    const auto t = tanh4 (v[i]);
                    const auto t3 = tanh4 (_mm256_mul_pd (v[i], _mm256_set1_pd (3.5)));
                    const auto oddTerm = _mm256_sub_pd (_mm256_div_pd (t3, _mm256_set1_pd (3.5)), v[i]);
                    const auto colour = _mm256_fmadd_pd (even, _mm256_mul_pd (t, t), _mm256_mul_pd (odd, oddTerm));
                    v[i] = _mm256_fmadd_pd (h, colour, v[i]);
                }
            }

            __m128d uPair[P], vPair[P];
            toPairs<L> (u, uPair);
            toPairs<L> (v, vPair);

            if (a.saturation > 0.0)
            {
                const Saturation s { broadcast (stage.emphasisShelf), broadcast (stage.toneBell),
                                     broadcast (stage.inverseToneBell), broadcast (stage.inverseShelf),
                                     _mm256_set1_pd (stage.driveGain), _mm256_set1_pd (stage.shaperOffset),
                                     _mm256_set1_pd (stage.shaperScale), _mm_set1_pd (a.saturation) };

                // Filter states as pairs; a mono call leaves channel 1 alone.
                const auto state = [ch] (double (ColourChannel::*z)[2], int i)
                { return _mm_set_pd (N == 2 ? (ch[1].*z)[i] : 0.0, (ch[0].*z)[i]); };
                const auto store = [ch] (double (ColourChannel::*z)[2], int i, __m128d value)
                {
                    (ch[0].*z)[i] = lane0 (value);
                    if (N == 2)
                        (ch[1].*z)[i] = lane1 (value);
                };

                const SaturationState start { state (&ColourChannel::shelf, 0),
                                              state (&ColourChannel::bell, 0), state (&ColourChannel::bell, 1),
                                              state (&ColourChannel::inverseBell, 0), state (&ColourChannel::inverseBell, 1),
                                              state (&ColourChannel::inverseShelf, 0) };
                auto z = start;
                __m128d mixed[P];
                if ((_mm_movemask_pd (saturationPass<L, N, false> (s, z, vPair, mixed)) & lanes) != 0)
                {
                    z = start;
                    saturationPass<L, N, true> (s, z, vPair, mixed);
                }

                store (&ColourChannel::shelf, 0, z.shelf);
                store (&ColourChannel::bell, 0, z.bell1);
                store (&ColourChannel::bell, 1, z.bell2);
                store (&ColourChannel::inverseBell, 0, z.inverseBell1);
                store (&ColourChannel::inverseBell, 1, z.inverseBell2);
                store (&ColourChannel::inverseShelf, 0, z.inverseShelf);

                for (int p = 0; p < L; ++p)
                    vPair[p] = mixed[p];
            }

            for (int p = 0; p < L; ++p)
                dd[p] = _mm_sub_pd (vPair[p], uPair[p]);
        }

        __m128d y[P];
        {
            const auto r = _mm_set1_pd (stage.dcCoefficient);
            const auto startIn = _mm_set_pd (N == 2 ? ch[1].dcIn : 0.0, ch[0].dcIn);
            const auto startOut = _mm_set_pd (N == 2 ? ch[1].dcOut : 0.0, ch[0].dcOut);
            auto in = startIn;
            auto out = startOut;
            if ((_mm_movemask_pd (dcPass<L, false> (r, in, out, dd, y)) & lanes) != 0)
            {
                in = startIn;
                out = startOut;
                dcPass<L, true> (r, in, out, dd, y);
            }
            ch[0].dcIn = lane0 (in);
            ch[0].dcOut = lane0 (out);
            if (N == 2)
            {
                ch[1].dcIn = lane1 (in);
                ch[1].dcOut = lane1 (out);
            }
        }

        // Per channel, phase 0 first.
        alignas (32) double phases[2][4];
        {
            __m256d perChannel[2];
            toVectors<L> (y, perChannel);
            if constexpr (L == 4)
            {
                _mm256_store_pd (phases[0], perChannel[0]);
                _mm256_store_pd (phases[1], perChannel[1]);
            }
            else
            {
                _mm_store_pd (phases[0], low (perChannel[0]));
                _mm_store_pd (phases[1], high (perChannel[0]));
            }
        }

        for (int k = 0; k < N; ++k)
        {
            int nonZero = 0;
            for (int p = 0; p < L; ++p)
                nonZero |= phases[k][p] != 0.0 ? 1 << p : 0;

            // The output belongs to phase 0; the later phases only fill the history.
            const auto y0 = phases[k][0];
            const auto silent = pushPhases<L> (ch[k].decimator, phases[k], nonZero);
            const auto out = silent ? 0.0 : older[k] + kernel.taps[0] * y0;
            frame[k] = clean[k] + out;

            if (a.saturation <= 0.0)
            {
                auto& c = ch[k];
                c.shelf[0] = c.shelf[1] = c.bell[0] = c.bell[1] = 0.0;
                c.inverseBell[0] = c.inverseBell[1] = c.inverseShelf[0] = c.inverseShelf[1] = 0.0;
            }
        }
    }
};

void ColourStage::vectorTanh (const double* x, double* y, int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd (y + i, tanh4 (_mm256_loadu_pd (x + i)));

    if (i < count)
    {
        alignas (32) double rest[4] = { 0.0, 0.0, 0.0, 0.0 };
        for (int k = i; k < count; ++k)
            rest[k - i] = x[k];
        _mm256_store_pd (rest, tanh4 (_mm256_load_pd (rest)));
        for (int k = i; k < count; ++k)
            y[k] = rest[k - i];
    }
}

void ColourStage::renderAvx2 (double* frame, int n, const Amounts& a, bool active) noexcept
{
    if (kernel.factor == 4)
    {
        if (n == 2)
            Avx2::render<4, 2> (*this, frame, a, active);
        else
            Avx2::render<4, 1> (*this, frame, a, active);
    }
    else
    {
        if (n == 2)
            Avx2::render<2, 2> (*this, frame, a, active);
        else
            Avx2::render<2, 1> (*this, frame, a, active);
    }
}

} // namespace cvn
