/*
 * Renders the editor into images and checks single pixels, or small groups of them, against the
 * colours and positions expected of the meters, fader, knobs, buttons, lamp and readouts. Tests
 * that need only a state set it on the components, the parameters or the strip's published values
 * and take a snapshot through Scale1Harness. Tests of hover, press and focus use WindowHarness and
 * resize the editor to 1536 x 1024. In both cases one faceplate unit is one pixel, so the
 * coordinates written here hold only at that size. The helpers at the top measure colour distance
 * per channel and allow for antialiasing by searching small blocks.
 */
#include "EditorHarness.h"

#include "editor/MeterScale.h"
#include "editor/Palette.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace cvn
{
namespace
{
    using test::EditorHarness;
    using test::WindowHarness;

    /** An editor at scale 1, so that snapshot pixels are faceplate pixels; the test drives the meters itself. */
    struct Scale1Harness : EditorHarness
    {
        Scale1Harness() : EditorHarness (1536)
        {
            // The editor has to be open before its timer can be stopped. With the timer left
            // running, a tick could overwrite the meter values a test has just set.
            open();
            editor->stopTimer();
        }

        juce::Image snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
    };

    // The largest gap in any one of red, green and blue, with alpha ignored. Amounts do not add up
    // across channels: colours that differ by 10, 4 and 7 are 10 apart.
    int difference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    }

    int brightness (juce::Colour c) { return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }); }

    /** Whether any pixel within `radius` of `p` is within `tolerance` of `colour`. */
    bool anyNear (const juce::Image& image, juce::Point<float> p, juce::Colour colour, int tolerance, int radius = 1)
    {
        // The search covers a square, 3 x 3 pixels at the default radius. A radius of 0 looks at
        // the one rounded pixel.
        const auto cx = juce::roundToInt (p.x), cy = juce::roundToInt (p.y);

        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (difference (image.getPixelAt (x, y), colour) <= tolerance)
                    return true;

        return false;
    }

    /** The darkest pixel around `p`: a thin antialiased line never misses all of a 3 x 3 block. */
    int darkest (const juce::Image& image, juce::Point<float> p)
    {
        auto least = 255;

        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                least = std::min (least, brightness (image.getPixelAt (juce::roundToInt (p.x) + x, juce::roundToInt (p.y) + y)));

        return least;
    }

    juce::Image resource (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    /** How many opaque pixels of `image` the snapshot shows at `origin` more than 2 levels off, and
        how many opaque pixels there are: transparent corners show whatever lies below. */
    std::pair<int, int> mismatches (const juce::Image& snapshot, juce::Point<int> origin, const juce::Image& image)
    {
        // Both counts are returned so that a caller can also require enough pixels to have been
        // compared. A picture that is wholly transparent would otherwise show no mismatch.
        auto wrong = 0, compared = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto expected = image.getPixelAt (x, y); expected.getAlpha() == 255)
                {
                    ++compared;
                    wrong += difference (snapshot.getPixelAt (origin.x + x, origin.y + y), expected) > 2 ? 1 : 0;
                }

        return { wrong, compared };
    }

    // The top left corner of the level meters on the faceplate. The segment and box positions
    // below are offsets from it.
    constexpr juce::Point<int> kMeters { 1214, 215 };

    // The zones change at segments 27 and 37, whose thresholds are -12 dB and -2 dB.
    juce::Colour litColour (int segment)
    {
        return segment >= 37 ? juce::Colour (0xffff4e25) : segment >= 27 ? juce::Colour (0xfff6dd28) : juce::Colour (0xff78eb33);
    }

    const juce::Colour kUnlit { 0xff28211b };
} // namespace

TEST (SegmentThreshold, ThreeSpacingsFromTheFloorToFullScale)
{
    // Segments are 3 dB apart up to number 13 at -30 dB, then 1.5 dB up to number 21 at -18 dB,
    // then 1 dB up to number 39 at 0 dB. For example, segment 20 is -30 + 7 * 1.5 = -19.5 dB.
    const std::pair<int, float> cases[] = { { 0, -69.0f },  { 1, -66.0f },  { 12, -33.0f }, { 13, -30.0f },
                                            { 14, -28.5f }, { 20, -19.5f }, { 21, -18.0f }, { 27, -12.0f },
                                            { 37, -2.0f },  { 39, 0.0f } };

    for (const auto& [index, db] : cases)
        EXPECT_FLOAT_EQ (segmentThreshold (index), db) << index;
}

