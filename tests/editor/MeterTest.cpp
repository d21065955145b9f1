/*
 * Checks how decibel readings become needle angles, how the level bars and peak marks rise, hold
 * and fall, and how a meter tick carries readings from the processor's strip to the editor. The
 * feed tests write strip fields as the audio side would, then call refreshMeters by hand, with a
 * raised block counter for a live tick or an unchanged one for a stale tick. That needs the
 * editor's own timer stopped first; the last test leaves it running to show that it makes the same
 * hand-over.
 */
#include "EditorHarness.h"

#include "editor/MeterScale.h"

#include <cmath>
#include <limits>

namespace cvn
{
namespace
{
    using test::EditorHarness;
    using test::WindowHarness;

    // Expected numbers below depend on this step: at 24 dB per second a bar falls 0.8 dB per tick,
    // and an 80 ms decay keeps exp (-(1/30) / 0.08) = 0.659241 of the reduction reading.
    constexpr double kTick = 1.0 / 30.0;

    /** An editor whose meter tick the test drives itself, one fixed step at a time. */
    struct MeterHarness : EditorHarness
    {
        MeterHarness()
        {
            // The timer has to stop right after opening, or its own ticks would use up strip
            // values and age the readings between a test's steps.
            open();
            editor->stopTimer();
        }

        ChannelStrip& strip() { return processor.strip; }

        /** A tick that follows a rendered block. */
        void liveTick()
        {
            // Raising the counter stands in for processBlock, so the tick finds a count it has not
            // seen and treats the strip's readings as fresh.
            processor.blockCounter.fetch_add (1);
            editor->refreshMeters (kTick);
        }

