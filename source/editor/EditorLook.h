#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The editor's own look for what the framework draws: the context menu, the value-entry field,
    the tooltip window and the corner resizer, in the faceplate's palette and lettering.

    Menus and the entry field live on the scaled faceplate (or scale with the control they open
    at), so their sizes are in faceplate pixels. The tooltip window and the resizer are children
    of the unscaled editor, so they take `scale`, the window's width over the faceplate's. */
class EditorLook final : public juce::LookAndFeel_V4
{
public:
    EditorLook();
    ~EditorLook() override;

    /** Window pixels per faceplate pixel; the editor sets it on every resize. */
    float scale = 1.0f;

    /** What the tooltip being placed explains, in the tooltip window's parent's coordinates;
        the tip goes beside it, never over it. Empty when nothing needs keeping clear. */
    juce::Rectangle<int> tooltipSubject;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    int getPopupMenuBorderSize() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** The corner resizer's side in window pixels. */
    int resizerSize() const;

    /** Where a tip of `size` goes: below `subject` at `pointer`'s x if it fits inside `area`,
        else above it, else right of it, else left of it; never over `subject` when any of
        those fits. */
    static juce::Rectangle<int> placeTip (juce::Point<int> size, juce::Rectangle<int> subject, juce::Point<int> pointer,
                                          juce::Rectangle<int> area, int gap);

private:
    juce::TextLayout layoutTip (const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLook)
};

} // namespace cvn
