#pragma once

#include "BiquadCoeffs.h"
#include "LinearRamp.h"
#include "OversamplerKernel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace cvn
{

/** One channel of the colour stage. Plain arrays, because the vector path reads them from a
    translation unit built for another instruction set, which must not instantiate templates
    that the rest of the program could end up sharing. */
struct ColourChannel
{
    InterpolatorHistory interpolator;
    DecimatorHistory decimator;

    double clean[64] {};
    int32_t cleanIndex = 0;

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
    static constexpr int kLatency = 64;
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

    /** One host sample of every channel, in place; `depth` is the compressor's reduction in positive dB. */
    void process (double* frame, int numChannels, double depth) noexcept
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

        const auto delayed = reductionRing[reductionIndex];
        reductionRing[reductionIndex] = depth;
        reductionIndex = (reductionIndex + 1) & (kReductionDelay - 1);

        // Without reduction the amount is exactly 0, so the division is only taken for one.
        a.compression = delayed > 0.0 ? 0.12 * std::min (1.0, delayed / 12.0) : 0.0;
        compression = a.compression;

        if (numChannels <= 0)
            return;

        const auto n = std::min (numChannels, 2);
        const auto active = a.harmonics > 0.0 || a.saturation > 0.0 || a.compression > 0.0;

        if (active || ! atRest)
        {
            render (frame, n, a, active);
            return;
        }

        // Every history is silent, so pushing zeros through the blocker and the decimator would
        // change nothing but the decimator's position, and the coloured difference is exactly 0.
        for (int k = 0; k < n; ++k)
        {
            auto& ch = channels[k];
            const auto x = frame[k];
            frame[k] = ch.clean[ch.cleanIndex];
            ch.clean[ch.cleanIndex] = x;
            ch.cleanIndex = (ch.cleanIndex + 1) & (kLatency - 1);

            OversamplerKernel::push (ch.interpolator, x);
            ch.decimator.index -= kernel.factor;
            if (ch.decimator.index < 0)
                ch.decimator.index += DecimatorHistory::kSize;
        }
    }

    /** The vector path needs AVX2 and FMA; without them the stage runs the scalar path. */
    static bool vectorPathAvailable() noexcept;

    /** Chooses the vector path where available; it is the default. Results agree to rounding. */
    void setVectorised (bool shouldUseVectorPath) noexcept { vectorised = shouldUseVectorPath && vectorPathAvailable(); }
    bool isVectorised() const noexcept { return vectorised; }

    /** The vector path's tanh over `count` values; only where `vectorPathAvailable()`. */
    static void vectorTanh (const double* x, double* y, int count) noexcept;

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
    struct Amounts
    {
        double even = 0.0, odd = 0.0, harmonics = 0.0, saturation = 0.0, compression = 0.0;
    };

    struct Avx2;

    void render (double* frame, int n, const Amounts& a, bool active) noexcept;
    void renderScalar (double* frame, int n, const Amounts& a, bool active) noexcept;
    void renderAvx2 (double* frame, int n, const Amounts& a, bool active) noexcept;
    double saturate (ColourChannel& ch, double v) const noexcept;
    double blockDc (ColourChannel& ch, double dd) const noexcept;
    void clearChannels() noexcept;
    void updateRest() noexcept;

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

    // The shaper's constants and the path's gain after it, folded for the vector path.
    double shaperOffset = 0.0;
    double shaperSlope = 1.0;
    double shaperScale = 1.0;

    double compression = 0.0;
    bool atRest = true;     // every DC blocker, decimator and saturation filter is silent
    bool vectorised = false;
};

} // namespace cvn
