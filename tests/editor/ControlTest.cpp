/*
 * Drives an open editor with simulated key and mouse events and checks what reaches the
 * parameters, the readouts and the keyboard focus. Each test builds its own WindowHarness. The
 * usual path is to set a parameter from the host side, pump the message loop so the controls have
 * caught up, act on a control, then read back the normalised or the real value. Loops reuse one
 * window for several ids, so an entry or menu left open by one pass would disturb the next.
 */
#include "EditorHarness.h"

namespace cvn
{
namespace
{
    using test::WindowHarness;
    using juce::KeyPress;
    using juce::ModifierKeys;

    const KeyPress up { KeyPress::upKey };
    const KeyPress down { KeyPress::downKey };
    const KeyPress right { KeyPress::rightKey };
    const KeyPress left { KeyPress::leftKey };

    // Keeps the key code but replaces whatever modifiers the key had with Shift alone.
    KeyPress shifted (const KeyPress& k) { return { k.getKeyCode(), ModifierKeys::shiftModifier, 0 }; }

    // Normalised 0 to 1 travel, unlike w.value, which the tests compare in the parameter's own
    // units, such as -40 dB.
    float proportion (const WindowHarness& w, const char* id) { return w.parameter (id).getValue(); }

    // The ASSERT leaves just this helper when it fails; the calling test carries on, with its
    // later key checks then likely to fail too. Passing false asks for focus on the control
    // itself, not on a child.
    void focus (WindowHarness& w, const char* id)
    {
        auto& control = w.control (id);
        control.grabKeyboardFocus();
        ASSERT_TRUE (control.hasKeyboardFocus (false)) << id;
    }
} // namespace

TEST (EditorControls, ArrowKeysStepInNormalisedTravel)
{
    WindowHarness w;

    // A linear, a skewed, two logarithmic controls and the fader: the step is the same share of travel.
    for (const auto* id : { "gate.threshold", "compressor.ratio", "gate.attack", "eq.high_mid.freq", "master.level" })
    {
        w.parameter (id).setValueNotifyingHost (0.5f);
        w.pump();
        focus (w, id);

        struct Step
        {
            KeyPress key;
            float expected;
        };

        // The steps are cumulative, so the order matters: 0.50 + 0.02 = 0.52, then 0.54, then back
        // down to 0.50. Shift divides the step by ten, giving 0.502 and 0.504. The last row starts
        // from 0.500 again and shows that Ctrl keeps the full step for keys, although it slows a
        // mouse drag.
        const Step steps[] = {
            { up, 0.52f }, { right, 0.54f }, { down, 0.52f }, { left, 0.50f },
            { shifted (up), 0.502f }, { shifted (right), 0.504f }, { shifted (down), 0.502f }, { shifted (left), 0.500f },
            { KeyPress (KeyPress::upKey, ModifierKeys::ctrlModifier, 0), 0.52f },
        };

        for (const auto& step : steps)
        {
            EXPECT_TRUE (w.key (step.key)) << id;
            // Synchronous: the parameter has the value when the key returns.
            EXPECT_NEAR (proportion (w, id), step.expected, 2.0e-6f) << id << " " << step.key.getTextDescription();
        }
    }
}

TEST (EditorControls, ArrowKeysStopAtBothEnds)
{
    WindowHarness w;

    for (const auto* id : { "gate.release", "master.level" })
    {
        focus (w, id);

        // The inner starts lie closer to the end than one 0.02 step: 0.99 + 0.02 would be 1.01 and
        // 0.01 - 0.02 would be -0.01, so both must be clipped. At the very end the key still has
        // to count as handled even though nothing moves.
        for (const auto& [start, key, expected] : { std::tuple { 1.0f, up, 1.0f }, std::tuple { 0.99f, up, 1.0f },
                                                     std::tuple { 0.0f, down, 0.0f }, std::tuple { 0.01f, left, 0.0f } })
        {
            w.parameter (id).setValueNotifyingHost (start);
            w.pump();
            EXPECT_TRUE (w.key (key));
            EXPECT_FLOAT_EQ (proportion (w, id), expected) << id << " from " << start;
        }
    }
}

TEST (EditorControls, DeleteAndBackspaceReset)
{
    WindowHarness w;

    for (const auto& [id, defaultValue] : { std::pair { "gate.threshold", -40.0f }, std::pair { "master.level", 0.0f },
                                            std::pair { "eq.low.freq", 80.0f }, std::pair { "compressor.ratio", 1.0f } })
    {
        focus (w, id);

        for (const auto code : { KeyPress::deleteKey, KeyPress::backspaceKey })
        {
            // Displaced again for the second key: after Delete the control is already at its
            // default, and a Backspace that did nothing would pass.
            w.parameter (id).setValueNotifyingHost (0.9f);
            w.pump();
            EXPECT_TRUE (w.key (KeyPress (code)));
            EXPECT_NEAR (w.value (id), defaultValue, 1.0e-3f) << id;
        }
    }
}

TEST (EditorControls, ReturnOpensTheEntryOverTheReadout)
{
    WindowHarness w;

    // The entry is 28 high and centred on the readout it covers. The compressor threshold readout
    // spans y 334 to 354, centre 344, so the entry starts at 344 - 14 = 330. The master readout is
    // already 28 high, so its entry has the same bounds.
    for (const auto& [id, area] : { std::pair { "compressor.threshold", juce::Rectangle<int> (568, 330, 104, 28) },
                                    std::pair { "gate.threshold", juce::Rectangle<int> (61, 329, 104, 28) },
                                    std::pair { "eq.low.freq", juce::Rectangle<int> (211, 587, 122, 28) },
                                    std::pair { "master.level", juce::Rectangle<int> (1374, 898, 110, 28) } })
    {
        focus (w, id);
        EXPECT_TRUE (w.key (KeyPress (KeyPress::returnKey)));

        auto& control = w.control (id);
        // Stops the test here on failure, because the checks below dereference the entry.
        ASSERT_NE (w.editor->entry, nullptr) << id;
        EXPECT_EQ (w.editor->entrySlider, &control);
        EXPECT_EQ (w.editor->entry->getBounds(), area) << id;
        // As a child of the canvas the entry scales with the faceplate, and as its last child it
        // is painted above the other controls.
        EXPECT_EQ (w.editor->entry->getParentComponent(), &w.editor->canvas);
        EXPECT_EQ (w.editor->canvas.getChildren().getLast(), w.editor->entry.get());
        EXPECT_EQ (w.editor->entry->getText(), control.getTextFromValue (control.getValue()));
        EXPECT_TRUE (w.editor->entry->hasKeyboardFocus (false));

        EXPECT_TRUE (w.key (KeyPress (KeyPress::escapeKey)));
        // The close may finish in a posted message, so the loop runs before the null check and
        // before the next id opens its own entry.
        w.pump();
        EXPECT_EQ (w.editor->entry, nullptr);
    }
}

TEST (EditorControls, OtherKeysTravelOn)
{
    WindowHarness w;
    focus (w, "gate.range");
    const auto before = proportion (w, "gate.range");

    for (const auto& key : { KeyPress (KeyPress::spaceKey), KeyPress ('a', {}, 'a'),
                             KeyPress (KeyPress::pageUpKey), KeyPress (KeyPress::homeKey), KeyPress (KeyPress::F1Key) })
    {
        // The direct call shows that the control itself refuses the key; w.key then shows that
        // nothing else on the key's path through the window takes it either.
        EXPECT_FALSE (w.control ("gate.range").keyPressed (key)) << key.getTextDescription();
        EXPECT_FALSE (w.key (key)) << key.getTextDescription();
    }

    EXPECT_EQ (proportion (w, "gate.range"), before);
}

// The knob is 72 pixels square with its centre at (36, 36), so its corners lie inside the bounds
// but outside the circle. In the cell table, (10, 10) is 26 off on both axes, 36.8 away, which
// truncates to 36 and counts as inside; (9, 9) is 38.2 away, truncates to 38 and is outside.
TEST (EditorControls, OnlyTheKnobsCircleHoversIt)
{
    WindowHarness w;
    auto& knob = w.control ("gate.attack");
    auto& readout = *knob.readout;
    const auto topLeft = knob.getPosition().toFloat();

    // Parks the pointer on bare faceplate first, so the corner move starts from a state without
    // hover.
    w.move ({ 20.0f, 20.0f });
    w.move (topLeft + juce::Point<float> (5.0f, 5.0f)); // 43.8 from the centre
    EXPECT_FALSE (knob.isMouseOver());
    EXPECT_FALSE (readout.hot);
    EXPECT_EQ (readout.displayedText(), "ATTACK");

    w.move (topLeft + juce::Point<float> (36.0f, 4.0f)); // 32 from the centre: inside
    EXPECT_TRUE (readout.hot);
    EXPECT_EQ (readout.displayedText(), "1.00 ms");

    w.move ({ 20.0f, 20.0f });
    EXPECT_FALSE (readout.hot);
    EXPECT_EQ (readout.displayedText(), "ATTACK");

    // The circle's own hit test, cell by cell: below 37 from the centre after truncation.
    for (const auto& [x, y, inside] : { std::tuple { 36, 36, true }, std::tuple { 0, 36, true }, std::tuple { 36, 72, true },
                                        std::tuple { 5, 5, false }, std::tuple { 10, 10, true }, std::tuple { 9, 9, false },
                                        std::tuple { 71, 71, false } })
        EXPECT_EQ (knob.hitTest (x, y), inside) << x << ", " << y;
}

TEST (EditorControls, FocusAndHoverSwitchTheReadout)
{
    WindowHarness w;
    auto& first = w.control ("compressor.knee");
    auto& second = w.control ("compressor.makeup");

    // A click gives the focus, so the value stays after the mouse has left.
    w.click (WindowHarness::centreOf (first));
    // With the pointer away from both knobs, focus alone can keep the readout hot.
    w.move ({ 20.0f, 20.0f });
    EXPECT_TRUE (first.hasKeyboardFocus (false));
    EXPECT_TRUE (first.readout->hot);
    EXPECT_EQ (first.readout->displayedText(), "6.0 dB");

    // Tabbing moves the focus and the highlight on.
    second.grabKeyboardFocus();
    // Checked without pumping: both readouts have to switch while the focus is changing hands.
    EXPECT_FALSE (first.readout->hot);
    EXPECT_EQ (first.readout->displayedText(), "KNEE");
    EXPECT_TRUE (second.readout->hot);
    EXPECT_EQ (second.readout->displayedText(), "0.0 dB");

    // A hot readout follows every value change, whoever makes it.
    w.parameter ("compressor.makeup").setValueNotifyingHost (0.5f);
    w.pump();
    EXPECT_EQ (second.readout->displayedText(), "+12.0 dB");

    // The master readout always shows the value.
    EXPECT_EQ (w.editor->fader->readout->displayedText(), "0.0 dB");
}

TEST (EditorControls, DragsAreRelativeAndFineWithAModifier)
{
    WindowHarness w;

    struct Drag
    {
        const char* id;
        float pixelsUp;
        float expectedChange;
    };

    // Knobs: 280 faceplate pixels for the whole travel; the fader: 583, its printed scale.
    for (const auto& d : { Drag { "gate.threshold", 70.0f, 0.25f }, Drag { "gate.attack", -28.0f, -0.1f },
                           Drag { "master.level", 58.3f, 0.1f }, Drag { "eq.high.gain", 400.0f, 0.5f } })
    {
        auto& control = w.control (d.id);
        const auto before = proportion (w, d.id);
        // Grab off-centre: the value must not jump to the pointer.
        const auto start = WindowHarness::centreOf (control) + juce::Point<float> (3.0f, 10.0f);
        // Moves the harness clock on so that this press can't pair with an earlier one into a
        // double-click, which would reset the control.
        w.time += 2000;
        w.press (start);
        // Two moves, half way and then the whole way, must end at the total distance from the
        // press, not at the sum of both distances.
        w.dragTo (start.translated (0.0f, -d.pixelsUp * 0.5f));
        w.dragTo (start.translated (0.0f, -d.pixelsUp));
        w.release (start.translated (0.0f, -d.pixelsUp));
        EXPECT_NEAR (proportion (w, d.id), juce::jlimit (0.0f, 1.0f, before + d.expectedChange), 1.0e-4f) << d.id;
    }

    // With Ctrl held the same drag is the slower velocity drag.
    auto& knob = w.control ("gate.range");
    const auto start = WindowHarness::centreOf (knob);
    w.time += 2000;
    w.press (start, ModifierKeys::leftButtonModifier, ModifierKeys::ctrlModifier);

    for (int i = 1; i <= 10; ++i)
        w.dragTo (start.translated (0.0f, -7.0f * static_cast<float> (i)), ModifierKeys::leftButtonModifier, ModifierKeys::ctrlModifier);

    w.release (start.translated (0.0f, -70.0f), ModifierKeys::ctrlModifier);
    // A velocity drag depends on the speed of the moves, so the result is bracketed, not computed.
    // A plain drag over the same 70 pixels covers 0.25 of the travel. Both bounds are absolute
    // values, so the comparison relies on gate.range starting at 0.
    EXPECT_GT (proportion (w, "gate.range"), 0.0f);
    EXPECT_LT (proportion (w, "gate.range"), 0.25f);
}

TEST (EditorControls, DoubleClickAndAltClickReset)
{
    WindowHarness w;
    auto& knob = w.control ("gate.threshold");
    const auto centre = WindowHarness::centreOf (knob);

    w.parameter ("gate.threshold").setValueNotifyingHost (0.9f);
    w.pump();
    w.time += 2000;
    // Two presses at the same place with no clock change in between form the double-click.
    w.press (centre);
    w.release (centre);
    w.press (centre);
    w.release (centre);
    EXPECT_FLOAT_EQ (w.value ("gate.threshold"), -40.0f);

    w.parameter ("gate.threshold").setValueNotifyingHost (0.9f);
    w.pump();
    w.click (centre, ModifierKeys::leftButtonModifier, ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (w.value ("gate.threshold"), -40.0f);

    w.parameter ("master.level").setValueNotifyingHost (0.1f);
    w.pump();
    w.click (WindowHarness::centreOf (*w.editor->fader), ModifierKeys::leftButtonModifier, ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (w.value ("master.level"), 0.0f);
}

TEST (EditorControls, ARightButtonDragOpensTheMenuOnceAndMovesNothing)
{
    WindowHarness w;

    for (const auto* id : { "compressor.attack", "master.level" })
    {
        auto& control = w.control (id);
        const auto before = proportion (w, id);
        // Counted afresh for each id, since the editor's own window may be on the desktop too. One
        // more afterwards means exactly one menu opened.
        const auto windows = juce::Desktop::getInstance().getNumComponents();
        const auto start = WindowHarness::centreOf (control);

        w.time += 2000;
        w.press (start, ModifierKeys::rightButtonModifier);

        // As a value drag, these 100 pixels would move the knob by 100 / 280 = 0.36 and the fader
        // by 100 / 583 = 0.17, so an unchanged value shows that the right button doesn't drag.
        for (int i = 1; i <= 5; ++i)
            w.dragTo (start.translated (0.0f, -20.0f * static_cast<float> (i)), ModifierKeys::rightButtonModifier);

        w.release (start.translated (0.0f, -100.0f));
        w.pump();

        EXPECT_EQ (proportion (w, id), before) << id;
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows + 1) << id;
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << id;
        // Lets the dismissed menu go away before the next pass takes its window count.
        w.pump();
    }
}

TEST (EditorControls, TheBypassButtonTogglesTheParameter)
{
    WindowHarness w;
    const auto centre = WindowHarness::centreOf (*w.editor->bypassButton);

    w.click (centre);
    EXPECT_EQ (w.value ("bypass"), 1.0f);
    EXPECT_TRUE (w.editor->bypassButton->hasKeyboardFocus (false));
    w.click (centre);
    EXPECT_EQ (w.value ("bypass"), 0.0f);

    // The host's bypass shows on the button.
    w.parameter ("bypass").setValueNotifyingHost (1.0f);
    w.pump();
    EXPECT_TRUE (w.editor->bypassButton->getToggleState());
}

TEST (EditorControls, AClickOnACaptionOrBareFaceplateDoesNothing)
{
    WindowHarness w;
    auto& knob = w.control ("gate.release");
    const auto before = proportion (w, "gate.release");

    // The second point is 33 pixels off the knob's centre on both axes, 46.7 away: within its
    // bounds but outside its circle.
    for (const auto& at : { WindowHarness::centreOf (*knob.readout), knob.getPosition().toFloat() + juce::Point<float> (3.0f, 3.0f),
                            juce::Point<float> (20.0f, 500.0f) })
    {
        w.click (at);
        w.pump();
        EXPECT_EQ (w.editor->entry, nullptr);
        // Null means that no component at all holds the focus, so the click did not hand it to the
        // canvas or the editor either.
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        EXPECT_EQ (proportion (w, "gate.release"), before);
    }

    // Nor does it take the focus from the control that has it.
    knob.grabKeyboardFocus();
    w.click (WindowHarness::centreOf (*knob.readout));
    EXPECT_TRUE (knob.hasKeyboardFocus (false));
}

} // namespace cvn
