#include "ChannelStrip.h"

#include <algorithm>
#include <cmath>

namespace cvn
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kSampleLimit = 64.0;

    /** A finite value limited to [lo, hi]; NaN and infinities give `fallback`. */
    double sanitise (double v, double lo, double hi, double fallback) noexcept
    {
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    }

    double masterGainFor (double db) noexcept
    {
        if (! std::isfinite (db))
            return 1.0;
        if (db <= -89.95)
            return 0.0;
        db = std::min (db, 12.0);
        return db == 0.0 ? 1.0 : std::pow (10.0, db / 20.0);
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
    const auto fs = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 768000.0) : 48000.0;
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
    gate.setParameters (sanitise (p.gateThreshold, -60.0, 0.0, -40.0),
                        sanitise (p.gateRange, 0.0, 60.0, 0.0),
                        sanitise (p.gateAttack, 0.1, 100.0, 1.0),
                        sanitise (p.gateRelease, 10.0, 2000.0, 150.0));

    compressor.setParameters (sanitise (p.compThreshold, -60.0, 0.0, -18.0),
                              sanitise (p.compRatio, 1.0, 10.0, 1.0),
                              sanitise (p.compAttack, 0.1, 100.0, 10.0),
                              sanitise (p.compRelease, 10.0, 2000.0, 150.0),
                              sanitise (p.compKnee, 0.0, 12.0, 6.0),
                              sanitise (p.compMakeup, 0.0, 24.0, 0.0));

    colour.setParameters (sanitise (p.harmonicsEven, 0.0, 1.0, 0.0),
                          sanitise (p.harmonicsOdd, 0.0, 1.0, 0.0),
                          sanitise (p.harmonicsMix, 0.0, 1.0, 0.0),
                          sanitise (p.satDrive, 0.0, 24.0, 0.0),
                          sanitise (p.satTone, 100.0, 10000.0, 1000.0),
                          sanitise (p.satMix, 0.0, 1.0, 0.0));

    const auto gain = masterGainFor (p.masterLevel);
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
        bands[b].setTargets ({ sanitise (band.frequency, 20.0, 20000.0, 1000.0),
                               sanitise (band.gain, -18.0, 18.0, 0.0),
                               sanitise (band.q, 0.3, 10.0, 0.7) },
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

    for (int i = 0; i < numSamples; ++i)
    {
        double x[2] = { 0.0, 0.0 };
        double delayed[2] = { 0.0, 0.0 };

        for (int c = 0; c < n; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            x[c] = sanitiseSample (static_cast<double> (channels[c][i]));

            auto& line = dry[ch];
            delayed[c] = line.ring[line.index];
            line.ring[line.index] = x[c];
            line.index = (line.index + 1) % kLatency;

            auto& needle = vu[ch];
            const auto acceleration = 179.56 * (std::abs (x[c]) - needle.position) - 21.708 * needle.velocity;
            needle.velocity += acceleration * needle.dt;
            needle.position += needle.velocity * needle.dt;
            needle.position = flushTiny (needle.position);
            needle.velocity = flushTiny (needle.velocity);
        }

        const auto gateGain = gate.process (std::max (std::abs (x[0]), std::abs (x[1])));
        x[0] *= gateGain;
        x[1] *= gateGain;

        const auto compGain = compressor.process (x[0], x[1]);
        x[0] *= compGain;
        x[1] *= compGain;

        const auto reduction = compressor.reduction();

        for (auto& band : bands)
            band.advance();

        if (eqUpdateCounter == 0)
            updateEq();
        eqUpdateCounter = (eqUpdateCounter + 1) % 16;

        for (auto& band : bands)
            if (band.active)
                band.process (x, n);

        const auto depth = reduction < 0.0 ? -reduction : 0.0;
        colour.process (x, n, depth);

        const auto m = masterGain.next();
        const auto b = bypassMix.next();

        for (int c = 0; c < n; ++c)
        {
            const auto wet = x[c] * m;
            double out;
            if (b <= 0.0)
                out = wet;
            else if (b >= 1.0)
                out = delayed[c];
            else
                out = wet + (delayed[c] - wet) * b;

            channels[c][i] = static_cast<Sample> (out);
            peaks[static_cast<size_t> (c)] = std::max (peaks[static_cast<size_t> (c)], std::abs (static_cast<float> (out)));
        }

        reductionDepth = std::max (reductionDepth, static_cast<float> (depth));
    }

    publishMeters (n, reductionDepth, peaks);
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
