#pragma once

// The magnitude-matched bell's design, written once for one band (double) or several side by
// side (a vector of bands, one per lane). Every lane takes the same operations in the same
// order as the one-band form, and the transcendental functions are the C library's scalar ones
// on every lane, so a lane's coefficients are bit for bit those of the one-band design: the
// bands' low, narrow sections turn an ulp of difference in a coefficient into about 1e-9 of
// their output, so nothing here may round differently.

#include "MathConstants.h"

#include <cmath>

namespace cvn
{

/** The element-wise operations the design needs, for one band; a vector of bands brings its
    own (where its kernels are built, so each build keeps its copy). `lanes` is how many lanes
    carry a band; the others repeat lane 0. */
struct ScalarBellMath
{
    static double splat (double v) noexcept { return v; }
    static double select (bool m, double a, double b) noexcept { return m ? a : b; }
    static double magnitude (double v) noexcept { return std::abs (v); }
    static double root (double v) noexcept { return std::sqrt (v); }
    static double exp (double v, int) noexcept { return std::exp (v); }
    static double sine (double v, int) noexcept { return std::sin (v); }
    static double powerOfTen (double v, int) noexcept { return std::pow (10.0, v); }

    /** cos (w0 sqrt (1 - zeta^2)) for an underdamped pole pair, else cosh (w0 sqrt (zeta^2 - 1)). */
    static double poleCosine (double zeta, double w0, int) noexcept
    {
        return zeta <= 1.0 ? std::cos (w0 * std::sqrt (1.0 - zeta * zeta)) : std::cosh (w0 * std::sqrt (zeta * zeta - 1.0));
    }
};

template <typename T>
struct BellDesign
{
    T b0, b1, b2, a1, a2;
};

/** Unit gain at DC and exactly `gainDb` at the centre; the cut is the exact inverse of the boost,
    and 0 dB the identity. */
template <typename M, typename T>
BellDesign<T> matchedBellDesign (const T& frequency, const T& gainDb, const T& q, double sampleRate, int lanes = 1) noexcept
{
    // std::max and std::min, lane by lane, taking the same argument on ties.
    const auto maxOf = [] (T a, T b) { return M::select (a < b, b, a); };
    const auto minOf = [] (T a, T b) { return M::select (b < a, b, a); };

    const T w0 = M::select (frequency < 10.0, M::splat (2.0 * kPi * 10.0 / sampleRate),
                            2.0 * kPi * minOf (frequency, M::splat (0.49 * sampleRate)) / sampleRate);

    // Always designed as a boost; a cut is the inverse section further down.
    const T G = M::powerOfTen (M::magnitude (gainDb) / 20.0, lanes);
    const T zeta = 1.0 / (2.0 * M::root (G) * maxOf (M::splat (0.05), q));

    // Poles of the analogue prototype, mapped by impulse invariance.
    const T r = M::exp (-zeta * w0, lanes);
    const T a1 = -2.0 * r * M::poleCosine (zeta, w0, lanes);
    const T a2 = r * r;

    // Numerator solved in the squared-magnitude domain for unit gain at DC and G at the centre.
    const T s = M::sine (w0 / 2.0, lanes);
    const T phi1 = s * s;
    const T phi0 = 1.0 - phi1;
    const T phi2 = 4.0 * phi0 * phi1;

    const T sum = 1.0 + a1 + a2;
    const T diff = 1.0 - a1 + a2;
    const T A0 = sum * sum;
    const T A1 = diff * diff;
    const T A2 = -4.0 * a2;

    const T G2 = G * G;
    const T R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * G2;
    const T R2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * G2;

    const T B0 = A0;
    const T B2 = (R1 - R2 * phi1 - B0) / (4.0 * phi1 * phi1);
    const T B1 = R2 + B0 + 4.0 * (phi1 - phi0) * B2;

    const T zero = M::splat (0.0);
    const T rootB0 = M::root (B0);
    const T rootB1 = M::root (maxOf (B1, zero));
    const T W = (rootB0 + rootB1) / 2.0;
    const T b0 = (W + M::root (maxOf (W * W + B2, zero))) / 2.0;
    const T b1 = (rootB0 - rootB1) / 2.0;
    const T b2 = -B2 / (4.0 * b0);

    // The cut's poles are the boost's zeros, so cut and boost cancel exactly.
    const auto boost = gainDb > 0.0;
    const auto identity = gainDb == 0.0;
    const T one = M::splat (1.0);
    return { M::select (identity, one, M::select (boost, b0, 1.0 / b0)),
             M::select (identity, zero, M::select (boost, b1, a1 / b0)),
             M::select (identity, zero, M::select (boost, b2, a2 / b0)),
             M::select (identity, zero, M::select (boost, a1, b1 / b0)),
             M::select (identity, zero, M::select (boost, a2, b2 / b0)) };
}

} // namespace cvn
