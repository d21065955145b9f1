#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace cvn::render
{

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 48000.0;
};

/** Reads a mono or stereo WAV or AIFF file, at most `maxSeconds` of it when given.
    Returns nothing, with `error` set to a message for the user, when it cannot. */
std::optional<Audio> readAudio (const juce::File& file, std::optional<double> maxSeconds, juce::String& error);

/** Checks before any work is done that `file` could be written: its folder exists and
    is writable, and it is not itself a folder. */
bool canWrite (const juce::File& file, juce::String& error);

/** Writes a WAV file (32 bits means floating point) through a temporary file in the same
    folder that replaces the target only once complete, so a failed or interrupted write
    never leaves a partial file under the target's name. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, juce::String& error);

/** Writes a block of bytes the same all-or-nothing way. */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& data, juce::String& error);

} // namespace cvn::render
