#pragma once

#include "BiquadCoeffs.h"
#include "LinearRamp.h"
#include "Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace cvn
{

/** One bell band of the strip: glided settings, the current design and the filter state of two
    channels, filtered one sample at a time. The strip runs its four bands in `BellBank`, which
    keeps the settings and designs here and must compute what these per-sample steps compute. */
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
        const auto logF = std::log (band.frequency);
        const auto logQValue = std::log (band.q);

        if (snap)
        {
            logFrequency.snap (logF);
            gain.snap (band.gain);
            logQ.snap (logQValue);
        }
        else
        {
            logFrequency.setTarget (logF);
            gain.setTarget (band.gain);
            logQ.setTarget (logQValue);
        }
    }

    void advance() noexcept
    {
        logFrequency.next();
        gain.next();
        logQ.next();
    }

    /** Whether the glided values changed since the last design. */
    bool moved() const noexcept
    {
        return logFrequency.value() != designedLogFrequency || gain.value() != designedGain || logQ.value() != designedLogQ;
    }

    /** Records the current glided values as designed; their design goes into `coeffs`. */
    void markDesigned() noexcept
    {
        designedLogFrequency = logFrequency.value();
        designedGain = gain.value();
        designedLogQ = logQ.value();
        active = designedGain != 0.0;

        // A band that glided to 0 dB is skipped from now on, so it must not resume with stale state.
        if (! active)
            state = {};
    }

    /** Redesigns when the glided values changed since the last design. */
    void update (double sampleRate) noexcept
    {
        if (! moved())
            return;
        markDesigned();
        coeffs = matchedBell (std::exp (designedLogFrequency), designedGain, std::exp (designedLogQ), sampleRate);
    }

    /** Filters one sample of each channel in place; only call for an active band. */
    void process (double* x, int numChannels) noexcept
    {
        const auto channels = static_cast<size_t> (std::clamp (numChannels, 0, 2));

        for (size_t c = 0; c < channels; ++c)
            x[c] = filterSample (coeffs, state[c].data(), x[c]);
    }
};

} // namespace cvn
