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

/** Level in dB of a magnitude, floored at `kLevelFloor`. */
inline double levelDb (double magnitude) noexcept
{
    return 20.0 * std::log10 (std::max (kLevelFloor, magnitude));
}

} // namespace cvn
