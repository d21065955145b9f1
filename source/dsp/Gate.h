#pragma once

#include "LinearRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cvn
{

/** Noise gate with a 4 dB hysteresis and a 30 ms hold, returning one linear gain per sample. */
class Gate
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sanitised settings: threshold -60..0 dB, range 0..60 dB, attack 0.1..100 ms, release 10..2000 ms. */
    void setParameters (double thresholdDb, double rangeDb, double attackMs, double releaseMs) noexcept;

    /** Takes the larger magnitude of the two channels and returns the gain for both. */
    double process (double detector) noexcept
    {
        // Instant rise, 10 ms fall: a single peak is enough to open.
        envelope = flushTiny (std::max (envelope * envelopeDecay, detector));
        const auto level = 20.0 * std::log10 (std::max (1e-12, envelope));

        const auto threshold = thresholdRamp.next();
        const auto range = rangeRamp.next();

        if (level >= threshold)
        {
            open = true;
            holdCounter = holdLength;
        }
        else if (level < threshold - 4.0)
        {
            // Only samples below the hysteresis band count down the hold.
            if (holdCounter > 0)
                --holdCounter;
            else
                open = false;
        }

        const auto target = open ? 0.0 : -range;
        const auto coeff = target <= gainDb ? releaseCoeff : attackCoeff;
        gainDb = target + (gainDb - target) * coeff;

        // Lands exactly on the target so a fully open gate is an exact unity path.
        if (std::abs (gainDb - target) < 1e-6)
            gainDb = target;

        return gainDb == 0.0 ? 1.0 : std::pow (10.0, gainDb / 20.0);
    }

    bool isOpen() const noexcept { return open; }

    /** The smoothed gain of the last call, in dB (zero or negative). */
    double gain() const noexcept { return gainDb; }

private:
    LinearRamp rangeRamp;
    LinearRamp thresholdRamp;
    double sampleRate = 48000.0;
    double envelope = 0.0;
    double gainDb = 0.0;
    double envelopeDecay = 0.0;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    int32_t holdCounter = 0;
    int32_t holdLength = 0;
    bool open = true;
    bool initialised = false;
};

} // namespace cvn
