#pragma once

#include "EditorLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The editor's tooltip window. Before a tip is placed it tells the look what the tip explains
    (a control with its readout, or the component itself), so that the tip never hides it. */
class Tooltips final : public juce::TooltipWindow
{
public:
    Tooltips (juce::Component& parent, EditorLook& look, int delayMs);
    ~Tooltips() override;

    juce::String getTipFor (juce::Component&) override;

    /** The area `component`'s tip explains, in this window's parent's coordinates. */
    juce::Rectangle<int> subjectOf (juce::Component& component) const;

private:
    EditorLook& look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tooltips)
};

} // namespace cvn
