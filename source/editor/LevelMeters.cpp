#include "LevelMeters.h"

#include "Palette.h"

#include <cmath>

namespace cvn
{
namespace
{
    constexpr float kFloorDb = -120.0f;
    constexpr double kHoldSeconds = 1.5;
    constexpr double kFallDbPerSecond = 24.0;

    float toDb (float peak) noexcept
    {
        // NaN fails the test as well and reads as the floor.
        return peak > 0.0f ? std::max (20.0f * std::log10 (peak), kFloorDb) : kFloorDb;
    }

    void follow (float db, float fall, double dt, float& level, float& peak, double& holdTime) noexcept
    {
        level = std::max (level - fall, db);

        if (db >= peak)
        {
            peak = db;
            holdTime = 0.0;
        }
        else
        {
            holdTime += dt;

            if (holdTime > kHoldSeconds)
                peak -= fall;
        }
    }
} // namespace

LevelMeters::LevelMeters()
{
    setTooltip ("Output peak level in dBFS. Click to reset the held maximum.");
}

LevelMeters::~LevelMeters() = default;

void LevelMeters::update (float left, float right, double dt)
{
    const auto fall = static_cast<float> (kFallDbPerSecond * dt);
    const auto dbL = toDb (left);
    const auto dbR = toDb (right);

    follow (dbL, fall, dt, levelL, peakL, holdTimeL);
    follow (dbR, fall, dt, levelR, peakR, holdTimeR);
    heldMax = std::max ({ heldMax, dbL, dbR });

    // The bars fall continuously, so every tick repaints.
    repaint();
}

void LevelMeters::mouseDown (const juce::MouseEvent&)
{
    heldMax = kFloorDb;
    repaint();
}

void LevelMeters::paint (juce::Graphics& g)
{
    // Segment columns of 40 segments from -69 dB at the bottom (y 681) to 0 dB at the top (y 4).
    auto yFor = [] (float db) { return juce::jmap (juce::jlimit (-69.0f, 0.0f, db), -69.0f, 0.0f, 681.0f, 4.0f); };

    auto column = [&] (float x, float level, float peak)
    {
        g.setColour (kInk.brighter (0.1f));
        g.fillRect (x, 4.0f, 22.0f, 677.0f);

        if (level > -69.0f)
        {
            g.setColour (juce::Colour (0xff4fc04a));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x, yFor (level), x + 22.0f, 681.0f));
        }

        if (peak > -69.0f)
        {
            g.setColour (kAmber);
            g.fillRect (x, yFor (peak) - 1.5f, 22.0f, 3.0f);
        }
    };

    column (42.0f, levelL, peakL);
    column (85.0f, levelR, peakR);

    const juce::Rectangle<float> box { 34.0f, 716.0f, 80.0f, 24.0f };
    g.setColour (kInk);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (heldMax > 0.0f ? juce::Colour (0xffff5a3c) : kBrass);
    g.drawRoundedRectangle (box, 4.0f, heldMax > 0.0f ? 2.0f : 1.2f);

    const auto text = heldMax <= -119.0f ? juce::String ("-inf")
                                         : (heldMax > 0.0f ? "+" : "") + juce::String (heldMax, 1);
    g.setColour (heldMax > 0.0f ? juce::Colour (0xffff8a70) : kAmber);
    g.setFont (serif (15.0f, true));
    g.drawText (text, box, juce::Justification::centred, false);
}

} // namespace cvn
