#pragma once

// tanh over four lanes, for the translation units built for AVX2 and FMA only: they call it
// inline over their own lines. Internal linkage, so that no copy built with AVX instructions
// can be picked by the linker for a caller on another CPU; a baseline translation unit that
// includes this header gets nothing from it.

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace vectorTanh
    {
        /** tanh to a few ulp: e / (e + 2) with e = expm1 (2|x|), the sign restored afterwards.

            expm1 (y) = 2^n expm1 (r) + 2^n - 1 with y = n ln2 + r, |r| <= ln2 / 2, and expm1 (r)
            from its Taylor series to the 13th power (truncation below 1e-17), which keeps small
            arguments exact to rounding. Beyond 20, tanh is 1 in double precision. Within 3 ulp
            of the library's tanh everywhere. */
        inline __m256d tanh4 (__m256d x) noexcept
        {
            // min returns its second operand where either is NaN: a NaN goes through as the library's does.
            const auto sign = _mm256_set1_pd (-0.0);
            const auto a = _mm256_min_pd (_mm256_set1_pd (20.0), _mm256_andnot_pd (sign, x));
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

        /** y = tanh (x) over `count` values; the last partial group of four is padded with zeros. */
        inline void line (const double* x, double* y, int count) noexcept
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
    } // namespace vectorTanh
} // namespace
} // namespace cvn
#endif