TEST (ControlRendering, SegmentsShowLevelAndPeakInTheirZoneColours)
{
    struct Channel
    {
        float level, peak;
        int litThrough; // highest segment the level lights, -1 for none
        int peakSegment; // -1 for none
    };

    struct Case
    {
        Channel left, right;
    };

    // A value lights the highest segment whose threshold it reaches: -17.5 dB falls between -18
    // and -17 and gives 21. The fourth case pins down a small tolerance, as -12.0005 still counts
    // as -12 while -69.002 no longer reaches the lowest segment. In the last case the right peak
    // falls inside the lit run and changes nothing.
    const Case cases[] = {
        { { -12.0f, -120.0f, 27, -1 }, { -120.0f, -17.5f, -1, 21 } },
        { { -120.0f, -120.0f, -1, -1 }, { -120.0f, -120.0f, -1, -1 } },
        { { 0.0f, 0.0f, 39, 39 }, { -30.0f, -2.0f, 13, 37 } },
        { { -12.0005f, -69.0f, 27, 0 }, { -69.0f, -69.002f, 0, -1 } },
        { { -6.0f, -1.0f, 33, 38 }, { -2.5f, -11.9f, 36, 27 } },
    };

    Scale1Harness h;
    auto& meters = *h.editor->levelMeters;

    for (const auto& c : cases)
    {
        meters.levelL = c.left.level;
        meters.peakL = c.left.peak;
        meters.levelR = c.right.level;
        meters.peakR = c.right.peak;
        const auto image = h.snapshot();

        for (const auto& [channel, column] : { std::pair { c.left, 42 }, std::pair { c.right, 85 } })
            for (int i = 0; i < kMeterSegments; ++i)
            {
                // The level lights everything up to its segment, whereas the peak lights a single
                // one and leaves the gap below it dark.
                const auto lit = i <= channel.litThrough || i == channel.peakSegment;
                // Segments are numbered from the bottom and lie 17 pixels apart, so the sampled
                // row is 889 for segment 0 and 226 for segment 39. The small offsets 11 and 7 move
                // the sample away from the segment's corner.
                const auto pixel = image.getPixelAt (kMeters.x + column + 11, kMeters.y + 667 - 17 * i + 7);
                EXPECT_EQ (pixel.getARGB(), (lit ? litColour (i) : kUnlit).getARGB())
                    << "segment " << i << " of column " << column << ", level " << channel.level << ", peak " << channel.peak;
            }
    }
}

