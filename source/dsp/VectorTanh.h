#pragma once

// tanh over four or eight lanes, for the translation units built for AVX2 and FMA (or AVX-512)
// only: they call it inline over their own lines. Internal linkage, so that no copy built with
// AVX instructions can be picked by the linker for a caller on another CPU; a baseline
// translation unit that includes this header gets nothing from it.

#if defined(__AVX2__) && defined(__FMA__)
#include "VectorLanes.h"

#include <immintrin.h>

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace vectorTanh
    {
        using namespace vectorLanes;

        /** expm1 (2|x|) with the sign of x: tanh (x) = s / (|s| + 2) for this value s.

            With |x| = n ln2 / 2 + h, |h| <= ln2 / 4: expm1 (2|x|) = 2^n expm1 (2h) + 2^n - 1, and
            expm1 (2h) = 2h + h^2 q (h), q of degree 10 fitted to (expm1 (2h) - 2h) / h^2 over the
            interval (a Chebyshev fit: below 1e-18 of expm1 (2h) there, well under the rounding).
            The factor 2 is in the coefficients. The rounding of ln2 / 2 (1.2e-17, n times) is not
            added back: it moves the results by a tenth of an ulp at most, and adding it costs as
            much time as any other operation here. Small arguments stay exact to rounding (n = 0,
            h = |x|); beyond 20, tanh is 1 in double precision; a NaN goes through. Four or eight
            lanes, the same operations in each. */
        template <typename V>
        V signedExpm1Twice (V x) noexcept
        {
            using Bits = decltype (x < x);
            const auto c = [] (double v) { return splat<V> (v); };
            const auto sign = reinterpret_cast<Bits> (c (-0.0));
            const auto magnitude = reinterpret_cast<V> (reinterpret_cast<Bits> (x) & ~sign);
            // The smaller of 20 and |x|, or |x| where it is NaN.
            const auto a = c (20.0) < magnitude ? c (20.0) : magnitude;

            // Adding 1.5 * 2^52 + 1023 rounds to an integer held in the low mantissa bits, with the
            // exponent's bias already added: shifted into the exponent field it is 2^n.
            const auto shifter = c (6755399441055744.0 + 1023.0);
            const auto k = fusedMulAdd (a, c (2.8853900817779268), shifter); // 2 / ln2
            const auto n = k - shifter;
            const auto h = fusedMulAdd (-n, c (0.34657359027997264), a); // ln2 / 2

            // Pairs of terms, then pairs of pairs, then Horner's rule in h^4: as few operations as
            // Estrin's scheme allows, with one step more in the chain than it takes.
            const auto h2 = h * h;
            const auto h4 = h2 * h2;
            const auto q01 = fusedMulAdd (h, c (1.3333333333333337), c (2.0));
            const auto q23 = fusedMulAdd (h, c (0.26666666666643635), c (0.6666666666666667));
            const auto q45 = fusedMulAdd (h, c (0.025396825439770402), c (0.08888888888885599));
            const auto q67 = fusedMulAdd (h, c (0.0014109314764905688), c (0.006349206355340222));
            const auto q89 = fusedMulAdd (h, c (5.1415484425668085e-05), c (0.00028218648210544945));
            const auto q0to3 = fusedMulAdd (h2, q23, q01);
            const auto q4to7 = fusedMulAdd (h2, q67, q45);
            const auto q8to10 = fusedMulAdd (h2, c (8.566655782128384e-06), q89);
            const auto q = fusedMulAdd (h4, fusedMulAdd (h4, q8to10, q4to7), q0to3);
            const auto em1 = fusedMulAdd (h2, q, h + h);

            const auto scale = reinterpret_cast<V> (reinterpret_cast<Bits> (k) << 52); // n in 0..58
            const auto e = fusedMulAdd (scale, em1, scale - c (1.0));
            return reinterpret_cast<V> (reinterpret_cast<Bits> (e) | (reinterpret_cast<Bits> (x) & sign));
        }

        /** tanh from signedExpm1Twice's value s: s / (|s| + 2), within a few ulp of the true value
            (and of the library's within 4 epsilon), the sign of zero kept. */
        template <typename V>
        V fromSignedExpm1 (V s) noexcept
        {
            using Bits = decltype (s < s);
            const auto e = reinterpret_cast<V> (reinterpret_cast<Bits> (s) & ~reinterpret_cast<Bits> (splat<V> (-0.0)));
            return s / (e + splat<V> (2.0));
        }

        inline __m256d tanh4 (__m256d x) noexcept { return fromSignedExpm1 (signedExpm1Twice (x)); }

        /** y = tanh (x) over `count` values (y may be x); the last partial group of four is padded
            with zeros. The divisions in a pass of their own: their latency leaves the long chain
            of each value, so that the out-of-order window holds more values at once. */
        inline void line (const double* x, double* y, int count) noexcept
        {
            const int whole = count - count % 4;
            for (int i = 0; i < whole; i += 4)
                _mm256_storeu_pd (y + i, signedExpm1Twice (_mm256_loadu_pd (x + i)));
            for (int i = 0; i < whole; i += 4)
                _mm256_storeu_pd (y + i, fromSignedExpm1 (_mm256_loadu_pd (y + i)));

            if (whole < count)
            {
                alignas (32) double rest[4] = { 0.0, 0.0, 0.0, 0.0 };
                for (int k = whole; k < count; ++k)
                    rest[k - whole] = x[k];
                _mm256_store_pd (rest, tanh4 (_mm256_load_pd (rest)));
                for (int k = whole; k < count; ++k)
                    y[k] = rest[k - whole];
            }
        }
    } // namespace vectorTanh
} // namespace
} // namespace cvn
#endif
