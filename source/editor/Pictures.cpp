/*
 * Picks a compiled-in image by the context's pixel scale and records its density, which placedAt
 * divides out again.
 */
#include "Pictures.h"

#include <BinaryData.h>

namespace cvn
{
namespace
{
    juce::Image cached (const juce::String& resourceName)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
        // An unknown name gives a null image, so pictureFor falls back to the plain one.
        return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    }
} // namespace

juce::AffineTransform Picture::placedAt (juce::Point<float> origin) const
{
    // Scaling comes first, so a 2x image is halved but its origin is not.
    return juce::AffineTransform::scale (1.0f / static_cast<float> (scale)).translated (origin);
}

Picture pictureFor (const juce::Graphics& g, const char* resourceName)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f)
    {
        const auto name = juce::String (resourceName);

        if (auto twice = cached (name.upToLastOccurrenceOf ("_png", false, false) + "_2x_png"); twice.isValid())
            return { twice, 2 };
    }

    return { cached (resourceName), 1 };
}

} // namespace cvn
