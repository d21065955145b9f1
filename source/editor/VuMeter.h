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

    /** Turns the needle to `angle` and repaints only the area it leaves and the area it enters. */
    void moveNeedle (float angle);

    /** The needle at `angle`, in this component's pixels. */
    static juce::Path needlePath (float angle);

    /** Everything the needle at `angle` paints: its shadow and the hub included. */
    static juce::Rectangle<int> needleArea (float angle);

    /** The needle at `angle` with its shadow, drawn afresh. */
    static void paintNeedle (juce::Graphics&, float angle);

    /** The hub over the needle, drawn afresh: what paint takes from its picture of the hub. */
    static void paintHub (juce::Graphics&);

    float needleAngle; // degrees, screen orientation: 0 right, -90 straight up

private:
    /** Draws the hub from its picture, painting the picture first where the window's scale or
        the meter's place on the window's pixels changed. */
    void drawHub (juce::Graphics&);

    juce::Image hub;            // the hub at window pixels, over nothing
    juce::Point<float> hubAt;   // where this component's origin lay on the window's pixels for it
    float hubScale = 0.0f;      // window pixels per unit for it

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
