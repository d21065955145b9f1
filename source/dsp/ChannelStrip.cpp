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
            readInput<c, w, false> (channels, offset, samples, detectors);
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
        delayDry (dry[ch], b.x[ch].data(), processedOnly ? nullptr : b.delayed[ch].data(), samples);

    // Each stage only needs its own state and this sample's input, so running them one after
    // another over the block gives what running them sample by sample gives. A stage whose
    // gains are all exactly 1 leaves the signal as it is.
    if (! gate.processEnvelopes (b.gain.data(), b.gain.data(), count))
        applyGain (b, samples);

    const auto compressorUnity = compressorInInput ? compressor.processAdvanced (detectors, b.gain.data(), b.reduction.data(), count)
                                                   : compressor.process (b.x[0].data(), b.x[1].data(), b.gain.data(), b.reduction.data(), count);
    if (! compressorUnity)
        applyGain (b, samples);

    for (size_t i = 0; i < samples; ++i)
    {
        const auto reduction = b.reduction[i];
        b.reduction[i] = reduction < 0.0 ? -reduction : 0.0; // the depth, positive
    }
    // Rounding to float keeps the order of values, so the largest rounded is the largest, rounded.
    reductionDepth = std::max (reductionDepth, static_cast<float> (BlockMath::largestMagnitude (b.reduction.data(), count)));

    eq.process (b.x[0].data(), b.x[1].data(), count, n);

    double* wet[2] = { b.x[0].data(), b.x[1].data() };
    colour.process (wet, n, b.reduction.data(), count);

    masterGain.next (b.master.data(), samples);
    bypassMix.next (b.mix.data(), samples);

    for (size_t ch = 0; ch < static_cast<size_t> (n); ++ch)
    {
        const auto& delayed = b.delayed[ch];
        auto& y = b.x[ch]; // the processed signal, mixed in place
        auto output = [&, out = channels[ch] + start] (auto mixed)
        {
            for (size_t i = 0; i < samples; ++i)
                y[i] = mixed (y[i] * b.master[i], delayed[i], b.mix[i]);
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<Sample> (y[i]);
            peaks[ch] = std::max (peaks[ch], static_cast<float> (BlockMath::largestMagnitude (y.data(), count)));
        };

        // Without bypass, as nearly always, the loop is free of the crossfade's branches.
        if (processedOnly)
            output ([] (double processed, double, double) { return processed; });
        else
            output ([] (double processed, double dryValue, double mix)
                    { return mix <= 0.0 ? processed : (mix >= 1.0 ? dryValue : processed + (dryValue - processed) * mix); });
    }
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

void ChannelStrip::delayDry (DryDelay& delay, const double* x, double* delayed, size_t count) noexcept
{
    // At most one block of kBlockLength <= kLatency samples, so no value is read after it is written.
    static_assert (kBlockLength <= kLatency);
    constexpr auto length = static_cast<size_t> (kLatency);
    const auto first = std::min (count, length - delay.index);
    if (delayed != nullptr)
    {
        std::copy_n (delay.ring.begin() + delay.index, first, delayed);
        std::copy_n (delay.ring.begin(), count - first, delayed + first);
    }
    std::copy_n (x, first, delay.ring.begin() + delay.index);
    std::copy_n (x + first, count - first, delay.ring.begin());
    delay.index = static_cast<uint32_t> ((delay.index + count) % length);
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