        void staleTick() { editor->refreshMeters (kTick); }
    };
} // namespace

TEST (MeterScale, NeedlesFollowTheirTables)
{
    struct Case
    {
        float reading;
        float vu;
        float reduction;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Between the outer marks the VU needle moves 13.75 degrees per mark, so -10, one mark up from
    // -145, gives -131.25. Past the outer marks both needles creep on to stops at -148 and -32, by
    // 0.15 degree per dB below and 1.5 above: a VU reading of 4 is 1 dB past the last mark and
    // gives -33.5. NaN ends at the lower stop.
    const Case cases[] = {
        { -120.0f, -148.0f, -148.0f },
        { -40.0f, -148.0f, -148.0f },
        { -30.0f, -146.5f, -148.0f },
        { -20.0f, -145.0f, -148.0f },
        { -10.0f, -131.25f, -146.5f },
        { 0.0f, -76.25f, -145.0f },
        { 0.5f, -69.375f, -138.888889f },
        { 3.0f, -35.0f, -114.444444f },
        { 4.0f, -33.5f, -108.333333f },
        { 5.0f, -32.0f, -102.222222f },
        { 6.0f, -32.0f, -96.111111f },
        { 24.0f, -32.0f, -35.0f },
        { 26.0f, -32.0f, -32.0f },
        { 30.0f, -32.0f, -32.0f },
        { inf, -32.0f, -32.0f },
        { -inf, -148.0f, -148.0f },
        { nan, -148.0f, -148.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (vuNeedleAngle (c.reading), c.vu, 1.0e-4f) << c.reading;
        EXPECT_NEAR (reductionNeedleAngle (c.reading), c.reduction, 1.0e-4f) << c.reading;
    }

    // Every mark sits on its own equal step.
    for (size_t i = 0; i < kVuTicks.size(); ++i)
        EXPECT_NEAR (vuNeedleAngle (kVuTicks[i]), -145.0f + 13.75f * static_cast<float> (i), 1.0e-4f);

    for (size_t i = 0; i < kGrTicks.size(); ++i)
        EXPECT_NEAR (reductionNeedleAngle (kGrTicks[i]), -145.0f + 110.0f / 9.0f * static_cast<float> (i), 1.0e-4f);
}

TEST (LevelMeters, AFullScalePeakHoldsFor45TicksThenFalls)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LevelMeters meters;

    meters.update (1.0f, 1.0f, kTick);
    EXPECT_EQ (meters.levelL, 0.0f);
    EXPECT_EQ (meters.peakL, 0.0f);
    EXPECT_EQ (meters.heldMax, 0.0f);

    // Silence after a 0 dB peak: at tick 44 the bar is at -35.2 dB while the peak mark is still at
    // 0. Tick 45 first moves the mark, to -0.8, and by tick 60 the two stand at -48 and -12.8.
    for (int tick = 1; tick <= 60; ++tick)
    {
        meters.update (0.0f, 0.0f, kTick);
        const auto fallen = 0.8f * static_cast<float> (tick);
        EXPECT_NEAR (meters.levelL, -fallen, 1.0e-4f) << tick;
        EXPECT_NEAR (meters.levelR, -fallen, 1.0e-4f) << tick;
        // Held for 1.5 s: 45 sums of 1/30 first pass it, then the peak falls like the bar.
        const auto peakFallen = tick < 45 ? 0.0f : 0.8f * static_cast<float> (tick - 44);
        EXPECT_NEAR (meters.peakL, -peakFallen, 1.0e-4f) << tick;
        EXPECT_NEAR (meters.peakR, -peakFallen, 1.0e-4f) << tick;
        EXPECT_EQ (meters.heldMax, 0.0f);
    }

    // A new peak that reaches the falling one holds again from there.
    meters.update (0.5f, 0.25f, kTick);
    EXPECT_NEAR (meters.peakL, 20.0f * std::log10 (0.5f), 1.0e-4f);
    EXPECT_EQ (meters.holdTimeL, 0.0);
    EXPECT_NEAR (meters.levelR, 20.0f * std::log10 (0.25f), 1.0e-4f);
}

TEST (LevelMeters, UnusablePeaksReadAsTheFloor)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LevelMeters meters;

    // 1.0e-9 is a real peak of -180 dB that must stop at the -120 dB floor; the others have no
    // finite logarithm. One meter takes them in turn, so a bad value that stuck would spoil the
    // later rounds too.
    for (const auto peak : { 0.0f, -1.0f, 1.0e-9f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        meters.update (peak, peak, kTick);
        EXPECT_EQ (meters.levelL, -120.0f) << peak;
        EXPECT_EQ (meters.peakL, -120.0f) << peak;
        EXPECT_EQ (meters.heldMax, -120.0f) << peak;
    }
}

TEST (LevelMeters, AClickResetsOnlyTheHeldMaximum)
{
    WindowHarness w;
    w.editor->stopTimer();
    auto& meters = *w.editor->levelMeters;
    meters.update (0.5f, 1.0f, kTick);
    // The silent update moves the state off its fresh values, with the left bar at about -6.82 dB
    // and the hold time at one tick, so a click that reset too much would show.
    meters.update (0.0f, 0.0f, kTick);
    const auto level = meters.levelL;
    const auto peak = meters.peakR;
    const auto hold = meters.holdTimeR;

    w.click (WindowHarness::centreOf (meters), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (meters.heldMax, -120.0f);
    EXPECT_EQ (meters.levelL, level);
    EXPECT_EQ (meters.peakR, peak);
    EXPECT_EQ (meters.holdTimeR, hold);
    // Its tooltip serves a hover, it opens nothing.
    EXPECT_EQ (w.editor->entry, nullptr);
}

TEST (MeterFeed, NeedleAndLampKeepTheLastBlockForSevenTicksThenRest)
{
    MeterHarness m;
    m.strip().inputVuDb = 0.0f;
    m.strip().gateOpen = true;

    m.liveTick();
    EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -76.25f);
    EXPECT_TRUE (m.editor->gateLamp->isOpen);

    // The strip still reports 0 VU and an open gate throughout, so it is the run of stale ticks
    // alone that brings on the rest state at the eighth.
    for (int tick = 1; tick <= 7; ++tick)
    {
        m.staleTick();
        EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -76.25f) << tick;
        EXPECT_TRUE (m.editor->gateLamp->isOpen) << tick;
    }

    m.staleTick();
    EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -148.0f);
    EXPECT_FALSE (m.editor->gateLamp->isOpen);

    // Stale ticks go on at rest; the first new block brings the meters back at once.
    for (int tick = 0; tick < 100; ++tick)
        m.staleTick();

    m.strip().inputVuDb = -10.0f;
    m.liveTick();
    EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -131.25f);
    // The gate flag was set once at the start: resting darkens the lamp but leaves the strip's
    // flag alone, so a live tick lights it again.
    EXPECT_TRUE (m.editor->gateLamp->isOpen);
}

TEST (MeterFeed, AFreshEditorBeforeAnyBlockShowsTheInitialValuesThenRests)
{
    MeterHarness m;

    for (int tick = 1; tick <= 7; ++tick)
    {
        m.staleTick();
        EXPECT_TRUE (m.editor->gateLamp->isOpen) << tick;
        EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -148.0f);
    }

    m.staleTick();
    EXPECT_FALSE (m.editor->gateLamp->isOpen);
}

