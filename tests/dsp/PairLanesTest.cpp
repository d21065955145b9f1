// The pair lanes' choices against the standard library's, lane by lane, over the values where
// a maximum or a minimum can go wrong: NaN on either side, signed zeros, infinities and ties.

#include "LinearRamp.h"
#include "PairLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace cvn
{
namespace
{
    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

TEST (PairLanes, LargerAndSmallerAreTheStandardChoicesBitForBit)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 5e-324, 64.0, -64.0, inf, -inf, nan, -nan };

    for (const auto a : values)
        for (const auto b : values)
        {
            using namespace pairLanes;
            const auto high = larger (Pair { a, b }, Pair { b, a });
            const auto low = smaller (Pair { a, b }, Pair { b, a });
            EXPECT_TRUE (sameBits (high[0], std::max (a, b))) << a << ", " << b << ": " << high[0];
            EXPECT_TRUE (sameBits (high[1], std::max (b, a))) << b << ", " << a << ": " << high[1];
            EXPECT_TRUE (sameBits (low[0], std::min (a, b))) << a << ", " << b << ": " << low[0];
            EXPECT_TRUE (sameBits (low[1], std::min (b, a))) << b << ", " << a << ": " << low[1];
            EXPECT_TRUE (sameBits (cvn::larger (a, b), std::max (a, b))) << a << ", " << b;
            EXPECT_TRUE (sameBits (cvn::smaller (a, b), std::min (a, b))) << a << ", " << b;
        }
}

} // namespace cvn
