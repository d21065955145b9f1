/*
 * Paints the engraved brass bar that carries the vendor's name, the product's name and a caption.
 * It starts from a crop of the finished faceplate, drops the bar's shadow on it, shades the brass
 * pixel by pixel and then draws scratches, border, screws and lettering on top. Positions are in
 * design units measured from the crop's top left corner, so one set of numbers serves each scale.
 * The flourishes and the caption are placed from the measured width of the product's name, so they
 * move when that text or its size changes.
 */
#include "FaceLayout.h"
#include "Materials.h"
#include "Painters.h"

#include <algorithm>
#include <cmath>

namespace cvn::artwork
{
namespace
{
const juce::Colour kEngraveCut (0xf0201409);
const juce::Colour kEngraveLip (0x90ffeebc);

// A line cut into brass with the same lit lip as the lettering.
void engravedLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    juce::Path stroke;
    // The centre line becomes a closed outline, so it can be engraved as a shape like the letters.
    // Rounded ends add half the thickness at both ends: a 1.1 line reaches 0.55 further each way.
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, line);
    engrave (g, stroke, kEngraveCut, kEngraveLip);
}

// size is half the width, and the height is 0.6 of the width: size 5.5 gives a diamond 11 wide and
// 6.6 high.
void engravedDiamond (juce::Graphics& g, juce::Point<float> centre, float size)
{
    juce::Path diamond;
    diamond.startNewSubPath (centre.x - size, centre.y);
    diamond.lineTo (centre.x, centre.y - size * 0.6f);
    diamond.lineTo (centre.x + size, centre.y);
    diamond.lineTo (centre.x, centre.y + size * 0.6f);
    diamond.closeSubPath();
    engrave (g, diamond, kEngraveCut, kEngraveLip);
}
} // namespace

