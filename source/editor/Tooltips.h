#pragma once

#include "EditorLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cvn
{

class Tooltips;

/** The window that shows one tip. Before a tip is placed it tells the look what the tip
    explains (a control with its readout, or the component itself), so that the tip never hides it. */
class TipWindow final : public juce::TooltipWindow
{
public:
    TipWindow (juce::Component& parent, const Tooltips& owner, EditorLook& look, int delayMs);
    ~TipWindow() override;

    juce::String getTipFor (juce::Component&) override;

private:
    const Tooltips& owner;
    EditorLook& look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TipWindow)
};

/** The editor's tooltips. A tip window looks for the pointer eight times a second, and has the
    desktop ask the display server where the pointer is ten times a second, for as long as it
    exists; so it exists only while the pointer is over the editor, and an editor nobody points
    at costs nothing. */
class Tooltips final : private juce::MouseListener, private juce::AsyncUpdater
{
public:
    /** Watches `editor` and everything on it; tips appear after the pointer rests `delayMs`. */
    Tooltips (juce::Component& editor, EditorLook& look, int delayMs);
    ~Tooltips() override;

    /** The tip window while the pointer is over the editor, or null. */
    TipWindow* window() const noexcept { return tipWindow.get(); }

    /** The area `component`'s tip explains, in the editor's coordinates. */
    juce::Rectangle<int> subjectOf (juce::Component& component) const;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    juce::Component& editor;
    EditorLook& look;
    const int delayMs;
    std::unique_ptr<TipWindow> tipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tooltips)
};

} // namespace cvn
