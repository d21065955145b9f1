#pragma once

#include "OutputFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace cvn::render
{

/** The header of a WAV file of `frames` frames, complete before any sample is written, so that
    it can stream into a FIFO: 32 bits means floating point; above 4 GB it is RF64. */
juce::MemoryBlock wavHeader (int channels, double sampleRate, int bits, juce::int64 frames);

/** A WAV file written block by block through an OutputFile, its length known in advance. */
class WavOutput
{
public:
    static std::unique_ptr<WavOutput> open (const juce::File& file, int channels, double sampleRate, int bits,
                                            juce::int64 frames, juce::String& error);

    /** Appends samples [start, start + n) of every channel of `audio`. */
    bool write (const juce::AudioBuffer<float>& audio, int start, int n);

    /** Completes the file; refused when fewer or more frames came than the header announced. */
    bool finish (juce::String& error);

    const juce::File& file() const { return out->file(); }

private:
    WavOutput (std::unique_ptr<OutputFile> file, int channels, int bits, juce::int64 frames);

    std::unique_ptr<OutputFile> out;
    int channels, bits;
    juce::int64 announced, written = 0;
    std::vector<char> bytes;
};

} // namespace cvn::render
