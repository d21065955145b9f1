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
// that follow the dynamics amplify such differences in their input to about 1e-12 of the
// output's level, more than the strip may differ from its per-sample formulas.
void BlockMath::levelsDb (const double* x, double* y, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        y[i] = levelDb (x[i]);
}

void BlockMath::gainsFromDb (const double* x, double* y, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        y[i] = gainFromDb (x[i]);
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
