/*
 * Styles the editor's popup menus, text fields, tooltips and corner resizer. The constructor
 * registers palette colours under JUCE's ids, and the background, text field and tooltip painting
 * reads them back through findColour. A tooltip takes two steps: getTooltipBounds measures and
 * places its window, then drawTooltip paints into that size, both by way of layoutTip. Tip and
 * resizer dimensions are multiplied by scale, while menu dimensions are not.
 */
#include "EditorLook.h"

#include "Palette.h"

#include <array>

namespace cvn
{
namespace
{
    // Faceplate pixels.
    constexpr float kMenuTextHeight = 21.0f;
    constexpr float kTipTextHeight = 17.0f;
    constexpr float kTipMaxWidth = 440.0f;
    constexpr float kTipPadX = 12.0f;
    constexpr float kTipPadY = 7.0f;
    constexpr float kTipGap = 8.0f;
    constexpr float kResizerSide = 22.0f;
} // namespace

EditorLook::EditorLook()
{
    setColour (juce::PopupMenu::backgroundColourId, kInk);
    setColour (juce::PopupMenu::textColourId, kCream);
    setColour (juce::PopupMenu::headerTextColourId, kBrassLight);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kBrass);
    setColour (juce::PopupMenu::highlightedTextColourId, kInk);

    setColour (juce::TextEditor::backgroundColourId, kInk);
    setColour (juce::TextEditor::textColourId, kAmber);
    setColour (juce::TextEditor::outlineColourId, kBrass);
    setColour (juce::TextEditor::focusedOutlineColourId, kAmber);
    setColour (juce::TextEditor::highlightColourId, kBrass.withAlpha (0.55f));
    setColour (juce::TextEditor::highlightedTextColourId, kCream);
    setColour (juce::CaretComponent::caretColourId, kAmber);

    setColour (juce::TooltipWindow::backgroundColourId, kInk);
    setColour (juce::TooltipWindow::textColourId, kCream);
    setColour (juce::TooltipWindow::outlineColourId, kBrass);
}

EditorLook::~EditorLook() = default;

//==============================================================================
juce::Font EditorLook::getPopupMenuFont()
{
    // The menu window scales with the control it opens at, so this is in faceplate pixels.
    return serif (kMenuTextHeight, true);
}

// The rim drawn by drawPopupMenuBackground takes 3 of these 6 pixels, which leaves 3 clear before
// the items.
int EditorLook::getPopupMenuBorderSize() { return 6; }

void EditorLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto r = juce::Rectangle<int> (width, height).toFloat();
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (kBrass);
    g.drawRect (r, 2.0f);
    g.setColour (kBrassDark);
    g.drawRect (r.reduced (2.0f), 1.0f);
}

//==============================================================================
void EditorLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& field)
{
    g.setColour (field.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 5.0f);
}

void EditorLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& field)
{
    // A read-only field can hold the focus too, but keeps the plain outline because it accepts no
    // typing.
    const auto focused = field.hasKeyboardFocus (true) && ! field.isReadOnly();
    g.setColour (field.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (0.8f), 4.5f, focused ? 1.8f : 1.4f);
}

//==============================================================================
juce::TextLayout EditorLook::layoutTip (const juce::String& text) const
{
    // Measuring and drawing share this layout so that lines wrap alike in both. If scale changed
    // between the two calls, the text would no longer match its window.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, serif (kTipTextHeight * scale, true), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, kTipMaxWidth * scale);
    return layout;
}

juce::Rectangle<int> EditorLook::getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                                   juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTip (tipText);
    // Padding counts on both sides, and the extra pixel covers what rounding may take off. At
    // scale 1, a 100 by 20 layout gives 125 by 35.
    const juce::Point<int> size { juce::roundToInt (layout.getWidth() + 2.0f * kTipPadX * scale) + 1,
                                  juce::roundToInt (layout.getHeight() + 2.0f * kTipPadY * scale) + 1 };
    return placeTip (size, tooltipSubject, position, parentArea, juce::roundToInt (kTipGap * scale));
}

void EditorLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto r = juce::Rectangle<int> (width, height).toFloat();
    // The window is opaque: every pixel is painted, the rounded rim lies on ink.
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (r.reduced (1.5f * scale), 4.0f * scale, 1.5f * scale);
    // The inset is the same padding that getTooltipBounds added, so the text gets back the space
    // measured for it.
    layoutTip (text).draw (g, r.reduced (kTipPadX * scale, kTipPadY * scale));
}

juce::Rectangle<int> EditorLook::placeTip (juce::Point<int> size, juce::Rectangle<int> subject, juce::Point<int> pointer,
                                           juce::Rectangle<int> area, int gap)
{
    // With no subject, a zero-sized rectangle at the pointer stands in, and the gap is then
    // measured from the pointer itself.
    if (subject.isEmpty())
        subject = { pointer, pointer };

    const auto w = size.x, h = size.y;
    // The inner max keeps the upper limit from falling below the lower one when the tip is larger
    // than the area; the tip then starts at the area's left or top edge. For an area from 0 to
    // 300, a 100-wide tip centred on 280 wants x = 230 and gets 200.
    const auto clampX = [&] (int x) { return juce::jlimit (area.getX(), std::max (area.getX(), area.getRight() - w), x); };
    const auto clampY = [&] (int y) { return juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - h), y); };

    // In order of preference: below, above, right, left. Each is clamped only along the side it
    // follows the pointer on; the other coordinate keeps the gap to the subject, so it may fall
    // outside the area.
    const std::array<juce::Rectangle<int>, 4> candidates {
        juce::Rectangle<int> (clampX (pointer.x - w / 2), subject.getBottom() + gap, w, h),
        juce::Rectangle<int> (clampX (pointer.x - w / 2), subject.getY() - gap - h, w, h),
        juce::Rectangle<int> (subject.getRight() + gap, clampY (pointer.y - h / 2), w, h),
        juce::Rectangle<int> (subject.getX() - gap - w, clampY (pointer.y - h / 2), w, h),
    };

    for (const auto& c : candidates)
        if (area.contains (c) && ! c.intersects (subject))
            return c;

    // Nothing fits beside the subject, so the position below is pushed into the area, where it may
    // cover the subject.
    return candidates.front().constrainedWithin (area);
}

//==============================================================================
int EditorLook::resizerSize() const { return juce::roundToInt (kResizerSide * scale); }

void EditorLook::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Three engraved grooves across the corner, lit when the grip is in use.
    const auto side = static_cast<float> (std::min (w, h));
    // The stroke follows the grip's size but never drops under one pixel, so the grooves stay
    // visible at small scales.
    const auto line = std::max (1.0f, side * 0.08f);
    const auto lit = isMouseOver || isMouseDragging;

    // Each groove runs from the bottom edge to the right edge. In a 22-pixel square, t = 0.5 joins
    // (11, 22) to (22, 11). The dark line is shifted by one stroke width and drawn first, as the
    // groove's shadow.
    for (const auto t : { 0.25f, 0.5f, 0.75f })
    {
        const auto x0 = static_cast<float> (w) * t, y0 = static_cast<float> (h) * t;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (x0 + line, static_cast<float> (h), static_cast<float> (w), y0 + line, line);
        g.setColour (lit ? kAmber : kBrass);
        g.drawLine (x0, static_cast<float> (h), static_cast<float> (w), y0, line);
    }
}

} // namespace cvn
