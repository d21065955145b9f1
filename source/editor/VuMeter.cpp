#include "VuMeter.h"

#include "FaceLayout.h"
#include "Palette.h"
#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace cvn
{
namespace
{
    constexpr float kHubRadius = 13.0f;
} // namespace

VuMeter::VuMeter (float restAngle) : needleAngle (restAngle)
{
    setInterceptsMouseClicks (false, false);
}

VuMeter::~VuMeter() = default;

juce::Path VuMeter::needlePath (float angle)
{
    const auto pivot = layout::kNeedlePivot.toFloat();
    const auto a = juce::degreesToRadians (angle);
    const juce::Point<float> u { std::cos (a), std::sin (a) };

    // A short counterweight tail, a stiff inner shaft and a fine pointer.
    juce::Path needle;
    needle.addLineSegment ({ pivot - u * 8.0f, pivot + u * 70.0f }, 3.4f);
    needle.addLineSegment ({ pivot + u * 69.0f, pivot + u * 134.0f }, 1.7f);
    return needle;
}

juce::Rectangle<int> VuMeter::needleArea (float angle)
{
    const auto needle = needlePath (angle).getBounds();
    const auto hub = juce::Rectangle<float> (2.0f * kHubRadius, 2.0f * kHubRadius).withCentre (layout::kNeedlePivot.toFloat());
    // The shadow falls 3 pixels below right; antialiasing and the hub's own shadow need 3 more.
    return needle.getUnion (needle.translated (3.0f, 3.0f)).getUnion (hub).expanded (3.0f).getSmallestIntegerContainer();
}

void VuMeter::moveNeedle (float angle)
{
    // Only where the needle was and where it goes; the face under it is the faceplate's image.
    repaint (needleArea (needleAngle));
    needleAngle = angle;
    repaint (needleArea (needleAngle));
}

void VuMeter::paint (juce::Graphics& g)
{
    // The face, scale and housing are the faceplate's; the needle and its hub are drawn here.
    paintNeedle (g, needleAngle);
    drawHub (g);
}

void VuMeter::paintNeedle (juce::Graphics& g, float angle)
{
    const auto needle = needlePath (angle);

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillPath (needle, juce::AffineTransform::translation (3.0f, 3.0f));
    g.setColour (kInk);
    g.fillPath (needle);
}

void VuMeter::paintHub (juce::Graphics& g)
{
    screw (g, layout::kNeedlePivot.toFloat(), kHubRadius, 0.9f);
}

void VuMeter::drawHub (juce::Graphics& g)
{
    // The hub never moves, but its gradients and outlines cost more to rasterise than the
    // needle; so it is drawn once at the window's pixels and copied on every tick. The faceplate
    // (this meter's parent) starts on a window pixel, which puts this meter's origin where the
    // faceplate's scale puts its position.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto origin = getPosition().toFloat() * scale;
    // The hub's shadow falls below right of it; antialiasing needs a pixel more all round.
    const auto hubArea = juce::Rectangle<float> (2.0f * kHubRadius, 2.0f * kHubRadius).withCentre (layout::kNeedlePivot.toFloat()).expanded (4.0f);
    const auto pixels = (hubArea.withPosition (hubArea.getPosition() + getPosition().toFloat()) * scale).getSmallestIntegerContainer();

    if (hub.isNull() || scale != hubScale || origin != hubAt || hub.getWidth() != pixels.getWidth() || hub.getHeight() != pixels.getHeight())
    {
        hub = juce::Image (juce::Image::ARGB, std::max (1, pixels.getWidth()), std::max (1, pixels.getHeight()), true, juce::SoftwareImageType());
        juce::Graphics painter (hub);
        painter.addTransform (juce::AffineTransform::scale (scale).translated (origin - pixels.getPosition().toFloat()));
        paintHub (painter);
        hubScale = scale;
        hubAt = origin;
    }

    // Picture pixels land on window pixels one to one, so a plain copy puts them in place.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black);
    g.drawImageTransformed (hub, juce::AffineTransform::translation (pixels.getPosition().toFloat() - origin).scaled (1.0f / scale));
}

GateLamp::GateLamp()
{
    setInterceptsMouseClicks (false, false);
}

GateLamp::~GateLamp() = default;

void GateLamp::paint (juce::Graphics& g)
{
    const auto lamp = pictureFor (g, isOpen ? "gate_led_on_png" : "gate_led_off_png");
    g.drawImageTransformed (lamp.image, lamp.placedAt ({}));
}

} // namespace cvn
