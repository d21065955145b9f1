#pragma once

#include "BiquadCoeffs.h"
#include "BlockMath.h"
#include "ColourKernels.h"
#include "ColourStageSaturation.h"
#include "DelayRing.h"
#include "LinearRamp.h"
#include "OversamplerKernel.h"
#include "PairLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace cvn
{

struct ColourKernelTable;

/** The colour stage's delay in host samples: the interpolator's 32 and the decimator's 32. */
inline constexpr int kColourLatency = 64;

/** One channel of the colour stage. */
struct ColourChannel
{
    InterpolatorHistory interpolator;
    DecimatorHistory decimator;

    DelayRing<kColourLatency> clean; // the clean path, delayed as the oversampled one is

    // Transposed direct form II states (z1, z2); the shelves are first order and use z1 only.
    double shelf[2] {};
    double bell[2] {};
    double inverseBell[2] {};
    double inverseShelf[2] {};

    double dcIn = 0.0;  // previous DC-blocker input
    double dcOut = 0.0; // previous DC-blocker output
};

/** Harmonic colour and oversampled saturation.

    Only the difference between the coloured and the clean signal is oversampled; it is added
    to the input delayed by exactly `kLatency` samples, so with colour off the stage is a pure
    delay and stays aligned with the strip's bypass path. Once every tail has died away the
    stage only pushes its histories.
*/
class ColourStage
{
public:
    static constexpr int kLatency = kColourLatency;
    static constexpr int kReductionDelay = 32; // the interpolator's delay, in host samples

    ColourStage() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sanitised settings: fractions 0..1, drive 0..24 dB, tone 100..10000 Hz. */
    void setParameters (double even, double odd, double harmonicsMix,
                        double driveDb, double toneHz, double saturationMix) noexcept;

    /** Redesigns the tone filters and the drive gains when their glided values changed. */
    void updateTone() noexcept;

    /** Gain that keeps a reference Gaussian signal at its level through the driven shaper. */
    static double levelMatch (double driveGain) noexcept;

    /** Biased tanh with shaper(0) = 0 and unit slope at 0. */
    static double shaper (double x) noexcept;

    /** One host sample of every channel, in place; `depth` is the compressor's reduction in positive dB.
        The per-sample formulas, on the scalar path. */
    void process (double* frame, int numChannels, double depth) noexcept
    {
        const auto a = nextAmounts (depth);

        if (blockState.historyInStreams[0] || blockState.historyInStreams[1])
            historyToRing();
        inputToRing();

        if (numChannels <= 0)
            return;

        const auto n = std::min (numChannels, 2);

        if (a.active || ! atRest)
        {
            renderScalar (frame, n, a);
            updateRest();
            return;
        }

        for (int k = 0; k < n; ++k)
            frame[k] = passThrough (channels[k], frame[k]);
    }

    /** `count` host samples (at most `kBlockLength`) of every channel, in place, `depth` holding
        one reduction per sample: what `count` calls of the per-sample `process` give, in passes
        over the block. On the baseline path bit for bit; on the vector path within rounding. */
    void process (double* const* block, int numChannels, const double* depth, int count) noexcept;

    /** The block passes' vector paths need AVX2 and FMA; without them the baseline runs. */
    static bool vectorPathAvailable() noexcept { return BlockMath::vectorAvailable(); }

    /** Chooses the vector path of the block passes where available; it is the default. Its FIR
        and colour kernels run in eight lanes where the CPU has AVX-512, unless `eightLanes` is
        false, and in four otherwise. */
    void setVectorised (bool shouldUseVectorPath, bool eightLanes = true) noexcept
    {
        math.vectorised = shouldUseVectorPath && vectorPathAvailable();
        eightLaneKernels = math.vectorised && eightLanes && BlockMath::eightLanesAvailable();
    }
    bool isVectorised() const noexcept { return math.vectorised; }
    bool usesEightLanes() const noexcept { return eightLaneKernels; }

    // Design and state queries, for tests.
    const OversamplerKernel& getKernel() const noexcept { return kernel; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getOversampledRate() const noexcept { return oversampledRate; }
    const BiquadCoeffs& getEmphasisShelf() const noexcept { return emphasisShelf; }
    const BiquadCoeffs& getToneBell() const noexcept { return toneBell; }
    double getDriveGain() const noexcept { return driveGain; }
    double getLevelMatchGain() const noexcept { return levelMatchGain; }
    /** Compression colour amount used by the last processed sample. */
    double getCompressionAmount() const noexcept { return compression; }
    /** True when all four saturation filter states of both channels are exactly zero. */
    bool saturationAtRest() const noexcept;

private:
    // The colour's constants, named once.
    static constexpr double kShaperBias = 0.12;        // the shaper's offset into tanh, for even harmonics
    static constexpr double kMaxCompressionColour = 0.12;
    static constexpr double kFullColourReduction = 12.0; // dB of reduction that reach the most colour
    static constexpr double kDcSnap = 1e-12;           // a DC-blocker tail this small ends once its input is silent

    struct Amounts
    {
        double even = 0.0, odd = 0.0, harmonics = 0.0, saturation = 0.0, compression = 0.0;
        bool active = false;
    };

    struct ShaperConstants
    {
        double offset, slope; // tanh (kShaperBias) and the slope of tanh there
    };
    static const ShaperConstants& shaperConstants() noexcept;

    /** Advances the glides, the tone design and the reduction delay by one host sample. */
    Amounts nextAmounts (double depth) noexcept
    {
        auto a = nextSettings();

        const auto delayed = reductionRing[reductionIndex];
        reductionRing[reductionIndex] = depth;
        reductionIndex = (reductionIndex + 1) & (kReductionDelay - 1);

        a.compression = compressionAmount (delayed);
        compression = a.compression;

        a.active = isActive (a.harmonics, a.saturation, a.compression);
        return a;
    }

    /** Advances the glides and the tone design by one host sample; the amounts without compression. */
    Amounts nextSettings() noexcept
    {
        // A ramp that is not gliding would return its value unchanged.
        if (glideRemaining > 0)
        {
            --glideRemaining;
            evenRamp.next();
            oddRamp.next();
            harmonicsRamp.next();
            driveRamp.next();
            toneRamp.next();
            saturationRamp.next();
        }

        Amounts a;
        a.even = evenRamp.value();
        a.odd = oddRamp.value();
        a.harmonics = harmonicsRamp.value();
        a.saturation = saturationRamp.value();

        if (toneCounter == 0)
            updateTone();
        toneCounter = (toneCounter + 1) & 15;
        return a;
    }

    /** The compression colour for a delayed reduction of `delayed` dB, for one value or two side
        by side; without reduction the amount is exactly 0. */
    template <typename Value>
    static Value compressionAmount (Value delayed) noexcept
    {
        using pairLanes::choose;
        const auto ratio = delayed / kFullColourReduction;
        const Value one = Value {} + 1.0, zero = Value {};
        const auto amount = kMaxCompressionColour * choose (ratio < one, ratio, one); // std::min (1.0, ratio)
        return choose (delayed > zero, amount, zero);
    }

    static bool isActive (double harmonics, double saturation, double amount) noexcept
    {
        return (harmonics > 0.0) | (saturation > 0.0) | (amount > 0.0);
    }

    /** The at-rest path of one channel: the clean delay and the interpolator's history only. */
    double passThrough (ColourChannel& ch, double x) noexcept
    {
        const auto clean = ch.clean.next (x);
        OversamplerKernel::push (ch.interpolator, x);
        ch.decimator.index -= kernel.factor;
        if (ch.decimator.index < 0)
            ch.decimator.index += DecimatorHistory::kSize;
        return clean;
    }

    void renderScalar (double* frame, int n, const Amounts& a) noexcept;
    /** A whole block at rest, with no amount reaching it: what `count` pass-through samples
        give, without the per-sample records. False, having done nothing, for any other block. */
    bool passBlockAtRest (double* const* block, int numChannels, const double* depth, int count) noexcept;
    /** The reductions that leave the reduction delay during a block of `count`, into `delayed`. */
    void readReductionDelay (const double* depth, double* delayed, int count) const noexcept;
    /** The block's reductions enter the delay. */
    void advanceReductionDelay (const double* depth, int count) noexcept;
    /** `count` samples' tone updates, while nothing glides. */
    void skipToneUpdates (int count) noexcept;
    /** True when a tone update now would redesign nothing. */
    bool toneSettled() const noexcept;
    /** The per-sample amounts of a block into the block state, in passes where nothing glides. */
    void blockAmounts (const double* depth, int count) noexcept;
    double saturate (ColourChannel& ch, double v) const noexcept;
    double blockDc (ColourChannel& ch, double dd) const noexcept
    {
        auto y = flushTiny (dcCoefficient * ch.dcOut + (dd - ch.dcIn));
        ch.dcIn = dd;

        // Snapping the tail once the input is silent hands over to the decimator's zero-run skip.
        if (dd == 0.0 && std::abs (y) < kDcSnap)
            y = 0.0;

        ch.dcOut = y;
        return y;
    }
    static void clearSaturation (ColourChannel& ch) noexcept;
    static bool saturationSilent (const ColourChannel& ch) noexcept;
    static bool silent (const ColourChannel& ch) noexcept;
    void clearChannels() noexcept;
    /** The decimators' histories, kept by the block passes in their lines, back into their rings. */
    void historyToRing() noexcept;
    /** The same for the interpolators' histories, where the block passes keep them in the input lines. */
    void inputToRing() noexcept;
    void updateRest() noexcept;

    void interpolateAndColour (size_t c, const double* x, int count) noexcept;
    /** The vector path's FIR and colour kernels, four or eight lanes. */
    const ColourKernelTable& vectorKernels() const noexcept;
    void saturateBlock (int n, int count) noexcept;
    void blockDcAndPush (int n, int count) noexcept;
    /** The vector path's DC blocker over each channel's block; `inOrder` stays true for a channel
        whose block must run in order. */
    void blockDcAhead (int n, int count, bool* inOrder) noexcept;
    void decimateAndDelay (size_t c, const double* x, int count) noexcept;

    OversamplerKernel kernel;
    ColourChannel channels[2];

    std::array<double, kReductionDelay> reductionRing {};
    uint32_t reductionIndex = 0;

    LinearRamp evenRamp, oddRamp, harmonicsRamp;
    LinearRamp driveRamp;   // dB
    LinearRamp toneRamp;    // ln(Hz)
    LinearRamp saturationRamp;

    BiquadCoeffs emphasisShelf, inverseShelf, toneBell, inverseToneBell;

    double sampleRate = 48000.0;
    double oversampledRate = 192000.0;
    double dcCoefficient = 0.0;
    double driveGain = 1.0;
    double levelMatchGain = 1.0;
    double designedTone = -1.0;
    double toneDesignRate = -1.0;
    double designedDrive = -1000.0;
    double lastLogTone = std::numeric_limits<double>::quiet_NaN();

    uint32_t toneCounter = 0;
    bool initialised = false;

    int32_t glideLength = 1;    // the ramps' common length
    int32_t glideRemaining = 0; // samples until no ramp can still be gliding

    double compression = 0.0;
    bool atRest = true;     // every DC blocker, decimator and saturation filter is silent
    uint32_t designCount = 0; // counts the tone designs, so the block passes see each change

    BlockMath math;
    bool eightLaneKernels = BlockMath::eightLanesAvailable();

    /** The block passes' per-sample records and signals. */
    struct BlockState
    {
        static constexpr int kLine = colourKernels::kLineLength;
        static constexpr int kPhases = OversamplerKernel::kMaxFactor;

        std::array<double, kBlockLength> delayed {}; // the reductions leaving the reduction delay
        // The settings the arrays below were last filled with for a whole block without glides.
        std::array<double, 4> steadySettings {};
        bool steadyFilled = false;
        std::array<uint8_t, kBlockLength> design {}; // index into `designs`
        std::array<ToneDesign, kBlockLength / 16 + 2> designs {};
        bool anyActive = false, anyCompression = false, anyHarmonics = false, anySaturation = false;

        std::array<std::array<bool, kBlockLength>, 2> restAfter {};        // per channel, after each sample
        std::array<std::array<bool, kBlockLength>, 2> saturationSilent {}; // the saturation states, after each sample
        // Each sample's amounts, one array each, for loops over the block.
        std::array<double, kBlockLength> compression {}, harmonics {}, odd {}, even {}, saturation {};
        std::array<double, kBlockLength> active {}; // 1 where any colour is on, else 0
        SaturationBlock saturationWork;
        std::array<std::array<double, kBlockLength>, 2> clean {};
        std::array<bool, 2> decimatorWasSilent {}, anyOutput {};
        // Per channel: the decimator's history is the older part of `streams`, not its ring, which
        // only the per-sample path reads and which is filled again for it.
        std::array<bool, 2> historyInStreams {};
        // Per channel: likewise the interpolator's history is the older part of `input`.
        std::array<bool, 2> inputInLine {};

        // Per channel: the input line, the interpolated and the coloured phases, the decimator's
        // input by phase (each with its older samples first), and the output. The tanh values
        // are scratch of one phase's colours: one line each serves every phase of both channels.
        alignas (32) double input[2][kLine] {};
        alignas (32) double u[2][kPhases][kLine] {};
        alignas (32) double v[2][kPhases][kLine] {};
        alignas (32) double t[kLine] {};
        alignas (32) double t3[kLine] {};
        alignas (32) double streams[2][kPhases][kLine] {};
        alignas (32) double out[2][kLine] {};
    };
    BlockState blockState;
};

} // namespace cvn
