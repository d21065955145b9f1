#include "EditorHarness.h"

namespace cvn
{
namespace
{
    using test::WindowHarness;

    /** How many tip windows the editor holds. */
    int tipWindowsOn (juce::Component& editor)
    {
        int count = 0;

        for (auto* child : editor.getChildren())
            count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;

        return count;
    }
} // namespace

TEST (TipWindow, ExistsOnlyWhileThePointerIsOverTheEditor)
{
    WindowHarness w;
    auto& editor = *w.editor;
    auto& knob = w.control ("compressor.ratio");
    auto& other = w.control ("compressor.knee");
    w.focus (knob);

    // Nobody points at the window: nothing looks for the pointer.
    EXPECT_EQ (editor.tooltips.window(), nullptr);
    EXPECT_EQ (tipWindowsOn (editor), 0);

    for (int visit = 0; visit < 2; ++visit)
    {
        const auto at = WindowHarness::centreOf (knob);
        w.move (at);
        w.move (at + juce::Point<float> (1.0f, 0.0f));
        auto* window = editor.tooltips.window();
        ASSERT_NE (window, nullptr) << visit;
        EXPECT_EQ (tipWindowsOn (editor), 1) << visit;

        // A tip still appears when the pointer rests, in the editor's window.
        auto* shown = w.waitForTip();
        ASSERT_EQ (shown, window) << visit;
        EXPECT_EQ (shown->getParentComponent(), &editor);
        const auto firstTip = window->getBounds();

        // Across the faceplate from one control to the next: the same window, which moves the
        // tip on to the next control.
        w.move (WindowHarness::centreOf (other));
        w.move (WindowHarness::centreOf (other) + juce::Point<float> (1.0f, 0.0f));
        w.pump (100);
        EXPECT_EQ (editor.tooltips.window(), window) << visit;

        for (int i = 0; i < 40 && window->getBounds() == firstTip; ++i)
            w.pump (50);

        EXPECT_NE (window->getBounds(), firstTip) << visit;
        EXPECT_EQ (w.waitForTip(), window) << visit;

        // Off the window: the tip and its window go.
        w.move ({ -60.0f, -60.0f });
        w.pump (100);
        EXPECT_EQ (editor.tooltips.window(), nullptr) << visit;
        EXPECT_EQ (tipWindowsOn (editor), 0) << visit;
    }
}

} // namespace cvn
