#pragma once

// The colour stage's vector kernels of one lane count, as the stage calls them. Each table is
// built in the translation unit compiled for its instructions, from the one source of the
// kernels: four lanes for AVX2 and FMA, eight for AVX-512.

#include "ColourKernels.h"

namespace cvn
{

struct ColourKernelTable
{
    void (*interpolate) (const double* taps, int factor, int length, const double* input, int count,
                         double (*phases)[colourKernels::kLineLength]) noexcept;
    void (*decimate) (const double* taps, int factor, int length, const double (*streams)[colourKernels::kLineLength], int count,
                      double* out) noexcept;
    // The colours with tanh taken on the way, `t` and `t3` its scratch lines.
    void (*compressionColoursOfTanh) (const double* u, double* t, const double* amount, double* v, int count) noexcept;
    void (*harmonicsColoursOfTanh) (double* t, double* t3, const double* harmonics, const double* odd, const double* even,
                                    double* v, int count) noexcept;
};

#if defined(__AVX2__) && defined(__FMA__)
namespace // internal linkage per translation unit is the point
{
    namespace colourKernels
    {
        /** The kernels of W lanes as built in this translation unit. */
        template <int W>
        constexpr ColourKernelTable tableOf() noexcept
        {
            return { &interpolate<W, kSkipSincZeros>, &decimate<W, kSkipSincZeros>, &compressionColoursOfTanh<W>,
                     &harmonicsColoursOfTanh<W> };
        }
    } // namespace colourKernels
} // namespace
#endif

/** The four-lane kernels (ColourKernelsAvx2.cpp), for a CPU with AVX2 and FMA. */
const ColourKernelTable& colourKernelsAvx2() noexcept;

/** The eight-lane kernels (ColourKernelsAvx512.cpp), for a CPU with AVX-512 as well. */
const ColourKernelTable& colourKernelsAvx512() noexcept;

} // namespace cvn
