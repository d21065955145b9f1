/*
 * Draws a string twice, the dark copy first and slightly offset, so the coloured copy lands on top
 * of its own shadow.
 */
#include "ControlPaint.h"

namespace cvn::controlpaint
{

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour)
{
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.drawText (text, area.translated (1.0f, 1.5f), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

} // namespace cvn::controlpaint
