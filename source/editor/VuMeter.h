#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** A needle meter; it only holds the angle the editor's meter tick gives it. */
class VuMeter final : public juce::Component
{
public:
    explicit VuMeter (float restAngle);
    ~VuMeter() override;

    void paint (juce::Graphics&) override;

    float needleAngle; // degrees, screen orientation: 0 right, -90 straight up

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

/** The gate lamp; it only holds what the editor's meter tick gives it. */
class GateLamp final : public juce::Component
{
public:
    GateLamp();
    ~GateLamp() override;

    void paint (juce::Graphics&) override;

    bool isOpen = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateLamp)
};

} // namespace cvn
