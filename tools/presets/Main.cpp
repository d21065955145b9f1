// corvane-presets BUNDLE OUT_DIR: writes each factory preset as a VST3 preset file, made by the
// framework's VST3 hosting from the built module itself, so the files hold exactly the state
// block and container that a host saves and reads back.

#include "FactoryPresets.h"
#include "HostedParameters.h"
#include "PluginHost.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "corvane-presets: " << message << std::endl;
    return 1;
}

int writePresets (const juce::File& bundle, const juce::File& folder)
{
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    for (const auto& preset : cvn::presets::factory())
    {
        // A fresh instance for each, so every parameter a preset leaves out is at its default.
        juce::String error;
        auto instance = cvn::host::loadVst3 (bundle, 48000.0, 512, error);
        if (instance == nullptr)
            return fail (error);

        for (const auto& [id, text] : preset.settings)
        {
            auto* parameter = cvn::presets::hostedParameter (*instance, id);
            if (parameter == nullptr)
                return fail (preset.stem + ": unknown parameter \"" + id + "\"");
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        cvn::presets::Vst3PresetAccess access;
        instance->getExtensions (access);
        if (access.vst3 == nullptr)
            return fail ("the module is not hosted as a VST3");

        const auto data = access.vst3->getPreset();
        const auto file = folder.getChildFile (cvn::presets::vst3FileName (preset));
        if (data.isEmpty() || ! file.replaceWithData (data.getData(), data.getSize()))
            return fail ("cannot write " + file.getFullPathName());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: corvane-presets BUNDLE OUT_DIR");

    const juce::ScopedJuceInitialiser_GUI juce;
    return writePresets (juce::File (juce::String::fromUTF8 (argv[1])), juce::File (juce::String::fromUTF8 (argv[2])));
}
