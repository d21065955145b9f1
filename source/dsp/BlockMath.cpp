#include "BlockMath.h"

#include "Decibels.h"

#include <cmath>

namespace cvn
{

#if defined(CVN_HAVE_AVX2_PATH)
namespace avx2
{
    // BlockMathAvx2.cpp, built for AVX2 and FMA.
    void levelsDb (const double* x, double* y, int count) noexcept;
    void gainsFromDb (const double* x, double* y, int count) noexcept;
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

void BlockMath::levelsDb (const double* x, double* y, int count) const noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        return avx2::levelsDb (x, y, count);
#endif
    for (int i = 0; i < count; ++i)
        y[i] = levelDb (x[i]);
}

void BlockMath::gainsFromDb (const double* x, double* y, int count) const noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        return avx2::gainsFromDb (x, y, count);
#endif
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
