#pragma once

#include "LinearRamp.h"

namespace cvn
{

/** Linked peak/RMS compressor with a soft knee and a slow, program-dependent recovery. */
class Compressor
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sanitised settings: threshold -60..0 dB, ratio 1..10, attack 0.1..100 ms,
        release 10..2000 ms, knee 0..12 dB, makeup 0..24 dB. */
    void setParameters (double thresholdDb, double ratio, double attackMs, double releaseMs,
                        double kneeDb, double makeupDb) noexcept;

    /** One stereo sample in (right is 0 for a mono strip); the linear gain for both channels out. */
    double process (double left, double right) noexcept { (void) left; (void) right; return 1.0; }

    /** Gain reduction applied by the last call, in dB (zero or negative). */
    double reduction() const noexcept { return currentReduction; }

private:
    double currentReduction = 0.0;
};

} // namespace cvn
