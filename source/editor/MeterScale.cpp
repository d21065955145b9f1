/*
 * Turns a meter reading into a needle angle by interpolating linearly between equally spaced
 * marks.
 */
#include "MeterScale.h"

#include <algorithm>

namespace cvn
{

float needleAngleFor (float x, const float* t, int count, float interval) noexcept
{
    const auto first = t[0];
    const auto last = t[count - 1];

    if (x <= first)
        return -145.0f - std::min ((first - x) * 0.15f, 3.0f);

    if (x > last)
        return -35.0f + std::min ((x - last) * 1.5f, 3.0f);

    // A VU reading of -8.5 lies halfway between marks 1 and 2: -145 + 13.75 * 1.5 = -124.375.
    for (int i = 0; i + 1 < count; ++i)
        if (t[i] < x && x <= t[i + 1])
            return -145.0f + interval * (static_cast<float> (i) + (x - t[i]) / (t[i + 1] - t[i]));

    // Only a NaN gets here: every comparison above failed.
    return -148.0f;
}

} // namespace cvn
