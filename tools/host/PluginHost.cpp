/*
 * Scans a VST3 bundle for the plug-ins it describes and creates an instance of the first one
 * found.
 */
#include "PluginHost.h"

namespace cvn::host
{

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    // With nothing found there is no description to pass on, so the error text is set here.
    if (found.isEmpty())
    {
        error = "no VST3 class found in " + bundle.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

} // namespace cvn::host
