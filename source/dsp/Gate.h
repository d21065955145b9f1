#pragma once

#include "BlockMath.h"
#include "Decibels.h"
#include "LinearRamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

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

    /** The block passes' gains from dB on the vector path where the CPU has it (the default), or
        on the scalar one; the gains are the same, bit for bit. */
    void setVectorised (bool shouldUseVectorPath) noexcept { math.vectorised = shouldUseVectorPath && BlockMath::vectorAvailable(); }

    /** Takes the larger magnitude of the two channels and returns the gain for both. */
    double process (double detector) noexcept
    {
        return gainFromDb (gainStep (levelDb (envelopeStep (detector))));
    }

    /** `count` calls of `process` (at most `kBlockLength`) in passes: the serial recursions alone,
        the conversions from dB over the whole block; the same results, bit for bit. Returns true
        when every gain is exactly 1. */
    bool process (const double* detector, double* gains, int count) noexcept;

    /** The envelope's recursion, for a caller that runs it inside its own pass over the block:
        starting from `envelopeState`, one `nextEnvelope` per sample, the results handed to
        `processEnvelopes`, which is `process` from there on and keeps the last as the state. */
    double envelopeState() const noexcept { return envelope; }
    double nextEnvelope (double previous, double detector) const noexcept
    {
        return flushTiny (riseOrDecay() (previous, detector));
    }

    /** `nextEnvelope` before its flush to zero, its coefficient held by value so that a caller's
        loop keeps it in a register. */
    struct RiseOrDecay
    {
        double decay;
        double operator() (double previous, double detector) const noexcept { return larger (previous * decay, detector); }
    };
    RiseOrDecay riseOrDecay() const noexcept { return { envelopeDecay }; }

    /** True when no envelope of a block pass (at most `kBlockLength` steps of `RiseOrDecay`) from
        `previous`, with every detector value zero or at least `quietest`, can come within the
        flush's threshold of zero, except by being exactly zero: then `nextEnvelope` would flush
        none of them, and the steps without the flush give the same envelopes, bit for bit.

        A nonzero envelope is at least its nonzero source (the previous envelope or a detector
        value) decayed by up to `kBlockLength` rounded multiplications, and a zero one has only
        zero sources. */
    bool staysClearOfFlush (double previous, double quietest) const noexcept
    {
        return (previous >= clearOfFlush || (previous == 0.0 && ! std::signbit (previous))) && quietest >= clearOfFlush;
    }
    bool processEnvelopes (const double* envelopes, double* gains, int count) noexcept;

    /** True when every gain of the next block is exactly 1, whatever its input. */
    bool passesUnity() const noexcept { return ! rangeRamp.isGliding() && rangeRamp.value() == 0.0 && motion.gainDb == 0.0; }

    bool isOpen() const noexcept { return motion.open; }

    /** The smoothed gain of the last call, in dB (zero or negative). */
    double gain() const noexcept { return motion.gainDb; }

private:
    /** Instant rise, 10 ms fall: a single peak is enough to open. */
    double envelopeStep (double detector) noexcept
    {
        envelope = nextEnvelope (envelope, detector);
        return envelope;
    }

    /** The open/closed decision and the smoothed gain in dB, from the envelope's level. */
    double gainStep (double level) noexcept
    {
        const auto threshold = thresholdRamp.next();
        return gainStep (level >= threshold, level < threshold - kHysteresisDb);
    }

    /** The same, with the level's place against the threshold already known: at or above it,
        or below the hysteresis band under it. */
    double gainStep (bool atOrAbove, bool belowHysteresis) noexcept
    {
        return motion.gainStep (atOrAbove, belowHysteresis, rangeRamp.next(), timing);
    }

    /** How the gate moves: its hold and its gain's attack and release. */
    struct Timing
    {
        int32_t holdLength = 0;
        double attackCoeff = 0.0;
        double releaseCoeff = 0.0;
    };

    /** The open/closed decision, the hold and the smoothed gain in dB: a value that a block pass
        copies, so that it stays in registers through the pass. */
    struct Motion
    {
        double gainDb = 0.0;
        int32_t holdCounter = 0;
        bool open = true;

        /** The open/closed decision and the hold. */
        void decide (bool atOrAbove, bool belowHysteresis, const Timing& pace) noexcept
        {
            if (atOrAbove)
            {
                open = true;
                holdCounter = pace.holdLength;
            }
            else if (belowHysteresis)
            {
                // Only samples below the hysteresis band count down the hold.
                if (holdCounter > 0)
                    --holdCounter;
                else
                    open = false;
            }
        }

        double gainStep (bool atOrAbove, bool belowHysteresis, double range, const Timing& pace) noexcept
        {
            decide (atOrAbove, belowHysteresis, pace);

            const auto target = open ? 0.0 : -range;
            const auto coeff = target <= gainDb ? pace.releaseCoeff : pace.attackCoeff;
            gainDb = target + (gainDb - target) * coeff;

            // Lands exactly on the target so a fully open gate is an exact unity path.
            if (std::abs (gainDb - target) < 1e-6)
                gainDb = target;

            return gainDb;
        }
    };

    /** The decision and the hold after a block whose floored envelopes lie between `lowest` and
        `highest`, when those alone settle it at every sample; false when they do not (and `m`
        is then left as it was). */
    bool decideBlock (Motion& m, double lowest, double highest, int count) const noexcept;

    static constexpr double kHysteresisDb = 4.0;

    /** Envelope magnitudes that are surely at or above, or surely below, the threshold and the
        hysteresis band's bottom, so that a steady threshold needs no conversion to dB except
        within a hair of either. */
    struct LinearBounds
    {
        double threshold = std::numeric_limits<double>::quiet_NaN();
        LevelBand open, close;
    };

    LinearBounds bounds;
    double clearOfFlush = 0.0; // a source at least this stays clear of the flush over a block pass
    std::array<double, kBlockLength> scratch {};
    LinearRamp rangeRamp;
    LinearRamp thresholdRamp;
    double sampleRate = 48000.0;
    double envelope = 0.0;
    double envelopeDecay = 0.0;
    Timing timing;
    Motion motion;
    bool initialised = false;
    BlockMath math;
};

} // namespace cvn
