#include "Compressor.h"

namespace cvn
{

void Compressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rmsCoeff = onePole (sampleRate, 3.0);
    peakDecay = onePole (sampleRate, 30.0);
    slowAttackCoeff = onePole (sampleRate, 800.0);

    const auto length = rampLength (sampleRate, 20.0);
    thresholdRamp.setLength (length);
    slopeRamp.setLength (length);
    kneeRamp.setLength (length);
    makeupRamp.setLength (length);

    reset();
}

void Compressor::reset() noexcept
{
    peak = {};
    meanSquare = {};
    fastReductionDb = 0.0;
    slowReductionDb = 0.0;
    currentReduction = 0.0;
    initialised = false;
}

void Compressor::setParameters (double thresholdDb, double ratio, double attackMs, double releaseMs,
                                double kneeDb, double makeupDb) noexcept
{
    const auto slope = 1.0 - 1.0 / std::max (ratio, 1.0);

    if (! initialised)
    {
        thresholdRamp.snap (thresholdDb);
        slopeRamp.snap (slope);
        kneeRamp.snap (kneeDb);
        makeupRamp.snap (makeupDb);
        initialised = true;
    }
    else
    {
        thresholdRamp.setTarget (thresholdDb);
        slopeRamp.setTarget (slope);
        kneeRamp.setTarget (kneeDb);
        makeupRamp.setTarget (makeupDb);
    }

    const auto coefficient = [this] (double ms) { return onePole (sampleRate, std::max (0.01, ms)); };
    attackCoeff = coefficient (attackMs);
    releaseCoeff = coefficient (releaseMs);
    // Sustained compression recovers six times slower than the release, at most 4 s.
    slowReleaseCoeff = coefficient (std::min (6.0 * releaseMs, 4000.0));
}

} // namespace cvn
