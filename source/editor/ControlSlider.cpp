#include "ControlSlider.h"

#include "Palette.h"
#include "Pictures.h"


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
    using juce::Colour;
    using juce::ColourGradient;

    const auto fillDisc = [&g] (ColourGradient gradient, float x, float y, float size)
    {
        g.setGradientFill (gradient);
        g.fillEllipse (x, y, size, size);
    };

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (9.0f, 10.5f, 59.0f, 59.0f);

    // Skirt, knurled edge, outer and brass rings, groove: light falls from the top left.
    fillDisc ({ Colour (0xffc7a269), 15.7f, 15.7f, Colour (0xff2c1e0e), 56.3f, 56.3f, false }, 7.0f, 7.0f, 58.0f);

    g.setColour (kInk.withAlpha (0.55f));

    for (int i = 0; i < 60; ++i)
    {
        const auto a = static_cast<float> (i) * juce::MathConstants<float>::twoPi / 60.0f;
        const auto s = std::sin (a);
        const auto c = std::cos (a);
        g.drawLine (36.0f + 26.4f * s, 36.0f - 26.4f * c, 36.0f + 29.0f * s, 36.0f - 29.0f * c, 0.9f);
    }

    fillDisc ({ Colour (0xff3a2a15), 18.15f, 18.15f, Colour (0xff8a6a3c), 53.85f, 53.85f, false }, 10.5f, 10.5f, 51.0f);
    fillDisc ({ Colour (0xffe0bd7e), 19.55f, 19.55f, Colour (0xff5d431f), 52.45f, 52.45f, false }, 12.5f, 12.5f, 47.0f);

    g.setColour (kInk);
    g.fillEllipse (15.0f, 15.0f, 42.0f, 42.0f);

    const juce::Rectangle<float> cap (16.2f, 16.2f, 39.6f, 39.6f);
    fillDisc ({ Colour (0xff5a4d3e), 27.0f, 25.0f, Colour (0xff1a1612), 51.0f, 53.0f, true }, cap.getX(), cap.getY(), cap.getWidth());

    {
        // Seeded by position, so each knob keeps its own grain from paint to paint.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path capOutline;
        capOutline.addEllipse (cap);
        g.reduceClipRegion (capOutline);
        patina (g, cap, 7 * getX() + getY(), 0.14f);
    }

    // The pointer sweeps 270 degrees over the normalised travel, whatever the parameter's skew.
    const auto angle = static_cast<float> (valueToProportionOfLength (getValue())) * 4.712389f - 2.3561945f;
    juce::Path pointer;
    pointer.addRoundedRectangle (-2.6f, -27.5f, 5.2f, 29.0f, 2.2f);
    const auto place = juce::AffineTransform::rotation (angle).translated (36.0f, 36.0f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (pointer, place.translated (1.2f, 1.8f));
    g.setColour (isMouseOverOrDragging() ? Colour (0xffffe6ae) : Colour (0xffecd096));
    g.fillPath (pointer, place);

    fillDisc ({ Colour (0xff8a6a3c), 33.76f, 33.76f, Colour (0xff241808), 38.24f, 38.24f, false }, 32.8f, 32.8f, 6.4f);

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
    // The rail and its scale are the faceplate's; only the cap moves.
    const auto y = static_cast<float> (getPositionOfValue (getValue()));
    const juce::Rectangle<float> cap ((static_cast<float> (getWidth()) - 81.0f) * 0.5f, y - 31.5f, 81.0f, 63.0f);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (cap.getX() + 9.0f, cap.getY() + 10.0f, 69.0f, 55.0f, 7.0f);

    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path frame;
    frame.addRoundedRectangle (cap.getX() + 2.0f, cap.getY() + 2.0f, 77.0f, 59.0f, 7.0f);
    g.reduceClipRegion (frame);
    g.setOpacity (1.0f);
    g.drawImage (pictureFor (g, "fader_cap_png").image, cap,
                 juce::RectanglePlacement::stretchToFit);

    if (hasKeyboardFocus (false))
    {
        g.setColour (kAmber.withAlpha (0.85f));
        g.drawRoundedRectangle (cap.getX() + 3.0f, cap.getY() + 3.0f, 75.0f, 57.0f, 6.0f, 2.0f);
    }
}

} // namespace cvn
