/*
 * Converts between fader travel and decibels by straight-line interpolation over the shared point
 * table, each function walking the same segments in its own direction.
 */
#include "FaderScale.h"

#include <algorithm>
#include <cmath>

namespace cvn::fader
{

float levelForProportion (float p) noexcept
{
    if (std::isnan (p))
        return kDb.back();

    float y = kBottomY - kTravel * p;
    if (p > 1.0f)
        y = kTopY;
    else if (p < 0.0f)
        y = kBottomY;
    y = std::clamp (y, kTopY, kBottomY);

    // A proportion of 0.5 gives y 558.5, between 511 and 560, hence about -5.9 dB.
    for (size_t i = 1; i < kY.size(); ++i)
        if (kY[i] >= y)
            return kDb[i - 1] + (y - kY[i - 1]) * (kDb[i] - kDb[i - 1]) / (kY[i] - kY[i - 1]);

    return kDb.back();
}

float proportionForLevel (float db) noexcept
{
    if (std::isnan (db))
        return 0.0f;

    const auto v = std::clamp (db, kDb.back(), kDb.front());

    for (size_t i = 1; i < kDb.size(); ++i)
    {
        // kDb falls, so the first entry not above v ends its segment.
        if (v >= kDb[i])
        {
            const auto y = kY[i] + (v - kDb[i]) * (kY[i - 1] - kY[i]) / (kDb[i - 1] - kDb[i]);
            return (kBottomY - y) / kTravel;
        }
    }

    return 0.0f;
}

} // namespace cvn::fader
