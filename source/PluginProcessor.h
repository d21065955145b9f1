#pragma once

#include "ChannelStrip.h"
#include "ParameterLayout.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace cvn
{

/** The effect as the host sees it: buses, latency, parameters, state, and one engine call per block. */
class CorvaneProcessor final : public juce::AudioProcessor
{
public:
    CorvaneProcessor();
    ~CorvaneProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The editor's width as the state stores it, and storing a new one: safe while a host
        saves or restores the state on another thread. */
    juce::var storedEditorWidth() const;
    void storeEditorWidth (int width);

    /** Every parameter's current value in engine units; `bypassed` forces the bypass on. */
    Parameters readParameters (bool bypassed) const noexcept;

    juce::AudioProcessorValueTreeState apvts;
    ChannelStrip strip;
    std::atomic<int> blockCounter { 0 };

private:
    template <typename Sample>
    void run (juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept;

    /** A parameter's current value in engine units. */
    template <size_t Index>
    double value() const noexcept;

    static constexpr size_t kBypass = parameterIndex ("bypass");

    std::array<std::atomic<float>*, kNumParameters> rawValues {};

    // Held by saves, restores and the editor's width: a restore replaces the state tree that
    // the editor writes its width into.
    juce::CriticalSection stateLock;
    juce::RangedAudioParameter* bypassParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
};

} // namespace cvn