TEST (ControlRendering, HeldMaximumBoxTurnsRedAboveFullScale)
{
    struct Case
    {
        float heldMax;
        const char* text;
        juce::Colour textColour;
        bool redOutline;
    };

    // Exactly 0 dB is still amber, and red starts above it. Positive values carry a plus sign,
    // values are rounded to one decimal, and -119 dB already reads as -inf.
    const Case cases[] = {
        { 0.0f, "0.0", kAmber, false },
        { 0.4f, "+0.4", juce::Colour (0xffff8a70), true },
        { -120.0f, "-inf", kAmber, false },
        { -119.0f, "-inf", kAmber, false },
        { -23.46f, "-23.5", kAmber, false },
    };

    Scale1Harness h;
    const juce::Rectangle<int> box { kMeters.x + 34, kMeters.y + 716, 80, 24 };

    for (const auto& c : cases)
    {
        h.editor->levelMeters->heldMax = c.heldMax;
        const auto image = h.snapshot();

        // The outline's top edge, midway along.
        const auto edge = image.getPixelAt (box.getCentreX(), box.getY());

        // The alarm colour has green at about 35 % of red. The normal outline is recognised by a
        // limited red and by green above 60 % of it, so no exact shade is required.
        if (c.redOutline)
            EXPECT_LE (difference (edge, juce::Colour (0xffff5a3c)), 2) << c.heldMax;
        else
            EXPECT_TRUE (edge.getRed() < 0xb0 && edge.getGreen() > edge.getRed() * 6 / 10) << c.heldMax << " " << edge.toDisplayString (false);

        // Glyph stems are the text colour itself; the shadow is darker. The lit columns span the text.
        auto brightest = juce::Colour();
        // The bounds start out crossed over. If no pixel matches the text colour the width comes
        // to -79, which fails the check below.
        auto first = box.getRight(), last = box.getX();

        // The inset of 3 pixels keeps the outline out of the search, since a red outline could
        // otherwise pass for the brightest text.
        for (int y = box.getY() + 3; y < box.getBottom() - 3; ++y)
            for (int x = box.getX() + 3; x < box.getRight() - 3; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (brightness (pixel) > brightness (brightest))
                    brightest = pixel;

                // A wider tolerance than for the brightest pixel, so that the antialiased edges of
                // the glyphs count towards the width.
                if (difference (pixel, c.textColour) < 60)
                {
                    first = std::min (first, x);
                    last = std::max (last, x);
                }
            }

        EXPECT_LE (difference (brightest, c.textColour), 3) << c.heldMax << " " << brightest.toDisplayString (false);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (serif (15.0f, true), c.text, 0.0f, 0.0f);
        EXPECT_NEAR (last - first + 1, glyphs.getBoundingBox (0, -1, true).getWidth(), 2.5f) << c.text;
        // Pixels first to last cover the span from first to last + 1, so the middle of the text is
        // half of first + last + 1.
        EXPECT_NEAR (static_cast<float> (first + last + 1) * 0.5f, box.toFloat().getCentreX(), 2.0f) << c.text;
    }
}

TEST (ControlRendering, FaderCapSitsOnItsPrintedMark)
{
    // Pairs of level in dB and the faceplate row of its mark. The rows are not evenly spaced in
    // dB: 6 dB below zero takes 101 pixels, while the next 84 dB take 290.
    const std::pair<double, float> cases[] = { { 0.0, 459.0f }, { -6.0, 560.0f }, { -90.0, 850.0f }, { 12.0, 267.0f },
                                               { 3.0, 408.0f } };

    Scale1Harness h;
    auto& fader = h.control ("master.level");
    // The cap's bright index line runs down the middle of the dark rail, which nothing else there is.
    const auto column = fader.getX() + fader.getWidth() / 2;

    for (const auto& [db, y] : cases)
    {
        fader.setValue (db);
        const auto image = h.snapshot();
        auto first = -1, last = -1;

        for (int row = fader.getY(); row < fader.getBottom(); ++row)
            if (brightness (image.getPixelAt (column, row)) >= 0xe0)
            {
                // The first bright row is kept and the last one keeps moving, which yields the
                // extent of the index line. When no row is bright, first stays at -1 and the
                // assertion stops the test before the arithmetic.
                first = first < 0 ? row : first;
                last = row;
            }

        ASSERT_GE (first, 0) << db;
        EXPECT_NEAR (static_cast<float> (first + last + 1) * 0.5f, y, 1.5f) << db;
        EXPECT_NEAR (last + 1 - first, 46, 4) << db; // the index line's length: the cap is drawn at its own size
    }
}

