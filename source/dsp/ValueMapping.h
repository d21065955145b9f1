#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace cvn::mapping
{

/* Parameter value <-> normalised proportion mappings.

   Hosts store and automate proportions, the state stores values, and a restore turns a value
   back into a proportion and then into a value again. A pair of formulas evaluated in floats is
   never an exact inverse, so a value would drift by a float step or two on every save. Here each
   forward mapping is monotonic over the floats (the curved ones are computed in double and
   rounded once); the inverse starts from the formula's estimate and then searches the floats in
   [0, 1] for a proportion whose forward mapping gives the value back exactly. Every value a
   forward mapping can produce therefore comes back bit-identical; any other value lands on its
   nearest such value. */

namespace detail
{
    // For floats in [0, 1] the bit pattern is a monotonic integer, so the search works on it.
    inline std::uint32_t bitsOf (float proportion) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &proportion, sizeof bits);
        return bits;
    }

    inline float proportionOf (std::uint32_t bits) noexcept
    {
        float proportion = 0.0f;
        std::memcpy (&proportion, &bits, sizeof proportion);
        return proportion;
    }

    inline constexpr std::uint32_t kOneBits = 0x3f800000u;
} // namespace detail

/** The proportion in [0, 1] whose `forward` gives `value`, or whose forward value is nearest it.
    `forward` must be non-decreasing over the floats in [0, 1]; `estimate` should be close. */
template <typename Forward>
float exactProportion (float value, float estimate, Forward&& forward) noexcept
{
    using detail::kOneBits;

    if (std::isnan (value) || ! (value > forward (0.0f)))
        return 0.0f;
    if (! (value < forward (1.0f)))
        return 1.0f;

    const auto valueAt = [&] (std::uint32_t bits) { return forward (detail::proportionOf (bits)); };
    const auto start = std::isnan (estimate) ? 0u : detail::bitsOf (estimate < 0.0f ? 0.0f : (estimate > 1.0f ? 1.0f : estimate));

    // Find lo < hi with valueAt (lo) < value <= valueAt (hi), galloping out from the estimate:
    // a good estimate is off by a step or two, so this costs only a few evaluations.
    std::uint32_t lo = 0, hi = kOneBits;
    if (valueAt (start) < value)
    {
        lo = start;
        for (std::uint32_t step = 1; lo < kOneBits; step *= 2)
        {
            const auto next = kOneBits - lo > step ? lo + step : kOneBits;
            if (valueAt (next) >= value)
            {
                hi = next;
                break;
            }
            lo = next;
        }
    }
    else
    {
        hi = start;
        for (std::uint32_t step = 1; hi > 0; step *= 2)
        {
            const auto next = hi > step ? hi - step : 0u;
            if (valueAt (next) < value)
            {
                lo = next;
                break;
            }
            hi = next;
        }
    }

    while (hi - lo > 1)
    {
        const auto middle = lo + (hi - lo) / 2;
        (valueAt (middle) < value ? lo : hi) = middle;
    }

    // hi is the first proportion reaching the value; when it overshoots, the one below may be nearer.
    const auto above = valueAt (hi) - value;
    const auto below = value - valueAt (lo);
    return detail::proportionOf (above <= below ? hi : lo);
}

/** lowest + (highest - lowest) * proportion, in floats: every step is monotonic, and round
    proportions give round values (0.8 of -60..0 is exactly -12). */
inline float linearValue (float lowest, float highest, float proportion) noexcept
{
    return lowest + (highest - lowest) * (std::isnan (proportion) ? 0.0f : proportion);
}

inline float linearProportion (float lowest, float highest, float value) noexcept
{
    const auto estimate = static_cast<float> ((static_cast<double> (value) - lowest) / (static_cast<double> (highest) - lowest));
    return exactProportion (value, estimate, [=] (float p) { return linearValue (lowest, highest, p); });
}

/** lowest * (highest / lowest)^proportion, for frequencies, times and Q. */
inline float logValue (float lowest, float highest, float proportion) noexcept
{
    const auto p = std::isnan (proportion) ? 0.0 : static_cast<double> (proportion);
    return static_cast<float> (lowest * std::pow (static_cast<double> (highest) / lowest, p));
}

inline float logProportion (float lowest, float highest, float value) noexcept
{
    const auto estimate = static_cast<float> (std::log (static_cast<double> (value) / lowest)
                                              / std::log (static_cast<double> (highest) / lowest));
    return exactProportion (value, estimate, [=] (float p) { return logValue (lowest, highest, p); });
}

/** lowest + (highest - lowest) * proportion^(1 / skew): a skew below 1 gives the low end more travel. */
inline float skewedValue (float lowest, float highest, float skew, float proportion) noexcept
{
    const auto p = std::isnan (proportion) || proportion < 0.0f ? 0.0 : static_cast<double> (proportion);
    return static_cast<float> (lowest + (static_cast<double> (highest) - lowest) * std::pow (p, 1.0 / skew));
}

inline float skewedProportion (float lowest, float highest, float skew, float value) noexcept
{
    const auto linear = (static_cast<double> (value) - lowest) / (static_cast<double> (highest) - lowest);
    const auto estimate = static_cast<float> (std::pow (linear > 0.0 ? linear : 0.0, static_cast<double> (skew)));
    return exactProportion (value, estimate, [=] (float p) { return skewedValue (lowest, highest, skew, p); });
}

} // namespace cvn::mapping
