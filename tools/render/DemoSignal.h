#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace cvn::render
{

/** A stereo groove made in code: kick, snare and hats, a plucked bass line and a sustained
    chord, ending in a second of near silence so the gate has something to close on.
    The same rate and length always give the same samples; the peak is -3 dBFS. Made block by
    block, any length in little memory; the first block waits for one pass over the whole
    signal that finds its peak. */
class DemoSignal
{
public:
    DemoSignal (double sampleRate, double seconds);

    double sampleRate() const { return rate; }
    juce::int64 length() const { return frames; }

    /** The next `n` frames, into two channels. */
    void generate (float* const* channels, int n);

    /** Starts again from the first frame. */
    void rewind();

private:
    // The mix before the fades and the gain, advancing one frame.
    void next (double& left, double& right);
    // The next `n` frames after the fades, times `gain`; `peak` grows to the largest magnitude.
    void generateUnscaled (float* const* channels, int n, double& peak);
    void findGain();

    double rate;
    juce::int64 frames, fade, position = 0;
    double musicEnd;
    int lastBeat;
    double gain = 1.0;
    bool gainFound = false;
    juce::Random random;
    double previousNoise = 0.0;
};

/** The whole demo in memory. */
juce::AudioBuffer<float> demoSignal (double sampleRate, double seconds);

} // namespace cvn::render
