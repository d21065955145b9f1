/*
 * Feeds audio through a processor block by block and measures levels, gain reduction, gate time
 * and speed on the way. `renderStream` does the work: it prepares the processor, then reads, pads
 * and processes each block in place and hands what remains after the latency to the sink.
 * `renderOffline` wraps it with a sink that fills a buffer and watches the stop flag.
 */
#include "OfflineRender.h"

#include <chrono>

namespace cvn::render
{

// `n` counts frames per channel but `samples` counts values across channels: 512 stereo frames add
// 1024, so `rms()` averages over both channels together.
void Levels::add (const juce::AudioBuffer<float>& audio, int start, int n)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (const auto x : juce::Span (audio.getReadPointer (c, start), static_cast<size_t> (n)))
        {
            peak = juce::jmax (peak, std::abs (x));
            sumOfSquares += static_cast<double> (x) * x;
        }
    samples += static_cast<juce::int64> (n) * audio.getNumChannels();
}

void prepareFor (CorvaneProcessor& processor, int channels, double sampleRate, int blockSize)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The call stays outside `jassert`, which does not evaluate its argument in release builds.
    [[maybe_unused]] const auto accepted = processor.setBusesLayout (layout);
    jassert (accepted);

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

bool renderStream (CorvaneProcessor& processor,
                   AudioInput& input,
                   int blockSize,
                   bool keepLatency,
                   const AudioSink& sink,
                   const std::function<void (double)>& progress,
                   RenderStats& stats,
                   juce::String& error)
{
    const auto channels = input.channels();
    const auto length = input.length();
    prepareFor (processor, channels, input.sampleRate(), blockSize);

    stats = {};
    stats.latencySamples = processor.getLatencySamples();
    // With 1000 input frames and a latency of 64, 1064 frames run and the first 64 are dropped,
    // leaving 1000. With `keepLatency`, 1000 run and all are kept.
    const juce::int64 skip = keepLatency ? 0 : stats.latencySamples;
    const auto total = length + skip; // the input, then silence to flush the latency

    juce::AudioBuffer<float> block (channels, blockSize);
    processor.strip.gainReductionDb.exchange (0.0f);
    juce::MidiBuffer midi;
    juce::int64 closedSamples = 0;
    std::chrono::steady_clock::duration processing {};
    auto ok = true;

    for (juce::int64 start = 0; start < total && ok; start += blockSize)
    {
        const auto n = static_cast<int> (juce::jmin<juce::int64> (blockSize, total - start));
        // For 1000 input frames, 64 of latency and blocks of 512, the passes take 512 of 512, 488
        // of 512 and 0 of 40 frames from the input; the lower limit keeps the last from going
        // negative.
        const auto fromInput = static_cast<int> (juce::jlimit<juce::int64> (0, n, length - start));
        block.setSize (channels, n, false, false, true);
        if (fromInput > 0)
        {
            if (! input.read (block, fromInput, error))
                return false;
            stats.input.add (block, 0, fromInput);
        }
        // The buffer is reused and still holds earlier output, so the part past the input must be
        // silenced before processing.
        for (int c = 0; c < channels; ++c)
            block.clear (c, fromInput, n - fromInput);

        const auto started = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        processing += std::chrono::steady_clock::now() - started;

        stats.deepestReductionDb = juce::jmax (stats.deepestReductionDb, processor.strip.gainReductionDb.exchange (0.0f));
        // The gate is read once, after the block, and that state stands for all its input frames;
        // flushed silence is not counted.
        if (! processor.strip.gateOpen.load())
            closedSamples += fromInput;

        // The first `skip` frames out are the latency's silence.
        const auto dropped = static_cast<int> (juce::jlimit<juce::int64> (0, n, skip - start));
        // A block can be dropped whole: with 64 frames to skip and blocks of 32, the sink is first
        // called on the third.
        if (dropped < n)
        {
            stats.output.add (block, dropped, n - dropped);
            ok = sink (block, dropped, n - dropped);
        }
        if (progress)
            progress (static_cast<double> (start + n) / static_cast<double> (total));
    }

    processor.releaseResources();
    stats.processingSeconds = std::chrono::duration<double> (processing).count();
    stats.gateClosedSeconds = static_cast<double> (closedSamples) / input.sampleRate();
    if (! ok && error.isEmpty())
        error = "the render was stopped";
    return ok;
}

RenderResult renderOffline (CorvaneProcessor& processor,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            int blockSize,
                            bool keepLatency,
                            const std::function<void (double)>& progress,
                            const std::atomic<bool>& stop)
{
    RenderResult result;
    // Both latency modes deliver at most the input's length, so `collect` cannot write past the
    // end. After a stop, the frames from `written` on are never filled.
    result.output.setSize (input.getNumChannels(), input.getNumSamples());
    int written = 0;
    const auto collect = [&] (const juce::AudioBuffer<float>& audio, int start, int n)
    {
        if (stop.load())
            return false;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            result.output.copyFrom (c, written, audio, c, start, n);
        written += n;
        return true;
    };

    RenderStats stats;
    juce::String error;
    auto source = openBuffer (input, sampleRate);
    result.cancelled = ! renderStream (processor, *source, blockSize, keepLatency, collect, progress, stats, error);
    result.latencySamples = stats.latencySamples;
    return result;
}

} // namespace cvn::render
