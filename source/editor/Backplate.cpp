/*
 * Paints the fixed artwork of the plug-in's face: panels, badges, meter faces, knob scales and the
 * output section. paint works from back to front, so an earlier step ends up underneath a later
 * one where they overlap. The helpers in the unnamed namespace draw the parts that repeat, and the
 * methods place them from the layout constants and from coordinates written in place, so moving
 * something in the layout can call for a change here too. What the steps share is the
 * juce::Graphics, whose colour, font and opacity carry over from one step to the next, so a step
 * has to set what it depends on.
 */
#include "Backplate.h"

#include "ControlPaint.h"
#include "FaceLayout.h"
#include "FaderScale.h"
#include "LevelMeters.h"
#include "MeterScale.h"
#include "Palette.h"
#include "Pictures.h"
#include "ScaleText.h"


#include <array>
#include <cmath>

namespace cvn
{
namespace
{
    using controlpaint::shadowedText;

    // A path rather than a rectangle, because the callers pass it to reduceClipRegion, where a
    // plain rectangle would leave the corners square.
    juce::Path roundedRect (juce::Rectangle<float> area, float corner)
    {
        juce::Path path;
        path.addRoundedRectangle (area, corner);
        return path;
    }

    // Degrees run clockwise from three o'clock because y grows downwards, so -90 is straight up.
    // At radius 116, -145 degrees gives an offset of about (-95.0, -66.5), up and to the left of
    // the centre.
    juce::Point<float> polar (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return centre + juce::Point<float> (std::cos (a), std::sin (a)) * radius;
    }

