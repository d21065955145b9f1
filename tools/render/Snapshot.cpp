#include "Snapshot.h"

#include "OfflineRender.h"
#include "PluginEditor.h"

#include <memory>
#include <numeric>
#include <vector>

namespace cvn::render
{

std::optional<juce::int64> loudestMoment (AudioInput& input, juce::String& error)
{
    const auto rate = input.sampleRate();
    const auto length = input.length();
    const auto window = juce::jmax (1, static_cast<int> (rate * 0.3));
    const auto hop = juce::jmax (1, static_cast<int> (rate * 0.01));
    const auto earliest = juce::jmin (length, static_cast<juce::int64> (juce::jmax (window, static_cast<int> (rate))));

    // The energy of each of the last `window` frames, and their sum, kept as the input streams by.
    std::vector<double> energies (static_cast<size_t> (window), 0.0);
    double sum = 0.0;
    auto best = length;
    auto loudest = -1.0;
    juce::int64 frame = 0;
    auto nextEnd = earliest;
    int ends = 0;

    constexpr int kChunk = 4096;
    juce::AudioBuffer<float> block (input.channels(), kChunk);
    while (frame < length)
    {
        const auto n = static_cast<int> (juce::jmin<juce::int64> (kChunk, length - frame));
        if (! input.read (block, n, error))
            return std::nullopt;
        for (int i = 0; i < n; ++i, ++frame)
        {
            double energy = 0.0;
            for (int c = 0; c < block.getNumChannels(); ++c)
                energy += static_cast<double> (block.getSample (c, i)) * block.getSample (c, i);
            auto& slot = energies[static_cast<size_t> (frame % window)];
            sum += energy - slot;
            slot = energy;

            if (frame + 1 == nextEnd)
            {
                // Summed afresh now and then: a running sum drifts over hours of audio.
                if (++ends % 1024 == 0)
                    sum = std::accumulate (energies.begin(), energies.end(), 0.0);
                if (sum > loudest)
                {
                    loudest = sum;
                    best = nextEnd;
                }
                nextEnd += hop;
            }
        }
    }
    return best;
}

std::optional<juce::Image> snapshotEditor (CorvaneProcessor& processor, AudioInput& input, juce::int64 stopAt, int blockSize,
                                           int width, juce::String& error)
{
    if (! input.rewind (error))
        return std::nullopt;
    const auto channels = input.channels();
    const auto sampleRate = input.sampleRate();
    prepareFor (processor, channels, sampleRate, blockSize);

    // The editor opens at the width its host last stored.
    processor.storeEditorWidth (width);
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<CorvaneEditor*> (opened.get());
    jassert (editor != nullptr);

    // The meters are ticked here, in step with the audio rather than with the clock, which
    // runs far faster offline than the editor's own timer would.
    editor->stopTimer();
    constexpr double kTick = 1.0 / 30.0;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    auto nextTick = sampleRate * kTick;

    for (juce::int64 start = 0; start < stopAt;)
    {
        // A block never spans a tick, so that every tick sees fresh audio.
        const auto toTick = juce::jmax<juce::int64> (1, static_cast<juce::int64> (std::ceil (nextTick)) - start);
        const auto n = static_cast<int> (juce::jmin<juce::int64> (blockSize, stopAt - start, toTick));
        block.setSize (channels, n, false, false, true);
        if (! input.read (block, n, error))
            return std::nullopt;
        processor.processBlock (block, midi);
        start += n;

        if (static_cast<double> (start) >= nextTick)
        {
            editor->refreshMeters (kTick);
            nextTick += sampleRate * kTick;
        }
    }

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    opened.reset();
    processor.releaseResources();
    return image;
}

std::optional<juce::MemoryBlock> encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! image.isValid() || ! png.writeImageToStream (image, encoded))
        return std::nullopt;
    return encoded.getMemoryBlock();
}

} // namespace cvn::render
