#pragma once

#include "PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

namespace cvn::render
{

/** Plays `input` through the processor, with its editor open at `width` pixels, up to the end
    of the input's loudest stretch, ticking the meters at their own rate as the audio goes by,
    and returns the editor as it looks at that moment. The processor is released afterwards. */
juce::Image snapshotEditor (CorvaneProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                            int blockSize, int width);

/** The sample at which the loudest 300 ms of `input` end, at least a second in when the
    input is that long, so that the meters' ballistics have settled by then. */
int loudestMoment (const juce::AudioBuffer<float>& input, double sampleRate);

/** Encodes `image` as PNG, all or nothing as the WAV output is written. */
bool writePng (const juce::File& file, const juce::Image& image, juce::String& error);

} // namespace cvn::render