    /** A needle meter's housing, face and printed scale. The ticks sit at equal angles, red from
        tick `red` on; the needles share the angles and the pivot. */
    template <size_t N>
    void meterFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Point<float> p, const std::array<float, N>& ticks,
                    int red, bool plus)
    {
        // Takes angles in polar's convention. addCentredArc counts clockwise from twelve o'clock
        // instead, hence the added quarter turn: -145 becomes -55 and -35 becomes +55, the same
        // points on the circle.
        const auto arc = [&g, p] (float from, float to, float radius, juce::Colour colour, float thickness)
        {
            const auto startRadians = juce::degreesToRadians (from) + juce::MathConstants<float>::halfPi;
            const auto endRadians = juce::degreesToRadians (to) + juce::MathConstants<float>::halfPi;
            juce::Path path;
            path.addCentredArc (p.x, p.y, radius, radius, 0.0f, startRadians, endRadians, true);
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (thickness));
        };

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (r.translated (2.0f, 4.0f), 84.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8d6a3a), r.getTopLeft(), juce::Colour (0xff2a1d10), r.getBottomRight(), false));
        g.fillRoundedRectangle (r, 84.0f);

        {
            // The saved state ends with this block and takes the rounded clip with it; otherwise
            // the rims and the scale drawn afterwards would be clipped as well.
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (roundedRect (r, 84.0f));
            patina (g, r, static_cast<int> (r.getX()), 0.45f);
        }

        g.setColour (kBrassLight.withAlpha (0.8f));
        // Inset by 2 with the corner radius reduced by 2 (84 to 82), so the highlight runs
        // parallel to the housing's edge.
        g.drawRoundedRectangle ({ r.getX() + 2.0f, r.getY() + 2.0f, r.getWidth() - 4.0f, r.getHeight() - 4.0f }, 82.0f, 2.0f);

        g.setColour (kInk);
        g.fillRoundedRectangle ({ r.getX() + 12.0f, r.getY() + 9.0f, r.getWidth() - 24.0f, r.getHeight() - 16.0f }, 68.0f);

        g.setColour (kBrass);
        g.drawRoundedRectangle ({ r.getX() + 14.0f, r.getY() + 11.0f, r.getWidth() - 28.0f, r.getHeight() - 20.0f }, 66.0f, 2.0f);

        // Inset 17 at the sides, 14 at the top and 12 at the bottom, which leaves the ink and
        // brass rims drawn before it showing around the face.
        const juce::Rectangle<float> face { r.getX() + 17.0f, r.getY() + 14.0f, r.getWidth() - 34.0f, r.getHeight() - 26.0f };
        // The last argument makes the gradient radial: brightest on the pivot's vertical line, 81
        // below the housing's top, and reaching the darker tone at the distance of the second
        // point.
        g.setGradientFill (juce::ColourGradient (kFace.brighter (0.1f), p.x, r.getY() + 81.0f,
                                                 juce::Colour (0xffc4a975), r.getX() + 17.0f, r.getY() + 180.0f, true));
        g.fillRoundedRectangle (face, 62.0f);

        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (roundedRect (face, 62.0f));
            patina (g, face, static_cast<int> (r.getX()) + 7, 0.09f);
        }

        screw (g, { r.getX() + 11.0f, r.getY() + 114.0f }, 8.0f, 0.7f);
        screw (g, { r.getRight() - 11.0f, r.getY() + 114.0f }, 8.0f, 0.7f);

        // N ticks have N - 1 gaps across the 110 degrees from -145 to -35, so the scale is
        // symmetrical about straight up. Eleven ticks would stand 11 degrees apart, with tick 5 at
        // -90. N must be at least 2, or this divides by zero.
        const auto step = 110.0f / static_cast<float> (N - 1);
        const auto angleOf = [step] (float i) { return -145.0f + i * step; };
        const auto redFrom = angleOf (static_cast<float> (red));

        arc (-145.0f, redFrom, 116.0f, kInk, 1.6f);
        // A 6 wide stroke at radius 118 covers 115 to 121, so its inner edge nearly meets that of
        // the thin ink arc (115.2) and the extra width grows outwards, towards the labels.
        arc (redFrom, -35.0f, 118.0f, kRed, 6.0f);

        g.setFont (serif (17.0f, true));

        for (size_t i = 0; i < N; ++i)
        {
            const auto a = angleOf (static_cast<float> (i));
            // The comparison is strict: the tick at index red is still printed in ink, and the red
            // band starts at its angle. The quarter marks below follow the same rule by angle.
            const auto colour = static_cast<int> (i) > red ? kRed : kInk;

            g.setColour (colour);
            g.drawLine ({ polar (p, 116.0f, a), polar (p, 130.0f, a) }, 2.2f);

            // The last tick has no gap after it; without this test three small marks would be
            // drawn beyond the end of the scale.
            if (i + 1 < N)
            {
                for (const auto quarter : { 0.25f, 0.5f, 0.75f })
                {
                    const auto m = a + quarter * step;
                    g.setColour (m > redFrom ? kRed : kInk);
                    g.drawLine ({ polar (p, 116.0f, m), polar (p, 123.0f, m) }, 1.0f);
                }
            }

            const auto value = juce::roundToInt (ticks[i]);
            // The sign depends on the unrounded value, and a negative number brings its own minus.
            // Zero stays bare even when plus is set.
            const auto label = (plus && ticks[i] > 0.0f ? "+" : "") + juce::String (value);
            g.setColour (colour);
            g.drawText (label, juce::Rectangle<float> (40.0f, 20.0f).withCentre (polar (p, 142.0f, a)), juce::Justification::centred, false);
        }
    }

    /** The 270-degree scale around a knob, clear of its skirt. */
    void knobTicks (juce::Graphics& g, float cx, float cy)
    {
        for (int i = 0; i <= 20; ++i)
        {
            // Radians clockwise from straight up, from -135 to +135 degrees in 20 steps of 13.5.
            // Tick 0 is at the lower left, tick 10 at the top and tick 20 at the lower right;
            // these three are the major ones. With zero at the top, x takes the sine and y the
            // negated cosine.
            const auto a = -2.3561945f + static_cast<float> (i) * 4.712389f / 20.0f;
            const auto major = i % 10 == 0;
            const auto outer = major ? 38.0f : 35.5f;
            const auto s = std::sin (a), c = std::cos (a);

            g.setColour (kCream.withAlpha (major ? 0.95f : 0.6f));
            g.drawLine (cx + 31.0f * s, cy - 31.0f * c, cx + outer * s, cy - outer * c, major ? 2.0f : 1.1f);
        }
    }

    /** The printed ends of a knob's scale, from its parameter's range. */
    std::pair<juce::String, juce::String> rangeEnds (const layout::KnobPlace& knob)
    {
        // The knob's id must be one that findParameter knows. The assertion reports a wrong id in
        // debug builds, and the pointer is dereferenced straight after it.
        const auto* parameter = findParameter (knob.parameterId);
        jassert (parameter != nullptr);
        const auto low = scale::endText (*parameter, parameter->lowest);
        const auto high = scale::endText (*parameter, parameter->highest);

        // Too close to its neighbours for a unit at both ends: the top one names it.
        const auto unitAtTopOnly = std::string_view (knob.parameterId) == "compressor.attack";
        return { unitAtTopOnly ? low.number : low.number + low.unit, high.number + high.unit };
    }

    // Callers include the dot in the prefix, so that a section name cannot match a longer id that
    // merely begins with the same letters.
    bool inSection (const layout::KnobPlace& knob, const char* prefix)
    {
        return juce::String (knob.parameterId).startsWith (prefix);
    }

    // The title and ARGB enamel colour of one equaliser band.
    struct Band
    {
        const char* name;
        juce::uint32 colour;
    };

    // The order matters: paint uses the same index for layout::kBandPanels and
    // layout::kBandColumns, so reordering one of them alone would put a title and colour on the
    // wrong band.
    const std::array<Band, 4> kBands { {
        { "LOW", 0xff6d3025 },
        { "LOW MID", 0xff695018 },
        { "HIGH MID", 0xff1f503e },
        { "HIGH", 0xff174659 },
    } };

    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a badge added without a picture. The return after it covers a value outside the enumeration.
    const char* badgeResource (layout::Badge badge)
    {
        switch (badge)
        {
            case layout::Badge::compressor: return "compressor_badge_png";
            case layout::Badge::equalizer: return "equalizer_badge_png";
            case layout::Badge::gate: return "gate_badge_png";
            case layout::Badge::harmonics: return "harmonics_badge_png";
            case layout::Badge::output: return "output_badge_png";
            case layout::Badge::saturation: return "saturation_badge_png";
        }

        return "";
    }
} // namespace

