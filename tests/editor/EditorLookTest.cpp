#include "EditorHarness.h"

#include "editor/Palette.h"

namespace cvn
{
namespace
{
    using test::EditorHarness;
    using test::WindowHarness;
    using test::openMenuWindow;

    const int widths[] = { 768, 1152, 1536, 2304 };

    /** Where the tooltip window puts `component`'s tip with the pointer at `pointer` (window
        pixels): what its getTipFor tells the look, then the look's placement. */
    juce::Rectangle<int> tipBoundsFor (CorvaneEditor& editor, juce::Component& component, juce::Point<int> pointer)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (&component);
        const auto tip = client != nullptr ? client->getTooltip() : juce::String();
        EXPECT_TRUE (tip.isNotEmpty()) << component.getComponentID();
        editor.look.tooltipSubject = editor.tooltips.subjectOf (component);
        return editor.look.getTooltipBounds (tip, pointer, editor.getLocalBounds());
    }

} // namespace

TEST (EditorLook, TheEditorAndEverythingOnItDrawWithTheEditorsOwnLook)
{
    EditorHarness harness;
    auto& editor = harness.open();

    EXPECT_EQ (&editor.getLookAndFeel(), &editor.look);
    ASSERT_NE (editor.resizer, nullptr);
    EXPECT_EQ (&editor.resizer->getLookAndFeel(), &editor.look);
    EXPECT_EQ (editor.look.findColour (juce::PopupMenu::backgroundColourId), kInk);
    EXPECT_EQ (editor.look.findColour (juce::TooltipWindow::backgroundColourId), kInk);
    EXPECT_EQ (editor.look.findColour (juce::TextEditor::textColourId), kAmber);

    auto& knob = harness.control ("eq.low.q");
    editor.beginTextEntry (knob, knob.readout->getBounds());
    ASSERT_NE (editor.entry, nullptr);
    EXPECT_EQ (&editor.entry->getLookAndFeel(), &editor.look);
    EXPECT_EQ (editor.entry->findColour (juce::TextEditor::backgroundColourId), kInk);
    EXPECT_EQ (editor.entry->findColour (juce::TextEditor::outlineColourId), kBrass);
    // The faceplate's lettering.
    EXPECT_EQ (editor.entry->getFont().getTypefaceName(), serif (18.0f, true).getTypefaceName());
    EXPECT_EQ (editor.look.getPopupMenuFont().getTypefaceName(), serif (18.0f, true).getTypefaceName());
    editor.endTextEntry (false);
}

TEST (EditorLook, TipsResizerAndMenusScaleWithTheWindow)
{
    WindowHarness w;
    auto& editor = *w.editor;
    auto& knob = w.control ("compressor.release");
    int firstTipHeight = 0;

    for (const auto width : widths)
    {
        editor.setSize (width, width * 2 / 3);
        w.pump();
        const auto scale = static_cast<float> (width) / 1536.0f;
        EXPECT_FLOAT_EQ (editor.look.scale, scale);

        // The resizer keeps its faceplate size in the bottom-right corner.
        const auto side = juce::roundToInt (22.0f * scale);
        EXPECT_EQ (editor.resizer->getBounds(), juce::Rectangle<int> (width - side, editor.getHeight() - side, side, side)) << width;
        EXPECT_TRUE (editor.resizer->isVisible());

        // The tip's lettering grows with the window: its height in faceplate pixels stays put.
        const auto centre = editor.getLocalPoint (&editor.canvas, knob.getBounds().getCentre());
        const auto tip = tipBoundsFor (editor, knob, centre);
        const auto faceHeight = juce::roundToInt (static_cast<float> (tip.getHeight()) / scale);

        if (firstTipHeight == 0)
            firstTipHeight = faceHeight;

        // (Small lettering may break the text into one line more.)
        EXPECT_NEAR (faceHeight, firstTipHeight, firstTipHeight / 4) << width;

        // A context menu opens at the control's scale.
        w.click (WindowHarness::centreOf (knob), juce::ModifierKeys::rightButtonModifier);
        w.pump (100);
        auto* menu = openMenuWindow();
        ASSERT_NE (menu, nullptr) << width;
        EXPECT_NEAR (menu->getDesktopScaleFactor(), scale, 1.0e-3f) << width;
        EXPECT_EQ (&menu->getLookAndFeel(), &editor.look);
        juce::PopupMenu::dismissAllActiveMenus();
        w.pump (100);
    }
}

