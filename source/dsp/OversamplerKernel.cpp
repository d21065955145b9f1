#include "OversamplerKernel.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace cvn
{
namespace
{
    constexpr double kBeta = 10.06;
    constexpr double kBesselBeta = 2980.6526646527086; // besselI0 (kBeta)
} // namespace

double OversamplerKernel::besselI0 (double x) noexcept
{
    // No convergence test: 40 terms cover every argument the window uses.
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const auto q = x / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}

void OversamplerKernel::design (double sampleRate) noexcept
{
    factor = sampleRate <= 50000.0 ? 4 : 2;
    length = 64 * factor + 1;
    const auto centre = 32 * factor;
    const auto cutoff = 0.5 / factor; // the host Nyquist frequency, in cycles per oversampled sample

    for (auto& tap : taps)
        tap = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i - centre);
        const auto sinc = i == centre ? 2.0 * cutoff : std::sin (2.0 * kPi * cutoff * t) / (kPi * t);
        const auto r = t / centre;
        const auto window = besselI0 (kBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / kBesselBeta;
        taps[i] = sinc * window;
    }

    // Exact unity at DC: the clean path is never filtered, so the coloured difference must not be scaled.
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += taps[i];
    for (int i = 0; i < length; ++i)
        taps[i] /= sum;

    for (int k = 1; k < kMaxLength; ++k)
        olderTaps[k - 1] = taps[k];

    for (int p = 0; p < kMaxFactor; ++p)
        for (int m = 0; m < kPhaseLength; ++m)
        {
            const auto k = p + (m + 1) * factor;
            olderPhaseTaps[p][m] = p < factor && k < length ? taps[k] : 0.0;
        }
}

void OversamplerKernel::interpolate (const InterpolatorHistory& history, double* phases) const noexcept
{
    const double* newest = history.values + history.index;

    for (int p = 0; p < factor; ++p)
    {
        double sum = 0.0;
        for (int m = 0; p + m * factor < length; ++m)
            sum += taps[p + m * factor] * newest[m];

        // Zero stuffing leaves each phase with a gain of 1 / factor.
        phases[p] = factor * sum;
    }
}

double OversamplerKernel::decimate (DecimatorHistory& history, const double* phases) const noexcept
{
    const auto silent = push (history, phases[0]);
    const double* newest = history.values + history.index;

    double out = 0.0;
    if (! silent)
        for (int k = 0; k < length; ++k)
            out += taps[k] * newest[k];

    // The later phases only feed the outputs of the samples to come.
    for (int p = 1; p < factor; ++p)
        push (history, phases[p]);

    return out;
}

} // namespace cvn