// Steps through the layers in order: the faceplate picture, the panels, the header and badges, the
// needle meters, then the knob scales and the output section. The picture is stretched to the
// component's bounds while the rest sits at fixed coordinates, so the two line up only at the size
// the layout assumes.
void Backplate::paint (juce::Graphics& g)
{
    // Opaque, so that its buffered picture is copied rather than blended onto the window.
    g.fillAll (kInk);
    // Set once here for the pictures that follow; the states saved further down inherit it.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (pictureFor (g, "faceplate_png").image, getLocalBounds().toFloat(),
                 juce::RectanglePlacement::stretchToFit);

    panel (g, layout::kGatePanel, kEnamel, 1, Screws::top);
    panel (g, layout::kCompressorPanel, kEnamel, 2, Screws::top);
    panel (g, layout::kEqualiserPanel, kEnamel, 3, Screws::top);

    for (size_t i = 0; i < kBands.size(); ++i)
    {
        const auto& band = kBands[i];
        const auto area = layout::kBandPanels[i];
        const auto cx = static_cast<float> (layout::kBandColumns[i]);
        panel (g, area, juce::Colour (band.colour), 10 + static_cast<int> (i), Screws::none);

        g.setFont (serif (24.0f, true));
        shadowedText (g, band.name, { area.getX(), 531.0f, area.getWidth(), 28.0f }, juce::Justification::centred, kCream);

        g.setFont (serif (18.0f, true));
        const std::array<const char*, 3> rows { "FREQ", "GAIN", "Q" };

        for (size_t row = 0; row < rows.size(); ++row)
        {
            // Half the 24 high text box above the row, so the word is centred on it. The box ends
            // 48 left of the column's centre, and right alignment makes the three words finish
            // there.
            const auto top = static_cast<float> (layout::kBandRows[row] - 12);
            shadowedText (g, rows[row], { cx - 118.0f, top, 70.0f, 24.0f }, juce::Justification::centredRight, kCream);
        }
    }

    panel (g, layout::kHarmonicsPanel, kEnamel, 4, Screws::top);
    panel (g, layout::kSaturationPanel, kEnamel, 5, Screws::top);
    panel (g, layout::kOutputPanel, kEnamel, 6, Screws::all);

    // JUCE draws images with the opacity of the current fill, which earlier drawing may have left
    // below 1; without this the header could come out faint.
    g.setOpacity (1.0f);
    g.drawImage (pictureFor (g, "brand_header_png").image, layout::kBrandHeader.toFloat(),
                 juce::RectanglePlacement::stretchToFit);

    paintBadges (g);

    // Both meters use the same pivot offset from their own top left corner, so moving a meter in
    // the layout carries its printed scale along.
    const auto pivotOf = [] (juce::Rectangle<int> meter) { return (meter.getPosition() + layout::kNeedlePivot).toFloat(); };
    meterFace (g, layout::kInputMeter.toFloat(), pivotOf (layout::kInputMeter), kVuTicks, 5, true);
    // meterFace leaves the colour and font of its last label set, so both are chosen again for the
    // caption.
    g.setColour (kInk);
    g.setFont (serif (20.0f, true));
    g.drawText ("IN VU", juce::Rectangle<float> (332.0f, 180.0f, 140.0f, 24.0f), juce::Justification::centred, false);

    meterFace (g, layout::kReductionMeter.toFloat(), pivotOf (layout::kReductionMeter), kGrTicks, 6, false);
    g.setColour (kInk);
    g.setFont (serif (16.0f, true));
    g.drawText ("GAIN", juce::Rectangle<float> (830.0f, 167.0f, 160.0f, 18.0f), juce::Justification::centred, false);
    g.drawText ("REDUCTION  dB", juce::Rectangle<float> (830.0f, 185.0f, 160.0f, 18.0f), juce::Justification::centred, false);

    paintTicksAndRanges (g);
    paintOutput (g);
}