TEST (ControlRendering, KnobPointerSweepsThreeQuartersOfATurn)
{
    // The pointer angle is 270 times the proportion, less 135, with 0 pointing straight up: a
    // quarter of the travel gives 67.5 - 135 = -67.5 degrees.
    const std::pair<double, float> cases[] = { { 0.0, -135.0f }, { 0.5, 0.0f }, { 1.0, 135.0f }, { 0.25, -67.5f } };
    const juce::Colour idle { 0xffecd096 };

    Scale1Harness h;

    // gate.attack is logarithmic: the pointer follows the normalised travel, not milliseconds.
    for (const auto* id : { "gate.threshold", "gate.attack", "compressor.makeup" })
    {
        auto& knob = h.control (id);
        const auto centre = knob.getPosition().toFloat() + juce::Point<float> (36.0f, 36.0f);

        for (const auto& [proportion, degrees] : cases)
        {
            // Converting through the slider's own mapping puts it at the wanted share of its
            // travel whatever the parameter's range or curve.
            knob.setValue (knob.proportionOfLengthToValue (proportion));
            const auto image = h.snapshot();

            const auto at = [&, pointer = degrees] (float offset, float radius)
            {
                return centre.getPointOnCircumference (radius, juce::degreesToRadians (pointer + offset));
            };

            for (auto radius : { 12.0f, 18.0f, 24.0f })
            {
                EXPECT_TRUE (anyNear (image, at (0.0f, radius), idle, 2)) << id << " at " << proportion << ", radius " << radius;

                // Looks where the pointer must not be, 45 degrees to either side and opposite.
                // Here the colour tolerance is wide, so that even a faint trace counts, but only
                // the exact pixel is read, so that the pointer itself is not caught.
                for (auto offset : { -45.0f, 45.0f, 180.0f })
                    EXPECT_FALSE (anyNear (image, at (offset, radius), idle, 24, 0))
                        << id << " at " << proportion << ", " << offset << " degrees off, radius " << radius;
            }
        }
    }
}

TEST (ControlRendering, HoveredKnobPointerBrightens)
{
    WindowHarness w;
    w.editor->setSize (1536, 1024);
    w.pump (30);
    auto& knob = w.control ("gate.range");
    knob.setValue (knob.proportionOfLengthToValue (0.5));
    // At half travel the pointer stands upright, so this spot 18 pixels above the knob's centre
    // lies on it.
    const auto tip = knob.getPosition().toFloat() + juce::Point<float> (36.0f, 18.0f);

    const auto pointerAt = [&] { return w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f); };

    EXPECT_TRUE (anyNear (pointerAt(), tip, juce::Colour (0xffecd096), 2));
    // The mouse is taken to an empty corner first, so that the next move enters the knob from
    // outside.
    w.move ({ 20.0f, 20.0f });
    w.move (WindowHarness::centreOf (knob));
    // Stops here if the hover did not register, as the colour check after it would then say
    // nothing about the brightening.
    ASSERT_TRUE (knob.isMouseOverOrDragging());
    EXPECT_TRUE (anyNear (pointerAt(), tip, juce::Colour (0xffffe6ae), 2));
}

TEST (ControlRendering, BypassGlowsOnHoverAndSinksWhileHeld)
{
    WindowHarness w;
    w.editor->setSize (1536, 1024);
    w.pump (30);
    auto& button = *w.editor->bypassButton;
    const auto face = resource (BinaryData::bypass_normal_png, BinaryData::bypass_normal_pngSize);
    const auto origin = button.getPosition();
    const juce::Point<int> rim { 2, 32 }; // on the hover outline, left edge, halfway down

    // Away from the outline the image is drawn 1:1, moved down by `shift`.
    const auto drawnAt = [&] (int shift)
    {
        const auto image = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
        auto wrong = 0;

        // The margin of at least 5 pixels leaves out the hover outline, and it also keeps the rows
        // inside the button when they are read one pixel lower.
        for (int y = 5; y < 59; ++y)
            for (int x = 5; x < 217; ++x)
                wrong += difference (image.getPixelAt (origin.x + x, origin.y + y + shift), face.getPixelAt (x, y)) > 2 ? 1 : 0;

        return std::pair { wrong, image.getPixelAt (origin.x + rim.x, origin.y + rim.y) };
    };

    const auto towardsAmber = [&] (juce::Colour drawn)
    {
        // The outline may be blended with the picture, so the rim need not be amber itself. It has
        // to be at least 21 levels nearer to amber than the picture's own pixel.
        return difference (drawn, kAmber) + 20 < difference (face.getPixelAt (rim.x, rim.y), kAmber);
    };

    // The order matters: the idle look is recorded with the mouse away, then the hover, and the
    // press comes last from the hovered state.
    w.move ({ 20.0f, 20.0f });
    const auto [idleWrong, idleRim] = drawnAt (0);
    EXPECT_EQ (idleWrong, 0);
    EXPECT_LE (difference (idleRim, face.getPixelAt (rim.x, rim.y)), 2);

    w.move (WindowHarness::centreOf (button));
    const auto [hoverWrong, hoverRim] = drawnAt (0);
    EXPECT_EQ (hoverWrong, 0);
    EXPECT_TRUE (towardsAmber (hoverRim)) << hoverRim.toDisplayString (false);

    w.press (WindowHarness::centreOf (button));
    EXPECT_EQ (drawnAt (1).first, 0);
    // Shows that the comparison can tell the two positions apart. If the picture were too plain,
    // it would match unshifted as well and the check above would prove nothing.
    EXPECT_GT (drawnAt (0).first, 1000);
    w.release (WindowHarness::centreOf (button));
}

