#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn
{

/** A compiled-in image at the resolution that suits where it is drawn. */
struct Picture
{
    juce::Image image;
    int scale = 1; // image pixels per faceplate unit

    /** The transform that puts the image's top left at `origin`, at its size in faceplate units. */
    juce::AffineTransform placedAt (juce::Point<float> origin) const;
};

/** The image named `resourceName` (for example "faceplate_png") for drawing into `g`: its
    painting at twice the design size ("faceplate_2x_png") where one faceplate unit covers
    more than one physical pixel, because of the window's size or the display's scale, and
    the design-size painting otherwise. */
Picture pictureFor (const juce::Graphics& g, const char* resourceName);

} // namespace cvn