TEST (MeterFeed, TheReductionReadingJumpsUpAndDecaysWith80Milliseconds)
{
    MeterHarness m;
    m.strip().gainReductionDb = 10.0f;

    for (const auto expected : { 10.0f, 6.59f, 4.35f, 2.87f })
    {
        m.liveTick();
        EXPECT_NEAR (m.editor->reductionHeld, expected, 0.005f);
        // The tolerance is wide because very small needle moves are not stored, which lets the
        // angle lag slightly behind the held reading.
        EXPECT_NEAR (m.editor->reductionVu->needleAngle, reductionNeedleAngle (m.editor->reductionHeld), 0.05f);
    }

    // The maximum is taken once: the engine's value is used up.
    EXPECT_EQ (m.strip().gainReductionDb.load(), 0.0f);

    // A larger maximum wins at once, a smaller one does not.
    m.strip().gainReductionDb = 3.0f;
    m.liveTick();
    EXPECT_NEAR (m.editor->reductionHeld, 3.0f, 1.0e-6f);
    m.strip().gainReductionDb = 1.0f;
    m.liveTick();
    EXPECT_NEAR (m.editor->reductionHeld, 3.0f * 0.659241f, 1.0e-4f);

    // Once blocks stop, whatever the engine left behind is ignored and the reading sinks to rest.
    for (int tick = 0; tick < 8; ++tick)
        m.staleTick();

    // The held reading has shrunk to about 0.05 dB by now, so 20 dB let through would be plain to
    // see. The tick still clears it from the strip, which keeps it from causing a jump when blocks
    // resume.
    m.strip().gainReductionDb = 20.0f;
    m.staleTick();
    EXPECT_LT (m.editor->reductionHeld, 0.1f);
    EXPECT_EQ (m.strip().gainReductionDb.load(), 0.0f);
}

TEST (MeterFeed, NeedlesMoveOnlyForMoreThanAFiftiethDegree)
{
    MeterHarness m;
    m.strip().inputVuDb = 0.0f;
    m.liveTick();
    ASSERT_FLOAT_EQ (m.editor->inputVu->needleAngle, -76.25f);

    // 0.003 dB near 0 VU is 0.04 degree: too small to store.
    m.strip().inputVuDb = 0.003f;
    m.liveTick();
    EXPECT_FLOAT_EQ (m.editor->inputVu->needleAngle, -76.25f);

    // At 13.75 degrees per dB this asks for a move of 0.1375 degree, enough to be stored.
    m.strip().inputVuDb = 0.01f;
    m.liveTick();
    EXPECT_NEAR (m.editor->inputVu->needleAngle, vuNeedleAngle (0.01f), 1.0e-5f);
}

TEST (MeterFeed, PeaksAreHandedOverEveryTickLiveOrNot)
{
    MeterHarness m;
    m.strip().peakLeft = 0.5f;
    m.strip().peakRight = 0.25f;
    m.liveTick();
    EXPECT_NEAR (m.editor->levelMeters->levelL, -6.0206f, 1.0e-3f);
    EXPECT_NEAR (m.editor->levelMeters->levelR, -12.0412f, 1.0e-3f);
    EXPECT_EQ (m.strip().peakLeft.load(), 0.0f);
    EXPECT_EQ (m.strip().peakRight.load(), 0.0f);

    for (int tick = 0; tick < 10; ++tick)
        m.staleTick();

    // After ten stale ticks the needles are at rest, but the bars have no such cut-off and still
    // take a full-scale peak at once.
    m.strip().peakLeft = 1.0f;
    m.staleTick();
    EXPECT_EQ (m.editor->levelMeters->levelL, 0.0f);
}

TEST (MeterFeed, AMonoSignalShowsEqualBars)
{
    MeterHarness m;
    auto& processor = m.processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        // Counting the phase from the first block keeps the sine continuous across block borders.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * static_cast<float> (block * 512 + i)));

        processor.processBlock (buffer, midi);
        m.staleTick(); // the processor counted the block itself
    }

    const auto& meters = *m.editor->levelMeters;
    EXPECT_GT (meters.levelL, -20.0f);
    EXPECT_EQ (meters.levelL, meters.levelR);
    EXPECT_EQ (meters.peakL, meters.peakR);
    EXPECT_GT (m.editor->inputVu->needleAngle, -148.0f);
}

TEST (MeterFeed, TheTimerDrivesTheMeters)
{
    EditorHarness h;
    h.open();
    h.processor.strip.peakLeft = 1.0f;
    h.processor.blockCounter = 5;
    h.pump (200);
    // The bar falls again with further timer ticks, so the test reads the held maximum, which
    // stays at 0 dB however many follow the peak.
    EXPECT_EQ (h.editor->levelMeters->heldMax, 0.0f);
    EXPECT_EQ (h.editor->lastBlockCount, 5);
}

} // namespace cvn
