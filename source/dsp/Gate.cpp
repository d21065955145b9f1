#include "Gate.h"

namespace cvn
{

void Gate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    envelopeDecay = onePole (sampleRate, 10.0);
    // Deliberately no lower bound, unlike the glides.
    holdLength = static_cast<int32_t> (std::lround (sampleRate * 30.0 * 0.001));
    thresholdRamp.setLength (rampLength (sampleRate, 20.0));
    rangeRamp.setLength (rampLength (sampleRate, 20.0));
    reset();
}

void Gate::reset() noexcept
{
    envelope = 0.0;
    gainDb = 0.0;
    open = true;
    holdCounter = 0;
    initialised = false;
}

void Gate::setParameters (double thresholdDb, double rangeDb, double attackMs, double releaseMs) noexcept
{
    if (! initialised)
    {
        thresholdRamp.snap (thresholdDb);
        rangeRamp.snap (rangeDb);
        initialised = true;
    }
    else
    {
        thresholdRamp.setTarget (thresholdDb);
        rangeRamp.setTarget (rangeDb);
    }

    attackCoeff = onePole (sampleRate, std::max (0.01, attackMs));
    releaseCoeff = onePole (sampleRate, std::max (0.01, releaseMs));
}

} // namespace cvn
