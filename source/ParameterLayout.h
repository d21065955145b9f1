#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace cvn
{

/** Every parameter identifier in layout order; these are the parameters' identities
    towards hosts and stored projects and never change. */
inline constexpr auto kParameterIds = []
{
    std::array<const char*, kNumParameters> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = kParameters[i].id.c_str();
    return ids;
}();

/** A range that maps proportion t to a * (b / a)^t, for frequencies, times and Q. */
juce::NormalisableRange<float> logRange (float lowest, float highest);

/** The master level's range: piecewise linear in faceplate pixels along the fader's printed scale. */
juce::NormalisableRange<float> faderRange();

/** The 30 parameters in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace cvn
