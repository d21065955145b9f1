#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string_view>

// Where everything sits on the faceplate, in its own 1536 x 1024 pixels. The editor places its
// components by it, the painters draw around it and the artwork tool cuts its images to it.
namespace cvn::layout
{
inline constexpr int kWidth = 1536;
inline constexpr int kHeight = 1024;

//==============================================================================
// Knobs: 72 x 72, placed by their centres.

enum class Caption
{
    above, // a readout 62 above the centre, range labels below the knob
    beside // a readout right of the knob (the equaliser), no range labels
};

struct KnobPlace
{
    const char* parameterId;
    juce::Point<int> centre;
    Caption caption;
    int spread = 0; // the range labels' centres either side of the knob's
};

inline constexpr int kKnobSize = 72;
/** The range labels' top, below a knob's centre. */
inline constexpr int kRangeDrop = 44;

/** The equaliser's band columns and their rows: frequency, gain, Q. */
inline constexpr std::array<int, 4> kBandColumns { 169, 450, 735, 1019 };
inline constexpr std::array<int, 3> kBandRows { 601, 674, 746 };

inline constexpr std::array<KnobPlace, 28> kKnobs { {
    { "gate.threshold", { 113, 395 }, Caption::above, 34 },
    { "gate.range", { 235, 395 }, Caption::above, 34 },
    { "gate.attack", { 358, 395 }, Caption::above, 34 },
    { "gate.release", { 482, 395 }, Caption::above, 34 },
    { "compressor.threshold", { 620, 396 }, Caption::above, 26 },
    { "compressor.ratio", { 738, 396 }, Caption::above, 31 },
    { "compressor.attack", { 839, 396 }, Caption::above, 28 },
    { "compressor.release", { 942, 396 }, Caption::above, 28 },
    { "compressor.knee", { 1043, 396 }, Caption::above, 28 },
    { "compressor.makeup", { 1146, 396 }, Caption::above, 27 },
    { "eq.low.freq", { kBandColumns[0], kBandRows[0] }, Caption::beside },
    { "eq.low.gain", { kBandColumns[0], kBandRows[1] }, Caption::beside },
    { "eq.low.q", { kBandColumns[0], kBandRows[2] }, Caption::beside },
    { "eq.low_mid.freq", { kBandColumns[1], kBandRows[0] }, Caption::beside },
    { "eq.low_mid.gain", { kBandColumns[1], kBandRows[1] }, Caption::beside },
    { "eq.low_mid.q", { kBandColumns[1], kBandRows[2] }, Caption::beside },
    { "eq.high_mid.freq", { kBandColumns[2], kBandRows[0] }, Caption::beside },
    { "eq.high_mid.gain", { kBandColumns[2], kBandRows[1] }, Caption::beside },
    { "eq.high_mid.q", { kBandColumns[2], kBandRows[2] }, Caption::beside },
    { "eq.high.freq", { kBandColumns[3], kBandRows[0] }, Caption::beside },
    { "eq.high.gain", { kBandColumns[3], kBandRows[1] }, Caption::beside },
    { "eq.high.q", { kBandColumns[3], kBandRows[2] }, Caption::beside },
    { "harmonics.even", { 175, 925 }, Caption::above, 34 },
    { "harmonics.odd", { 307, 925 }, Caption::above, 34 },
    { "harmonics.mix", { 441, 925 }, Caption::above, 34 },
    { "saturation.drive", { 779, 925 }, Caption::above, 36 },
    { "saturation.tone", { 921, 925 }, Caption::above, 38 },
    { "saturation.mix", { 1064, 925 }, Caption::above, 34 },
} };

/** The place of the knob bound to `parameterId`. */
inline const KnobPlace& knobPlace (const char* parameterId)
{
    for (const auto& knob : kKnobs)
        if (std::string_view (knob.parameterId) == parameterId)
            return knob;

    jassertfalse;
    return kKnobs.front();
}

/** The readout that names a knob and shows its value. */
inline juce::Rectangle<int> readoutArea (const KnobPlace& knob)
{
    const auto c = knob.centre;
    return knob.caption == Caption::above ? juce::Rectangle<int> (c.x - 52, c.y - 62, 104, 20)
                                          : juce::Rectangle<int> (c.x + 42, c.y - 11, 122, 22);
}

//==============================================================================
// Panels.

inline const juce::Rectangle<float> kGatePanel { 24.0f, 272.0f, 541.0f, 200.0f };
inline const juce::Rectangle<float> kCompressorPanel { 566.0f, 272.0f, 638.0f, 200.0f };
inline const juce::Rectangle<float> kEqualiserPanel { 24.0f, 480.0f, 1180.0f, 323.0f };
inline const juce::Rectangle<float> kHarmonicsPanel { 22.0f, 807.0f, 578.0f, 195.0f };
inline const juce::Rectangle<float> kSaturationPanel { 607.0f, 807.0f, 597.0f, 195.0f };
inline const juce::Rectangle<float> kOutputPanel { 1212.0f, 83.0f, 306.0f, 916.0f };

/** The equaliser's sub-panels, one per band column, left to right. */
inline const std::array<juce::Rectangle<float>, 4> kBandPanels { {
    { 46.0f, 526.0f, 289.0f, 259.0f },
    { 338.0f, 526.0f, 274.0f, 259.0f },
    { 620.0f, 526.0f, 277.0f, 259.0f },
    { 903.0f, 526.0f, 280.0f, 259.0f },
} };

/** A panel's brass rims run this far in from its edge (and half the outer rim's width out). */
inline constexpr float kRimInside = 5.1f;
inline constexpr float kRimOutside = 1.75f;

//==============================================================================
// The header bar, the bypass button and the needle meters.

inline const juce::Rectangle<int> kBrandHeader { 35, 9, 1215, 63 };
inline const juce::Rectangle<int> kBypass { 1285, 7, 222, 65 };

inline const juce::Rectangle<int> kInputMeter { 192, 75, 420, 192 };
inline const juce::Rectangle<int> kReductionMeter { 700, 75, 420, 192 };
/** The needles' pivot inside a meter's housing. */
inline constexpr juce::Point<int> kNeedlePivot { 210, 171 };

inline const juce::Rectangle<int> kGateLamp { 420, 280, 42, 38 };

//==============================================================================
// Nameplates: each image is shown through a rounded crop with its top left at `origin`. Two
// are cut off at one end and closed by a mirrored copy of their other end, `cap`, drawn at
// `capAt`.

enum class Badge
{
    compressor,
    equalizer,
    gate,
    harmonics,
    output,
    saturation
};

struct BadgePlace
{
    int width, height; // the image
    juce::Rectangle<int> crop;
    juce::Point<int> origin;
    juce::Rectangle<int> cap {};
    juce::Point<int> capAt {};
};

inline constexpr float kBadgeCorner = 15.0f;

inline BadgePlace badgePlace (Badge badge)
{
    switch (badge)
    {
        case Badge::compressor: return { 346, 36, { 71, 1, 272, 35 }, { 685, 279 } };
        case Badge::equalizer: return { 331, 46, { 5, 1, 323, 43 }, { 471, 479 } };
        case Badge::gate: return { 243, 38, { 56, 1, 187, 37 }, { 154, 278 } };
        case Badge::harmonics: return { 223, 41, { 7, 1, 216, 38 }, { 199, 814 }, { 7, 1, 36, 38 }, { 412, 815 } };
        case Badge::output: return { 240, 69, { 0, 16, 225, 49 }, { 1267, 91 }, { 191, 16, 34, 49 }, { 1255, 107 } };
        case Badge::saturation: return { 275, 42, { 4, 1, 271, 36 }, { 770, 816 } };
    }

    return {};
}

inline constexpr std::array<Badge, 6> kBadges { Badge::gate, Badge::compressor, Badge::equalizer,
                                                Badge::harmonics, Badge::saturation, Badge::output };

//==============================================================================
// The output column.

inline const juce::Rectangle<int> kLevelMeters { 1214, 215, 130, 745 };
/** Inside the level meters: the segment columns, the top of segment 0 and the pitch upwards. */
inline constexpr std::array<int, 2> kSegmentColumns { 42, 85 };
inline constexpr int kSegmentWidth = 22;
inline constexpr int kSegmentHeight = 14;
inline constexpr int kSegmentBottomY = 667;
inline constexpr int kSegmentPitch = 17;
inline const juce::Rectangle<float> kHeldMaximumBox { 34.0f, 716.0f, 80.0f, 24.0f };

inline const juce::Rectangle<int> kFader { 1362, 236, 83, 645 };
inline const juce::Rectangle<float> kFaderRail { 1385.0f, 236.0f, 36.0f, 640.0f };
inline const juce::Rectangle<int> kFaderCap { 0, 0, 81, 63 };
inline const juce::Rectangle<int> kMasterReadout { 1374, 898, 110, 28 };
} // namespace cvn::layout
