#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvn
{

/** The text under a control: its caption while the control is idle, its value text while the
    control is hot (hovered, dragged or focused). A boxed readout always shows the value and is
    the only kind that takes clicks. */
class Readout final : public juce::Component
{
public:
    Readout (const juce::String& captionText, float textHeight, bool isBoxed);
    ~Readout() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** What the readout shows right now. */
    juce::String displayedText() const;

    std::function<void()> onClick;
    juce::String caption;
    float fontHeight;
    bool boxed;
    bool hot = false;
    juce::Slider* slider = nullptr; // set once by the editor's binding; lives as long as the editor

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
};

} // namespace cvn