juce::Image paintBrandHeader (int scale)
{
    auto image = faceplateUnder (layout::kBrandHeader, scale);
    const juce::Rectangle<float> bar (1.0f, 1.5f, 1213.0f, 59.0f);
    const float corner = 6.0f;

    {
        juce::Graphics g (image);
        useDesignUnits (g, scale);
        juce::Path outline;
        outline.addRoundedRectangle (bar, corner);
        shadow (g, outline, 0.75f, 4, { 0, 2 });
    }

    filterPixels (image, scale, [bar, corner] (float x, float y, juce::Colour under) {
        const float d = insideRoundedRect (bar, corner, x, y);

        // d is the distance inside the bar's outline, negative outside. The blend at the end turns
        // it into coverage: -0.5 gives none, 0 gives half and 0.5 gives full brass, which smooths
        // the edge.
        if (d <= -0.5f)
            return under;

        // A gently rounded bar: a bright band along its upper part, bevelled edges.
        const float v = (y - bar.getY()) / bar.getHeight();
        // v runs from 0 at the top to 1 at the bottom. The sheen is about 0.09 at the top, peaks
        // near 0.28 at v = 0.3 and falls to -0.35 at the bottom.
        const float sheen = 0.05f + 0.35f * std::exp (-std::pow ((v - 0.3f) / 0.2f, 2.0f)) - 0.4f * v;
        const float light = lightOn (edgeTilt (bar, corner, x, y, 3.0f, false), kFromTopLeft) + sheen;
        Rgb c = brass (x, y, std::clamp (light, -1.0f, 1.0f), 41u);
        // The edges wear bright where hands rub them.
        c = mix (c, rgb (0xe8cd8c), smoothStep (4.0f, 1.5f, d) * 0.25f);
        return under.interpolatedWith (colour (c), std::clamp (d + 0.5f, 0.0f, 1.0f));
    });

    juce::Graphics g (image);
    useDesignUnits (g, scale);
    const float mid = bar.getCentreY();

    // Fine scratches in the brass.
    juce::Random random (4242);

    // The fixed seed repeats the same scratches at both scales. An added or removed random call
    // changes the scratches that follow it.
    for (int i = 0; i < 70; ++i)
    {
        const auto from = randomPointIn (random, bar.reduced (0.0f, 4.0f));
        const float tilt = (random.nextFloat() - 0.5f) * 0.5f;
        // The tilt stays within 0.25 radians of level, and about half the scratches are turned
        // round to run left.
        const float angle = tilt + (random.nextBool() ? 0.0f : juce::MathConstants<float>::pi);
        const float length = 6.0f + random.nextFloat() * 40.0f;
        const auto tint = random.nextBool() ? juce::Colour (0xfffff2cc) : juce::Colour (0xff3a2a12);
        g.setColour (tint.withAlpha (0.12f + random.nextFloat() * 0.15f));
        g.drawLine ({ from, from.translated (std::cos (angle) * length, std::sin (angle) * length) }, 0.6f);
    }

    // An engraved border with the screws in bays at both ends.
    {
        juce::Path border;
        border.addRoundedRectangle (bar.reduced (5.5f), 3.0f);
        juce::Path stroke;
        juce::PathStrokeType (1.1f).createStrokedPath (stroke, border);
        engrave (g, stroke, kEngraveCut, kEngraveLip);
    }

    const float bays[] { 43.0f, 1172.0f };

    // The lines run from y = 7.5 to 54.5, and their rounded ends meet the border, which is centred
    // on y = 7 and 55.
    for (const float x : bays)
        engravedLine (g, { x, bar.getY() + 6.0f }, { x, bar.getBottom() - 6.0f }, 1.1f);

    slottedScrew (g, { 22.5f, mid }, 9.5f, 0.6f);
    slottedScrew (g, { 1192.5f, mid }, 9.5f, 2.3f);

    // The vendor's wordmark with an engraved swash beneath.
    const float wordCap = 25.0f;
    auto word = lettering ("Ostrelle", Face::serifItalic, wordCap, 0.02f);
    const auto wordBounds = word.getBounds();
    // Moves the word's measured left edge to x = 62 and the path's own y = 0 to 41.5; the swash
    // below starts from the same 62.
    word.applyTransform (juce::AffineTransform::translation (62.0f - wordBounds.getX(), mid + wordCap * 0.5f - 2.0f));
    engrave (g, word, kEngraveCut, kEngraveLip);
    {
        const float left = 62.0f, right = 62.0f + wordBounds.getWidth() + 6.0f, y = mid + wordCap * 0.5f + 4.5f;
        juce::Path swash;
        // A filled sliver rather than a stroke: it starts as a point on the left and opens to a
        // height of 1 at the right end.
        swash.startNewSubPath (left + 8.0f, y + 0.6f);
        swash.quadraticTo ((left + right) * 0.5f, y - 1.2f, right, y - 0.6f);
        swash.lineTo (right, y + 0.4f);
        swash.quadraticTo ((left + right) * 0.5f, y + 1.0f, left + 8.0f, y + 0.6f);
        swash.closeSubPath();
        engrave (g, swash, kEngraveCut, kEngraveLip);
    }

    // The product's name in the middle, between ruled flourishes.
    const float nameCap = 23.0f;
    const juce::Point<float> centre (bar.getCentreX(), mid);
    const auto name = centredOn (lettering ("Ivrik's Corvane Rezav", Face::serif, nameCap, 0.03f), nameCap, centre);
    engrave (g, name, kEngraveCut, kEngraveLip);

    const float half = name.getBounds().getWidth() * 0.5f;
    const float flourish = 100.0f;

    for (const float side : { -1.0f, 1.0f })
    {
        // side mirrors the flourish. If half were 150, the right one would have inner = 779.5 and
        // outer = 857.5, with its upper rule running from 781.5 to 857.5 and the lower one
        // stopping at 833.5.
        const float inner = centre.x + side * (half + 22.0f);
        const float outer = centre.x + side * (half + flourish);
        engravedDiamond (g, { inner - side * 8.0f, mid }, 5.5f);
        engravedLine (g, { inner + side * 2.0f, mid - 2.5f }, { outer, mid - 2.5f }, 1.2f);
        engravedLine (g, { inner + side * 2.0f, mid + 2.5f }, { outer - side * 24.0f, mid + 2.5f }, 0.7f);
        engravedDiamond (g, { outer + side * 5.0f, mid - 2.5f }, 3.0f);
    }

    // The caption, in a small ruled cartouche between the flourish and the right bay.
    const float captionCap = 9.5f;
    // Midway between the flourish's end and the right bay line. The small diamond's tip lies 8
    // beyond outer, so the 10 leaves a gap of 2. With half = 150 the centre is 1019.75.
    const float captionCentre = (centre.x + half + flourish + 10.0f + bays[1]) * 0.5f;
    const auto caption = centredOn (lettering ("STEREO CHANNEL STRIP", Face::serif, captionCap, 0.16f), captionCap, { captionCentre, mid });
    engrave (g, caption, kEngraveCut, kEngraveLip);
    const float reach = caption.getBounds().getWidth() * 0.5f + 4.0f;
    engravedLine (g, { captionCentre - reach, mid - 11.5f }, { captionCentre + reach, mid - 11.5f }, 0.8f);
    engravedLine (g, { captionCentre - reach, mid + 11.5f }, { captionCentre + reach, mid + 11.5f }, 0.8f);

    return image;
}
} // namespace cvn::artwork
