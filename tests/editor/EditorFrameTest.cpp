/*
 * Opens the editor on various stored widths and checks its window size, scaling, parameter
 * bindings and faceplate layout. EditorHarness supplies the stored state, opens the editor and
 * gives access to controls and parameters by id. The window size changes, but the layout is stated
 * in fixed 1536 by 1024 canvas coordinates, and one transform on the canvas scales it to the
 * window. Positions here therefore don't depend on the window width unless a test maps them to the
 * editor first.
 */
#include "EditorHarness.h"

#include "ParameterLayout.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace cvn
{
namespace
{
    using test::EditorHarness;

    // One stored width and the window size it must produce. A width is limited to 768 to 2304 and
    // the height is two thirds of it, rounded: 1000 gives 666.7, so 667, and 1400 gives 933.3, so
    // 933.
    struct SizeCase
    {
        // A void value means no width is stored, and it opens at 1152, as NaN does. Text that
        // isn't a number opens at the minimum instead. The value 1 << 40 must be limited before it
        // is narrowed to int: its low 32 bits are zero, so narrowing first would give the minimum,
        // not 2304.
        juce::var stored;
        int width;
        int height;
    };

    // Stored widths of every kind a state may carry, including garbage a host or a hand-edited
    // project could hand back: the window opens within its limits and writes back what it used.
    const SizeCase sizeCases[] = {
        { juce::var(), 1152, 768 },
        { 500, 768, 512 },
        { 1000, 1000, 667 },
        { 5000, 2304, 1536 },
        { 768, 768, 512 },
        { 2304, 2304, 1536 },
        { -300, 768, 512 },
        { "1400", 1400, 933 },
        { "wide", 768, 512 },
        { "", 768, 512 },
        { "99999999999999999999", 2304, 1536 },
        { 1.0e300, 2304, 1536 },
        { -1.0e300, 768, 512 },
        { std::numeric_limits<double>::infinity(), 2304, 1536 },
        { std::numeric_limits<double>::quiet_NaN(), 1152, 768 },
        { juce::int64 { 1 } << 40, 2304, 1536 },
    };
} // namespace

TEST (EditorSize, OpensAtTheStoredClampedWidthAndWritesItBack)
{
    for (const auto& c : sizeCases)
    {
        // The void case uses the constructor without a width, so the state really lacks one
        // instead of holding an empty value.
        auto harness = c.stored.isVoid() ? std::make_unique<EditorHarness>() : std::make_unique<EditorHarness> (c.stored);
        auto& editor = harness->open();
        // The framework's own double-to-text conversion is undefined for NaN.
        const auto label = c.stored.isDouble() ? juce::String (std::to_string (static_cast<double> (c.stored)))
                                               : c.stored.toString();

        EXPECT_EQ (editor.getWidth(), c.width) << label;
        EXPECT_EQ (editor.getHeight(), c.height) << label;
        // The type is checked as well as the value: the text "1400" has to come back as the
        // integer 1400.
        EXPECT_TRUE (harness->storedWidth().isInt()) << label;
        EXPECT_EQ (static_cast<int> (harness->storedWidth()), c.width) << label;
    }
}

TEST (EditorSize, TheCanvasScalesWithTheWidthAndEveryResizeIsStored)
{
    EditorHarness harness;
    auto& editor = harness.open();

    // The scale is the width over the canvas width of 1536, so 768 gives 0.5 and 2304 gives 1.5.
    for (const auto& [width, scale] : { std::pair { 768, 0.5f }, std::pair { 2304, 1.5f }, std::pair { 1536, 1.0f } })
    {
        // These widths divide by three, so the integer height is exact: 768 * 2 / 3 = 512. The
        // stored width is read next without pumping, so it has to be written during the resize.
        editor.setSize (width, width * 2 / 3);
        EXPECT_EQ (static_cast<int> (harness.storedWidth()), width);
        EXPECT_EQ (editor.canvas.getTransform(), juce::AffineTransform::scale (scale)) << width;

        // A knob is drawn at the scaled size and place.
        auto& knob = harness.control ("gate.threshold");
        // Maps the knob from canvas to window coordinates through the transform. At scale 0.5 the
        // 72 pixel knob becomes 36 wide and its centre moves from x 113 to 56.5.
        const auto onWindow = editor.getLocalArea (&editor.canvas, knob.getBounds().toFloat());
        EXPECT_FLOAT_EQ (onWindow.getWidth(), 72.0f * scale);
        EXPECT_FLOAT_EQ (onWindow.getCentreX(), 113.0f * scale);
    }
}

TEST (EditorSize, TheWindowIsResizableAtAspect1Point5WithinItsLimits)
{
    EditorHarness harness;
    auto& editor = harness.open();
    auto* constrainer = editor.getConstrainer();
    // Ends the test on null, because the limits below are read through this pointer.
    ASSERT_NE (constrainer, nullptr);

    EXPECT_TRUE (editor.isResizable());
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5);
    EXPECT_EQ (constrainer->getMinimumWidth(), 768);
    EXPECT_EQ (constrainer->getMinimumHeight(), 512);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2304);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1536);

    // The corner resizer works through the same constrainer.
    editor.setBoundsConstrained ({ 0, 0, 4000, 900 });
    EXPECT_LE (editor.getWidth(), 2304);
    // Whole pixel sizes can't hold the ratio exactly, for example 1000 / 667 = 1.4993, hence the
    // tolerance. The exact size is left open; it has to respect the maximum width and the ratio,
    // and be stored.
    EXPECT_NEAR (editor.getWidth() / static_cast<double> (editor.getHeight()), 1.5, 0.01);
    EXPECT_EQ (static_cast<int> (harness.storedWidth()), editor.getWidth());
}

