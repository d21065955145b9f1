#include "ChannelStrip.h"

#include "Decibels.h"
#include "MathConstants.h"
#include "SampleRate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace cvn
{
namespace
{
    constexpr double kSampleLimit = 64.0;

    /** A finite value limited to the parameter's engine limits; NaN and infinities give its fallback. */
    double sanitise (double v, const EngineLimits& limits) noexcept
    {
        return std::isfinite (v) ? std::clamp (v, limits.lowest, limits.highest) : limits.fallback;
    }

    template <size_t Index>
    double sanitise (double v) noexcept
    {
        return sanitise (v, kParameters[Index].engine);
    }

    /** The gain of a sanitised master level: silence at the bottom of the fader. */
    double masterGainFor (double db) noexcept
    {
        if (db <= -89.95)
            return 0.0;
        return gainFromDb (db);
    }

    /** std::isfinite (x) ? std::clamp (x, -kSampleLimit, kSampleLimit) : 0, in each lane. */
    pairLanes::Pair sanitiseSamples (pairLanes::Pair x) noexcept
    {
        using namespace pairLanes;
        const auto limited = smaller (larger (x, both (-kSampleLimit)), both (kSampleLimit));
        return select (magnitude (x) < both (std::numeric_limits<double>::infinity()), limited, both (0.0));
    }

    /** Each lane's magnitude, or infinity where it is zero: their smallest is the smallest nonzero. */
    pairLanes::Pair zeroAsInfinity (pairLanes::Pair magnitudes) noexcept
    {
        using namespace pairLanes;
        const auto infinityBits = reinterpret_cast<PairMask> (both (std::numeric_limits<double>::infinity()));
        return reinterpret_cast<Pair> (reinterpret_cast<PairMask> (magnitudes) | ((magnitudes == both (0.0)) & infinityBits));
    }

    /** Raises an atomic maximum without ever lowering it; the reader clears it by exchange. */
    void raiseTo (std::atomic<float>& target, float value) noexcept
    {
        auto stored = target.load();
        while (stored < value && ! target.compare_exchange_weak (stored, value))
        {
        }
    }
} // namespace

void ChannelStrip::prepare (double newSampleRate) noexcept
{
    const auto fs = supportedSampleRate (newSampleRate);
    sampleRate = fs;

    gate.prepare (fs);
    compressor.prepare (fs);
    colour.prepare (fs);

    eq.prepare (fs, rampLength (fs, 30.0));

    vuDt = 1.0 / fs;
    vuMotion.prepare (vuDt);

    masterGain.setLength (rampLength (fs, 20.0));
    bypassMix.setLength (rampLength (fs, 10.0));

    reset();
}

void ChannelStrip::reset() noexcept
{
    gate.reset();
    compressor.reset();
    colour.reset();

    eq.reset();

    dry = {};
    for (auto& needle : vu)
        needle.position = needle.velocity = 0.0;

    initialised = false;

    inputVuDb.exchange (-60.0f);
    gainReductionDb.exchange (0.0f);
    peakLeft.exchange (0.0f);
    peakRight.exchange (0.0f);
    gateOpen.exchange (true);
}

void ChannelStrip::setTargets (const Parameters& p) noexcept
{
    gate.setParameters (sanitise<parameterIndex ("gate.threshold")> (p.gateThreshold),
                        sanitise<parameterIndex ("gate.range")> (p.gateRange),
                        sanitise<parameterIndex ("gate.attack")> (p.gateAttack),
                        sanitise<parameterIndex ("gate.release")> (p.gateRelease));

    compressor.setParameters (sanitise<parameterIndex ("compressor.threshold")> (p.compThreshold),
                              sanitise<parameterIndex ("compressor.ratio")> (p.compRatio),
                              sanitise<parameterIndex ("compressor.attack")> (p.compAttack),
                              sanitise<parameterIndex ("compressor.release")> (p.compRelease),
                              sanitise<parameterIndex ("compressor.knee")> (p.compKnee),
                              sanitise<parameterIndex ("compressor.makeup")> (p.compMakeup));

    colour.setParameters (sanitise<parameterIndex ("harmonics.even")> (p.harmonicsEven),
                          sanitise<parameterIndex ("harmonics.odd")> (p.harmonicsOdd),
                          sanitise<parameterIndex ("harmonics.mix")> (p.harmonicsMix),
                          sanitise<parameterIndex ("saturation.drive")> (p.satDrive),
                          sanitise<parameterIndex ("saturation.tone")> (p.satTone),
                          sanitise<parameterIndex ("saturation.mix")> (p.satMix));

    const auto gain = masterGainFor (sanitise<parameterIndex ("master.level")> (p.masterLevel));
    const auto mix = p.bypassed ? 1.0 : 0.0;

    if (! initialised)
    {
        masterGain.snap (gain);
        bypassMix.snap (mix);
    }
    else
    {
        masterGain.setTarget (gain);
        bypassMix.setTarget (mix);
    }

    std::array<EqBand, 4> eqBands;
    for (size_t b = 0; b < eqBands.size(); ++b)
    {
        const auto& band = p.eq[b];
        const auto first = kFirstEqParameter + 3 * b;
        eqBands[b] = { sanitise (band.frequency, kParameters[first].engine), sanitise (band.gain, kParameters[first + 1].engine),
                       sanitise (band.q, kParameters[first + 2].engine) };
    }
    eq.setTargets (eqBands, ! initialised);

    initialised = true;
}

void ChannelStrip::process (float* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept
{
    render (channels, numChannels, numSamples, params);
}

void ChannelStrip::process (double* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept
{
    render (channels, numChannels, numSamples, params);
}

void ChannelStrip::updateEq() noexcept
{
    eq.redesign();
}

double ChannelStrip::eqMagnitude (const std::array<EqBand, 4>& eq, double frequency, double fs) noexcept
{
    double magnitude = 1.0;
    for (const auto& band : eq)
        magnitude *= matchedBell (band.frequency, band.gain, band.q, fs).magnitude (frequency, fs);
    return magnitude;
}

template <typename Sample>
void ChannelStrip::render (Sample* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept
{
    if (numSamples <= 0 || numChannels <= 0 || channels == nullptr || channels[0] == nullptr)
        return;

    const int n = (numChannels >= 2 && channels[1] != nullptr) ? 2 : 1;

    setTargets (params);

    float reductionDepth = 0.0f;
    std::array<float, 2> peaks { 0.0f, 0.0f };

    for (int start = 0; start < numSamples; start += kBlockLength)
    {
        const auto count = std::min (kBlockLength, numSamples - start);
        renderBlock (channels, n, start, count, reductionDepth, peaks);
    }

    publishMeters (n, reductionDepth, peaks);
}

template <typename Sample>
void ChannelStrip::renderBlock (Sample* const* channels, int n, int start, int count,
                                float& reductionDepth, std::array<float, 2>& peaks) noexcept
{
    auto& b = block;
    const auto samples = static_cast<size_t> (count);

    if (n < 2)
        std::fill_n (b.x[1].begin(), samples, 0.0);

    const auto offset = static_cast<size_t> (start);
    const auto compressorInInput = gate.passesUnity() && compressor.levelUnused();
    auto detectors = compressor.detectorState();
    auto read = [&] (auto channelCount, auto withCompressor)
    {
        constexpr size_t c = decltype (channelCount)::value;
        constexpr bool w = decltype (withCompressor)::value;
        if (needlesInBlocks)
        {
            readInputUnflushed<c, w> (channels, offset, samples, detectors);
            for (size_t ch = 0; ch < c; ++ch)
                vuMotion.advance (vu[ch], b.x[ch].data(), samples);
        }
        else
        {
            readInput<c, w, true> (channels, offset, samples, detectors);
        }
    };
    using One = std::integral_constant<size_t, 1>;
    using Two = std::integral_constant<size_t, 2>;
    if (n == 2)
        compressorInInput ? read (Two {}, std::true_type {}) : read (Two {}, std::false_type {});
    else
        compressorInInput ? read (One {}, std::true_type {}) : read (One {}, std::false_type {});

    // Without bypass, as nearly always, the dry path only needs to be kept, not read.
    const auto processedOnly = ! bypassMix.isGliding() && bypassMix.value() <= 0.0;
    for (size_t ch = 0; ch < static_cast<size_t> (n); ++ch)
        dry[ch].pass (b.x[ch].data(), processedOnly ? nullptr : b.delayed[ch].data(), samples);

    // Each stage only needs its own state and this sample's input, so running them one after
    // another over the block gives what running them sample by sample gives. A stage whose
    // gains are all exactly 1 leaves the signal as it is.
    if (! gate.processEnvelopes (b.gain.data(), b.gain.data(), count))
        applyGain (b, samples);

    const auto compressorUnity = compressorInInput ? compressor.processAdvanced (detectors, b.gain.data(), b.reduction.data(), count)
                                                   : compressor.process (b.x[0].data(), b.x[1].data(), b.gain.data(), b.reduction.data(), count);
    if (! compressorUnity)
        applyGain (b, samples);

    // Rounding to float keeps the order of values, so the largest rounded is the largest, rounded.
    // A compressor at rest handed out zeros, which are their own depths.
    if (! compressor.restedThroughLastBlock())
        reductionDepth = std::max (reductionDepth, static_cast<float> (depthsOf (b.reduction.data(), samples)));

    eq.process (b.x[0].data(), b.x[1].data(), count, n);

    double* wet[2] = { b.x[0].data(), b.x[1].data() };
    colour.process (wet, n, b.reduction.data(), count);

    // A steady master needs no gain per sample, and at unity no multiplication: y * 1 is y.
    const auto steadyMaster = processedOnly && ! masterGain.isGliding();
    const auto master = masterGain.value();
    if (! steadyMaster)
        masterGain.next (b.master.data(), samples);
    if (! processedOnly)
        bypassMix.next (b.mix.data(), samples);

    for (size_t ch = 0; ch < static_cast<size_t> (n); ++ch)
    {
        const auto& delayed = b.delayed[ch];
        auto& y = b.x[ch]; // the processed signal, mixed in place
        auto output = [&, out = channels[ch] + start] (auto mixed)
        {
            for (size_t i = 0; i < samples; ++i)
                y[i] = mixed (y[i], i);
            peaks[ch] = std::max (peaks[ch], static_cast<float> (copyOut (y.data(), out, samples)));
        };

        // Without bypass, as nearly always, the loop is free of the crossfade's branches.
        if (steadyMaster && master == 1.0)
            output ([] (double processed, size_t) { return processed; });
        else if (steadyMaster)
            output ([master] (double processed, size_t) { return processed * master; });
        else if (processedOnly)
            output ([&] (double processed, size_t i) { return processed * b.master[i]; });
        else
            output ([&] (double processed, size_t i)
                    {
                        const auto level = processed * b.master[i], dryValue = delayed[i], mix = b.mix[i];
                        return mix <= 0.0 ? level : (mix >= 1.0 ? dryValue : level + (dryValue - level) * mix);
                    });
    }
}

double ChannelStrip::depthsOf (double* reductions, size_t count) noexcept
{
    // Two running maxima of values never below zero: the largest, whichever comes first.
    using namespace pairLanes;
    auto deepest = both (0.0);
    size_t i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const Pair reduction { reductions[i], reductions[i + 1] };
        const auto depth = select (reduction < both (0.0), -reduction, both (0.0));
        reductions[i] = depth[0];
        reductions[i + 1] = depth[1];
        deepest = select (depth > deepest, depth, deepest);
    }
    auto largest = deepest[1] > deepest[0] ? deepest[1] : deepest[0];
    for (; i < count; ++i)
    {
        const auto reduction = reductions[i];
        reductions[i] = reduction < 0.0 ? -reduction : 0.0;
        largest = reductions[i] > largest ? reductions[i] : largest;
    }
    return largest;
}

template <typename Sample>
double ChannelStrip::copyOut (const double* y, Sample* out, size_t count) noexcept
{
    // Four running maxima, as BlockMath::largestMagnitude keeps them: the largest of the same
    // values, whichever comes first, NaN passed over alike.
    using namespace pairLanes;
    Pair high[2] = { both (0.0), both (0.0) };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (size_t h = 0; h < 2; ++h)
        {
            const Pair v { y[i + 2 * h], y[i + 2 * h + 1] };
            out[i + 2 * h] = static_cast<Sample> (v[0]);
            out[i + 2 * h + 1] = static_cast<Sample> (v[1]);
            const auto m = magnitude (v);
            high[h] = select (m > high[h], m, high[h]);
        }
    double largest = 0.0;
    for (const auto& h : high)
        for (int lane = 0; lane < 2; ++lane)
            largest = h[lane] > largest ? h[lane] : largest;
    for (; i < count; ++i)
    {
        out[i] = static_cast<Sample> (y[i]);
        const auto m = std::abs (y[i]);
        largest = m > largest ? m : largest;
    }
    return largest;
}

template <size_t Channels, bool WithCompressor, bool StepNeedles, typename Sample>
void ChannelStrip::readInput (Sample* const* channels, size_t offset, size_t count, Compressor::Detectors& detectors) noexcept
{
    auto& b = block;

    // The states in locals, so that the recursions stay in registers.
    std::array<double, Channels> position, velocity;
    for (size_t c = 0; c < Channels; ++c)
    {
        position[c] = vu[c].position;
        velocity[c] = vu[c].velocity;
    }
    const auto dt = vuDt;
    auto envelope = gate.envelopeState();
    using pairLanes::Pair;
    Pair peaks { detectors.peak[0], detectors.peak[1] }, meanSquares { detectors.meanSquare[0], detectors.meanSquare[1] };

    for (size_t i = 0; i < count; ++i)
    {
        // Both channels side by side; a mono strip's channel 2 is silent.
        const Pair x = sanitiseSamples (Pair { static_cast<double> (channels[0][offset + i]),
                                               Channels == 2 ? static_cast<double> (channels[Channels - 1][offset + i]) : 0.0 });
        const auto magnitudes = pairLanes::magnitude (x);
        for (size_t c = 0; c < Channels; ++c)
        {
            b.x[c][i] = x[c];
            if constexpr (StepNeedles)
                VuNeedle::step (position[c], velocity[c], magnitudes[c], dt);
        }

        // The larger magnitude (from zero up, but a magnitude is never below zero).
        envelope = gate.nextEnvelope (envelope, larger (magnitudes[0], magnitudes[1]));
        b.gain[i] = envelope;

        if constexpr (WithCompressor)
            compressor.advance (peaks, meanSquares, x);
    }

    if constexpr (StepNeedles)
        for (size_t c = 0; c < Channels; ++c)
        {
            vu[c].position = position[c];
            vu[c].velocity = velocity[c];
        }
    if constexpr (WithCompressor)
        detectors = { { peaks[0], peaks[1] }, { meanSquares[0], meanSquares[1] } };
}

template <size_t Channels, bool WithCompressor, typename Sample>
void ChannelStrip::readInputUnflushed (Sample* const* channels, size_t offset, size_t count, Compressor::Detectors& detectors) noexcept
{
    using namespace pairLanes;
    auto& b = block;

    // The steps by value and the states in locals, so that the recursions stay in registers.
    const auto envelopeStep = gate.riseOrDecay();
    const auto detectorStep = compressor.detectorStep();
    const auto startEnvelope = gate.envelopeState();
    const Pair startPeaks { detectors.peak[0], detectors.peak[1] }, startMeanSquares { detectors.meanSquare[0], detectors.meanSquare[1] };
    auto envelope = startEnvelope;
    auto peaks = startPeaks, meanSquares = startMeanSquares;
    auto quietest = both (std::numeric_limits<double>::infinity()); // of the nonzero magnitudes

    for (size_t i = 0; i < count; ++i)
    {
        // Both channels side by side; a mono strip's channel 2 is silent.
        const Pair x = sanitiseSamples (Pair { static_cast<double> (channels[0][offset + i]),
                                               Channels == 2 ? static_cast<double> (channels[Channels - 1][offset + i]) : 0.0 });
        const auto magnitudes = magnitude (x);
        for (size_t c = 0; c < Channels; ++c)
            b.x[c][i] = x[c];
        quietest = smaller (quietest, zeroAsInfinity (magnitudes));

        // The larger magnitude (from zero up, but a magnitude is never below zero).
        b.gain[i] = envelope = envelopeStep (envelope, larger (magnitudes[0], magnitudes[1]));

        if constexpr (WithCompressor)
            detectorStep (peaks, meanSquares, x);
    }

    const auto quietestInput = smaller (quietest[0], quietest[1]);
    auto clear = gate.staysClearOfFlush (startEnvelope, quietestInput);
    if constexpr (WithCompressor)
        clear = clear && compressor.staysClearOfFlush (startPeaks, startMeanSquares, quietestInput);
    if (! clear)
    {
        // A state may have come within the flush's threshold of zero: the recursions as they are.
        readInput<Channels, WithCompressor, false> (channels, offset, count, detectors);
        return;
    }
    if constexpr (WithCompressor)
        detectors = { { peaks[0], peaks[1] }, { meanSquares[0], meanSquares[1] } };
}

void ChannelStrip::applyGain (BlockBuffers& b, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        b.x[0][i] *= b.gain[i];
        b.x[1][i] *= b.gain[i];
    }
}

void ChannelStrip::publishMeters (int numChannels, float reductionDepth, const std::array<float, 2>& peaks) noexcept
{
    auto reading = [] (const VuNeedle& needle)
    {
        return 20.0 * std::log10 (std::max (1e-12, std::max (needle.position, 0.0) * kPi * 0.5)) + 18.0;
    };

    auto vuDb = reading (vu[0]);
    if (numChannels == 2)
        vuDb = std::max (vuDb, reading (vu[1]));
    inputVuDb.store (static_cast<float> (std::max (vuDb, -60.0)));

    gateOpen.store (gate.isOpen());

    raiseTo (gainReductionDb, reductionDepth);
    raiseTo (peakLeft, peaks[0]);
    raiseTo (peakRight, numChannels == 2 ? peaks[1] : peaks[0]);
}

} // namespace cvn
