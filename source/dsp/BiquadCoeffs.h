#pragma once

#include "LinearRamp.h"

#include <cmath>
#include <limits>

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

/** |v| below `limit`, for one value (1 or 0, so that two tests combine with & and no branch) or per lane. */
inline int below (double v, double limit) noexcept { return static_cast<int> (std::abs (v) < limit); }
template <typename Vector>
inline auto below (Vector v, double limit) noexcept -> decltype (v < limit)
{
    using Bits = decltype (v < limit);
    const auto magnitude = (Vector) ((Bits) v & (Bits {} + std::numeric_limits<long long>::max())); // the sign bit cleared
    return magnitude < limit;
}

/** One transposed direct form II step before the flush: the output, and the states `n1`, `n2`
    it leaves; for one signal (double) or several side by side (a vector), with one section for
    all (double coefficients) or one per lane (vector coefficients). */
template <typename C, typename T>
inline T filterTerms (C b0, C b1, C b2, C a1, C a2, T z1, T z2, T x, T& n1, T& n2) noexcept
{
    const T y = b0 * x + z1;
    n1 = b1 * x - a1 * y + z2;
    n2 = b2 * x - a2 * y;
    return y;
}

/** Where the flush leaves the states `n1`, `n2` at rest: 1 or 0 for one value, a mask per lane. */
template <typename T>
inline auto flushed (T n1, T n2) noexcept
{
    return below (n1, kFlushBelow) & below (n2, kFlushBelow);
}

/** One transposed direct form II step over the states `z1`, `z2`, returning the output.

    The states are flushed to zero together: flushing one alone drops its term from the
    recursion, and a section with real poles close to z = 1 (a deep low cut) is pushed back up
    by that, cycling just above the threshold forever, so silence would never reach exact zeros. */
template <typename C, typename T>
inline T filterStep (C b0, C b1, C b2, C a1, C a2, T& z1, T& z2, T x) noexcept
{
    T n1, n2;
    const T y = filterTerms (b0, b1, b2, a1, a2, z1, z2, x, n1, n2);
    const auto rest = flushed (n1, n2);
    z1 = rest ? T {} : n1;
    z2 = rest ? T {} : n2;
    return y;
}

template <typename T>
inline T filterStep (const BiquadCoeffs& c, T& z1, T& z2, T x) noexcept
{
    return filterStep (c.b0, c.b1, c.b2, c.a1, c.a2, z1, z2, x);
}

/** `filterStep` over the two states `z` of one signal. */
inline double filterSample (const BiquadCoeffs& c, double* z, double x) noexcept
{
    return filterStep (c, z[0], z[1], x);
}

} // namespace cvn
