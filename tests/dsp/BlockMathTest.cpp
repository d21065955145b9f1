// The block maxima and ranges against the standard library's running maximum and minimum, for
// every block length, with NaN, infinities and signed zeros where they are allowed.

#include "BlockMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

} // namespace cvn
