// The bell bands' block kernels, four lanes, built for AVX2 and only called where the CPU has it.
// Contraction into fused multiply-adds is off for this file, so that each lane rounds as the
// per-sample formulas do.

#include "BellKernels.h"

namespace cvn::bellAvx2
{

void design (const double* frequency, const double* gain, const double* q, int count, double sampleRate,
             BiquadCoeffs* const* out) noexcept
{
    bellKernels::design (frequency, gain, q, count, sampleRate, out);
}

void filter (BellBankLanes& lanes, const BellBankLanes::Redesign* redesigns, int redesignCount, double* left,
             double* right, int count) noexcept
{
    bellKernels::filter<4> (lanes, redesigns, redesignCount, left, right, count);
}

} // namespace cvn::bellAvx2