TEST (EditorStructure, EveryParameterIsBoundExactlyOnce)
{
    EditorHarness harness;
    auto& editor = harness.open();

    // The 28 knobs and the fader make 29 slider attachments and 29 readouts. Bypass is a button
    // with an attachment of its own, which brings the bound parameters to 30.
    EXPECT_EQ (editor.attachments.size(), 29);
    EXPECT_EQ (editor.knobs.size(), 28);
    EXPECT_EQ (editor.readouts.size(), 29);
    EXPECT_NE (editor.bypassAttachment, nullptr);

    // A multiset keeps duplicates, so an id bound to two sliders counts as 2 and fails instead of
    // merging into one entry.
    std::multiset<juce::String> bound;

    for (auto* child : editor.canvas.getChildren())
        if (auto* slider = dynamic_cast<ControlSlider*> (child))
            bound.insert (slider->getComponentID());

    // Added by hand because the loop collects sliders and bypass is a button. The equal total then
    // rules out a slider with an unknown id.
    bound.insert ("bypass");
    EXPECT_EQ (bound.size(), kParameterIds.size());

    for (const auto* id : kParameterIds)
        EXPECT_EQ (bound.count (id), 1u) << id;

    // The bindings are live both ways: a host change shows in the control, a control change in the host.
    for (const auto* id : kParameterIds)
    {
        auto& parameter = harness.parameter (id);
        parameter.setValueNotifyingHost (0.25f);
    }

    test::pump (50);

    for (const auto* id : kParameterIds)
    {
        if (juce::String (id) == "bypass")
            continue;

        auto& control = harness.control (id);
        // Compared as a share of travel, not as a value, so 0.25 holds for linear and skewed
        // ranges alike.
        EXPECT_NEAR (control.valueToProportionOfLength (control.getValue()), 0.25, 1.0e-5) << id;
        EXPECT_EQ (control.getName(), harness.parameter (id).getName (64)) << id;
        EXPECT_EQ (control.getTitle(), harness.parameter (id).getName (64)) << id;
        ASSERT_NE (control.readout, nullptr) << id;
        EXPECT_EQ (control.readout->slider, &control) << id;
    }

    // The synchronous notification runs the button's listeners before this call returns, so the
    // parameter can be read without pumping.
    editor.bypassButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_GE (harness.value ("bypass"), 0.5f);
}

