#pragma once

#include "AudioInput.h"
#include "PluginProcessor.h"

#include <atomic>
#include <functional>

namespace cvn::render
{

/** Peak and mean square of audio as it goes by. */
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 samples = 0;

    void add (const juce::AudioBuffer<float>& audio, int start, int n);
    double rms() const { return samples > 0 ? std::sqrt (sumOfSquares / static_cast<double> (samples)) : 0.0; }
};

struct RenderStats
{
    int latencySamples = 0;
    float deepestReductionDb = 0.0f; // the compressor's, positive dB
    double gateClosedSeconds = 0.0;  // at the resolution of one block
    double processingSeconds = 0.0;  // wall-clock time spent in the processor
    Levels input, output;
};

/** Where rendered audio goes: samples [start, start + n) of each channel; false stops the render. */
using AudioSink = std::function<bool (const juce::AudioBuffer<float>& audio, int start, int n)>;

/** Gives the processor a mono or stereo layout for `channels` and prepares it as a host would. */
void prepareFor (CorvaneProcessor& processor, int channels, double sampleRate, int blockSize);

/** Runs the processor over the whole input, block by block, as a host would, with its current
    parameter values from the first sample on, handing each block to `sink` as it is done:
    memory stays the same whatever the length. Unless `keepLatency` is set, the reported latency
    is flushed with silence at the end and dropped at the start, so the output lines up with the
    input, frame for frame; otherwise the output is what a host hears, delayed. Mono input is
    rendered on a mono layout. `progress` gets the fraction done after each block. Returns
    false, with `error` set, when the input cannot be read or the sink refuses. */
bool renderStream (CorvaneProcessor& processor,
                   AudioInput& input,
                   int blockSize,
                   bool keepLatency,
                   const AudioSink& sink,
                   const std::function<void (double)>& progress,
                   RenderStats& stats,
                   juce::String& error);

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int latencySamples = 0;
    bool cancelled = false;
};

/** The same render over a buffer in memory, into one; stops early, with `cancelled` set, once
    `stop` becomes true. */
RenderResult renderOffline (CorvaneProcessor& processor,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            int blockSize,
                            bool keepLatency,
                            const std::function<void (double)>& progress,
                            const std::atomic<bool>& stop);

} // namespace cvn::render