// Draws each badge's crop, then the mirrored end piece for those that have one; an empty cap means
// the plate is complete as it stands.
void Backplate::paintBadges (juce::Graphics& g)
{
    // The harmonics plate is cut off at its right end and the output plate at its left end;
    // each is closed with a mirrored copy of its other end.
    for (const auto badge : layout::kBadges)
    {
        const auto place = layout::badgePlace (badge);
        const auto picture = pictureFor (g, badgeResource (badge));
        plate (g, picture, place.crop, place.origin.toFloat());

        if (! place.cap.isEmpty())
            mirroredCap (g, picture, place.cap, static_cast<float> (place.capAt.x), static_cast<float> (place.capAt.y));
    }
}

// source is relative to the picture's origin, not to the face. The whole picture is drawn and the
// rounded clip lets just the crop through: a crop starting at (10, 5) with its origin at (100,
// 200) shows from (110, 205).
void Backplate::plate (juce::Graphics& g, const Picture& picture, juce::Rectangle<int> source, juce::Point<float> origin)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundedRect (source.toFloat() + origin, layout::kBadgeCorner));
    g.setOpacity (1.0f);
    g.drawImageTransformed (picture.image, picture.placedAt (origin.roundToInt().toFloat()));
}

// source is in layout units and is multiplied by the picture's scale to reach its pixels. The
// negative x scale flips the piece to the left of zero, and moving it by x + width brings it back
// over the clip. With width 40, scale 2 and x 100, pixel column 0 lands at 140 and column 80 at
// 100.
void Backplate::mirroredCap (juce::Graphics& g, const Picture& picture, juce::Rectangle<int> source, float x, float y)
{
    const auto width = static_cast<float> (source.getWidth());
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundedRect ({ x, y, width, static_cast<float> (source.getHeight()) }, layout::kBadgeCorner));
    g.setOpacity (1.0f);
    g.drawImageTransformed (picture.image.getClippedImage (source * picture.scale),
                            juce::AffineTransform::scale (-1.0f / static_cast<float> (picture.scale), 1.0f / static_cast<float> (picture.scale))
                                .translated (x + width, y));
}

// The two texts are centred spread to the left and right of cx, in boxes 60 wide, and y is the top
// of those boxes. It sets its own font, so callers need not.
void Backplate::range (juce::Graphics& g, float cx, float y, const juce::String& low, const juce::String& high, float spread)
{
    g.setFont (serif (14.0f, true));
    shadowedText (g, low, { cx - spread - 30.0f, y, 60.0f, 18.0f }, juce::Justification::centred, kCream);
    shadowedText (g, high, { cx + spread - 30.0f, y, 60.0f, 18.0f }, juce::Justification::centred, kCream);
}

