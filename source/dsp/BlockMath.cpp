#include "BlockMath.h"

#include "Decibels.h"
#include "Exp2Table.h"
#include "PairLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cvn
{

#if defined(CVN_HAVE_AVX2_PATH)
namespace avx2
{
    // BlockMathAvx2.cpp, built for AVX2 and FMA.
    void tanh (const double* x, double* y, int count) noexcept;
    void gainsFromDb (const double* x, double* y, int count, double (*exactGain) (double)) noexcept;
} // namespace avx2
#endif

namespace
{
    Exp2Table makeExp2Table() noexcept
    {
        Exp2Table table {};
        for (int j = 0; j < Exp2Table::kSteps; ++j)
        {
            // The x87 exp2l is within an ulp of its 64-bit significand; the table needs 2^-60.
            const auto value = std::exp2l (static_cast<long double> (j) / Exp2Table::kSteps);
            table.high[j] = static_cast<double> (value);
            table.low[j] = static_cast<double> (value - table.high[j]);
        }
        return table;
    }

    const Exp2Table builtExp2Table = makeExp2Table();

    // The scalar conversion, called from the vector path for the values it cannot settle.
    double exactGain (double db) noexcept { return gainFromDb (db); }
} // namespace

const Exp2Table& exp2Table() noexcept { return builtExp2Table; }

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

bool BlockMath::eightLanesAvailable() noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    static const bool available = vectorAvailable() && __builtin_cpu_supports ("avx512f");
    return available;
#else
    return false;
#endif
}

// The conversions to and from dB must give the scalar functions' results bit for bit: the bell
// bands' low, narrow sections that follow the dynamics turn any difference in their input, however
// small, into rounding differences of about 1e-12 of the output's level, more than the strip may
// differ from its per-sample formulas (measured with the C library's vector exp and log, libmvec:
// 1.7e-12; with one gain in fifty an ulp off: over 1e-12). So levels stay on the scalar log10,
// and the vector gains settle only the values whose rounding they can prove, passing the rest to
// pow.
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
        const auto gain = steadyGain.of (first);
        for (int i = 0; i < count; ++i)
            y[i] = gain;
        return first == 0.0;
    }

#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
    {
        avx2::gainsFromDb (x, y, count, exactGain);
        return false;
    }
#endif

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

double BlockMath::largestMagnitude (const double* x, int count) noexcept
{
    using namespace pairLanes;

    // Four running maxima in two pairs, so that the comparisons do not wait for each other.
    // The order does not matter: the largest of the same values is the same whichever comes
    // first, and a NaN (never larger) is passed over wherever it comes.
    Pair high[2] = { both (0.0), both (0.0) };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int h = 0; h < 2; ++h)
        {
            Pair v;
            std::memcpy (&v, x + i + 2 * h, sizeof v);
            high[h] = larger (high[h], magnitude (v)); // the magnitude where it is larger
        }

    double largest = 0.0;
    for (const auto& h : high)
        for (int lane = 0; lane < 2; ++lane)
            largest = h[lane] > largest ? h[lane] : largest;
    for (; i < count; ++i)
    {
        const auto magnitude = std::abs (x[i]);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}

void BlockMath::range (const double* x, int count, double& smallest, double& largest) noexcept
{
    using namespace pairLanes;

    // Two pairs of running extremes each, so that the comparisons do not wait for each other.
    Pair low[2] = { both (x[0]), both (x[0]) }, high[2] = { low[0], low[0] };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int h = 0; h < 2; ++h)
        {
            Pair v;
            std::memcpy (&v, x + i + 2 * h, sizeof v);
            low[h] = smaller (low[h], v);
            high[h] = larger (high[h], v);
        }
    const auto lowest = smaller (low[0], low[1]), highest = larger (high[0], high[1]);
    smallest = std::min (lowest[0], lowest[1]);
    largest = std::max (highest[0], highest[1]);
    for (; i < count; ++i)
    {
        smallest = std::min (smallest, x[i]);
        largest = std::max (largest, x[i]);
    }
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
