// The block maxima and ranges against the standard library's running maximum and minimum, for
// every block length, with NaN, infinities and signed zeros where they are allowed; the block
// gains from dB against the scalar conversion, bit for bit; the levels' log10 against the C library's.

#include "BlockMath.h"
#include "Decibels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <pmmintrin.h>

namespace cvn
{

TEST (BlockMath, LargestMagnitudeAndRangeAreTheRunningMaximumAndMinimum)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    std::mt19937 rng (7);
    std::normal_distribution<double> noise (0.0, 1.0);

    for (int trial = 0; trial < 200; ++trial)
        for (int count = 1; count <= kBlockLength; ++count)
        {
            std::vector<double> x (static_cast<size_t> (count));
            for (auto& v : x)
            {
                const auto pick = rng() % 40;
                v = pick == 0 ? 0.0 : pick == 1 ? -0.0 : pick == 2 ? (trial % 2 == 0 ? inf : -inf) : noise (rng) * std::pow (10.0, static_cast<double> (rng() % 20) - 10.0);
            }

            double smallest = 0.0, largest = 0.0;
            BlockMath::range (x.data(), count, smallest, largest);
            EXPECT_EQ (smallest, *std::min_element (x.begin(), x.end())) << count;
            EXPECT_EQ (largest, *std::max_element (x.begin(), x.end())) << count;

            // A NaN anywhere is passed over, as std::max (largest, |x|) passes it over.
            x[rng() % x.size()] = nan;
            double expected = 0.0;
            for (const auto v : x)
                expected = std::max (expected, std::abs (v));
            EXPECT_EQ (BlockMath::largestMagnitude (x.data(), count), expected) << count;
        }
}

TEST (BlockMath, GainsFromDbAreTheScalarConversionBitForBitOnBothPaths)
{
    if (! BlockMath::vectorAvailable())
        std::printf ("[          ] no AVX2 here: the scalar conversion runs in the vector path's place\n");
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const double specials[] = { 0.0, -0.0, nan, inf, -inf, 1e300, -1e300, 1e-300, -5e-324, 320.0, -320.0, 320.5, -321.0,
                                20.0, -20.0, 6.020599913279624, -120.0, 24.0, -60.0 };
    std::mt19937_64 rng (11);
    std::uniform_real_distribution<double> wide (-330.0, 330.0), usual (-80.0, 30.0), nearZero (-1e-3, 1e-3);
    const auto pick = [&]
    {
        switch (rng() % 8)
        {
            case 0: return specials[rng() % std::size (specials)];
            case 1: return wide (rng);
            case 2: return nearZero (rng);
            // Smoothed gains: neighbours an ulp or a few apart.
            case 3: return std::nextafter (usual (rng), 0.0);
            default: return usual (rng);
        }
    };

    BlockMath vector, baseline;
    baseline.vectorised = false;
    std::vector<double> x (kBlockLength), y (kBlockLength), inPlace (kBlockLength);
    long long compared = 0;
    double steadyDb = 0.0;
    // The floating-point mode, restored however the test ends.
    const struct ModeGuard
    {
        unsigned saved = _mm_getcsr();
        ~ModeGuard() { _mm_setcsr (saved); }
    } mode;
    for (int trial = 0; trial < 200000; ++trial)
    {
        // The second half as the processor runs: denormals flushed to zero and read as zero.
        if (trial == 100000)
            _mm_setcsr (mode.saved | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);

        const auto count = 1 + static_cast<int> (rng() % kBlockLength);
        for (int i = 0; i < count; ++i)
            x[static_cast<size_t> (i)] = pick();
        // Steady blocks and blocks of one value are converted once; both must still agree. The
        // gain of a steady block is kept for the next: a steady block of the same value follows
        // now and then, and one of the special values (0 after -0, NaN after NaN) that may
        // compare equal to the last without being it.
        if (trial % 50 == 0)
            std::fill_n (x.begin(), count, x[0]);
        if (trial % 50 == 1)
            std::fill_n (x.begin(), count, steadyDb);
        if (trial % 50 == 2)
            std::fill_n (x.begin(), count, specials[rng() % std::size (specials)]);
        steadyDb = x[0];

        for (auto* math : { &vector, &baseline })
        {
            std::fill (y.begin(), y.end(), -1.0);
            inPlace = x;
            const auto unity = math->gainsFromDb (x.data(), y.data(), count);
            math->gainsFromDb (inPlace.data(), inPlace.data(), count);
            auto allZero = true;
            for (int i = 0; i < count; ++i)
            {
                const auto k = static_cast<size_t> (i);
                const auto expected = gainFromDb (x[k]);
                allZero = allZero && x[k] == 0.0;
                ASSERT_TRUE (std::memcmp (&y[k], &expected, sizeof expected) == 0 && std::memcmp (&inPlace[k], &expected, sizeof expected) == 0)
                    << (math == &vector ? "vector" : "baseline") << " path, " << x[k] << " dB (" << std::hexfloat << x[k] << "): " << y[k]
                    << " and " << inPlace[k] << " against " << expected << std::defaultfloat;
                ++compared;
            }
            ASSERT_EQ (unity, allZero);
        }
    }
    std::printf ("[          ] %lld gains compared\n", compared);
}

TEST (Decibels, Log10FromLogIsTheCLibrarysLog10BitForBit)
{
    // Levels from the floor up to far above full scale, mantissas at random and at the ends of
    // their binades, and the values the C library's log10 handles apart.
    const auto inf = std::numeric_limits<double>::infinity();
    std::vector<double> values { 0.0, -0.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 5e-324,
                                 std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 1.0, 10.0, 0.1, kLevelFloor };
    std::mt19937_64 rng (5);
    std::uniform_real_distribution<double> lnMagnitude (std::log (kLevelFloor), std::log (1e6));
    for (int i = 0; i < 4000000; ++i)
        values.push_back (std::exp (lnMagnitude (rng)));
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        for (const auto mantissa : { 1.0, std::nextafter (1.0, 2.0), std::nextafter (2.0, 1.0), 1.5 })
            values.push_back (std::ldexp (mantissa, exponent));

    for (const auto x : values)
    {
        const auto expected = std::log10 (x), got = log10FromLog (x);
        ASSERT_TRUE (std::memcmp (&expected, &got, sizeof got) == 0 || (std::isnan (expected) && std::isnan (got)))
            << std::hexfloat << x << ": " << got << " against " << expected;
    }
}

} // namespace cvn
