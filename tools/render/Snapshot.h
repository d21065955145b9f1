#pragma once

#include "AudioInput.h"
#include "PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace cvn::render
{

/** The frame at which the loudest 300 ms of the input end, at least a second in when the input
    is that long, so that the meters' ballistics have settled by then. One pass, in time linear
    in the length; the input is read from where it stands. Nothing, with `error` set, when the
    input cannot be read. */
std::optional<juce::int64> loudestMoment (AudioInput& input, juce::String& error);

/** Plays the input from its start through the processor, with its editor open at `width`
    pixels, up to `stopAt`, ticking the meters at their own rate as the audio goes by, and
    returns the editor as it looks at that moment. The processor is released afterwards. */
std::optional<juce::Image> snapshotEditor (CorvaneProcessor& processor, AudioInput& input, juce::int64 stopAt, int blockSize,
                                           int width, juce::String& error);

/** The picture encoded as PNG. */
std::optional<juce::MemoryBlock> encodePng (const juce::Image& image);

} // namespace cvn::render
