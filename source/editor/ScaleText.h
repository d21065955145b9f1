#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

namespace cvn::scale
{

/** A value as the faceplate prints it at the end of a scale: the number as short as it reads
    (seconds and kilohertz below ten keep one decimal) and its unit, in the parameter's own kind. */
struct EndText
{
    juce::String number;
    juce::String unit; // with its leading space, or ":1" for a ratio; empty for Q
};

EndText endText (const ParameterInfo& parameter, double value);

/** The lowest and the highest value on one line, joined by `separator`; with `shareUnit`, the
    low end leaves out a unit the high end prints anyway. */
juce::String rangeText (const ParameterInfo& parameter, const char* separator, bool shareUnit);

} // namespace cvn::scale
