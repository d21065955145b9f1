#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

namespace cvn::render
{

/** Audio read block by block, from a file or made in code. */
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    /** Frames in all, known before the first is read. */
    virtual juce::int64 length() const = 0;

    /** Reads the next `n` frames into the start of `block`. False, with `error` set, when the
        source turns out shorter than it claimed or cannot be read. */
    virtual bool read (juce::AudioBuffer<float>& block, int n, juce::String& error) = 0;

    /** Starts again from the first frame; false with `error` set when the source cannot. */
    virtual bool rewind (juce::String& error) = 0;
};

/** Opens a mono or stereo WAV or AIFF file, at most `maxSeconds` of it when given. A header
    that claims more audio than the file holds is refused here; a file that ends early while it
    is read fails that read. Returns nothing, with `error` set to a message for the user. */
std::unique_ptr<AudioInput> openAudioFile (const juce::File& file, std::optional<double> maxSeconds, juce::String& error);

/** The built-in demo signal (see DemoSignal.h) as an input. */
std::unique_ptr<AudioInput> openDemo (double sampleRate, double seconds);

/** A buffer already in memory as an input. */
std::unique_ptr<AudioInput> openBuffer (const juce::AudioBuffer<float>& audio, double sampleRate);

} // namespace cvn::render
