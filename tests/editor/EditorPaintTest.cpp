#include "EditorHarness.h"

namespace cvn
{
namespace
{
    using test::WindowHarness;

    /** A see-through layer over the whole window: the framework paints it whenever it paints any
        part of the window, so its count is the number of paints the window received. */
    struct PaintCounter final : juce::Component
    {
        explicit PaintCounter (juce::Component& window)
        {
            setInterceptsMouseClicks (false, false);
            setBounds (window.getLocalBounds());
            window.addAndMakeVisible (this);
            setAlwaysOnTop (true);
        }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            area = area.getUnion (g.getClipBounds());
        }

        int paints = 0;
        juce::Rectangle<int> area;
    };

    /** Waits until the window has had its first paints (a loaded machine maps and exposes it
        late) and nothing more is pending. */
    void settle (WindowHarness& w, PaintCounter& counter)
    {
        for (int i = 0; i < 50; ++i)
        {
            counter.paints = 0;
            w.pump (200);

            if (counter.paints == 0)
                return;
        }

        FAIL() << "the window never stopped painting";
    }

    /** Audio for `ticks` meter ticks: a block counted and the engine's readings published before each. */
    void feed (WindowHarness& w, int ticks, float peak, float vuDb, float reductionDb)
    {
        auto& strip = w.processor.strip;

        for (int i = 0; i < ticks; ++i)
        {
            ++w.processor.blockCounter;
            strip.peakLeft = peak;
            strip.peakRight = peak;
            strip.inputVuDb = vuDb;
            strip.gainReductionDb = reductionDb;
            strip.gateOpen = true;
            w.editor->refreshMeters (1.0 / 30.0);
        }
    }

    /** Ticks until the meters come to rest (at most `seconds`), painting what each tick asks for. */
    void tickUntilRest (WindowHarness& w, double seconds)
    {
        for (int i = 0; i < juce::roundToInt (seconds * 30.0); ++i)
        {
            w.editor->refreshMeters (1.0 / 30.0);
            // The window paints on its own timer, once the server has shown the last paint.
            w.pump (12);
        }

        w.pump (100);
    }
} // namespace

TEST (EditorPaint, NothingIsPaintedOnceTheMetersRest)
{
    for (const auto width : { 1152, 2304 })
    {
        WindowHarness w;
        w.editor->stopTimer();
        w.editor->setSize (width, width * 2 / 3);
        w.pump (100);

        // A signal that moves every meter, then silence: no blocks at all.
        feed (w, 60, 0.1f, -3.0f, 6.0f);
        tickUntilRest (w, 6.0);

        PaintCounter counter (*w.editor);
        w.pump (60);
        counter.paints = 0;

        tickUntilRest (w, 2.0);
        EXPECT_EQ (counter.paints, 0) << width << ": " << counter.area.toString();

        // The timer ticking a resting editor paints nothing either.
        w.editor->startTimerHz (30);
        w.pump (500);
        EXPECT_EQ (counter.paints, 0) << width << ": " << counter.area.toString();
    }
}

TEST (EditorPaint, AMeterTickPaintsOnlyAroundWhatMoved)
{
    WindowHarness w;
    w.editor->stopTimer();
    PaintCounter counter (*w.editor);
    settle (w, counter);
    const auto onWindow = [&w] (juce::Component& c) { return w.editor->getLocalArea (&w.editor->canvas, c.getBounds()); };
    const auto size = [] (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };

    // Still needles, a few low segments lit; then only the bars rise.
    feed (w, 10, 0.001f, -20.0f, 0.0f);
    w.pump (60);
    counter.area = {};
    feed (w, 1, 0.01f, -20.0f, 0.0f);
    w.pump (60);
    const auto bars = onWindow (*w.editor->levelMeters);
    EXPECT_TRUE (bars.contains (counter.area)) << counter.area.toString();
    EXPECT_LT (size (counter.area), size (bars) / 4) << counter.area.toString();

    // Then only the input needle moves.
    counter.area = {};
    feed (w, 1, 0.01f, -10.0f, 0.0f);
    w.pump (60);
    const auto needle = onWindow (*w.editor->inputVu);
    EXPECT_TRUE (needle.contains (counter.area)) << counter.area.toString();
    EXPECT_LT (size (counter.area), size (needle) / 2) << counter.area.toString();
}

} // namespace cvn
