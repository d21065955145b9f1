/*
 * Adds harmonic colour by oversampling only what the colour changes and summing that with a
 * delayed clean copy. Preparing designs the rate-dependent parts and resets the state; the first
 * settings after that are taken at once and later ones glide. While an amount is above zero, a
 * sample runs through interpolation, the compression, harmonic and saturation colours that are on,
 * DC blocking and decimation. The tone and drive designs follow their ramps, and a rest flag
 * records when both channels' tails are exactly zero, so that the per-sample path can skip
 * rendering.
 */
#include "ColourStage.h"
#include "ColourStageFormulas.h"

#include "Decibels.h"
#include "SampleRate.h"

#include <cmath>

namespace cvn
{
const ColourStage::ShaperConstants& ColourStage::shaperConstants() noexcept
{
    static const ShaperConstants constants = []
    {
        const auto offset = std::tanh (kShaperBias);
        // The derivative of tanh is 1 - tanh², so the slope at the bias follows from the offset: a
        // bias of 0.12 gives about 0.1194 and 0.9857.
        return ShaperConstants { offset, 1.0 - offset * offset };
    }();
    return constants;
}


ColourStage::ColourStage() noexcept
{
    // The shaper's constants are initialised here, on the thread that builds the strip,
    // so the audio thread never runs their one-time initialisation.
    shaperConstants();
}

void ColourStage::prepare (double newSampleRate) noexcept
{
    const auto fs = supportedSampleRate (newSampleRate);

    sampleRate = fs;
    kernel.design (fs);
    oversampledRate = kernel.factor * fs;

    // First-order shelf, prewarped at 45 Hz and 45 * sqrt (10) Hz: the lows reach the shaper 10 dB hotter.
    const auto t1 = std::tan (141.3716694115407 / oversampledRate);
    const auto t2 = std::tan (447.0564719608245 / oversampledRate);
    emphasisShelf = { (t2 + 1.0) / (1.0 + t1), (t2 - 1.0) / (1.0 + t1), 0.0, (t1 - 1.0) / (1.0 + t1), 0.0 };
    const auto& s = emphasisShelf;
    // Swapping numerator and denominator gives the exact inverse, and dividing by b0 keeps the
    // leading denominator coefficient at 1. It is stable because its pole, (1 - t2) / (1 + t2),
    // lies inside the unit circle for positive t2.
    inverseShelf = { 1.0 / s.b0, s.a1 / s.b0, 0.0, s.b1 / s.b0, 0.0 };

    dcCoefficient = std::exp (-18.84955592153876 / oversampledRate); // 3 Hz at the oversampled rate

    glideLength = rampLength (fs, 30.0);
    // One shared length lets a single countdown, glideRemaining, cover all six ramps.
    for (auto* ramp : { &evenRamp, &oddRamp, &harmonicsRamp, &driveRamp, &toneRamp, &saturationRamp })
        ramp->setLength (glideLength);

    // The designed tone and drive are kept: a changed rate alone makes the next update redesign the bell.
    reset();
}

void ColourStage::reset() noexcept
{
    clearChannels();
    // Otherwise up to 32 old reductions would still leave the delay and colour the new signal.
    reductionRing = {};
    reductionIndex = 0;
    toneCounter = 0;
    initialised = false;
    compression = 0.0;
}

void ColourStage::clearChannels() noexcept
{
    for (auto& ch : channels)
        ch = ColourChannel {};
    // From here the cleared rings hold the histories. A flag left set would have the per-sample
    // path refill them from the old block lines.
    blockState.historyInStreams = {};
    blockState.inputInLine = {};
    atRest = true;
}

void ColourStage::setParameters (double even, double odd, double harmonicsMix,
                                 double driveDb, double toneHz, double saturationMix) noexcept
{
    // The ramp runs in ln(Hz), so equal steps are equal ratios: halfway from 100 to 10000 Hz is
    // 1000 Hz. The floor keeps the logarithm finite for zero or negative input.
    const auto logTone = std::log (std::max (toneHz, 20.0));

    if (! initialised)
    {
        glideRemaining = 0;
        evenRamp.snap (even);
        oddRamp.snap (odd);
        harmonicsRamp.snap (harmonicsMix);
        driveRamp.snap (driveDb);
        toneRamp.snap (logTone);
        saturationRamp.snap (saturationMix);
        updateTone();
        initialised = true;
        return;
    }

    evenRamp.setTarget (even);
    oddRamp.setTarget (odd);
    harmonicsRamp.setTarget (harmonicsMix);
    driveRamp.setTarget (driveDb);
    toneRamp.setTarget (logTone);
    saturationRamp.setTarget (saturationMix);

    // No glide outlasts a full length from now, which is what a changed target starts.
    for (const auto* ramp : { &evenRamp, &oddRamp, &harmonicsRamp, &driveRamp, &toneRamp, &saturationRamp })
        if (ramp->isGliding())
            glideRemaining = glideLength;
}

void ColourStage::updateTone() noexcept
{
    // An unmoved tone ramp gives the same tone again, so the exponential is only taken when it moved.
    const auto logTone = toneRamp.value();
    // lastLogTone starts as NaN, which equals nothing, so the first call takes the exponential.
    const auto tone = logTone == lastLogTone ? designedTone : std::exp (logTone);
    lastLogTone = logTone;
    if (tone != designedTone || oversampledRate != toneDesignRate)
    {
        designedTone = tone;
        toneDesignRate = oversampledRate;
        toneBell = matchedBell (tone, 9.0, 0.5, oversampledRate);
        const auto& b = toneBell;
        // Inverted like the shelf, and rebuilt together with the bell, since the two cancel only
        // while they share one design.
        inverseToneBell = { 1.0 / b.b0, b.a1 / b.b0, b.a2 / b.b0, b.b1 / b.b0, b.b2 / b.b0 };
        ++designCount;
    }

    const auto drive = driveRamp.value();
    if (drive != designedDrive)
    {
        designedDrive = drive;
        driveGain = gainFromDb (drive);
        levelMatchGain = levelMatch (driveGain);
        ++designCount;
    }
}

double ColourStage::levelMatch (double g) noexcept
{
    // Reference: Gaussian noise with a standard deviation of -18 dBFS RMS raised by 5 dB (about 0.1583).
    const auto d = g * 0.12589254117941673 * 0.7071067811865476 * 1.7782794100389228;

    double sumW = 0.0, sumWy = 0.0, sumWyy = 0.0;
    // Samples the Gaussian at 41 points, from -5 to +5 standard deviations in quarter steps; k =
    // 20 is the centre.
    for (int k = 0; k <= 40; ++k)
    {
        const auto x = k / 4.0 - 5.0;
        const auto w = std::exp (-x * x / 2.0);
        const auto y = shaper (x * d);
        sumW += w;
        sumWy += w * y;
        sumWyy += w * y * y;
    }

    // Dividing by sumW normalises the weights, so the density's constant and the step size drop
    // out. The mean is subtracted because the biased shaper produces an offset that is not part of
    // the level.
    const auto mean = sumWy / sumW;
    const auto variance = sumWyy / sumW - mean * mean;
    // Input deviation over output deviation: near 1 while the shaper is almost linear, rising as
    // tanh flattens. The floor keeps a zero or slightly negative variance out of the root and the
    // division.
    return d / std::sqrt (std::max (variance, 1e-12));
}

double ColourStage::shaper (double x) noexcept
{
    // At unit drive and level, the saturation's own steps.
    const auto& k = shaperConstants();
    // saturate() uses the same formula, so a change to it reaches the level match too.
    return colourFormulas::shaped (std::tanh (colourFormulas::shaperArgument (x, 1.0, kShaperBias)), k.offset, k.slope, 1.0, 1.0);
}


bool ColourStage::saturationSilent (const ColourChannel& ch) noexcept
{
    return ch.shelf[0] == 0.0 && ch.shelf[1] == 0.0 && ch.bell[0] == 0.0 && ch.bell[1] == 0.0
           && ch.inverseBell[0] == 0.0 && ch.inverseBell[1] == 0.0
           && ch.inverseShelf[0] == 0.0 && ch.inverseShelf[1] == 0.0;
}

bool ColourStage::silent (const ColourChannel& ch) noexcept
{
    // dcIn counts as well: while it is nonzero, a zero input still makes the blocker put out a
    // step of -dcIn.
    return ch.dcIn == 0.0 && ch.dcOut == 0.0 && ch.decimator.zeroRun == 0 && saturationSilent (ch);
}

// The filters do not run while saturation is off, so states left in them would never decay and
// would keep silent() false.
void ColourStage::clearSaturation (ColourChannel& ch) noexcept
{
    ch.shelf[0] = ch.shelf[1] = 0.0;
    ch.bell[0] = ch.bell[1] = 0.0;
    ch.inverseBell[0] = ch.inverseBell[1] = 0.0;
    ch.inverseShelf[0] = ch.inverseShelf[1] = 0.0;
}

bool ColourStage::saturationAtRest() const noexcept
{
    return saturationSilent (channels[0]) && saturationSilent (channels[1]);
}

void ColourStage::updateRest() noexcept
{
    // Both channels count, even when only one is being processed.
    atRest = silent (channels[0]) && silent (channels[1]);
}

double ColourStage::saturate (ColourChannel& ch, double v) const noexcept
{
    // The inverses run in mirrored order after the shaper, so the filters steer which frequencies
    // distort while their own response cancels.
    const auto a = filterSample (emphasisShelf, ch.shelf, v);
    const auto b = filterSample (toneBell, ch.bell, a);
    const auto& k = shaperConstants();
    const auto s = colourFormulas::shaped (std::tanh (colourFormulas::shaperArgument (b, driveGain, kShaperBias)), k.offset, k.slope,
                                           driveGain, levelMatchGain);
    const auto e = filterSample (inverseToneBell, ch.inverseBell, s);
    return filterSample (inverseShelf, ch.inverseShelf, e);
}


void ColourStage::renderScalar (double* frame, int n, const Amounts& a) noexcept
{
    const auto factor = kernel.factor;

    for (int k = 0; k < n; ++k)
    {
        auto& ch = channels[k];
        const auto x = frame[k];
        const auto clean = ch.clean.next (x);

        // Pushed even with no colour on, so that interpolation has true history when a colour
        // starts.
        OversamplerKernel::push (ch.interpolator, x);

        double y[OversamplerKernel::kMaxFactor] {};
        if (a.active)
        {
            double u[OversamplerKernel::kMaxFactor] {};
            kernel.interpolate (ch.interpolator, u);

            for (int p = 0; p < factor; ++p)
            {
                auto v = u[p];

                if (a.compression > 0.0)
                    v = colourFormulas::compressionColour (u[p], std::tanh (u[p]), a.compression);

                if (a.harmonics > 0.0)
                    v = colourFormulas::harmonicsColour (v, std::tanh (v), std::tanh (colourFormulas::kOddDrive * v), a.harmonics, a.odd,
                                                         a.even);

                if (a.saturation > 0.0)
                {
                    const auto w = saturate (ch, v);
                    // A crossfade: at 0.25 the result is three quarters v and one quarter
                    // saturated.
                    v = v + (w - v) * a.saturation;
                }

                // Only the departure from the interpolated input goes on, so an unchanged phase
                // contributes zero.
                y[p] = blockDc (ch, v - u[p]);
            }
        }
        else
        {
            // Zeros still run through the blocker and decimator until their tails end; stopping at
            // once would cut them off.
            for (int p = 0; p < factor; ++p)
                y[p] = blockDc (ch, 0.0);
        }

        const auto out = kernel.decimate (ch.decimator, y);

        // A saturation path that comes back on starts from rest.
        if (a.saturation <= 0.0)
            clearSaturation (ch);

        // The clean path's 64 samples match the interpolator's 32 plus the decimator's 32, so the
        // difference lands on the sample it came from.
        frame[k] = clean + out;
    }
}

} // namespace cvn
