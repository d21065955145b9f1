#include "LevelMeters.h"

#include "ControlPaint.h"
#include "FaceLayout.h"
#include "Palette.h"

#include <BinaryData.h>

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

float segmentThreshold (int index) noexcept
{
    // 3 dB steps down at the floor, 1.5 dB through the middle, 1 dB over the top 18 dB where mixing happens.
    if (index <= 12)
        return -69.0f + 3.0f * static_cast<float> (index);

    if (index <= 20)
        return -30.0f + 1.5f * static_cast<float> (index - 13);

    return -18.0f + static_cast<float> (index - 21);
}

void LevelMeters::paint (juce::Graphics& g)
{
    const auto image = [] (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); };
    const auto green = image (BinaryData::meter_segment_green_png, BinaryData::meter_segment_green_pngSize);
    const auto yellow = image (BinaryData::meter_segment_yellow_png, BinaryData::meter_segment_yellow_pngSize);
    const auto red = image (BinaryData::meter_segment_red_png, BinaryData::meter_segment_red_pngSize);
    const auto off = image (BinaryData::meter_segment_off_png, BinaryData::meter_segment_off_pngSize);

    // Thresholds are compared with a thousandth of a dB of slack, so a level sitting exactly on a
    // threshold lights its segment despite rounding on the way in.
    constexpr float slack = 0.001f;

    const auto column = [&] (int x, float level, float peak)
    {
        auto peakIndex = -1;

        for (int i = 0; i < kMeterSegments; ++i)
            if (peak >= segmentThreshold (i) - slack)
                peakIndex = i;

        g.setOpacity (1.0f);

        for (int i = 0; i < kMeterSegments; ++i)
        {
            const auto t = segmentThreshold (i);
            const auto& lit = t >= -2.0f ? red : t >= -12.0f ? yellow : green;
            const auto on = level >= t - slack || i == peakIndex;
            g.drawImageAt (on ? lit : off, x, layout::kSegmentBottomY - layout::kSegmentPitch * i);
        }
    };

    column (layout::kSegmentColumns[0], levelL, peakL);
    column (layout::kSegmentColumns[1], levelR, peakR);

    const auto box = layout::kHeldMaximumBox;
    const auto over = heldMax > 0.0f;

    g.setColour (kInk);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (over ? juce::Colour (0xffff5a3c) : kBrass);
    g.drawRoundedRectangle (box, 4.0f, over ? 2.0f : 1.2f);

    const auto text = heldMax <= -119.0f ? juce::String ("-inf") : (over ? "+" : "") + juce::String (heldMax, 1);
    g.setFont (serif (15.0f, true));
    controlpaint::shadowedText (g, text, box, juce::Justification::centred, over ? juce::Colour (0xffff8a70) : kAmber);
}

} // namespace cvn
