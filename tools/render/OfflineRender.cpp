#include "OfflineRender.h"

#include <chrono>

namespace cvn::render
{

void prepareFor (CorvaneProcessor& processor, int channels, double sampleRate, int blockSize)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    [[maybe_unused]] const auto accepted = processor.setBusesLayout (layout);
    jassert (accepted);

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

RenderResult renderOffline (CorvaneProcessor& processor,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            int blockSize,
                            bool keepLatency,
                            const std::function<void (double)>& progress,
                            const std::atomic<bool>& stop)
{
    const auto channels = input.getNumChannels();
    const auto length = input.getNumSamples();
    prepareFor (processor, channels, sampleRate, blockSize);

    RenderResult result;
    result.latencySamples = processor.getLatencySamples();
    const auto skip = keepLatency ? 0 : result.latencySamples;
    const auto total = length + skip;

    // The input followed by silence to flush the latency; rendered in place.
    juce::AudioBuffer<float> work (channels, total);
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, input, c, 0, length);

    processor.strip.gainReductionDb.exchange (0.0f);
    juce::MidiBuffer midi;
    juce::int64 closedSamples = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int start = 0; start < total; start += blockSize)
    {
        if (stop.load())
        {
            result.cancelled = true;
            break;
        }

        const auto n = juce::jmin (blockSize, total - start);
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, start, n);
        processor.processBlock (block, midi);

        result.deepestReductionDb = juce::jmax (result.deepestReductionDb, processor.strip.gainReductionDb.exchange (0.0f));
        if (! processor.strip.gateOpen.load())
            closedSamples += juce::jlimit (0, n, length - start);

        if (progress)
            progress (static_cast<double> (start + n) / total);
    }

    result.processingSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    processor.releaseResources();

    result.gateClosedSeconds = static_cast<double> (closedSamples) / sampleRate;
    result.output.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        result.output.copyFrom (c, 0, work, c, skip, length);
    return result;
}

} // namespace cvn::render
