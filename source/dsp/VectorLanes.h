#pragma once

// The vector types the block kernels are written with: two lanes of double for the baseline
// instruction set, four for AVX2, eight for AVX-512. Internal linkage, as the kernels that use
// them have.

#if defined(__FMA__)
#include <immintrin.h>
#endif

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace vectorLanes
    {
        typedef double Double2 __attribute__ ((vector_size (16)));
        typedef double Double2Unaligned __attribute__ ((vector_size (16), aligned (8)));
        typedef long long Mask2 __attribute__ ((vector_size (16)));
        typedef double Double4 __attribute__ ((vector_size (32)));
        typedef double Double4Unaligned __attribute__ ((vector_size (32), aligned (8)));
        typedef long long Mask4 __attribute__ ((vector_size (32)));
        typedef double Double8 __attribute__ ((vector_size (64)));
        typedef double Double8Unaligned __attribute__ ((vector_size (64), aligned (8)));
        typedef long long Mask8 __attribute__ ((vector_size (64)));

        template <int W>
        struct LaneTypes;
        template <>
        struct LaneTypes<2>
        {
            using Vector = Double2;
            using Unaligned = Double2Unaligned;
            using Mask = Mask2;
        };
        template <>
        struct LaneTypes<4>
        {
            using Vector = Double4;
            using Unaligned = Double4Unaligned;
            using Mask = Mask4;
        };
        template <>
        struct LaneTypes<8>
        {
            using Vector = Double8;
            using Unaligned = Double8Unaligned;
            using Mask = Mask8;
        };

        // The helpers below are templates, so that a translation unit instantiates only the widths
        // its instructions have.

        /** a b + c, rounded once, four or eight lanes. Eight lanes without AVX-512 take two
            four-lane instructions, so that the eight-lane kernels built for AVX2 give the values
            of their AVX-512 build. */
#if defined(__FMA__)
        template <typename Vector>
        Vector fusedMulAdd (Vector a, Vector b, Vector c) noexcept
        {
            constexpr auto lanes = sizeof (Vector) / sizeof (double);
            static_assert (lanes == 4 || lanes == 8);
            if constexpr (lanes == 4)
                return reinterpret_cast<Vector> (
                    _mm256_fmadd_pd (reinterpret_cast<__m256d> (a), reinterpret_cast<__m256d> (b), reinterpret_cast<__m256d> (c)));
#if defined(__AVX512F__)
            else
                return reinterpret_cast<Vector> (
                    _mm512_fmadd_pd (reinterpret_cast<__m512d> (a), reinterpret_cast<__m512d> (b), reinterpret_cast<__m512d> (c)));
#else
            else
            {
                const auto half = [] (Vector v, int h) { return Double4 { v[4 * h], v[4 * h + 1], v[4 * h + 2], v[4 * h + 3] }; };
                const auto low = fusedMulAdd (half (a, 0), half (b, 0), half (c, 0));
                const auto high = fusedMulAdd (half (a, 1), half (b, 1), half (c, 1));
                return Vector { low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3] };
            }
#endif
        }
#endif

        /** v in every lane, as one broadcast (a loop over the lanes may not compile to one). */
        template <typename Vector>
        Vector splat (double v) noexcept
        {
            constexpr auto lanes = sizeof (Vector) / sizeof (double);
            if constexpr (lanes == 2)
                return Vector { v, v };
            else if constexpr (lanes == 4)
                return Vector { v, v, v, v };
            else
                return Vector { v, v, v, v, v, v, v, v };
        }
    } // namespace vectorLanes
} // namespace
} // namespace cvn
