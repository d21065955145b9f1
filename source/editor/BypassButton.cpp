#include "BypassButton.h"

#include "Palette.h"

namespace cvn
{

BypassButton::BypassButton() : juce::Button ("Bypass") {}

BypassButton::~BypassButton() = default;

void BypassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto r = getLocalBounds().toFloat().reduced (4.0f);

    if (down)
        r.translate (0.0f, 1.0f);

    g.setColour (getToggleState() ? kRed : kEnamel);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (kBrass);
    g.drawRoundedRectangle (r, 8.0f, 1.4f);
    g.setColour (kCream);
    g.setFont (serif (20.0f, true));
    g.drawText ("BYPASS", r, juce::Justification::centred, false);

    if (highlighted || hasKeyboardFocus (false))
    {
        g.setColour (kAmber.withAlpha (0.5f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 8.0f, 1.5f);
    }
}

} // namespace cvn
