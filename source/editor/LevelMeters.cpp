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
    // Thresholds are compared with a thousandth of a dB of slack, so a level sitting exactly on a
    // threshold lights its segment despite rounding on the way in.
    constexpr float kSlack = 0.001f;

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

bool LevelMeters::update (float left, float right, double dt)
{
    const auto fall = static_cast<float> (kFallDbPerSecond * dt);
    const auto dbL = toDb (left);
    const auto dbR = toDb (right);

    follow (dbL, fall, dt, levelL, peakL, holdTimeL);
    follow (dbR, fall, dt, levelR, peakR, holdTimeR);
    heldMax = std::max ({ heldMax, dbL, dbR });

    // Only what a viewer would see change is painted again: a meter at rest costs nothing.
    return showChanges();
}

bool LevelMeters::isDark() const noexcept
{
    return shownSegments[0] == 0 && shownSegments[1] == 0;
}

void LevelMeters::mouseDown (const juce::MouseEvent&)
{
    heldMax = kFloorDb;
    showChanges();
}

std::uint64_t LevelMeters::litSegments (float level, float peak) noexcept
{
    auto peakIndex = -1;

    for (int i = 0; i < kMeterSegments; ++i)
        if (peak >= segmentThreshold (i) - kSlack)
            peakIndex = i;

    std::uint64_t lit = 0;

    for (int i = 0; i < kMeterSegments; ++i)
        if (level >= segmentThreshold (i) - kSlack || i == peakIndex)
            lit |= std::uint64_t { 1 } << i;

    return lit;
}

juce::String LevelMeters::heldText() const
{
    return heldMax <= -119.0f ? juce::String ("-inf") : (heldMax > 0.0f ? "+" : "") + juce::String (heldMax, 1);
}

juce::Rectangle<int> LevelMeters::segmentBounds (int column, int index) noexcept
{
    return { layout::kSegmentColumns[static_cast<size_t> (column)], layout::kSegmentBottomY - layout::kSegmentPitch * index,
             layout::kSegmentWidth, layout::kSegmentHeight };
}

bool LevelMeters::showChanges()
{
    const std::array<std::uint64_t, 2> lit { litSegments (levelL, peakL), litSegments (levelR, peakR) };
    auto changes = false;

    for (size_t c = 0; c < lit.size(); ++c)
    {
        // One rectangle from the lowest to the highest segment that changed.
        if (const auto changed = lit[c] ^ shownSegments[c]; changed != 0)
        {
            const auto column = static_cast<int> (c);
            const auto lowest = segmentBounds (column, __builtin_ctzll (changed));
            repaint (lowest.getUnion (segmentBounds (column, 63 - __builtin_clzll (changed))));
            changes = true;
        }
    }

    shownSegments = lit;
    const auto text = heldText();
    const auto over = heldMax > 0.0f;

    if (text != shownHeldText || over != shownOver)
    {
        shownHeldText = text;
        shownOver = over;
        // The red frame is drawn two pixels wide, half of it outside the box.
        repaint (layout::kHeldMaximumBox.expanded (1.5f).getSmallestIntegerContainer());
        changes = true;
    }

    return changes;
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

    g.setOpacity (1.0f);

    for (int column = 0; column < 2; ++column)
    {
        const auto lit = column == 0 ? litSegments (levelL, peakL) : litSegments (levelR, peakR);

        for (int i = 0; i < kMeterSegments; ++i)
        {
            // A tick repaints only the segments that changed; the others are left alone.
            const auto area = segmentBounds (column, i);

            if (! g.clipRegionIntersects (area))
                continue;

            const auto t = segmentThreshold (i);
            const auto& on = t >= -2.0f ? red : t >= -12.0f ? yellow : green;
            g.drawImageAt ((lit >> i) & 1 ? on : off, area.getX(), area.getY());
        }
    }

    const auto box = layout::kHeldMaximumBox;

    if (! g.clipRegionIntersects (box.expanded (1.5f).getSmallestIntegerContainer()))
        return;

    const auto over = heldMax > 0.0f;
    g.setColour (kInk);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (over ? juce::Colour (0xffff5a3c) : kBrass);
    g.drawRoundedRectangle (box, 4.0f, over ? 2.0f : 1.2f);

    g.setFont (serif (15.0f, true));
    controlpaint::shadowedText (g, heldText(), box, juce::Justification::centred, over ? juce::Colour (0xffff8a70) : kAmber);
}

} // namespace cvn
