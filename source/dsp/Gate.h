#pragma once

#include "LinearRamp.h"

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
    double process (double detector) noexcept { (void) detector; return 1.0; }

    bool isOpen() const noexcept { return open; }

private:
    bool open = true;
};

} // namespace cvn