TEST (ControlRendering, KeyboardFocusRingsKnobAndFaderCap)
{
    WindowHarness w;
    w.editor->setSize (1536, 1024);
    w.pump (30);
    auto& knob = w.control ("compressor.ratio");
    auto& fader = *w.editor->fader;
    // Puts the cap at the row of the 0 dB mark, 459, where capRing samples it.
    fader.setValue (0.0);

    // The top of the knob's ring, and the left side of the cap's frame at the 0 dB mark.
    const auto knobRing = knob.getPosition() + juce::Point<int> (36, 4);
    const juce::Point<int> capRing { fader.getX() + 4, 459 };

    // A distance and not a strength: the smaller the result, the closer the pixel is to amber.
    const auto amberness = [&] (juce::Point<int> p)
    {
        return difference (w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f).getPixelAt (p.x, p.y), kAmber);
    };

    // Both spots are measured before anything has focus. They must start more than 60 levels from
    // amber, so that falling below 45 later is a real change.
    const auto knobIdle = amberness (knobRing), capIdle = amberness (capRing);
    EXPECT_GT (knobIdle, 60);
    EXPECT_GT (capIdle, 60);

    knob.grabKeyboardFocus();
    EXPECT_LT (amberness (knobRing), 45);
    EXPECT_EQ (amberness (capRing), capIdle);

    // Taking the focus also takes it from the knob, whose pixel must return exactly to its idle
    // colour.
    fader.grabKeyboardFocus();
    EXPECT_EQ (amberness (knobRing), knobIdle);
    EXPECT_LT (amberness (capRing), 45);
}

TEST (ControlRendering, NeedlesPointAtTheirReadings)
{
    struct Case
    {
        float inputDb, inputAngle;
        float reductionDb, reductionAngle;
    };

    // Angles are in degrees with 0 to the right and negative values pointing up, since y grows
    // downwards. Both scales sweep from -145 to -35. They are not linear: 6 of the 24 dB of
    // reduction already covers 48.9 of the 110 degrees.
    const Case cases[] = {
        { -20.0f, -145.0f, 0.0f, -145.0f },
        { 0.0f, -76.25f, 6.0f, -96.111111f },
        { 3.0f, -35.0f, 24.0f, -35.0f },
    };

    Scale1Harness h;
    std::vector<juce::Image> images;

    for (const auto& c : cases)
    {
        // A live tick: the published values go straight to the needles (the reductions rise, so
        // the decaying hold never outweighs a new reading).
        h.processor.strip.inputVuDb.store (c.inputDb);
        h.processor.strip.gainReductionDb.store (c.reductionDb);
        h.processor.blockCounter.fetch_add (1);
        // Called by hand because the harness has stopped the timer that would otherwise do it.
        h.editor->refreshMeters (1.0 / 30.0);
        // The snapshots are kept because the checks below compare each needle position with the
        // images of the other cases too.
        images.push_back (h.snapshot());
    }

    // Between the face's lettering and its scale the needle is the only ink; every other case
    // leaves that spot bare, so a needle drawn anywhere else fails.
    for (const auto& [meter, reading] : { std::pair { 0, &Case::inputAngle }, std::pair { 1, &Case::reductionAngle } })
    {
        const auto& vu = meter == 0 ? *h.editor->inputVu : *h.editor->reductionVu;
        // The needle's pivot, given relative to the corner of the meter component.
        const auto pivot = vu.getPosition().toFloat() + juce::Point<float> (210.0f, 171.0f);

        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto angle = juce::degreesToRadians (cases[i].*reading);

            for (auto radius : { 95.0f, 110.0f })
            {
                const auto spot = pivot + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius;

                for (size_t j = 0; j < images.size(); ++j)
                {
                    // In its own case the spot must contain a dark pixel. In the others the whole
                    // 3 x 3 block must be bright, because darkest reports the lowest of the nine.
                    // The gap between 0x70 and 0xa0 keeps a half-tone from passing as either.
                    if (i == j)
                        EXPECT_LE (darkest (images[j], spot), 0x70) << "meter " << meter << " case " << i << " radius " << radius;
                    else
                        EXPECT_GE (darkest (images[j], spot), 0xa0) << "meter " << meter << " case " << i << " in " << j;
                }
            }
        }
    }
}

