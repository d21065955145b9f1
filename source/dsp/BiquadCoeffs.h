#pragma once

#include <cmath>

namespace cvn
{

/** A normalised second-order section: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Linear magnitude of the response at `frequency` Hz for sample rate `sampleRate`. */
    double magnitude (double frequency, double sampleRate) const noexcept;
};

/** Magnitude-matched bell: unit gain at DC and exactly `gainDb` at the centre, cut the exact inverse of boost. */
BiquadCoeffs matchedBell (double frequency, double gainDb, double q, double sampleRate) noexcept;

/** One transposed direct form II step over the two states `z`, returning the output.

    The states are flushed to zero together: flushing one alone drops its term from the
    recursion, and a section with real poles close to z = 1 (a deep low cut) is pushed back up
    by that, cycling just above the threshold forever, so silence would never reach exact zeros. */
inline double filterSample (const BiquadCoeffs& c, double* z, double x) noexcept
{
    const auto y = c.b0 * x + z[0];
    const auto z1 = c.b1 * x - c.a1 * y + z[1];
    const auto z2 = c.b2 * x - c.a2 * y;
    const auto rest = std::abs (z1) < 1e-25 && std::abs (z2) < 1e-25;
    z[0] = rest ? 0.0 : z1;
    z[1] = rest ? 0.0 : z2;
    return y;
}

} // namespace cvn
