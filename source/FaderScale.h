#pragma once

#include <array>

namespace cvn::fader
{

/** The master fader's printed scale: faceplate y (pixels, downwards) and the level there in dB.
    The parameter mapping and the fader drawing share these points, so the cap always sits on its mark. */
inline constexpr std::array<float, 13> kY { 267.0f, 313.0f, 360.0f, 408.0f, 459.0f, 511.0f, 560.0f,
                                            607.0f, 656.0f, 706.0f, 755.0f, 803.0f, 850.0f };
inline constexpr std::array<float, 13> kDb { 12.0f, 9.0f, 6.0f, 3.0f, 0.0f, -3.0f, -6.0f,
                                             -9.0f, -12.0f, -18.0f, -24.0f, -36.0f, -90.0f };

inline constexpr float kTopY = 267.0f;
inline constexpr float kBottomY = 850.0f;
inline constexpr float kTravel = kBottomY - kTopY; // 583 pixels

/** Level in dB for a fader proportion (0 at the bottom); NaN gives -90. */
float levelForProportion (float proportion) noexcept;

/** Fader proportion for a level in dB; NaN gives 0. */
float proportionForLevel (float db) noexcept;

} // namespace cvn::fader
