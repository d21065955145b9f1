/*
 * Checks the conversions between a 0 to 1 proportion and a parameter value, in linear, logarithmic
 * and skewed form. A table pairs each forward conversion with its inverse over a fixed range, and
 * two of the tests run the whole table: one for exact round trips, one for the ends, out-of-range
 * values and NaN. The last test calls the functions directly and compares them with figures worked
 * out by hand.
 */
#include "ValueMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace cvn::mapping
{
namespace
{
    struct Mapping
    {
        const char* name;
        std::function<float (float)> value;
        std::function<float (float)> proportion;
    };

    // The lambdas capture the ends by copy, so the returned pair stays valid after this call.
    Mapping linear (const char* name, float a, float b)
    {
        return { name, [=] (float p) { return linearValue (a, b, p); }, [=] (float v) { return linearProportion (a, b, v); } };
    }

    Mapping logarithmic (const char* name, float a, float b)
    {
        return { name, [=] (float p) { return logValue (a, b, p); }, [=] (float v) { return logProportion (a, b, v); } };
    }

    const Mapping kMappings[] = {
        linear ("-60..0", -60.0f, 0.0f),
        linear ("0..60", 0.0f, 60.0f),
        linear ("-18..18", -18.0f, 18.0f),
        linear ("0..100", 0.0f, 100.0f),
        logarithmic ("0.1..100", 0.1f, 100.0f),
        logarithmic ("10..2000", 10.0f, 2000.0f),
        logarithmic ("20..250", 20.0f, 250.0f),
        logarithmic ("6000..20000", 6000.0f, 20000.0f),
        logarithmic ("0.3..10", 0.3f, 10.0f),
        { "ratio", [] (float p) { return skewedValue (1.0f, 10.0f, 0.31546488f, p); },
          [] (float v) { return skewedProportion (1.0f, 10.0f, 0.31546488f, v); } },
    };
} // namespace

// A dense sweep of proportions, including every float of the lowest and highest binades' ends,
// where the search has the furthest to go.
TEST (ValueMapping, EveryReachableValueMapsBackToItself)
{
    for (const auto& m : kMappings)
    {
        int failures = 0;
        // Compares values and not proportions, because neighbouring proportions may share one
        // float value and the inverse can return only one of them. Equality is exact. The first
        // nine failures of a mapping are reported, which keeps a broken one from flooding the log.
        const auto check = [&] (float p)
        {
            const auto v = m.value (p);
            const auto back = m.value (m.proportion (v));
            if (back != v && ++failures < 10)
                ADD_FAILURE() << m.name << ": proportion " << p << " gives " << v << ", which maps back to " << back;
        };

        for (int i = 0; i <= 1000000; ++i)
            check (static_cast<float> (i) / 1000000.0f);
        // Walks down from 1 one float at a time, 4096 steps in all.
        for (float p = 1.0f, q = 0.0f; q < 4096.0f; ++q, p = std::nextafter (p, 0.0f))
            check (p);
        // Steps of 2 % cover the small magnitudes that the even sweep above jumps over between 0
        // and 0.000001.
        for (float p = 1.0e-30f; p < 1.0f; p *= 1.02f)
            check (p);
        check (std::numeric_limits<float>::denorm_min());
    }
}

TEST (ValueMapping, EndsUnreachableValuesAndNaNLandWhereExpected)
{
    for (const auto& m : kMappings)
    {
        const auto lowest = m.value (0.0f), highest = m.value (1.0f);
        EXPECT_EQ (m.proportion (lowest), 0.0f) << m.name;
        EXPECT_EQ (m.proportion (highest), 1.0f) << m.name;
        // For the 0.1 to 100 range this is -0.9, which has no logarithm and must still give 0.
        EXPECT_EQ (m.proportion (lowest - 1.0f), 0.0f) << m.name;
        // The added 1 matters where the highest value is 0, as doubling alone would not leave the
        // range.
        EXPECT_EQ (m.proportion (highest * 2.0f + 1.0f), 1.0f) << m.name;
        EXPECT_EQ (m.proportion (std::nanf ("")), 0.0f) << m.name;
        EXPECT_EQ (m.value (std::nanf ("")), lowest) << m.name;

        // A value between two reachable ones lands on the nearer.
        const auto p = 0.37f;
        const auto v = m.value (p);
        // Climbs float by float from the proportion found for v until the value changes, which
        // gives the next reachable value above v.
        auto above = m.proportion (v);
        while (m.value (above) == v)
            above = std::nextafter (above, 1.0f);
        const auto next = m.value (above);
        ASSERT_GT (next, v) << m.name;
        const auto between = v + (next - v) * 0.25f;
        // Where v and next are adjacent floats, the quarter point rounds back to v and there is
        // nothing between them to test.
        if (between != v && between - v < next - between)
        {
            EXPECT_EQ (m.value (m.proportion (between)), v) << m.name;
        }
    }
}

TEST (ValueMapping, FollowsTheFormulas)
{
    // Half way along a logarithmic range is the geometric mean of its ends, the root of 0.1 * 100.
    // Likewise 1 lies one decade into the three from 0.1 to 100, hence a third.
    EXPECT_NEAR (logValue (0.1f, 100.0f, 0.5f), std::sqrt (10.0f), 1e-5f);
    EXPECT_NEAR (logProportion (0.1f, 100.0f, 1.0f), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (linearValue (-60.0f, 0.0f, 0.25f), -45.0f, 1e-6f);
    // The value 2 is one ninth of the way from 1 to 10, and the skew equals ln 0.5 / ln (1/9),
    // which puts it at the middle of the travel.
    EXPECT_NEAR (skewedValue (1.0f, 10.0f, 0.31546488f, 0.5f), 2.0f, 1e-4f);
    EXPECT_NEAR (skewedProportion (1.0f, 10.0f, 0.31546488f, 2.0f), 0.5f, 1e-5f);
}

} // namespace cvn::mapping
