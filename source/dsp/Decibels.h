#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cvn
{

/** The quietest level the detectors report, so that silence has a finite level in dB. */
inline constexpr double kLevelFloor = 1e-12;

/** Linear gain of `db` decibels; exactly 1 at 0 dB, so unity stages stay exact. */
inline double gainFromDb (double db) noexcept
{
    return db == 0.0 ? 1.0 : std::pow (10.0, db / 20.0);
}

/** `gainFromDb` of the last value asked for, kept: a stage that holds still asks for the same
    gain block after block. Values that compare equal (0 and -0) have the same gain. */
struct RememberedGain
{
    double db = 0.0;
    double gain = 1.0;

    double of (double x) noexcept
    {
        if (! (x == db))
        {
            db = x;
            gain = gainFromDb (x);
        }
        return gain;
    }
};

/** log10 of a double through the C library's log, in the steps by which glibc's own log10 takes
    it: the binary exponent k split off (the rest in [1, 2), or in [1/2, 1) below 1, so that no
    cancellation occurs), log of the rest scaled by 1/ln 10, then k log10 (2) added in two parts,
    the small one first. On glibc it is std::log10's double, bit for bit, without the call through
    log10's own entry. What is not a positive normal number goes to std::log10 itself. */
inline double log10FromLog (double x) noexcept
{
    if (! (x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max()))
        return std::log10 (x);

    const auto bits = __builtin_bit_cast (uint64_t, x);
    const auto exponent = static_cast<int> (bits >> 52) - 1023;
    const auto belowOne = exponent < 0 ? 1 : 0;
    const auto restBits = (bits & 0x000fffffffffffffull) | (static_cast<uint64_t> (1023 - belowOne) << 52);
    const auto k = static_cast<double> (exponent + belowOne);

    constexpr double inverseLn10 = 4.34294481903251816668e-01;
    constexpr double log10Of2High = 3.01029995663611771306e-01, log10Of2Low = 3.69423907715893078616e-13;
    const auto z = k * log10Of2Low + inverseLn10 * std::log (__builtin_bit_cast (double, restBits));
    return z + k * log10Of2High;
}

/** Level in dB of a magnitude, floored at `kLevelFloor`. */
inline double levelDb (double magnitude) noexcept
{
    return 20.0 * log10FromLog (std::max (kLevelFloor, magnitude));
}

/** Magnitudes whose `levelDb` is surely below `db` (under `surelyBelow`) or surely at or above it
    (from `surelyAtOrAbove` up); only between the two must the level itself be converted to tell.
    The margin, 1e-9 relative (about 9e-9 dB), dwarfs the few ulp by which log10 and pow err. */
struct LevelBand
{
    double surelyBelow = 0.0;
    double surelyAtOrAbove = 0.0;

    static LevelBand around (double db) noexcept
    {
        constexpr double margin = 1e-9;
        const auto magnitude = std::pow (10.0, db / 20.0);
        return { magnitude * (1.0 - margin), magnitude * (1.0 + margin) };
    }
};

} // namespace cvn
