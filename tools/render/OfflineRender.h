#pragma once

#include "PluginProcessor.h"

#include <atomic>
#include <functional>

namespace cvn::render
{

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int latencySamples = 0;
    float deepestReductionDb = 0.0f; // the compressor's, positive dB
    double gateClosedSeconds = 0.0;  // at the resolution of one block
    double processingSeconds = 0.0;  // wall-clock time spent in the processor
    bool cancelled = false;
};

/** Gives the processor a mono or stereo layout for `channels` and prepares it as a host would. */
void prepareFor (CorvaneProcessor& processor, int channels, double sampleRate, int blockSize);

/** Runs the processor over the whole input, block by block, as a host would, with its
    current parameter values from the first sample on. Unless `keepLatency` is set, the
    reported latency is flushed with silence at the end and dropped at the start, so the
    output lines up with the input; otherwise the output is what a host hears, delayed.
    Mono input is rendered on a mono layout. `progress` gets the fraction done after each
    block; rendering stops early, with `cancelled` set, once `stop` becomes true. */
RenderResult renderOffline (CorvaneProcessor& processor,
                            const juce::AudioBuffer<float>& input,
                            double sampleRate,
                            int blockSize,
                            bool keepLatency,
                            const std::function<void (double)>& progress,
                            const std::atomic<bool>& stop);

} // namespace cvn::render
