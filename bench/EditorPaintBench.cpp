// What one meter tick of an open editor costs to paint, at 1152 and 2304 wide: the tick itself
// and the painting of exactly what it invalidated, as the window would paint it. A full repaint
// of the window is measured beside it, so that the tick reads as a fraction of a whole picture.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
/** Collects what the editor's children invalidate. Set on the unshown editor, it is where every
    repaint of a child ends up, as it would end at the window. */
struct DirtyAreas final : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 16, 1 << 16 }); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }

    void releaseResources() override {}
};

struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI gui;
    cvn::CorvaneProcessor processor;
    std::unique_ptr<cvn::CorvaneEditor> editor;
    DirtyAreas* dirty = new DirtyAreas();
    juce::Image window;
    juce::Random random { 3 };

    explicit OpenEditor (int width)
    {
        editor.reset (dynamic_cast<cvn::CorvaneEditor*> (processor.createEditorIfNeeded()));
        editor->stopTimer();
        editor->setSize (width, width * 2 / 3);
        editor->setCachedComponentImage (dirty);
        // Shown, though on no screen: a hidden component passes no repaint on.
        editor->setVisible (true);
        window = juce::Image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        paint (editor->getLocalBounds());
    }

    ~OpenEditor() { editor->setCachedComponentImage (nullptr); }

    /** Paints `area` of the window as its peer would: the editor's backdrop, then the faceplate. */
    void paint (const juce::RectangleList<int>& area)
    {
        juce::Graphics g (window);
        g.reduceClipRegion (area);
        g.fillAll (juce::Colours::black);
        g.addTransform (editor->canvas.getTransform());
        editor->canvas.paintEntireComponent (g, true);
    }

    /** One tick of music-like audio: a block arrived, every reading moved. */
    void tick()
    {
        auto& strip = processor.strip;
        ++processor.blockCounter;
        const auto level = random.nextFloat();
        strip.inputVuDb = -20.0f + 20.0f * level;
        strip.gainReductionDb = 8.0f * level;
        strip.peakLeft = 0.05f + 0.5f * level;
        strip.peakRight = 0.05f + 0.45f * random.nextFloat();
        strip.gateOpen = level > 0.2f;
        editor->refreshMeters (1.0 / 30.0);
    }
};

void meterTick (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));
    double painted = 0.0; // window pixels; overlapping areas counted once

    for (auto _ : state)
    {
        open.dirty->areas.clear();
        open.tick();
        open.paint (open.dirty->areas);
        open.dirty->areas.clipTo (open.editor->getLocalBounds());

        for (const auto& r : open.dirty->areas)
            painted += static_cast<double> (r.getWidth()) * r.getHeight();
    }

    state.counters["painted_share"] = painted / static_cast<double> (state.iterations())
                                      / (static_cast<double> (open.editor->getWidth()) * open.editor->getHeight());
}

void meterTickAtRest (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));

    // Long enough for every bar, peak and needle to come down.
    for (int i = 0; i < 300; ++i)
        open.editor->refreshMeters (1.0 / 30.0);

    for (auto _ : state)
    {
        open.dirty->areas.clear();
        open.editor->refreshMeters (1.0 / 30.0);
        open.paint (open.dirty->areas);
    }
}

void fullRepaint (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));

    for (auto _ : state)
        open.paint (open.editor->getLocalBounds());
}
} // namespace

BENCHMARK (meterTick)->Arg (1152)->Arg (2304)->Unit (benchmark::kMicrosecond);
BENCHMARK (meterTickAtRest)->Arg (1152)->Arg (2304)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullRepaint)->Arg (1152)->Arg (2304)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The framework opens a display even for windows it never shows: a private one, never
    // whatever display the machine happens to have.
    std::string error;

    if (! cvn::test::ensureDisplay (error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
