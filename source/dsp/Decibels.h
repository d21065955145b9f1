#pragma once

#include <algorithm>
#include <cmath>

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

/** Level in dB of a magnitude, floored at `kLevelFloor`. */
inline double levelDb (double magnitude) noexcept
{
    return 20.0 * std::log10 (std::max (kLevelFloor, magnitude));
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
