/*
 * Runs a block of double-precision audio in place through a fixed chain: gate, compressor, four
 * peak filters per channel, then a waveshaper at a raised sample rate. prepare has to run before
 * process, since it sets the parameters and creates the oversampler, which is null until then.
 */
#include "ReferenceChain.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace cvn::bench
{
namespace
{
    // 12 dB into the shaper, scaled back after it.
    constexpr double kDrive = 3.981071705534972;

    double shape (double x) noexcept
    {
        // Dividing by the drive keeps the slope at 1 for small inputs and bounds the output near
        // 0.251 (1 / 3.98). An input of 0.5 gives tanh (1.99) / 3.98, about 0.242.
        return std::tanh (x * kDrive) / kDrive;
    }

    struct Band
    {
        double frequency, gainDb, q;
    };

    // The same four bands as the strip's everything-active benchmark.
    constexpr std::array<Band, 4> kBands { { { 120.0, 6.0, 0.7 }, { 800.0, -4.0, 1.5 }, { 4000.0, 3.0, 2.0 }, { 14000.0, -5.0, 0.5 } } };
} // namespace

struct ReferenceChain::Impl
{
    juce::dsp::NoiseGate<double> gate;
    juce::dsp::Compressor<double> compressor;
    // Indexed by channel, then band: this filter class holds the state of a single channel. There
    // is room for two channels, so process must not be given more.
    std::array<std::array<juce::dsp::IIR::Filter<double>, 4>, 2> bands;
    std::unique_ptr<juce::dsp::Oversampling<double>> oversampling;
    juce::dsp::WaveShaper<double> shaper { shape };
};

ReferenceChain::ReferenceChain() : impl (std::make_unique<Impl>()) {}

ReferenceChain::~ReferenceChain() = default;

void ReferenceChain::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec setup { sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (numChannels) };

    impl->gate.setThreshold (-30.0);
    impl->gate.setRatio (10.0);
    impl->gate.setAttack (1.0);
    impl->gate.setRelease (150.0);
    impl->gate.prepare (setup);

    impl->compressor.setThreshold (-24.0);
    impl->compressor.setRatio (4.0);
    impl->compressor.setAttack (10.0);
    impl->compressor.setRelease (150.0);
    impl->compressor.prepare (setup);

    const juce::dsp::ProcessSpec mono { sampleRate, setup.maximumBlockSize, 1 };
    for (auto& channel : impl->bands)
        for (size_t b = 0; b < kBands.size(); ++b)
        {
            const auto& band = kBands[b];
            // The table holds gains in dB but the filter takes a linear factor: 6 dB becomes about
            // 1.995. Coefficients are set before prepare, which sizes the filter's state from
            // their order.
            channel[b].coefficients = juce::dsp::IIR::Coefficients<double>::makePeakFilter (
                sampleRate, band.frequency, band.q, juce::Decibels::decibelsToGain (band.gainDb));
            channel[b].prepare (mono);
        }

    // The 2 counts doubling stages, not the factor: two stages give 4x.
    impl->oversampling = std::make_unique<juce::dsp::Oversampling<double>> (
        static_cast<size_t> (numChannels), 2, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true);
    impl->oversampling->initProcessing (setup.maximumBlockSize);
    impl->shaper.prepare (setup);
}

void ReferenceChain::process (double* const* channels, int numChannels, int numSamples) noexcept
{
    juce::dsp::AudioBlock<double> block (channels, static_cast<size_t> (numChannels), static_cast<size_t> (numSamples));
    juce::dsp::ProcessContextReplacing<double> context (block);

    impl->gate.process (context);
    impl->compressor.process (context);

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto channel = block.getSingleChannelBlock (c);
        juce::dsp::ProcessContextReplacing<double> channelContext (channel);
        for (auto& band : impl->bands[c])
            band.process (channelContext);
    }

    // The returned block lies in the oversampler's own buffer, so the shaped samples reach the
    // caller only through processSamplesDown.
    auto up = impl->oversampling->processSamplesUp (block);
    impl->shaper.process (juce::dsp::ProcessContextReplacing<double> (up));
    impl->oversampling->processSamplesDown (block);
}

} // namespace cvn::bench
