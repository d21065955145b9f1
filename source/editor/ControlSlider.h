#pragma once

#include "Readout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvn
{

/** The one set of interaction rules shared by every knob and the master fader: relative drags,
    a fine drag on Ctrl/Alt/Command, double-click and Alt-click reset, a popup-menu click that
    belongs to the editor, arrow-key steps in normalised travel, and the readout highlight. */
class ControlSlider : public juce::Slider
{
public:
    ControlSlider();
    ~ControlSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void valueChanged() override;

    Readout* readout = nullptr;
    std::function<void()> onContextMenu;
    std::function<void()> onTextEntry;

private:
    void updateHighlight();
    void stepBy (double proportion);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSlider)
};

/** A rotary control that only answers inside its circle, so the corners of its box stay inert. */
class Knob final : public ControlSlider
{
public:
    Knob();
    ~Knob() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
};

/** The master level fader. Its travel is the 583-pixel printed scale, so a plain drag moves the
    cap exactly with the pointer. */
class Fader final : public ControlSlider
{
public:
    Fader();
    ~Fader() override;

    void paint (juce::Graphics&) override;

    struct Look final : public juce::LookAndFeel_V4
    {
        /** Half the cap's height: keeps the travel between faceplate y 267 and 850. */
        int getSliderThumbRadius (juce::Slider&) override;
    };

private:
    Look look;
};

} // namespace cvn
