#include "VuMeter.h"

#include "Palette.h"

namespace cvn
{

VuMeter::VuMeter (float restAngle) : needleAngle (restAngle)
{
    setInterceptsMouseClicks (false, false);
}

VuMeter::~VuMeter() = default;

void VuMeter::paint (juce::Graphics& g)
{
    const juce::Point<float> pivot { 210.0f, 171.0f };
    const auto a = juce::degreesToRadians (needleAngle);
    const juce::Point<float> u { std::cos (a), std::sin (a) };

    g.setColour (kInk);
    g.drawLine ({ pivot - u * 8.0f, pivot + u * 134.0f }, 2.0f);
    g.fillEllipse (juce::Rectangle<float> (26.0f, 26.0f).withCentre (pivot));
}

GateLamp::GateLamp()
{
    setInterceptsMouseClicks (false, false);
}

GateLamp::~GateLamp() = default;

void GateLamp::paint (juce::Graphics& g)
{
    g.setColour (isOpen ? juce::Colour (0xff5dff6a) : juce::Colour (0xff1d3a20));
    g.fillEllipse (getLocalBounds().toFloat().reduced (8.0f, 6.0f));
}

} // namespace cvn
