#pragma once

// The vector types the block kernels are written with: two lanes of double for the baseline
// instruction set, four for AVX2. Internal linkage, as the kernels that use them have.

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
    } // namespace vectorLanes
} // namespace
} // namespace cvn
