#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace cvn::host
{

/** Loads the first effect class of a VST3 bundle through the framework's own VST3 hosting.
    Returns null and fills `error` when the bundle cannot be loaded. Message thread only. */
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& error);

} // namespace cvn::host
