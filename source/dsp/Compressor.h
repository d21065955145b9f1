#pragma once

#include "BlockMath.h"
#include "Decibels.h"
#include "LinearRamp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

    /** The block passes' gains from dB on the vector path where the CPU has it (the default), or
        on the scalar one; the gains are the same, bit for bit. */
    void setVectorised (bool shouldUseVectorPath) noexcept { math.vectorised = shouldUseVectorPath && BlockMath::vectorAvailable(); }

    /** One stereo sample in (right is 0 for a mono strip); the linear gain for both channels out. */
    double process (double left, double right) noexcept
    {
        return gainFromDb (gainStep (levelDb (detectorStep (left, right))));
    }

    /** `count` calls of `process` (at most `kBlockLength`) in passes: the serial recursions alone,
        the detector and the conversions to and from dB over the whole block; the same results, bit
        for bit. `reductions` receives what `reduction` would return after each call. Returns true
        when every gain is exactly 1. */
    bool process (const double* left, const double* right, double* gains, double* reductions, int count) noexcept;

    /** The detectors' recursions, for a caller that runs them inside its own pass over the block
        while `levelUnused`: starting from `detectorState`, one `advance` per stereo sample, the
        final state handed to `processAdvanced`, which is `process` from there on. */
    struct Detectors
    {
        std::array<double, 2> peak {}, meanSquare {};
    };
    Detectors detectorState() const noexcept { return { peak, meanSquare }; }
    void advance (Detectors& d, double left, double right) const noexcept { advanceDetectors (d.peak, d.meanSquare, left, right); }
    bool processAdvanced (const Detectors& after, double* gains, double* reductions, int count) noexcept;

    /** True when the next block's gains need no level: the slope rests at zero (1:1). */
    bool levelUnused() const noexcept { return ! slopeRamp.isGliding() && slopeRamp.value() == 0.0; }


    /** True when the last block's envelopes rested at zero throughout, so that every reduction
        it handed out was exactly zero. */
    bool restedThroughLastBlock() const noexcept { return rested; }

    /** Gain reduction applied by the last call, in dB (zero or negative). */
    double reduction() const noexcept { return currentReduction; }

    /** The two recovery envelopes behind `reduction`, in dB (zero or negative). */
    double fastReduction() const noexcept { return fastReductionDb; }
    double slowReduction() const noexcept { return slowReductionDb; }

private:
    /** The linked detector: half peak, half RMS, the louder channel driving both. */
    double detectorStep (double left, double right) noexcept
    {
        advanceDetectors (peak, meanSquare, left, right);
        return detectorOf (peak, meanSquare);
    }

    /** The two channels' peak and mean-square recursions, one sample on. */
    void advanceDetectors (std::array<double, 2>& peaks, std::array<double, 2>& meanSquares, double left, double right) const noexcept
    {
        using pairLanes::Pair;
        Pair p { peaks[0], peaks[1] }, m { meanSquares[0], meanSquares[1] };
        advance (p, m, Pair { left, right });
        peaks = { p[0], p[1] };
        meanSquares = { m[0], m[1] };
    }

public:
    /** The same, the two channels side by side, for a caller's own pass over the block. */
    void advance (pairLanes::Pair& peaks, pairLanes::Pair& meanSquares, pairLanes::Pair x) const noexcept
    {
        detectorStep().flushed (peaks, meanSquares, x);
    }

    /** `advance` before its flush to zero, its coefficients held by value so that a caller's
        loop keeps them in registers. */
    struct DetectorStep
    {
        double peakDecay, rmsCoeff;
        void operator() (pairLanes::Pair& peaks, pairLanes::Pair& meanSquares, pairLanes::Pair x) const noexcept
        {
            const auto square = x * x;
            peaks = pairLanes::larger (peakDecay * peaks, pairLanes::magnitude (x));
            meanSquares = rmsCoeff * (meanSquares - square) + square;
        }

        /** The step and its flush to zero: `advance`. */
        void flushed (pairLanes::Pair& peaks, pairLanes::Pair& meanSquares, pairLanes::Pair x) const noexcept
        {
            (*this) (peaks, meanSquares, x);
            peaks = flushTiny (peaks);
            meanSquares = flushTiny (meanSquares);
        }
    };
    DetectorStep detectorStep() const noexcept { return { peakDecay, rmsCoeff }; }

    /** True when no state of a block pass (at most `kBlockLength` steps of `DetectorStep`) from
        `peaks` and `meanSquares`, with every input zero or at least `quietest` in magnitude, can
        come within the flush's threshold of zero, except by being exactly zero: then `advance`
        would flush none of them, and the steps without the flush give the same states, bit for bit.

        A nonzero peak is at least its nonzero source (the previous peak or an input's magnitude)
        decayed by up to `kBlockLength` rounded multiplications. A mean square m' = c (m - s) + s
        (c = rmsCoeff, s = x^2 >= 0), rounded at each operation, is at least c m (1 - 4 eps) and at
        least (1 - c) s (1 - 1e-12): the roundings of c (m - s) are a few eps of c max (m, s),
        against 1 - c > 4e-4 at every supported rate. So a nonzero mean square is at least its
        source, m or (1 - c) s, decayed as a peak is. A zero state has only zero sources. */
    bool staysClearOfFlush (pairLanes::Pair peaks, pairLanes::Pair meanSquares, double quietest) const noexcept
    {
        for (size_t c = 0; c < 2; ++c)
            if (! (startsClear (peaks[c], clearOfFlush.peak) && startsClear (meanSquares[c], clearOfFlush.meanSquare)))
                return false;
        return quietest >= clearOfFlush.input;
    }

