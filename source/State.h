#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace cvn
{

/** Writes the parameter tree, stamped with its version, as the binary-wrapped XML a host stores.
    Root attributes and children that arrived with an earlier restore are written again. */
void writeState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

/** Restores a block written by writeState, all or nothing: returns false and changes nothing
    when the block is not such a state (its text is screened before the framework's XML reader
    sees it), when any known parameter's value text is not a usable number or two children
    name the same parameter (whatever their element names), or when the state it leads to would
    be refused when saved next.
    Every stored value a parameter can hold comes back bit-identical. */
bool restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

} // namespace cvn
