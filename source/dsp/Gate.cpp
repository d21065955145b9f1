#include "Gate.h"

namespace cvn
{

void Gate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    envelopeDecay = onePole (sampleRate, 10.0);
    clearOfFlush = clearOfFlushOver (envelopeDecay, kBlockLength);
    // Deliberately no lower bound, unlike the glides.
    timing.holdLength = static_cast<int32_t> (std::lround (sampleRate * 30.0 * 0.001));
    thresholdRamp.setLength (rampLength (sampleRate, 20.0));
    rangeRamp.setLength (rampLength (sampleRate, 20.0));
    reset();
}

void Gate::reset() noexcept
{
    envelope = 0.0;
    motion = {};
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

    timing.attackCoeff = onePole (sampleRate, std::max (0.01, attackMs));
    timing.releaseCoeff = onePole (sampleRate, std::max (0.01, releaseMs));
}

bool Gate::process (const double* detector, double* gains, int count) noexcept
{
    auto envelopeNow = envelope;
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t> (i)] = envelopeNow = nextEnvelope (envelopeNow, detector[i]);
    return processEnvelopes (scratch.data(), gains, count);
}

bool Gate::processEnvelopes (const double* __restrict envelopes, double* __restrict gains, int count) noexcept
{
    if (count <= 0)
        return true;
    envelope = envelopes[count - 1];

    if (thresholdRamp.isGliding())
    {
        // The decision must be exactly the per-sample one, so the levels take the scalar conversion.
        for (int i = 0; i < count; ++i)
            gains[i] = gainStep (levelDb (envelopes[i]));
        return math.gainsFromDb (gains, gains, count);
    }

    // A steady threshold: the decision compares magnitudes, and converts to dB only within a
    // hair of the threshold or of the hysteresis band's bottom, so it is the same decision.
    const auto threshold = thresholdRamp.value();
    if (! (bounds.threshold == threshold))
        bounds = { threshold, LevelBand::around (threshold), LevelBand::around (threshold - kHysteresisDb) };

    // With no range the gain in dB only ever lands on a zero target, open or closed, so every
    // gain is 1 and only the decision runs.
    const auto unity = passesUnity();

    if (! rangeRamp.isGliding())
    {
        // A block whose magnitudes all lie on one side of the bounds takes the same decision at
        // every sample: decided once, or the hold counted down by the whole block.
        double lowest = 0.0, highest = 0.0;
        BlockMath::range (envelopes, count, lowest, highest);
        auto decided = motion;
        if (decideBlock (decided, std::max (kLevelFloor, lowest), std::max (kLevelFloor, highest), count))
        {
            // Without range the target is zero either way; otherwise a gain that sits on its target
            // while the gate neither opens nor closes stays on it, exactly, at every sample.
            const auto target = decided.open ? 0.0 : -rangeRamp.value();
            if (unity || (decided.open == motion.open && motion.gainDb == target))
            {
                motion = decided;
                motion.gainDb = target;
                std::fill_n (gains, count, math.steadyGain.of (target));
                return target == 0.0;
            }
        }
    }

    // Each sample's place against the threshold first: the rare conversion to dB is a call, and
    // the pass of the hold and the smoothing must make none so that their state stays in registers.
    constexpr uint8_t kAtOrAbove = 1, kBelow = 2;
    uint8_t places[kBlockLength];
    for (int i = 0; i < count; ++i)
    {
        const auto envelopeNow = envelopes[i];
        const auto magnitude = std::max (kLevelFloor, envelopeNow);
        bool atOrAbove = magnitude >= bounds.open.surelyAtOrAbove;
        bool below = magnitude < bounds.close.surelyBelow;

        if (! atOrAbove && ! below && ! (magnitude < bounds.open.surelyBelow && magnitude >= bounds.close.surelyAtOrAbove))
        {
            const auto level = levelDb (envelopeNow);
            atOrAbove = level >= threshold;
            below = level < threshold - kHysteresisDb;
        }
        places[i] = static_cast<uint8_t> ((atOrAbove ? kAtOrAbove : 0) | (below ? kBelow : 0));
    }

    auto moving = motion;
    const auto steps = timing;
    if (unity)
    {
        for (int i = 0; i < count; ++i)
            moving.decide ((places[i] & kAtOrAbove) != 0, (places[i] & kBelow) != 0, steps);
        motion = moving;
        motion.gainDb = motion.open ? 0.0 : -rangeRamp.value();
        std::fill_n (gains, count, 1.0);
        return true;
    }

    auto range = rangeRamp;
    for (int i = 0; i < count; ++i)
        gains[i] = moving.gainStep ((places[i] & kAtOrAbove) != 0, (places[i] & kBelow) != 0, range.next(), steps);
    motion = moving;
    rangeRamp = range;
    return math.gainsFromDb (gains, gains, count);
}

bool Gate::decideBlock (Motion& m, double lowest, double highest, int count) const noexcept
{
    if (lowest >= bounds.open.surelyAtOrAbove)
    {
        m.decide (true, false, timing);
        return true;
    }
    if (highest < bounds.close.surelyBelow)
    {
        if (m.holdCounter >= count)
        {
            m.holdCounter -= count;
        }
        else
        {
            m.holdCounter = 0;
            m.open = false;
        }
        return true;
    }
    // Within the hysteresis band throughout, nothing changes.
    return lowest >= bounds.close.surelyAtOrAbove && highest < bounds.open.surelyBelow;
}

} // namespace cvn
