#include "ControlSlider.h"

#include "Palette.h"

#include <cmath>

namespace cvn
{

ControlSlider::ControlSlider()
{
    // The readout replaces the text box.
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
    // The popup-menu click is the editor's (mouseDown), not the slider's own menu.
    setPopupMenuEnabled (false);
    setSliderSnapsToMousePosition (false);
    // Velocity mode stays off; holding Ctrl, Alt or Command swaps into it, which is the fine drag.
    setVelocityModeParameters (0.35, 1, 0.02, true, juce::ModifierKeys::ctrlAltCommandModifiers);
    setRepaintsOnMouseActivity (true);
}

ControlSlider::~ControlSlider() = default;

void ControlSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    updateHighlight();
}

void ControlSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    updateHighlight();
}

void ControlSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onContextMenu)
            onContextMenu();
        return;
    }

    juce::Slider::mouseDown (e);
    updateHighlight();
}

void ControlSlider::mouseDrag (const juce::MouseEvent& e)
{
    // No drag starts from a popup-menu click, and none of its moves may change the value.
    if (e.mods.isPopupMenu())
        return;

    juce::Slider::mouseDrag (e);
}

void ControlSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseUp (e);

    updateHighlight();
}

bool ControlSlider::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto step = key.getModifiers().isShiftDown() ? 0.002 : 0.02;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        stepBy (step);
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        stepBy (-step);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        if (onTextEntry)
            onTextEntry();
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return true;
    }

    // Everything else travels on to the parent and the host.
    return false;
}

void ControlSlider::focusGained (FocusChangeType)
{
    updateHighlight();
    repaint();
}

void ControlSlider::focusLost (FocusChangeType)
{
    updateHighlight();
    repaint();
}

void ControlSlider::valueChanged()
{
    // Whoever changed the value (mouse, keys, entry, automation, state), a hot readout shows it.
    if (readout != nullptr)
        readout->repaint();
}

void ControlSlider::updateHighlight()
{
    if (readout == nullptr)
        return;

    const auto hot = isMouseOverOrDragging() || hasKeyboardFocus (false);

    if (readout->hot != hot)
    {
        readout->hot = hot;
        readout->repaint();
    }
}

void ControlSlider::stepBy (double proportion)
{
    // Steps are in normalised travel, so a logarithmic control moves in equal visual steps.
    const auto p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + proportion);
    setValue (proportionOfLengthToValue (p), juce::sendNotificationSync);
}

//==============================================================================
Knob::Knob() = default;
Knob::~Knob() = default;

bool Knob::hitTest (int x, int y)
{
    const auto dx = static_cast<double> (x - 36);
    const auto dy = static_cast<double> (y - 36);
    return static_cast<int> (std::sqrt (dx * dx + dy * dy)) < 37;
}

void Knob::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat();
    g.setColour (kBrass);
    g.fillEllipse (box.reduced (7.0f));

    const auto angle = static_cast<float> (valueToProportionOfLength (getValue())) * 4.712389f - 2.3561945f;
    const auto centre = box.getCentre();
    const auto tip = centre.getPointOnCircumference (27.5f, angle);
    g.setColour (isMouseOverOrDragging() ? juce::Colour (0xffffe6ae) : juce::Colour (0xffecd096));
    g.drawLine ({ centre, tip }, 4.0f);

    if (hasKeyboardFocus (false))
    {
        g.setColour (kAmber.withAlpha (0.85f));
        g.drawEllipse (4.0f, 4.0f, 64.0f, 64.0f, 1.6f);
    }
}

//==============================================================================
int Fader::Look::getSliderThumbRadius (juce::Slider&) { return 31; }

Fader::Fader()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setLookAndFeel (&look);
    setMouseDragSensitivity (583);
}

Fader::~Fader()
{
    // The look must not be in use when it goes.
    setLookAndFeel (nullptr);
}

void Fader::paint (juce::Graphics& g)
{
    const auto y = static_cast<float> (getPositionOfValue (getValue()));
    const juce::Rectangle<float> cap ((static_cast<float> (getWidth()) - 81.0f) * 0.5f, y - 31.5f, 81.0f, 63.0f);
    g.setColour (kBrassLight);
    g.fillRoundedRectangle (cap.reduced (2.0f), 7.0f);
    g.setColour (kInk);
    g.fillRect (cap.withSizeKeepingCentre (cap.getWidth() - 12.0f, 2.4f));

    if (hasKeyboardFocus (false))
    {
        g.setColour (kAmber.withAlpha (0.85f));
        g.drawRoundedRectangle (cap.reduced (3.0f), 6.0f, 2.0f);
    }
}

} // namespace cvn
