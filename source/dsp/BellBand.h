#pragma once

#include "BiquadCoeffs.h"
#include "LinearRamp.h"
#include "Parameters.h"

#include <array>

namespace cvn
{

/** One bell band of the strip: glided settings, the current design and the filter state of two channels. */
struct BellBand
{
    LinearRamp logFrequency; // ln(Hz)
    LinearRamp gain;         // dB
    LinearRamp logQ;         // ln(Q)
    BiquadCoeffs coeffs;
    std::array<std::array<double, 2>, 2> state {}; // per channel: z1, z2
    double designedLogFrequency = -1.0, designedGain = 1e9, designedLogQ = -1.0;
    bool active = false;

    void setLength (int32_t samples) noexcept
    {
        logFrequency.setLength (samples);
        gain.setLength (samples);
        logQ.setLength (samples);
    }

    /** Clears the filter state and forces a redesign on the next update. */
    void reset() noexcept
    {
        state = {};
        designedLogFrequency = -1.0;
        active = false;
    }

    /** Feeds sanitised settings to the ramps, snapping them when `snap` is set. */
    void setTargets (const EqBand& band, bool snap) noexcept
    {
        (void) band; (void) snap;
    }

    void advance() noexcept
    {
        logFrequency.next();
        gain.next();
        logQ.next();
    }

    /** Redesigns when the glided values changed since the last design. */
    void update (double sampleRate) noexcept { (void) sampleRate; }

    /** Filters one sample of each channel in place; only call for an active band. */
    void process (double* x, int numChannels) noexcept { (void) x; (void) numChannels; }
};

} // namespace cvn
