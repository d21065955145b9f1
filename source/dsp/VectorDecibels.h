#pragma once

// Gains from dB over four lanes, for the translation units built for AVX2 and FMA only.
// Internal linkage, for the reason VectorTanh.h gives.

#if defined(__AVX2__) && defined(__FMA__)
#include "Exp2Table.h"

#include <immintrin.h>

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace vectorDecibels
    {
        /** 10^(db / 20) in each lane, and in `uncertain` a bit for each lane where the result is not
            certainly the C library's pow (10, db / 20), bit for bit.

            The value is found to about 2^-61 of itself: db / 20 is rounded as the scalar formula
            rounds it, then y log2 (10) = k / 128 + r with the product carried to about 2^-100,
            2^(k / 128) from the table and 2^r - 1 = ln2 r + (a polynomial of degree 6 from r^2 on;
            |r| <= 1/256, so the first term left out is below 2^-72), the large terms split exactly
            by fused multiply-adds. The rounding of the final sum is then known exactly, and where
            the sum lies within 0.48 ulp of the double it rounds to, that double is the nearest to
            the true 10^y by more than 0.52 ulp over any other. The C library's pow (glibc 2.28 on)
            errs by at most its exp's 0.509 ulp plus |y ln 10| 2^53 times its log's relative error,
            1.5 2^-68: for |y| <= 16, under 0.511 ulp. So it returns that double too. Elsewhere (one
            value in twenty-five), outside |y| <= 16, and for a NaN, the lane is uncertain and the
            caller converts it with pow itself. */
        inline __m256d gains (__m256d db, const Exp2Table& table, int& uncertain) noexcept
        {
            const auto c = [] (double v) { return _mm256_set1_pd (v); };
            const auto y = _mm256_div_pd (db, c (20.0));

            // y log2 (10) = p + pLow: log2 (10) as the sum of two doubles, the main product exact.
            constexpr double log2Of10 = 0x1.a934f0979a371p+1, log2Of10Low = 0x1.7f2495fb7fa6dp-53;
            const auto p = _mm256_mul_pd (y, c (log2Of10));
            const auto pLow = _mm256_fmadd_pd (y, c (log2Of10Low), _mm256_fmsub_pd (y, c (log2Of10), p));

            // Adding 1.5 * 2^52 rounds p * 128 to the integer k held in the low mantissa bits.
            const auto shifter = c (0x1.8p52);
            const auto shifted = _mm256_add_pd (_mm256_mul_pd (p, c (128.0)), shifter);
            const auto k = _mm256_sub_pd (shifted, shifter);
            const auto r = _mm256_fnmadd_pd (k, c (1.0 / 128.0), p); // exact: a multiple of p's ulp below 1/256
            const auto rSum = _mm256_add_pd (r, pLow);

            // ln2 (r + pLow) = m + mLow, m's product exact.
            constexpr double ln2 = 0x1.62e42fefa39efp-1, ln2Low = 2.3190468138462996e-17;
            const auto m = _mm256_mul_pd (c (ln2), r);
            const auto mLow = _mm256_fmadd_pd (c (ln2), pLow, _mm256_fmadd_pd (c (ln2Low), r, _mm256_fmsub_pd (c (ln2), r, m)));

            // The rest of 2^r - 1, the terms (ln2 r)^n / n! for n = 2..6.
            const auto r2 = _mm256_mul_pd (rSum, rSum);
            const auto upper = _mm256_fmadd_pd (r2, c (0.0001540353039338161), _mm256_fmadd_pd (rSum, c (0.0013333558146428443), c (0.009618129107628477)));
            const auto lower = _mm256_fmadd_pd (rSum, c (0.05550410866482158), c (0.24022650695910072));
            const auto rest = _mm256_mul_pd (r2, _mm256_fmadd_pd (r2, upper, lower));

            // 2^(j / 128) (1 + m + mLow + rest) = high + tail, with j = k mod 128.
            const auto kBits = _mm256_sub_epi64 (_mm256_castpd_si256 (shifted), _mm256_castpd_si256 (shifter));
            const auto j = _mm256_and_si256 (kBits, _mm256_set1_epi64x (Exp2Table::kSteps - 1));
            const auto high = _mm256_i64gather_pd (table.high, j, 8);
            const auto low = _mm256_i64gather_pd (table.low, j, 8);
            const auto tail = _mm256_fmadd_pd (high, m, _mm256_fmadd_pd (high, _mm256_add_pd (mLow, rest), low));

            // The sum rounded, and exactly what the rounding left out (|high| >= 1 > |tail|).
            const auto sum = _mm256_add_pd (high, tail);
            const auto leftOut = _mm256_sub_pd (tail, _mm256_sub_pd (sum, high));

            // The sum's ulp; halved below a power of two, where the next double down is closer.
            const auto sumBits = _mm256_castpd_si256 (sum);
            const auto exponentMask = _mm256_set1_epi64x (0x7ff0000000000000);
            const auto powerOfTwo = _mm256_cmpeq_epi64 (_mm256_andnot_si256 (exponentMask, sumBits), _mm256_setzero_si256());
            const auto binade = _mm256_castsi256_pd (_mm256_and_si256 (sumBits, exponentMask));
            const auto margin = _mm256_mul_pd (binade, _mm256_blendv_pd (c (0.48 * 0x1p-52), c (0.24 * 0x1p-52), _mm256_castsi256_pd (powerOfTwo)));
            const auto sign = c (-0.0);
            const auto certain = _mm256_and_pd (_mm256_cmp_pd (_mm256_andnot_pd (sign, leftOut), margin, _CMP_LE_OQ),
                                                 _mm256_cmp_pd (_mm256_andnot_pd (sign, y), c (16.0), _CMP_LE_OQ));
            uncertain = _mm256_movemask_pd (certain) ^ 0xf;

            // Scaled by 2^floor (k / 128): the exponent field moved by k's bits above the table's.
            const auto scale = _mm256_slli_epi64 (_mm256_andnot_si256 (_mm256_set1_epi64x (Exp2Table::kSteps - 1), kBits), 52 - 7);
            return _mm256_castsi256_pd (_mm256_add_epi64 (sumBits, scale));
        }
    } // namespace vectorDecibels
} // namespace
} // namespace cvn
#endif
