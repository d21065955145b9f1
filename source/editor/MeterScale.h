#pragma once

#include <array>

namespace cvn
{

/** The two needle scales in their own units; their marks sit at equal angles from -145 to -35 degrees. */
inline constexpr std::array<float, 9> kVuTicks { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, 0.0f, 1.0f, 2.0f, 3.0f };
inline constexpr std::array<float, 10> kGrTicks { 0.0f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 14.0f, 18.0f, 24.0f };

inline constexpr float kVuInterval = 13.75f;     // 110 / 8 degrees
inline constexpr float kGrInterval = 12.222222f; // 110 / 9 degrees

/** The needle angle in degrees (screen orientation: 0 right, -90 up) for a reading on a
    piecewise-linear scale of `count` marks spaced `interval` degrees apart. Past either end the
    needle moves on at most 3 degrees; a reading that is not a number rests below the scale. */
float needleAngleFor (float reading, const float* ticks, int count, float interval) noexcept;

inline float vuNeedleAngle (float db) noexcept
{
    return needleAngleFor (db, kVuTicks.data(), static_cast<int> (kVuTicks.size()), kVuInterval);
}

inline float reductionNeedleAngle (float db) noexcept
{
    return needleAngleFor (db, kGrTicks.data(), static_cast<int> (kGrTicks.size()), kGrInterval);
}

} // namespace cvn
