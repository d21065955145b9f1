#include "ChannelStrip.h"

#include "Decibels.h"
#include "MathConstants.h"
#include "SampleRate.h"

#include <algorithm>
#include <cmath>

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

    double sanitiseSample (double x) noexcept
    {
        return std::isfinite (x) ? std::clamp (x, -kSampleLimit, kSampleLimit) : 0.0;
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

    for (auto& band : bands)
        band.setLength (rampLength (fs, 30.0));

    for (auto& needle : vu)
        needle.dt = 1.0 / fs;

    masterGain.setLength (rampLength (fs, 20.0));
    bypassMix.setLength (rampLength (fs, 10.0));

    reset();
}

void ChannelStrip::reset() noexcept
{
    gate.reset();
    compressor.reset();
    colour.reset();

    for (auto& band : bands)
        band.reset();

    dry = {};
    for (auto& needle : vu)
        needle.position = needle.velocity = 0.0;

    eqUpdateCounter = 0;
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

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto& band = p.eq[b];
        const auto first = kFirstEqParameter + 3 * b;
        bands[b].setTargets ({ sanitise (band.frequency, kParameters[first].engine),
                               sanitise (band.gain, kParameters[first + 1].engine),
                               sanitise (band.q, kParameters[first + 2].engine) },
                             ! initialised);
    }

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
    for (auto& band : bands)
        band.update (sampleRate);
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

    // Both channels in one loop, so that their needles' recursions overlap.
    const auto offset = static_cast<size_t> (start);
    std::array<uint32_t, 2> dryIndex { dry[0].index, dry[1].index };
    for (size_t i = 0; i < samples; ++i)
    {
        for (size_t ch = 0; ch < static_cast<size_t> (n); ++ch)
        {
            const auto x = sanitiseSample (static_cast<double> (channels[ch][offset + i]));
            b.x[ch][i] = x;

            auto& ring = dry[ch].ring;
            b.delayed[ch][i] = ring[dryIndex[ch]];
            ring[dryIndex[ch]] = x;
            dryIndex[ch] = (dryIndex[ch] + 1) % kLatency;

            auto& needle = vu[ch];
            const auto acceleration = 179.56 * (std::abs (x) - needle.position) - 21.708 * needle.velocity;
            needle.velocity += acceleration * needle.dt;
            needle.position += needle.velocity * needle.dt;
            needle.position = flushTiny (needle.position);
            needle.velocity = flushTiny (needle.velocity);
        }
    }
    dry[0].index = dryIndex[0];
    dry[1].index = dryIndex[1];

    // Each stage only needs its own state and this sample's input, so running them one after
    // another over the block gives what running them sample by sample gives.
    for (size_t i = 0; i < samples; ++i)
        b.gain[i] = std::max (std::abs (b.x[0][i]), std::abs (b.x[1][i]));
    gate.process (b.gain.data(), b.gain.data(), count);
    for (size_t i = 0; i < samples; ++i)
    {
        b.x[0][i] *= b.gain[i];
        b.x[1][i] *= b.gain[i];
    }

    compressor.process (b.x[0].data(), b.x[1].data(), b.gain.data(), b.reduction.data(), count);
    for (size_t i = 0; i < samples; ++i)
    {
        b.x[0][i] *= b.gain[i];
        b.x[1][i] *= b.gain[i];
    }

    for (size_t i = 0; i < samples; ++i)
    {
        for (auto& band : bands)
            band.advance();

        if (eqUpdateCounter == 0)
            updateEq();
        eqUpdateCounter = (eqUpdateCounter + 1) % 16;

        double x[2] = { b.x[0][i], b.x[1][i] };
        for (auto& band : bands)
            if (band.active)
                band.process (x, n);
        b.x[0][i] = x[0];
        b.x[1][i] = x[1];

        const auto reduction = b.reduction[i];
        b.reduction[i] = reduction < 0.0 ? -reduction : 0.0; // the depth, positive
    }

    double* wet[2] = { b.x[0].data(), b.x[1].data() };
    colour.process (wet, n, b.reduction.data(), count);

    for (size_t i = 0; i < samples; ++i)
    {
        const auto m = masterGain.next();
        const auto mix = bypassMix.next();

        for (int c = 0; c < n; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            const auto processed = b.x[ch][i] * m;
            const auto delayed = b.delayed[ch][i];
            double out;
            if (mix <= 0.0)
                out = processed;
            else if (mix >= 1.0)
                out = delayed;
            else
                out = processed + (delayed - processed) * mix;

            channels[c][static_cast<size_t> (start) + i] = static_cast<Sample> (out);
            peaks[ch] = std::max (peaks[ch], std::abs (static_cast<float> (out)));
        }

        reductionDepth = std::max (reductionDepth, static_cast<float> (b.reduction[i]));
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