TEST (EditorLook, ATipNeverHidesTheValueItExplains)
{
    EditorHarness harness;
    auto& editor = harness.open();
    std::vector<juce::Component*> explained (editor.knobs.begin(), editor.knobs.end());
    explained.push_back (editor.levelMeters.get());
    explained.push_back (editor.bypassButton.get());

    for (const auto width : widths)
    {
        editor.setSize (width, width * 2 / 3);

        for (auto* component : explained)
        {
            auto value = component->getBounds();

            if (auto* control = dynamic_cast<ControlSlider*> (component))
                value = value.getUnion (control->readout->getBounds());

            const auto onWindow = editor.getLocalArea (&editor.canvas, value);

            // Wherever the pointer is on the control.
            for (const auto at : { component->getLocalBounds().getCentre(), component->getLocalBounds().getTopLeft(),
                                   component->getLocalBounds().getBottomRight() - juce::Point<int> (1, 1) })
            {
                const auto pointer = editor.getLocalPoint (component, at);
                const auto tip = tipBoundsFor (editor, *component, pointer);
                EXPECT_FALSE (tip.intersects (onWindow)) << component->getComponentID() << " at " << width;
                EXPECT_TRUE (editor.getLocalBounds().contains (tip)) << component->getComponentID() << " at " << width;
            }
        }
    }
}

TEST (EditorLook, AHoveredKnobsTipShowsBesideItsReadout)
{
    WindowHarness w;
    auto& editor = *w.editor;
    editor.setSize (2304, 1536);
    w.pump();

    // An equaliser knob, whose readout stands to its right where a plain tip would go.
    auto& knob = w.control ("eq.high_mid.gain");
    // The framework shows tips only in the application that has the focus.
    knob.grabKeyboardFocus();
    w.pump();
    const auto at = WindowHarness::centreOf (knob);
    w.move (at);
    w.move (at + juce::Point<float> (1.0f, 0.0f));

    auto* tips = w.waitForTip();
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (&tips->getLookAndFeel(), &editor.look);
    const auto readout = editor.getLocalArea (&editor.canvas, knob.readout->getBounds());
    EXPECT_FALSE (tips->getBounds().intersects (readout));
    EXPECT_FALSE (tips->getBounds().intersects (editor.getLocalArea (&editor.canvas, knob.getBounds())));
    // Lettered at the window's scale: the one-line-or-more tip is taller than the framework's 13 px.
    EXPECT_GT (tips->getHeight(), 30);
}

TEST (EditorLook, PlaceTipTriesBelowAboveRightLeft)
{
    const juce::Rectangle<int> area (0, 0, 1000, 600);
    const juce::Point<int> size (200, 50);

    struct Case
    {
        juce::Rectangle<int> subject;
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { { 400, 100, 100, 100 }, { 450, 150 }, { 350, 208, 200, 50 } }, // below, centred on the pointer
        { { 400, 500, 100, 80 }, { 450, 540 }, { 350, 442, 200, 50 } },  // no room below: above
        { { 0, 0, 300, 580 }, { 100, 300 }, { 308, 275, 200, 50 } },    // neither: right
        { { 700, 0, 300, 580 }, { 800, 300 }, { 492, 275, 200, 50 } },   // no room right: left
        { { 900, 100, 50, 50 }, { 940, 120 }, { 800, 158, 200, 50 } },   // clamped into the area
        { {}, { 500, 300 }, { 400, 308, 200, 50 } },                     // nothing to keep clear: below the pointer
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorLook::placeTip (size, c.subject, c.pointer, area, 8), c.expected) << c.subject.toString();
}

} // namespace cvn
