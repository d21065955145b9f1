// The colour stage's block kernels, four lanes, built for AVX2 and FMA and only called where the
// CPU has them. Each multiply-add is fused explicitly; the compiler contracts nothing else.

#include "ColourKernelTable.h"
#include "ColourKernelsSaturation.h"

namespace cvn
{

const ColourKernelTable& colourKernelsAvx2() noexcept
{
    static constexpr auto table = colourKernels::tableOf<4>();
    return table;
}

namespace colourAvx2
{
    void dcAhead (DcAheadBlock* work, int channels, int factor, bool* done) noexcept
    {
        if (factor == 4)
            colourKernels::dcAhead<4, 4> (work, channels, done);
        else
            colourKernels::dcAhead<4, 2> (work, channels, done);
    }

    void saturate (SaturationBlock& work) noexcept
    {
        colourKernels::saturate<4> (work);
    }
} // namespace colourAvx2

} // namespace cvn
