/*
 * Paints the bypass toggle as one of two pictures chosen by the toggle state, and leaves clicks
 * and state changes to juce::Button.
 */
#include "BypassButton.h"

#include "Palette.h"
#include "Pictures.h"


namespace cvn
{

BypassButton::BypassButton() : juce::Button ("Bypass") {}

BypassButton::~BypassButton() = default;

void BypassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto image = pictureFor (g, getToggleState() ? "bypass_engaged_png" : "bypass_normal_png").image;

    // A held button sinks by a pixel into its bezel.
    g.drawImage (image, getLocalBounds().toFloat().translated (0.0f, down ? 1.0f : 0.0f),
                 juce::RectanglePlacement::stretchToFit);

    // The ring goes on last, over the picture, and stays put while a held button sinks, since only
    // the picture is translated.
    if (highlighted || hasKeyboardFocus (false))
    {
        g.setColour (kAmber.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 8.0f, 1.5f);
    }
}

} // namespace cvn