TEST (ControlRendering, LampAndBypassShowTheirImages)
{
    Scale1Harness h;
    auto& lamp = *h.editor->gateLamp;
    auto& bypass = *h.editor->bypassButton;

    // Ends with off again, so that the way back from on is covered as well as the first display.
    for (auto on : { false, true, false })
    {
        lamp.isOpen = on;
        // The lamp's state is set on the component itself, but the bypass goes through the
        // parameter, so the message loop is pumped before the snapshot to let the button follow.
        h.parameter ("bypass").setValueNotifyingHost (on ? 1.0f : 0.0f);
        h.pump (20);
        const auto image = h.snapshot();

        const auto led = on ? resource (BinaryData::gate_led_on_png, BinaryData::gate_led_on_pngSize)
                            : resource (BinaryData::gate_led_off_png, BinaryData::gate_led_off_pngSize);
        const auto [ledWrong, ledCompared] = mismatches (image, lamp.getPosition(), led);
        // At least half of a 42 x 38 area has to be opaque, so that the zero mismatches below rest
        // on a real comparison. The bypass picture is opaque throughout, hence the exact count of
        // 222 * 65.
        EXPECT_GT (ledCompared, 42 * 38 / 2);
        EXPECT_EQ (ledWrong, 0) << "lamp " << on;

        const auto face = on ? resource (BinaryData::bypass_engaged_png, BinaryData::bypass_engaged_pngSize)
                             : resource (BinaryData::bypass_normal_png, BinaryData::bypass_normal_pngSize);
        const auto [faceWrong, faceCompared] = mismatches (image, bypass.getPosition(), face);
        EXPECT_EQ (faceCompared, 222 * 65);
        EXPECT_EQ (faceWrong, 0) << "bypass " << on;
    }
}

TEST (ControlRendering, ReadoutsShowCaptionsInCreamAndValuesInAmber)
{
    Scale1Harness h;
    auto& knobReadout = *h.editor->readouts.getFirst();
    auto& master = *h.editor->readouts.getLast();

    // Finds the text colour without knowing where the glyphs lie, relying on the text being the
    // brightest thing in the area. On a tie the first pixel found is kept.
    const auto brightestIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto best = juce::Colour();

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto pixel = image.getPixelAt (x, y); brightness (pixel) > brightness (best))
                    best = pixel;

        return best;
    };

    for (auto hot : { false, true })
    {
        // Only the first readout is switched between caption and value. The master readout has to
        // stay amber in both rounds, and is read 3 pixels inside its bounds to leave out its edge.
        knobReadout.hot = hot;
        const auto image = h.snapshot();
        EXPECT_LE (difference (brightestIn (image, knobReadout.getBounds()), hot ? kAmber : kCream), 3) << hot;
        EXPECT_LE (difference (brightestIn (image, master.getBounds().reduced (3)), kAmber), 3) << hot;
    }
}

} // namespace cvn
