/*
 * Shows one line of text that is either a caption or a slider's live value. Other code sets the
 * public hot flag and slider pointer; paint takes its string from displayedText and repeats that
 * method's condition to pick the colour, so the two tests must stay alike.
 */
#include "Readout.h"

#include "ControlPaint.h"
#include "Palette.h"

namespace cvn
{

Readout::Readout (const juce::String& captionText, float textHeight, bool isBoxed)
    : caption (captionText), fontHeight (textHeight), boxed (isBoxed)
{
}

Readout::~Readout() = default;

void Readout::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

juce::String Readout::displayedText() const
{
    // Without a slider even a boxed readout falls back to its caption.
    if (slider != nullptr && (hot || boxed))
        return slider->getTextFromValue (slider->getValue());

    return caption;
}

void Readout::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();

    if (boxed)
    {
        g.setColour (kInk.withAlpha (0.9f));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (kBrass);
        // The inset of 0.8 exceeds half the 1.4 stroke, which keeps the outline inside the bounds.
        g.drawRoundedRectangle (r.reduced (0.8f), 4.5f, 1.4f);
    }

    // A live value glows amber; an idle caption reads like the engraving around it.
    const auto showsValue = slider != nullptr && (hot || boxed);
    g.setFont (serif (fontHeight, true));
    controlpaint::shadowedText (g, displayedText(), r, juce::Justification::centred, showsValue ? kAmber : kCream);
}

} // namespace cvn
