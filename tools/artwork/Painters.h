#pragma once

#include <juce_graphics/juce_graphics.h>

// One painter per subject. Each returns a new image of exactly its resource's size.
namespace cvn::artwork
{
// Everything that sits directly on the faceplate borrows its background from it.
juce::Image paintFaceplate();
juce::Image paintBrandHeader();
juce::Image paintBypass (bool lit);

enum class Badge
{
    compressor,
    equalizer,
    gate,
    harmonics,
    output,
    saturation
};
juce::Image paintBadge (Badge badge);

juce::Image paintFaderCap();
juce::Image paintFaderRail();
juce::Image paintLamp (bool lit);
juce::Image paintSegment (juce::Colour colour);

juce::Image paintKnob();
juce::Image paintMeterFace (bool gainReduction);
juce::Image paintNeedle();
} // namespace cvn::artwork
