#include "EditorHarness.h"

#include "editor/PixelCache.h"

#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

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

    /** How many times the threads of this process other than the calling one have gone to sleep
        and been woken since they started: the sum of their voluntary context switches. */
    long otherThreadWakes()
    {
        const auto self = static_cast<int> (syscall (SYS_gettid));
        long wakes = 0;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getFileName().getIntValue() == self)
                continue;

            std::ifstream status ((task.getFullPathName() + "/status").toStdString());

            for (std::string line; std::getline (status, line);)
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    wakes += std::stol (line.substr (line.find (':') + 1));
        }

        return wakes;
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

    // Still needles, a few low segments lit; then one tick after another, each moving one thing.
    feed (w, 10, 0.001f, -20.0f, 0.0f);
    w.pump (60);

    struct Tick
    {
        const char* moves;
        float peak, vuDb;
        juce::Component& meter;
        int largestShare; // the repainted area stays below this share of the meter's
    };
    const Tick ticks[] = {
        { "only the bars rise", 0.01f, -20.0f, *w.editor->levelMeters, 4 },
        { "only the input needle moves", 0.01f, -10.0f, *w.editor->inputVu, 2 },
    };

    for (const auto& tick : ticks)
    {
        SCOPED_TRACE (tick.moves);
        counter.area = {};
        feed (w, 1, tick.peak, tick.vuDb, 0.0f);
        w.pump (60);
        const auto meter = onWindow (tick.meter);
        EXPECT_TRUE (meter.contains (counter.area)) << counter.area.toString();
        EXPECT_LT (size (counter.area), size (meter) / tick.largestShare) << counter.area.toString();
    }
}

TEST (EditorPaint, ARestingEditorLooksForAudioSlowlyAndABlockBringsItsTicksBack)
{
    WindowHarness w;
    auto& editor = *w.editor;
    const auto tickMs = editor.getTimerInterval();
    ASSERT_EQ (tickMs, 1000 / 30);

    feed (w, 30, 0.5f, -3.0f, 6.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.getTimerInterval(), tickMs) << "moving meters keep their pace";

    // Silence: the bars fall and the held peaks drop off before the editor calls it rest.
    int ticks = 0;

    while (editor.getTimerInterval() == tickMs && ticks < 30 * 20)
    {
        editor.timerCallback();
        ++ticks;
    }

    EXPECT_GT (editor.getTimerInterval(), 4 * tickMs) << "after " << ticks << " ticks";
    EXPECT_GT (ticks, 30 * 2) << "a held peak stays lit 1.5 s and then falls";
    EXPECT_TRUE (editor.levelMeters->isDark());

    // The first block that arrives: back to full pace on that tick.
    ++w.processor.blockCounter;
    w.processor.strip.peakLeft = 0.5f;
    editor.timerCallback();
    EXPECT_EQ (editor.getTimerInterval(), tickMs);
}

TEST (EditorPaint, AnOpenWindowAtRestLetsTheFrameworksThreadsSleep)
{
    // A shown window whose meters rest: nothing to paint, so the window's frame clock must not
    // keep waking the timer thread (a hundred times a second on a display with no refresh rate)
    // and, through it, the message thread. Under load threads wake less often, never more.
    WindowHarness w;
    feed (w, 30, 0.5f, -3.0f, 6.0f);

    for (int i = 0; i < 30 * 8; ++i)
        w.editor->timerCallback();

    w.pump (4000); // the window's buffer is released a few seconds after its last paint

    const auto before = otherThreadWakes();
    w.pump (1000);
    const auto wakes = otherThreadWakes() - before;

    // At rest: the editor's slow look for audio and the timer thread's own housekeeping, a few
    // switches each (60 to 200 seen while a tip window also polled the pointer); a frame clock
    // that never sleeps adds 300 or more.
    EXPECT_LT (wakes, 300) << "wakes in one second at rest";
}

TEST (EditorPaint, TheFaceplatePictureIsPaintedOnceAndCopiedExactly)
{
    for (const auto width : { 1152, 2304 })
    {
        WindowHarness w;
        auto& editor = *w.editor;
        editor.stopTimer();
        editor.setSize (width, width * 2 / 3);
        w.pump (100);

        auto* cache = dynamic_cast<PixelCache*> (editor.backplate->getCachedComponentImage());
        ASSERT_NE (cache, nullptr);

        // The whole window from the picture, then one small piece of it painted alone.
        const auto full = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto renders = cache->renders;
        const juce::Rectangle<int> piece (width / 3 + 1, width / 5 + 3, 41, 29);
        juce::Image partial (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

        {
            juce::Graphics g (partial);
            g.reduceClipRegion (piece);
            editor.paintEntireComponent (g, true);
        }

        feed (w, 30, 0.5f, -3.0f, 6.0f);
        w.pump (100);
        EXPECT_EQ (cache->renders, renders) << width << ": meter ticks never paint the faceplate again";

        for (int y = piece.getY(); y < piece.getBottom(); ++y)
            for (int x = piece.getX(); x < piece.getRight(); ++x)
                ASSERT_EQ (partial.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB()) << width << ": " << x << ", " << y;
    }
}

} // namespace cvn
