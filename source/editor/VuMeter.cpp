#include "VuMeter.h"

#include "FaceLayout.h"
#include "Palette.h"
#include "Pictures.h"


#include <cmath>

namespace cvn
{

VuMeter::VuMeter (float restAngle) : needleAngle (restAngle)
{
    setInterceptsMouseClicks (false, false);
}

VuMeter::~VuMeter() = default;

void VuMeter::paint (juce::Graphics& g)
{
    // The face, scale and housing are the faceplate's; the needle and its hub are drawn here.
    const auto pivot = layout::kNeedlePivot.toFloat();
    const auto a = juce::degreesToRadians (needleAngle);
    const juce::Point<float> u { std::cos (a), std::sin (a) };

    // A short counterweight tail, a stiff inner shaft and a fine pointer.
    juce::Path needle;
    needle.addLineSegment ({ pivot - u * 8.0f, pivot + u * 70.0f }, 3.4f);
    needle.addLineSegment ({ pivot + u * 69.0f, pivot + u * 134.0f }, 1.7f);

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillPath (needle, juce::AffineTransform::translation (3.0f, 3.0f));
    g.setColour (kInk);
    g.fillPath (needle);

    screw (g, pivot, 13.0f, 0.9f);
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
