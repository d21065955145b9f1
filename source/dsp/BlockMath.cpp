#include "BlockMath.h"

#include "Decibels.h"

#include <cmath>

namespace cvn
{

#if defined(CVN_HAVE_AVX2_PATH)
namespace avx2
{
    // BlockMathAvx2.cpp, built for AVX2 and FMA.
    void tanh (const double* x, double* y, int count) noexcept;
} // namespace avx2
#endif

bool BlockMath::vectorAvailable() noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return available;
#else
    return false;
#endif
}

// The conversions to and from dB stay on the scalar functions on every path: the C library's
// vector variants (libmvec) differ by an ulp or two, and the bell bands' low, narrow sections
// that follow the dynamics turn any difference in their input, however small, into rounding
// differences of about 1e-12 of the output's level, more than the strip may differ from its
// per-sample formulas (measured again with libmvec's exp and log: 1.7e-12).
void BlockMath::levelsDb (const double* x, double* y, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        y[i] = levelDb (x[i]);
}

bool BlockMath::gainsFromDb (const double* x, double* y, int count) noexcept
{
    if (count <= 0)
        return true;

    // A gate at rest or a compressor that holds still hands over one value for the whole block.
    const auto first = x[0];
    bool steady = true;
    for (int i = 1; i < count; ++i)
        steady = steady && x[i] == first;

    if (steady)
    {
        const auto gain = gainFromDb (first);
        for (int i = 0; i < count; ++i)
            y[i] = gain;
        return first == 0.0;
    }

    // Runs of one value (a gate landing on its target, a compressor holding) are converted once.
    auto last = first;
    auto gain = gainFromDb (first);
    for (int i = 0; i < count; ++i)
    {
        if (! (x[i] == last))
        {
            last = x[i];
            gain = gainFromDb (last);
        }
        y[i] = gain;
    }
    return false;
}

void BlockMath::tanh (const double* x, double* y, int count) const noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        return avx2::tanh (x, y, count);
#endif
    for (int i = 0; i < count; ++i)
        y[i] = std::tanh (x[i]);
}

} // namespace cvn
