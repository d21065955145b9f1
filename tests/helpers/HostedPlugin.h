#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace cvn::test
{

/** Loads the built VST3 bundle through the framework's hosting, as a DAW would. */
struct HostedPlugin
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    explicit HostedPlugin (double sampleRate = 48000.0, int blockSize = 512)
    {
        instance = host::loadVst3 (juce::File (CVN_VST3_BUNDLE), sampleRate, blockSize, error);
    }

    juce::AudioPluginInstance& operator*() const { return *instance; }
    juce::AudioPluginInstance* operator->() const { return instance.get(); }

    /** The hosted parameter whose name is `name`, or null. */
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (128) == name)
                return p;
        return nullptr;
    }
};

} // namespace cvn::test
