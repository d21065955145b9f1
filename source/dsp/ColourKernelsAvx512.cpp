// The colour stage's FIR and colour kernels, eight lanes, built for AVX-512 and only called where
// the CPU has it. The same source as the four-lane build; each multiply-add fused explicitly.

#include "ColourKernelTable.h"

namespace cvn
{

const ColourKernelTable& colourKernelsAvx512() noexcept
{
    static constexpr auto table = colourKernels::tableOf<8>();
    return table;
}

} // namespace cvn
