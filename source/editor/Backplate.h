#pragma once

#include "Pictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The static faceplate under every control: enamel panels, nameplates, meter housings, scales
    and labels. It is expensive, so the editor buffers it to an image and nothing that moves
    ever repaints it. */
class Backplate final : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

private:
    void paintBadges (juce::Graphics&);
    void paintTicksAndRanges (juce::Graphics&);
    void paintOutput (juce::Graphics&);

    /** Draws `image` with its top left at `origin`, showing only `source` (corners of radius 15). */
    void plate (juce::Graphics&, const Picture&, juce::Rectangle<int> source, juce::Point<float> origin);

    /** Draws `source` of `image` mirrored left to right at (x, y): the closed end of a cut-off plate. */
    void mirroredCap (juce::Graphics&, const Picture&, juce::Rectangle<int> source, float x, float y);

    /** The low and high range labels of the knob centred at `cx`, `spread` either side of it. */
    static void range (juce::Graphics&, float cx, float y, const juce::String& low, const juce::String& high, float spread);
};

} // namespace cvn
