#pragma once

#include "MathConstants.h"
#include "NeutralParameters.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace cvn::test
{

/** Settings under which every stage of the strip is an exact unity path. */
inline Parameters neutral() { return neutralParameters(); }

inline std::vector<double> sine (double frequency, double amplitude, double fs, size_t length, double phase = 0.0)
{
    std::vector<double> x (length);
    for (size_t i = 0; i < length; ++i)
        x[i] = amplitude * std::sin (2.0 * kPi * frequency * static_cast<double> (i) / fs + phase);
    return x;
}

/** Amplitude of a whole-hertz component in one second of `y` from `start`, by projection onto that exact bin. */
inline double amplitudeAt (const std::vector<double>& y, size_t start, double frequency, double fs)
{
    double s = 0.0, c = 0.0;
    const auto n = static_cast<size_t> (fs);
    for (size_t i = 0; i < n; ++i)
    {
        const auto phase = 2.0 * kPi * frequency * static_cast<double> (i) / fs;
        s += y[start + i] * std::sin (phase);
        c += y[start + i] * std::cos (phase);
    }
    return 2.0 / static_cast<double> (n) * std::sqrt (s * s + c * c);
}

} // namespace cvn::test