// Picks the knobs of a section by the prefix of their parameter id, so a knob added to
// layout::kKnobs under an existing prefix gets its ticks, and its end labels where the section has
// them, with no change here.
void Backplate::paintTicksAndRanges (juce::Graphics& g)
{
    const auto ticks = [&g] (const char* section)
    {
        for (const auto& k : layout::kKnobs)
            if (inSection (k, section))
                knobTicks (g, static_cast<float> (k.centre.x), static_cast<float> (k.centre.y));
    };

    const auto ranges = [&g] (const char* section)
    {
        for (const auto& k : layout::kKnobs)
        {
            if (inSection (k, section))
            {
                const auto [low, high] = rangeEnds (k);
                range (g, static_cast<float> (k.centre.x), static_cast<float> (k.centre.y + layout::kRangeDrop), low,
                       high, static_cast<float> (k.spread));
            }
        }
    };

    ticks ("gate.");
    ranges ("gate.");
    ticks ("compressor.");
    ranges ("compressor.");

    // The ratio's midpoint, under the knob between "1:1" and "10:1".
    const auto ratio = layout::knobPlace ("compressor.ratio").centre.toFloat();
    // This smaller font does not reach the later labels, because range sets its own.
    g.setFont (serif (12.0f, true));
    shadowedText (g, "2:1", { ratio.x - 20.0f, ratio.y + static_cast<float> (layout::kRangeDrop), 40.0f, 18.0f },
                  juce::Justification::centred, kCream.withAlpha (0.75f));

    // The equaliser's readouts name their ranges, so its knobs carry no labels here.
    ticks ("eq.");
    ticks ("harmonics.");
    ticks ("saturation.");
    ranges ("harmonics.");
    ranges ("saturation.");
}

