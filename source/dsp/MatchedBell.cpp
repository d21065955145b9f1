#include "BiquadCoeffs.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace cvn
{

double BiquadCoeffs::magnitude (double frequency, double sampleRate) const noexcept
{
    const auto z1 = std::polar (1.0, -2.0 * kPi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    const auto numerator = b0 + b1 * z1 + b2 * z2;
    const auto denominator = 1.0 + a1 * z1 + a2 * z2;
    return std::abs (numerator / denominator);
}

BiquadCoeffs matchedBell (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    if (gainDb == 0.0)
        return {};

    const auto w0 = frequency < 10.0 ? 2.0 * kPi * 10.0 / sampleRate
                                     : 2.0 * kPi * std::min (frequency, 0.49 * sampleRate) / sampleRate;

    // Always designed as a boost; a cut is the inverse section further down.
    const auto G = std::pow (10.0, std::abs (gainDb) / 20.0);
    const auto zeta = 1.0 / (2.0 * std::sqrt (G) * std::max (0.05, q));

    // Poles of the analogue prototype, mapped by impulse invariance.
    const auto r = std::exp (-zeta * w0);
    const auto a1 = zeta <= 1.0 ? -2.0 * r * std::cos (w0 * std::sqrt (1.0 - zeta * zeta))
                                : -2.0 * r * std::cosh (w0 * std::sqrt (zeta * zeta - 1.0));
    const auto a2 = r * r;

    // Numerator solved in the squared-magnitude domain for unit gain at DC and G at the centre.
    const auto s = std::sin (w0 / 2.0);
    const auto phi1 = s * s;
    const auto phi0 = 1.0 - phi1;
    const auto phi2 = 4.0 * phi0 * phi1;

    const auto sum = 1.0 + a1 + a2;
    const auto diff = 1.0 - a1 + a2;
    const auto A0 = sum * sum;
    const auto A1 = diff * diff;
    const auto A2 = -4.0 * a2;

    const auto G2 = G * G;
    const auto R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * G2;
    const auto R2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * G2;

    const auto B0 = A0;
    const auto B2 = (R1 - R2 * phi1 - B0) / (4.0 * phi1 * phi1);
    const auto B1 = R2 + B0 + 4.0 * (phi1 - phi0) * B2;

    const auto rootB0 = std::sqrt (B0);
    const auto rootB1 = std::sqrt (std::max (B1, 0.0));
    const auto W = (rootB0 + rootB1) / 2.0;
    const auto b0 = (W + std::sqrt (std::max (W * W + B2, 0.0))) / 2.0;
    const auto b1 = (rootB0 - rootB1) / 2.0;
    const auto b2 = -B2 / (4.0 * b0);

    if (gainDb > 0.0)
        return { b0, b1, b2, a1, a2 };

    // The cut's poles are the boost's zeros, so cut and boost cancel exactly.
    return { 1.0 / b0, a1 / b0, a2 / b0, b1 / b0, b2 / b0 };
}

} // namespace cvn
