#pragma once

#include "FaceLayout.h"

#include <juce_graphics/juce_graphics.h>

// One painter per subject. Each returns a new image of exactly its resource's size.
namespace cvn::artwork
{
juce::Image paintFaceplate();
// Everything that sits directly on the faceplate borrows its background from it.
juce::Image faceplateUnder (juce::Rectangle<int> area);
juce::Image paintBrandHeader();
juce::Image paintBypass (bool lit);

using layout::Badge;
juce::Image paintBadge (Badge badge);

juce::Image paintFaderCap();
juce::Image paintFaderRail();
juce::Image paintLamp (bool lit);
juce::Image paintSegment (juce::Colour colour);
} // namespace cvn::artwork
