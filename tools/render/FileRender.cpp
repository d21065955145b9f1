/*
 * Joins an input, the processor and a WAV output into one streamed render, opening the output
 * first.
 */
#include "FileRender.h"

namespace cvn::render
{

std::unique_ptr<WavOutput> renderToWav (CorvaneProcessor& processor, AudioInput& input, const juce::File& output,
                                        const WavFormat& format, const std::function<void (double)>& progress,
                                        RenderStats& stats, juce::String& error)
{
    // The output takes its channels, rate and length from the input, whose length is known before
    // the first frame is read.
    auto wav = WavOutput::open (output, input.channels(), input.sampleRate(), format.bits, input.length(), error);
    if (wav == nullptr)
        return nullptr;
    const auto write = [&] (const juce::AudioBuffer<float>& audio, int start, int n)
    {
        if (wav->write (audio, start, n))
            return true;
        wav->finish (error); // says why
        return false;
    };
    if (! renderStream (processor, input, format.blockSize, format.keepLatency, write, progress, stats, error))
        return nullptr;
    return wav;
}

} // namespace cvn::render