private:
    static double detectorOf (const std::array<double, 2>& peaks, const std::array<double, 2>& meanSquares) noexcept
    {
        return detectorOf (pairLanes::Pair { peaks[0], peaks[1] }, pairLanes::Pair { meanSquares[0], meanSquares[1] });
    }

    static double detectorOf (pairLanes::Pair peaks, pairLanes::Pair meanSquares) noexcept
    {
        // Both channels' halves side by side, each rounded as alone; then the louder, from zero up.
        using namespace pairLanes;
        const auto halves = both (0.5) * peaks + both (0.5) * squareRoot (larger (meanSquares, both (0.0)));
        return std::max (std::max (0.0, halves[0]), halves[1]);
    }

    /** `process` while the curve holds still and the level is needed. */
    bool processUnderSteadyCurve (const double* left, const double* right, double* gains, double* reductions, int count) noexcept;

    /** scratch[i] from detector values to levels in dB over [from, to), minus infinity for those
        below `kneeBottom`. */
    void levelsAboveKnee (size_t from, size_t to, double kneeBottom) noexcept;

    /** scratch[i] from levels to targets over [from, to), the curve holding still. */
    void steadyTargets (size_t from, size_t to) noexcept;

    /** Magnitudes below this are surely below the knee's bottom, whose level is kept. */
    double kneeBottomMagnitude() noexcept;

    /** The rest of `process` once the detectors moved on: `scratch` holds the block's detector
        values when `levelNeeded`, and `loudest` the largest of them. */
    bool gainsFromDetectors (bool levelNeeded, double loudest, double* gains, double* reductions, int count) noexcept;

    /** The soft-knee curve and the two recovery envelopes; the total gain in dB, makeup included. */
    double gainStep (double level) noexcept
    {
        const auto threshold = thresholdRamp.next();
        const auto slope = slopeRamp.next();
        const auto knee = kneeRamp.next();
        recovery() (targetOf (level, threshold, slope, knee), fastReductionDb, slowReductionDb, currentReduction);
        return currentReduction + makeupRamp.next();
    }

    static bool allOf (bool a, bool b, bool c) noexcept { return a && b && c; }
    static pairLanes::PairMask allOf (pairLanes::PairMask a, pairLanes::PairMask b, pairLanes::PairMask c) noexcept { return a & b & c; }

    /** The soft-knee curve: the target reduction in dB (zero or negative) for a level. Every
        candidate is computed and the right one chosen, so that a block's levels can take it
        side by side. */
    template <typename Value>
    static Value targetOf (Value level, Value threshold, Value slope, Value knee) noexcept
    {
        const auto over = level - threshold;
        const auto intoKnee = over + knee / 2.0;
        const Value kneeTarget = -slope * (intoKnee * intoKnee) / (2.0 * knee);
        const Value aboveTarget = -slope * over;
        using pairLanes::choose;
        return choose (allOf (knee > 0.0, over > -knee / 2.0, over < knee / 2.0), kneeTarget, choose (over > 0.0, aboveTarget, Value {}));
    }

    /** The two recovery envelopes moved towards a target, and the reduction they give. */
    struct Recovery
    {
        double attack, release, slowAttack, slowRelease;

        void operator() (double target, double& fast, double& slow, double& current) const noexcept
        {
            // Reductions are negative, so "at or below the target" means shrinking.
            fast = flushTiny (target + (fast - target) * atMost (fast, target, release, attack));
            slow = flushTiny (fast + (slow - fast) * atMost (slow, fast, slowRelease, slowAttack));

            // Half the slow envelope holds down the recovery after sustained compression.
            current = smaller (0.5 * slow, fast);
        }
    };
    Recovery recovery() const noexcept { return { attackCoeff, releaseCoeff, slowAttackCoeff, slowReleaseCoeff }; }

    static bool startsClear (double state, double clear) noexcept { return state >= clear || (state == 0.0 && ! std::signbit (state)); }

    /** Sources that stay clear of the flush over a block pass: a peak, a mean square, an input's magnitude. */
    struct ClearOfFlush
    {
        double peak = 0.0, meanSquare = 0.0, input = 0.0;
    };

    /** The magnitudes around the knee's bottom, kept while the curve holds still. */
    struct KneeBand
    {
        double db = std::numeric_limits<double>::quiet_NaN();
        LevelBand band;
    };

    ClearOfFlush clearOfFlush;
    KneeBand kneeBand;
    std::array<double, kBlockLength> scratch {};
    LinearRamp thresholdRamp;
    LinearRamp slopeRamp; // 1 - 1/ratio
    LinearRamp kneeRamp;  // full knee width, dB
    LinearRamp makeupRamp;
    std::array<double, 2> peak {};
    std::array<double, 2> meanSquare {};
    double sampleRate = 48000.0;
    double rmsCoeff = 0.0;
    double peakDecay = 0.0;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double slowAttackCoeff = 0.0;
    double slowReleaseCoeff = 0.0;
    double fastReductionDb = 0.0;
    double slowReductionDb = 0.0;
    double currentReduction = 0.0;
    bool rested = false;
    bool initialised = false;
    BlockMath math;
};

} // namespace cvn