void Backplate::paintOutput (juce::Graphics& g)
{
    // The well behind the bar meters.
    const juce::Rectangle<float> well { 1248.0f, 183.0f, 82.0f, 727.0f };
    g.setColour (kInk.withAlpha (0.92f));
    g.fillRoundedRectangle (well, 6.0f);
    g.setColour (kBrassDark);
    g.drawRoundedRectangle (well, 6.0f, 3.0f);

    // The channel letters stand over and under the segment columns.
    const auto letters = [&g] (float y, float height)
    {
        // Draws in whichever font is current, so the caller chooses the size: 20 above the columns
        // and 15 below them.
        for (const auto& [column, letter] : { std::pair { layout::kSegmentColumns[0], "L" }, std::pair { layout::kSegmentColumns[1], "R" } })
            shadowedText (g, letter, { static_cast<float> (layout::kLevelMeters.getX() + column), y, static_cast<float> (layout::kSegmentWidth), height },
                          juce::Justification::centred, kCream);
    };

    g.setFont (serif (20.0f, true));
    letters (189.0f, 24.0f);

    // Each mark sits on the first segment that its level lights.
    g.setFont (serif (13.0f, true));

    for (const auto mark : { 0, -3, -6, -9, -12, -18, -24, -33, -45, -57, -69 })
    {
        int k = 0;

        // Climbs from segment 0 to the first whose threshold is not below the mark. Testing k + 1
        // keeps k at the top segment when no threshold reaches the mark, so the label still gets a
        // valid place.
        while (k + 1 < kMeterSegments && segmentThreshold (k) < static_cast<float> (mark))
            ++k;

        // Segments count upwards from the bottom while y grows downwards, so each one is a pitch
        // higher than the last. kSegmentBottomY is the top edge of segment 0, and half the height
        // added below gives the centre.
        const auto top = layout::kLevelMeters.getY() + layout::kSegmentBottomY - layout::kSegmentPitch * k;
        const auto centre = static_cast<float> (top) + static_cast<float> (layout::kSegmentHeight) / 2.0f;
        shadowedText (g, juce::String (mark), { 1214.0f, centre - 8.0f, 30.0f, 16.0f }, juce::Justification::centredRight, kCream);
    }

    g.setFont (serif (12.0f, true));
    shadowedText (g, "dBFS", { 1209.0f, 898.0f, 40.0f, 16.0f }, juce::Justification::centredRight, kCream);

    const juce::Rectangle<float> masterBox { 1355.0f, 184.0f, 148.0f, 30.0f };
    g.setColour (kInk.withAlpha (0.92f));
    g.fillRoundedRectangle (masterBox, 6.0f);
    g.setColour (kBrass);
    g.drawRoundedRectangle (masterBox, 6.0f, 1.8f);
    g.setFont (serif (20.0f, true));
    shadowedText (g, "MASTER", { 1355.0f, 186.0f, 148.0f, 26.0f }, juce::Justification::centred, kCream);

    // The fader's slot: a brass plate that the rail is set into.
    const juce::Rectangle<float> slot { 1354.0f, 222.0f, 150.0f, 668.0f };
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (slot.translated (2.0f, 3.0f), 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdcbc80), slot.getTopLeft(), juce::Colour (0xffa88248), slot.getBottomRight(), false));
    g.fillRoundedRectangle (slot, 8.0f);
    // Inset by 3 and drawn without a clip: the area's square corner lies 5 across and 5 down from
    // the centre of the slot's rounding, about 7.1 away, and so inside the radius of 8.
    patina (g, { 1357.0f, 225.0f, 144.0f, 662.0f }, 91, 0.16f);
    g.setColour (kBrassDark);
    g.drawRoundedRectangle (slot, 8.0f, 3.0f);

    screw (g, { 1367.0f, 233.0f }, 6.5f, 0.4f);
    screw (g, { 1491.0f, 233.0f }, 6.5f, 1.9f);
    screw (g, { 1491.0f, 879.0f }, 6.5f, 1.1f);

    g.setOpacity (1.0f);
    g.drawImage (pictureFor (g, "fader_rail_png").image, layout::kFaderRail,
                 juce::RectanglePlacement::stretchToFit);

    // The fader's dB scale, on the points that the cap travels through.
    g.setColour (kInk);

    for (size_t k = 0; k < fader::kY.size(); ++k)
    {
        const auto y = fader::kY[k];
        g.fillRect (juce::Rectangle<float> (1447.0f, y - 1.2f, 14.0f, 2.4f));

        // A half mark stands midway in position between two neighbours, whatever their dB values;
        // the last mark has no neighbour below.
        if (k + 1 < fader::kY.size())
            g.fillRect (juce::Rectangle<float> (1447.0f, (y + fader::kY[k + 1]) / 2.0f - 0.6f, 8.0f, 1.2f));

        // The end of the scale prints a fixed text in place of its number from kDb.
        // CharPointer_UTF8 is needed for it because juce::String takes a plain char pointer to be
        // ASCII.
        const auto last = k + 1 == fader::kY.size();
        const auto db = juce::roundToInt (fader::kDb[k]);
        const auto text = last ? juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"))
                               : (db > 0 ? "+" : "") + juce::String (db);

        // The 0 dB mark is printed larger than the others; testing last first keeps the end mark
        // at the normal size.
        g.setFont (serif (! last && db == 0 ? 19.0f : 16.0f, true));
        g.drawText (text, juce::Rectangle<float> (1463.0f, y - 10.0f, 38.0f, 20.0f), juce::Justification::centredLeft, false);
    }

    g.setFont (serif (15.0f, true));
    // 910 is the well's bottom edge (183 + 727), so these letters start directly beneath it.
    letters (910.0f, 18.0f);

    g.setFont (serif (11.0f, true));
    shadowedText (g, "PEAK  (click to reset)", { 1222.0f, 958.0f, 134.0f, 16.0f }, juce::Justification::centred, kCream.withAlpha (0.75f));
    shadowedText (g, "MASTER dB", { 1366.0f, 928.0f, 130.0f, 16.0f }, juce::Justification::centred, kCream.withAlpha (0.75f));
    // The version macro has to be a string literal, since the compiler joins it to the "v" as
    // adjacent literals.
    shadowedText (g, "v" JucePlugin_VersionString, { 1366.0f, 966.0f, 130.0f, 14.0f }, juce::Justification::centred, kCream.withAlpha (0.45f));
}

} // namespace cvn
