// The colour stage's block kernels, four lanes, built for AVX2 and FMA and only called where the
// CPU has them. Each multiply-add is fused explicitly; the compiler contracts nothing else.

#include "ColourKernels.h"
#include "ColourKernelsSaturation.h"

namespace cvn::colourAvx2
{

void interpolate (const double* taps, int factor, int length, const double* input, int count,
                  double (*phases)[colourKernels::kLineLength]) noexcept
{
    colourKernels::interpolate<4, colourKernels::kSkipSincZeros> (taps, factor, length, input, count, phases);
}

void decimate (const double* taps, int factor, int length, const double (*streams)[colourKernels::kLineLength],
               int count, double* out) noexcept
{
    colourKernels::decimate<4, colourKernels::kSkipSincZeros> (taps, factor, length, streams, count, out);
}

void dcAhead (DcAheadBlock* work, int channels, int factor, bool* done) noexcept
{
    if (factor == 4)
        colourKernels::dcAhead<4, 4> (work, channels, done);
    else
        colourKernels::dcAhead<4, 2> (work, channels, done);
}

void compressionColoursOfTanh (const double* u, double* t, const double* amount, double* v, int count) noexcept
{
    colourKernels::compressionColoursOfTanh (u, t, amount, v, count);
}

void harmonicsColoursOfTanh (double* t, double* t3, const double* harmonics, const double* odd, const double* even, double* v,
                             int count) noexcept
{
    colourKernels::harmonicsColoursOfTanh (t, t3, harmonics, odd, even, v, count);
}

void saturate (SaturationBlock& work) noexcept
{
    colourKernels::saturate<4> (work);
}

} // namespace cvn::colourAvx2
