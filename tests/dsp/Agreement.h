#pragma once

// Agreement of the vector paths with the per-sample formulas: every value within 1e-12 of the
// reference, relative to its level, or 1e-15 absolute near silence; and the signals that try it hardest.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace cvn::test
{

inline constexpr double kRelativeBound = 1e-12;
inline constexpr double kAbsoluteBound = 1e-15;

/** The largest differences seen, and whether each stayed within the bounds.

    A value is compared relative to the larger of its own magnitude and `scale`, the level of
    the signal (the peak of the reference output): at a zero crossing of a loud signal, or in
    the tail it leaves, a difference of a few ulp of the signal's level is rounding, not
    disagreement. */
struct Agreement
{
    double worstRelative = 0.0; // to the value itself, over values of magnitude 1e-3 and more
    double worstScaled = 0.0;   // to the larger of the value and the signal's level
    double worstAbsolute = 0.0;

    bool agrees (double reference, double value, double scale = 0.0) noexcept
    {
        if (std::isnan (reference) || std::isnan (value))
            return std::isnan (reference) && std::isnan (value);
        if (reference == value)
            return true;
        const auto difference = std::abs (reference - value);
        const auto level = std::max (std::abs (reference), scale);
        worstAbsolute = std::max (worstAbsolute, difference);
        worstScaled = std::max (worstScaled, difference / level);
        if (std::abs (reference) >= 1e-3)
            worstRelative = std::max (worstRelative, difference / std::abs (reference));
        return difference <= kRelativeBound * level || difference <= kAbsoluteBound;
    }
};

/** The largest magnitude in `values`. */
template <typename Container>
double peakOf (const Container& values)
{
    double peak = 0.0;
    for (const auto v : values)
        peak = std::max (peak, std::abs (v));
    return peak;
}

/** One stereo test signal: sample i of channel c. */
struct TestSignal
{
    const char* name;
    double (*sample) (size_t i, int c);
};

inline double pinkishNoise (size_t i, int c)
{
    // A fixed pseudo-random sequence per channel, so every call sees the same signal.
    std::minstd_rand rng (static_cast<unsigned> (i * 2 + static_cast<size_t> (c) + 1));
    rng.discard (3);
    return (static_cast<double> (rng()) / static_cast<double> (std::minstd_rand::max()) - 0.5) * 0.8;
}

/** Loud and quiet bursts, and the inputs a host may hand over by mistake; each ends in silence
    long enough for every tail to die away. */
inline const std::vector<TestSignal>& hardSignals()
{
    static const std::vector<TestSignal> signals {
        { "bursts", [] (size_t i, int c) { return ((i / 3000) % 2 == 0 ? 1.0 : 0.01) * pinkishNoise (i, c); } },
        { "NaN bursts", [] (size_t i, int c)
          { return i % 700 < 30 ? std::numeric_limits<double>::quiet_NaN() : pinkishNoise (i, c); } },
        { "infinities", [] (size_t i, int c)
          { return i % 900 < 10 ? (c == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity() : 0.3 * pinkishNoise (i, c); } },
        { "huge values", [] (size_t i, int c) { return (i % 2 == 0 ? 1e300 : -1e300) * (c == 0 ? 1.0 : 0.5) * (i % 500 < 250 ? 1.0 : 1e-300); } },
        { "denormals", [] (size_t i, int c) { return (i % 3 == 0 ? -1.0 : 1.0) * 4.9e-324 * static_cast<double> ((i + static_cast<size_t> (c)) % 1000); } },
        { "full-scale square", [] (size_t i, int c) { return (i / 24) % 2 == 0 ? 1.0 : (c == 0 ? -1.0 : -0.5); } },
        { "silence", [] (size_t, int) { return 0.0; } },
    };
    return signals;
}

} // namespace cvn::test
