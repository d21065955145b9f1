#include "Compressor.h"

#include <limits>

namespace cvn
{

void Compressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rmsCoeff = onePole (sampleRate, 3.0);
    peakDecay = onePole (sampleRate, 30.0);
    slowAttackCoeff = onePole (sampleRate, 800.0);

    clearOfFlush.peak = clearOfFlushOver (peakDecay, kBlockLength);
    clearOfFlush.meanSquare = clearOfFlushOver (rmsCoeff, kBlockLength);
    // An input x enters the mean square as (1 - c) x^2; its own rounding is within the margin.
    const auto squareSource = clearOfFlush.meanSquare / (1.0 - rmsCoeff) * (1.0 + 1e-6);
    clearOfFlush.input = std::max (clearOfFlush.peak, std::sqrt (squareSource) * (1.0 + 1e-6));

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
    rested = false;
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

bool Compressor::process (const double* left, const double* right, double* gains, double* reductions, int count) noexcept
{
    if (count <= 0)
        return true;
    const auto samples = static_cast<size_t> (count);
    const auto levelNeeded = ! levelUnused();
    if (levelNeeded && ! thresholdRamp.isGliding() && ! kneeRamp.isGliding() && ! slopeRamp.isGliding())
        return processUnderSteadyCurve (left, right, gains, reductions, count);

    // The recursions run on local copies, their coefficients by value, so that the stores to
    // `scratch` leave them in registers.
    using pairLanes::Pair;
    const auto step = detectorStep();
    Pair peaks { peak[0], peak[1] }, meanSquares { meanSquare[0], meanSquare[1] };
    auto loudest = 0.0;
    if (levelNeeded)
    {
        for (size_t i = 0; i < samples; ++i)
        {
            step.flushed (peaks, meanSquares, Pair { left[i], right[i] });
            const auto detector = detectorOf (peaks, meanSquares);
            scratch[i] = detector;
            loudest = std::max (loudest, detector);
        }
    }
    else
    {
        for (size_t i = 0; i < samples; ++i)
            step.flushed (peaks, meanSquares, Pair { left[i], right[i] });
    }
    peak = { peaks[0], peaks[1] };
    meanSquare = { meanSquares[0], meanSquares[1] };

    return gainsFromDetectors (levelNeeded, loudest, gains, reductions, count);
}

void Compressor::levelsAboveKnee (size_t from, size_t to, double kneeBottom) noexcept
{
    // Below the knee every level gives the same zero target, so those need no conversion.
    for (size_t i = from; i < to; ++i)
        scratch[i] = std::max (kLevelFloor, scratch[i]) < kneeBottom ? -std::numeric_limits<double>::infinity() : levelDb (scratch[i]);
}

void Compressor::steadyTargets (size_t from, size_t to) noexcept
{
    // The curve holds still, so a target needs no earlier sample: two at a time, without a
    // branch on the level.
    using namespace pairLanes;
    const auto threshold = thresholdRamp.value(), slope = slopeRamp.value(), knee = kneeRamp.value();
    size_t i = from;
    for (; i + 2 <= to; i += 2)
    {
        const auto targets = targetOf (Pair { scratch[i], scratch[i + 1] }, both (threshold), both (slope), both (knee));
        scratch[i] = targets[0];
        scratch[i + 1] = targets[1];
    }
    if (i < to)
        scratch[i] = targetOf (scratch[i], threshold, slope, knee);
}

double Compressor::kneeBottomMagnitude() noexcept
{
    const auto bottomDb = thresholdRamp.value() - kneeRamp.value() / 2.0;
    if (! (kneeBand.db == bottomDb))
        kneeBand = { bottomDb, LevelBand::around (bottomDb) };
    return kneeBand.band.surelyBelow;
}

bool Compressor::processUnderSteadyCurve (const double* left, const double* right, double* gains, double* reductions, int count) noexcept
{
    // The detectors and the recovery envelopes are two serial recursions, each waiting on its own
    // last step. Run one after the other, each leaves the processor mostly idle; so the block goes
    // in chunks, the detectors of one chunk running in the same loop as the envelopes of the chunk
    // before, whose targets are known by then. Every recursion still takes its samples in order.
    using pairLanes::Pair;
    const auto samples = static_cast<size_t> (count);
    rested = false;

    const auto kneeBottom = kneeBottomMagnitude();
    const auto restingBefore = fastReductionDb == 0.0 && slowReductionDb == 0.0 && ! makeupRamp.isGliding();
    makeupRamp.next (gains, samples);

    const auto step = detectorStep();
    const auto follow = recovery();
    Pair peaks { peak[0], peak[1] }, meanSquares { meanSquare[0], meanSquare[1] };
    auto loudest = 0.0;
    auto fast = fastReductionDb, slow = slowReductionDb, current = currentReduction;

    const auto detect = [&] (size_t i)
    {
        step.flushed (peaks, meanSquares, Pair { left[i], right[i] });
        const auto detector = detectorOf (peaks, meanSquares);
        scratch[i] = detector;
        loudest = std::max (loudest, detector);
    };
    const auto recover = [&] (size_t i)
    {
        follow (scratch[i], fast, slow, current);
        gains[i] = current + gains[i];
        reductions[i] = current;
    };

    constexpr size_t chunk = 16;
    for (size_t i = 0; i < std::min (chunk, samples); ++i)
        detect (i);
    for (size_t start = 0; start < samples; start += chunk)
    {
        // This chunk's detector values become targets: below the knee every level gives the same
        // zero target, so those need no conversion.
        const auto end = std::min (start + chunk, samples);
        levelsAboveKnee (start, end, kneeBottom);
        steadyTargets (start, end);

        // The next chunk (never longer than this one) detected beside this one's envelopes.
        const auto next = std::min (end + chunk, samples) - end;
        for (size_t k = 0; k < next; ++k)
        {
            detect (end + k);
            recover (start + k);
        }
        for (size_t k = next; start + k < end; ++k)
            recover (start + k);
    }

    peak = { peaks[0], peaks[1] };
    meanSquare = { meanSquares[0], meanSquares[1] };
    fastReductionDb = fast;
    slowReductionDb = slow;
    currentReduction = current;

    // Zero targets that met envelopes at rest left them there: what the resting pass of
    // `gainsFromDetectors` hands out, value for value, and it is reported as such.
    rested = restingBefore && std::max (kLevelFloor, loudest) < kneeBottom;
    return math.gainsFromDb (gains, gains, count);
}

bool Compressor::processAdvanced (const Detectors& after, double* gains, double* reductions, int count) noexcept
{
    if (count <= 0)
        return true;
    peak = after.peak;
    meanSquare = after.meanSquare;
    return gainsFromDetectors (false, 0.0, gains, reductions, count);
}

bool Compressor::gainsFromDetectors (bool levelNeeded, double loudest, double* gains, double* reductions, int count) noexcept
{
    const auto samples = static_cast<size_t> (count);
    rested = false;

    // Every target is zero, whatever the level, at 1:1 (the slope resting at zero) and below the
    // knee, however far below: a level of minus infinity stands for such a block.
    const auto steadyCurve = ! thresholdRamp.isGliding() && ! kneeRamp.isGliding();
    auto targetsZero = ! levelNeeded;
    const auto kneeBottom = levelNeeded && steadyCurve ? kneeBottomMagnitude() : 0.0;
    if (levelNeeded && steadyCurve)
        targetsZero = std::max (kLevelFloor, loudest) < kneeBottom;

    if (targetsZero && steadyCurve && ! slopeRamp.isGliding() && ! makeupRamp.isGliding() && fastReductionDb == 0.0 && slowReductionDb == 0.0)
    {
        // Zero targets meet envelopes at rest: they stay at (positive) zero, and so does the
        // reduction; the gain is the makeup alone.
        fastReductionDb = slowReductionDb = 0.0;
        currentReduction = std::min (0.5 * slowReductionDb, fastReductionDb);
        rested = true;
        // One value for the whole block, converted once, as BlockMath::gainsFromDb converts it.
        const auto db = currentReduction + makeupRamp.value();
        std::fill_n (gains, samples, math.steadyGain.of (db));
        std::fill_n (reductions, samples, currentReduction);
        return db == 0.0;
    }

    if (targetsZero)
        std::fill_n (scratch.begin(), samples, -std::numeric_limits<double>::infinity());
    else if (steadyCurve)
        levelsAboveKnee (0, samples, kneeBottom);
    else
        BlockMath::levelsDb (scratch.data(), scratch.data(), count);

    if (! steadyCurve || slopeRamp.isGliding())
    {
        for (size_t i = 0; i < samples; ++i)
        {
            gains[i] = gainStep (scratch[i]);
            reductions[i] = currentReduction;
        }
        return math.gainsFromDb (gains, gains, count);
    }

    // The targets, then the envelopes alone, their states and coefficients in registers.
    steadyTargets (0, samples);
    makeupRamp.next (gains, samples);
    const auto follow = recovery();
    auto fast = fastReductionDb, slow = slowReductionDb, current = currentReduction;
    for (size_t i = 0; i < samples; ++i)
    {
        follow (scratch[i], fast, slow, current);
        gains[i] = current + gains[i];
        reductions[i] = current;
    }
    fastReductionDb = fast;
    slowReductionDb = slow;
    currentReduction = current;
    return math.gainsFromDb (gains, gains, count);
}

} // namespace cvn
