#pragma once

#include <algorithm>
#include <cmath>

namespace cvn
{

/** The sample rates the engine is designed for; anything else is brought into range, and a
    rate that is not a number at all becomes 48 kHz. */
inline double supportedSampleRate (double fs) noexcept
{
    return std::isfinite (fs) ? std::clamp (fs, 8000.0, 768000.0) : 48000.0;
}

} // namespace cvn
