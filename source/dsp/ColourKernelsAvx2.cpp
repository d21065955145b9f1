// The colour stage's block kernels, four lanes, built for AVX2 and only called where the CPU has it.
// Contraction into fused multiply-adds is off for this file, so that each lane rounds as the
// per-sample formulas do.

#include "ColourKernels.h"

namespace cvn::colourAvx2
{

void interpolate (const double* taps, int factor, int length, const double* input, int count,
                  double (*phases)[colourKernels::kLineLength]) noexcept
{
    colourKernels::interpolate<4> (taps, factor, length, input, count, phases);
}

void decimate (const double* taps, int factor, int length, const double (*streams)[colourKernels::kLineLength],
               int count, double* out) noexcept
{
    colourKernels::decimate<4> (taps, factor, length, streams, count, out);
}

} // namespace cvn::colourAvx2