TEST (EditorStructure, ControlsSitAtTheirPlacesWithTheirCaptionsAndTooltips)
{
    EditorHarness harness;
    auto& editor = harness.open();

    // Positions are canvas coordinates. Two layouts occur in the rows. A 104 by 20 readout sits
    // above its knob, at centre x - 52 and y - 62: (113, 395) gives (61, 333). The EQ rows have a
    // 122 by 22 readout to the right, at centre x + 42 and y - 11: (169, 601) gives (211, 590),
    // level with the knob's centre. EQ captions show the range instead of a name.
    struct Row
    {
        const char* id;
        juce::Point<int> centre;
        juce::Rectangle<int> readout;
        const char* caption;
        float fontHeight;
        const char* tooltip;
    };

    const Row rows[] = {
        { "gate.threshold", { 113, 395 }, { 61, 333, 104, 20 }, "THRESHOLD", 15.0f, "Level the signal must reach to open the gate." },
        { "compressor.threshold", { 620, 396 }, { 568, 334, 104, 20 }, "THRESHOLD", 15.0f, "Level where compression starts." },
        { "compressor.release", { 942, 396 }, { 890, 334, 104, 20 }, "RELEASE",
          15.0f, "Recovery after single hits. Sustained compression recovers more slowly (patina)." },
        { "eq.low.freq", { 169, 601 }, { 211, 590, 122, 22 }, "20 Hz - 250 Hz", 14.0f, "Bell centre frequency." },
        { "eq.low_mid.gain", { 450, 674 }, { 492, 663, 122, 22 }, "-18  /  +18 dB", 14.0f, "Bell gain." },
        { "eq.low_mid.freq", { 450, 601 }, { 492, 590, 122, 22 }, "250 Hz - 1.2 kHz", 14.0f, "Bell centre frequency." },
        { "eq.high_mid.freq", { 735, 601 }, { 777, 590, 122, 22 }, "1.2 - 6.0 kHz", 14.0f, "Bell centre frequency." },
        { "eq.high.freq", { 1019, 601 }, { 1061, 590, 122, 22 }, "6.0 - 20 kHz", 14.0f, "Bell centre frequency." },
        { "eq.low.q", { 169, 746 }, { 211, 735, 122, 22 }, "0.3  /  10", 14.0f, "Bell width: higher is narrower." },
        { "eq.high.q", { 1019, 746 }, { 1061, 735, 122, 22 }, "0.3  /  10", 14.0f, "Bell width: higher is narrower." },
        { "harmonics.even", { 175, 925 }, { 123, 863, 104, 20 }, "EVEN", 15.0f, "Second-harmonic warmth. Heard according to Mix." },
        { "saturation.mix", { 1064, 925 }, { 1012, 863, 104, 20 }, "MIX", 15.0f, "Blend of saturated signal. Phase aligned." },
    };

    for (const auto& row : rows)
    {
        auto& knob = harness.control (row.id);
        // An ASSERT, so that a control of the wrong type stops the test before its readout is
        // examined.
        ASSERT_NE (dynamic_cast<Knob*> (&knob), nullptr) << row.id;
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (72, 72).withCentre (row.centre)) << row.id;
        EXPECT_EQ (knob.readout->getBounds(), row.readout) << row.id;
        EXPECT_EQ (knob.readout->caption, row.caption) << row.id;
        EXPECT_EQ (knob.readout->fontHeight, row.fontHeight) << row.id;
        EXPECT_EQ (knob.getTooltip(), juce::String (row.tooltip) + " Double-click resets, right-click to type, Cmd/Ctrl-drag for fine.")
            << row.id;
    }

    for (auto* knob : editor.knobs)
    {
        // Covers the knobs without a row above as well: each tooltip needs its own text, ended by
        // a full stop, before the shared hint.
        EXPECT_TRUE (knob->getTooltip().endsWith (". Double-click resets, right-click to type, Cmd/Ctrl-drag for fine."))
            << knob->getComponentID();
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob->getMouseDragSensitivity(), 280);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (knob->readout->boxed);

        // Both start as true, so the call has to clear them. A readout that ignores clicks lets
        // them fall through to whatever lies beneath it.
        bool selfClicks = true, childClicks = true;
        knob->readout->getInterceptsMouseClicks (selfClicks, childClicks);
        EXPECT_FALSE (selfClicks || childClicks);
    }

    auto& fader = *editor.fader;
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (1362, 236, 83, 645));
    EXPECT_TRUE (fader.getTooltip().isEmpty());
    // Equal to the thumb's travel, so the thumb follows the pointer pixel for pixel at full scale.
    // The fader spans y 236 to 881, and a thumb radius of 31 at both ends leaves 267 to 850, which
    // is 583 pixels. Changing the bounds or the radius means changing this number too.
    EXPECT_EQ (fader.getMouseDragSensitivity(), 583);
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    // The thumb radius makes the travel run from faceplate y 267 (top) to 850 (bottom).
    EXPECT_EQ (fader.getLookAndFeel().getSliderThumbRadius (fader), 31);
    // getPositionOfValue is relative to the fader, so its top edge, 236, is added to get a
    // faceplate position.
    EXPECT_DOUBLE_EQ (fader.getPositionOfValue (fader.getMaximum()) + 236.0, 267.0);
    EXPECT_DOUBLE_EQ (fader.getPositionOfValue (fader.getMinimum()) + 236.0, 850.0);

    auto& master = *fader.readout;
    EXPECT_EQ (master.getBounds(), juce::Rectangle<int> (1374, 898, 110, 28));
    EXPECT_TRUE (master.boxed);
    EXPECT_EQ (master.fontHeight, 18.0f);
    EXPECT_EQ (master.displayedText(), "0.0 dB");

    auto& bypass = *editor.bypassButton;
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (1285, 7, 222, 65));
    EXPECT_EQ (bypass.getName(), "Bypass");
    EXPECT_EQ (bypass.getTitle(), "Bypass");
    EXPECT_EQ (bypass.getTooltip(), "Compare with the untouched, time-aligned input.");
    EXPECT_TRUE (bypass.getClickingTogglesState());
    EXPECT_TRUE (bypass.getWantsKeyboardFocus());

    EXPECT_EQ (editor.inputVu->getBounds(), juce::Rectangle<int> (192, 75, 420, 192));
    EXPECT_EQ (editor.reductionVu->getBounds(), juce::Rectangle<int> (700, 75, 420, 192));
    EXPECT_EQ (editor.levelMeters->getBounds(), juce::Rectangle<int> (1214, 215, 130, 745));
    EXPECT_EQ (editor.gateLamp->getBounds(), juce::Rectangle<int> (420, 280, 42, 38));
    // The resting state right after opening, before the test pumps any messages. The two needles
    // rest at different angles.
    EXPECT_EQ (editor.inputVu->needleAngle, -148.0f);
    EXPECT_EQ (editor.reductionVu->needleAngle, -145.0f);
    EXPECT_FALSE (editor.gateLamp->isOpen);
    EXPECT_EQ (editor.levelMeters->getTooltip(), "Output peak level in dBFS. Click to reset the held maximum.");
}

