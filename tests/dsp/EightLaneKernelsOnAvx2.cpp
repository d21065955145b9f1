// The colour stage's eight-lane kernels built for AVX2 and FMA (see EightLaneKernels.h).

#include "EightLaneKernels.h"

namespace cvn::test
{

#if defined(__AVX2__) && defined(__FMA__)
const ColourKernelTable& eightLaneKernelsOnAvx2() noexcept
{
    static constexpr auto table = colourKernels::tableOf<8>();
    return table;
}
#endif

} // namespace cvn::test
