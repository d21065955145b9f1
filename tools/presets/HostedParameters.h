#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace cvn::presets
{

/** The parameter of a hosted VST3 instance that stands for `identifier`, or null. The VST3
    client numbers each parameter by a 31-bit hash of its identifier, so no list of indices
    has to be kept in step with the plug-in. */
inline juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& instance, const juce::String& identifier)
{
    const auto number = juce::String (static_cast<juce::uint32> (identifier.hashCode()) & 0x7fffffffu);
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == number)
                return parameter;
    return nullptr;
}

/** Reads or writes a hosted instance's state in the VST3 preset file format. */
struct Vst3PresetAccess final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { vst3 = &client; }
    const VST3Client* vst3 = nullptr;
};

} // namespace cvn::presets
