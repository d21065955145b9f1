#pragma once

#include "OfflineRender.h"
#include "WavOutput.h"

namespace cvn::render
{

struct WavFormat
{
    int bits = 32;
    int blockSize = 512;
    bool keepLatency = false;
};

/** Renders the whole input into a WAV file at `output`, streamed block by block, and returns it
    still open, for the caller to finish (or drop, leaving nothing). Nothing, with `error` set,
    when the input or the output fails. */
std::unique_ptr<WavOutput> renderToWav (CorvaneProcessor& processor, AudioInput& input, const juce::File& output,
                                        const WavFormat& format, const std::function<void (double)>& progress,
                                        RenderStats& stats, juce::String& error);

} // namespace cvn::render
