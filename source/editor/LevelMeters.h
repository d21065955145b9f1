#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace cvn
{

/** Segments per output meter column, index 0 at the bottom. */
inline constexpr int kMeterSegments = 40;

/** The level in dB at which output meter segment `index` (0 = bottom, 39 = top) lights; the
    faceplate prints its dB marks beside the same segments. */
float segmentThreshold (int index) noexcept;

/** The output peak meters: falling bars, held peaks per channel and a held maximum that a click resets. */
class LevelMeters final : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    LevelMeters();
    ~LevelMeters() override;

    /** One tick: the largest linear output peaks since the last tick and the tick's length in
        seconds. Returns true when it changed what the meters show. */
    bool update (float peakLeft, float peakRight, double dt);

    /** No segment lit: without new peaks nothing will light again. */
    bool isDark() const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    float levelL = -120.0f, levelR = -120.0f; // dB
    float peakL = -120.0f, peakR = -120.0f;   // dB
    float heldMax = -120.0f;                  // dB
    double holdTimeL = 0.0, holdTimeR = 0.0;  // seconds since each held peak was raised

    /** Which segments of a column a level and a held peak light: bit i for segment i. */
    static std::uint64_t litSegments (float level, float peak) noexcept;

    /** Segment `index` of `column` (0 left, 1 right), in this component's pixels. */
    static juce::Rectangle<int> segmentBounds (int column, int index) noexcept;

    /** The held maximum as the box prints it. */
    juce::String heldText() const;

private:
    /** Repaints what differs from what was last shown: changed segments, a changed box.
        Returns true when there was any. */
    bool showChanges();

    std::array<std::uint64_t, 2> shownSegments {};
    juce::String shownHeldText { "-inf" };
    bool shownOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeters)
};

} // namespace cvn