TEST (EditorStructure, ChildrenAreStackedBackplateFirstMetersLast)
{
    EditorHarness harness;
    auto& editor = harness.open();

    // Child order is paint order: later children lie on top, so the backplate has to come first or
    // it would cover the controls.
    std::vector<juce::Component*> expected { editor.backplate.get() };

    for (int i = 0; i < editor.knobs.size(); ++i)
    {
        // Relies on readouts[i] belonging to knobs[i]. The readout goes in first, so the knob is
        // painted above it. With the fader the order is reversed: its readout, the last one at
        // index 28, comes after it.
        expected.push_back (editor.readouts[i]);
        expected.push_back (editor.knobs[i]);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> { editor.fader.get(), editor.readouts[28],
                                                                        editor.bypassButton.get(), editor.inputVu.get(),
                                                                        editor.reductionVu.get(), editor.levelMeters.get(),
                                                                        editor.gateLamp.get() })
        expected.push_back (c);

    const auto& children = editor.canvas.getChildren();
    // The form of std::equal with both end iterators is false when the lengths differ, so a
    // missing or extra child fails as well.
    EXPECT_TRUE (std::equal (children.begin(), children.end(), expected.begin(), expected.end()));
    // The canvas keeps its full size whatever the window width; at the default 1152 the transform
    // shrinks it to 0.75.
    EXPECT_EQ (editor.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1536, 1024));
    EXPECT_TRUE (editor.canvas.isKeyboardFocusContainer());
    // A cached image lets the backplate be redrawn from that image when something above it
    // repaints, such as a meter.
    EXPECT_TRUE (editor.backplate->getCachedComponentImage() != nullptr);
}

} // namespace cvn
