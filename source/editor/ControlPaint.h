#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn::controlpaint
{

/** One line of text with a soft black shadow below right, drawn into `area` without ellipsis,
    so lettering reads as engraved on any panel colour. */
void shadowedText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification, juce::Colour colour);

} // namespace cvn::controlpaint
