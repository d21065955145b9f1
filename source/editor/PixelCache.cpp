#include "PixelCache.h"

namespace cvn
{
namespace
{
    juce::Rectangle<int> scaledOut (juce::Rectangle<int> r, float sx, float sy)
    {
        return juce::Rectangle<float> (static_cast<float> (r.getX()) * sx, static_cast<float> (r.getY()) * sy,
                                       static_cast<float> (r.getWidth()) * sx, static_cast<float> (r.getHeight()) * sy)
            .getSmallestIntegerContainer();
    }
} // namespace

PixelCache::PixelCache (juce::Component& c) : owner (c) {}

PixelCache::~PixelCache() = default;

void PixelCache::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = owner.getLocalBounds() * scale;

    if (image.isNull() || image.getBounds() != pixels)
    {
        // An opaque picture is copied, not blended, onto the window: several times faster.
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                             std::max (1, pixels.getWidth()), std::max (1, pixels.getHeight()), ! owner.isOpaque());
        valid = false;
    }

    if (! valid)
    {
        if (! owner.isOpaque())
            image.clear (image.getBounds());

        juce::Graphics painter (image);
        painter.addTransform (juce::AffineTransform::scale (scale));
        owner.paintEntireComponent (painter, true);
        valid = true;
        ++renders;
    }

    // Only the part under the clip: the renderer clips a copy line by line, so a copy of the
    // whole picture would cost in proportion to its height however little of it shows.
    const auto area = scaledOut (g.getClipBounds(), xPixels(), yPixels()).getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    // Picture pixels land on window pixels one to one, so a plain copy does; it is exact.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image.getClippedImage (area),
                            juce::AffineTransform::translation (static_cast<float> (area.getX()), static_cast<float> (area.getY()))
                                .scaled (1.0f / xPixels(), 1.0f / yPixels()));
}

float PixelCache::xPixels() const { return static_cast<float> (image.getWidth()) / static_cast<float> (std::max (1, owner.getWidth())); }

float PixelCache::yPixels() const { return static_cast<float> (image.getHeight()) / static_cast<float> (std::max (1, owner.getHeight())); }

bool PixelCache::invalidateAll()
{
    valid = false;
    return true;
}

bool PixelCache::invalidate (const juce::Rectangle<int>&)
{
    // The picture is painted whole or not at all: it changes only when the window's size does.
    valid = false;
    return true;
}

void PixelCache::releaseResources()
{
    image = {};
    valid = false;
}

} // namespace cvn
