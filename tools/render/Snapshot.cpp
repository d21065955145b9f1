#include "Snapshot.h"

#include "AudioFiles.h"
#include "OfflineRender.h"
#include "PluginEditor.h"

#include <memory>

namespace cvn::render
{

int loudestMoment (const juce::AudioBuffer<float>& input, double sampleRate)
{
    const auto length = input.getNumSamples();
    const auto window = juce::jmax (1, static_cast<int> (sampleRate * 0.3));
    const auto hop = juce::jmax (1, static_cast<int> (sampleRate * 0.01));
    const auto earliest = juce::jmin (length, juce::jmax (window, static_cast<int> (sampleRate)));

    auto best = length;
    auto loudest = -1.0;
    for (auto end = earliest; end <= length; end += hop)
    {
        const auto start = juce::jmax (0, end - window);
        double sum = 0.0;
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = start; i < end; ++i)
                sum += static_cast<double> (input.getSample (c, i)) * input.getSample (c, i);
        if (sum > loudest)
        {
            loudest = sum;
            best = end;
        }
    }
    return best;
}

juce::Image snapshotEditor (CorvaneProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                            int blockSize, int width)
{
    const auto channels = input.getNumChannels();
    prepareFor (processor, channels, sampleRate, blockSize);

    // The editor opens at the width its host last stored.
    processor.apvts.state.setProperty ("editorWidth", width, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<CorvaneEditor*> (opened.get());
    jassert (editor != nullptr);

    // The meters are ticked here, in step with the audio rather than with the clock, which
    // runs far faster offline than the editor's own timer would.
    editor->stopTimer();
    constexpr double kTick = 1.0 / 30.0;
    const auto stopAt = loudestMoment (input, sampleRate);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    auto nextTick = sampleRate * kTick;

    for (int start = 0; start < stopAt;)
    {
        // A block never spans a tick, so that every tick sees fresh audio.
        const auto toTick = juce::jmax (1, static_cast<int> (std::ceil (nextTick)) - start);
        const auto n = juce::jmin (blockSize, stopAt - start, toTick);
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        processor.processBlock (block, midi);
        start += n;

        if (start >= nextTick)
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

bool writePng (const juce::File& file, const juce::Image& image, juce::String& error)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! image.isValid() || ! png.writeImageToStream (image, encoded))
    {
        error = "cannot encode the picture for " + file.getFullPathName();
        return false;
    }
    return writeBytes (file, encoded.getMemoryBlock(), error);
}

} // namespace cvn::render
