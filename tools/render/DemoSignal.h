#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace cvn::render
{

/** A stereo groove made in code: kick, snare and hats, a plucked bass line and a sustained
    chord, ending in a second of near silence so the gate has something to close on.
    The same rate and length always give the same samples; the peak is -3 dBFS. */
juce::AudioBuffer<float> demoSignal (double sampleRate, double seconds);

} // namespace cvn::render
