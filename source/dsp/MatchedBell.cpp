/*
 * Evaluates a biquad's gain at one frequency and designs one bell band through the scalar form of
 * the shared template.
 */
#include "BiquadCoeffs.h"
#include "MatchedBellFormula.h"
#include "MathConstants.h"

#include <cmath>
#include <complex>

namespace cvn
{

double BiquadCoeffs::magnitude (double frequency, double sampleRate) const noexcept
{
    // z^-1 on the unit circle: at sampleRate / 4, z1 is -i and z2 is -1.
    const auto z1 = std::polar (1.0, -2.0 * kPi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    const auto numerator = b0 + b1 * z1 + b2 * z2;
    const auto denominator = 1.0 + a1 * z1 + a2 * z2;
    return std::abs (numerator / denominator);
}

BiquadCoeffs matchedBell (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    const auto d = matchedBellDesign<ScalarBellMath> (frequency, gainDb, q, sampleRate);
    return { d.b0, d.b1, d.b2, d.a1, d.a2 };
}

} // namespace cvn
