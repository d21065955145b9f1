#pragma once

#include "FaceLayout.h"

#include <juce_graphics/juce_graphics.h>

// One painter per subject. Each returns a new image of its resource's size times `scale`.
namespace cvn::artwork
{
juce::Image paintFaceplate (int scale);
// Everything that sits directly on the faceplate borrows its background from it.
juce::Image faceplateUnder (juce::Rectangle<int> area, int scale);
juce::Image paintBrandHeader (int scale);
juce::Image paintBypass (bool lit, int scale);

using layout::Badge;
juce::Image paintBadge (Badge badge, int scale);

juce::Image paintFaderCap (int scale);
juce::Image paintFaderRail (int scale);
juce::Image paintLamp (bool lit, int scale);
juce::Image paintSegment (juce::Colour colour, int scale);
} // namespace cvn::artwork
