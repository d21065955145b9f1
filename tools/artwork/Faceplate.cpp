/*
 * Paints the whole worn enamel panel and hands out crops of it as the ground for other images. The
 * enamel is computed per pixel; scratches, rust, cracks and chips are then drawn over it from one
 * seeded random stream, followed by the copper rim, the screws and the grain. Because the wear
 * steps share that stream, a change to the number of random calls in one step alters the wear
 * drawn after it. Sizes and positions are in design units, which keeps the wear the same at each
 * scale. faceplateUnder keeps one finished plate per scale and returns copies cut from it.
 */
#include "FaceLayout.h"
#include "Materials.h"
#include "Painters.h"

#include <cmath>
#include <map>

namespace cvn::artwork
{
namespace
{
constexpr int kWidth = layout::kWidth;
constexpr int kHeight = layout::kHeight;
// The copper rim around the plate.
constexpr float kRim = 5.0f;
const juce::Rectangle<float> kPlate (0.0f, 0.0f, static_cast<float> (kWidth), static_cast<float> (kHeight));
// Corner screws, clear of the panels, the header and the bypass button laid over the plate.
const juce::Point<float> kCornerScrews[] { { 13.5f, 13.5f }, { 1522.5f, 13.5f }, { 13.5f, 1010.5f }, { 1522.5f, 1010.5f } };

// Distance to the nearest of the four edges, 0 on the edge itself. Near the top left corner, (30,
// 12) gives 12.
float fromEdge (float x, float y)
{
    return std::min (std::min (x, static_cast<float> (kWidth) - x), std::min (y, static_cast<float> (kHeight) - y));
}

// Depends on position alone and takes nothing from the random stream. The light drops by up to 16%
// towards the bottom right. The reflection adds up to 7% along a slanting line from y = 380 on the
// left edge to about x = 691 on the top edge.
void enamelGround (juce::Image& plate, int scale)
{
    shadePixels (plate, scale, [] (float x, float y) {
        Rgb c = enamel (x, y, 11u);
        // A broad light from the top left, and grime along the rim.
        c = c * (1.0f - 0.16f * (x / kWidth * 0.6f + y / kHeight * 0.4f));
        // The grime is strongest at the rim: a share of 0.55 where the rim ends, about 0.2 a
        // further 30 units in and under 0.03 at 90.
        c = mix (c, rgb (0x1a2118), std::exp (-(fromEdge (x, y) - kRim) / 30.0f) * 0.55f);

        // Pin-holes in the glaze, and dust.
        const float pin = lattice (static_cast<int> (x), static_cast<int> (y), 12u);
        // The lattice is asked in whole design units, so at scale 2 the four pixels of a unit get
        // the same answer and a pin-hole keeps its size.
        if (pin > 0.9995f)
            c = c * 0.6f;
        else if (pin < 0.0003f)
            c = mix (c, rgb (0xa8bca4), 0.3f);

        // A soft reflection of the room light across the glaze.
        c = c * (1.0f + 0.07f * std::exp (-std::pow ((x * 0.55f + y - 380.0f) / 260.0f, 2.0f)));
        return colour (c);
    });
}

// Gradients end in rust (0.0f) rather than in another clear colour, so they fade out without
// changing hue.
juce::Colour rust (float alpha) { return juce::Colour (0xff8c4a20).withAlpha (alpha); }

// Rust weeps from the screw holes and runs down the plate.
void rustStreaks (juce::Graphics& g, juce::Random& random)
{
    // Takes the first two entries of kCornerScrews, the top corners, so the order of that array
    // matters.
    for (int s = 0; s < 2; ++s)
    {
        const auto screw = kCornerScrews[s];

        for (int i = 0; i < 22; ++i)
        {
            const float x = screw.x + (random.nextFloat() - 0.5f) * 11.0f;
            // Multiplying two random numbers favours short runs: two halves give 45.5, while the
            // longest stay just under 128.
            const float length = 18.0f + random.nextFloat() * random.nextFloat() * 110.0f;
            // The run starts 5 below the screw's centre, and paintFaceplate later draws the screw
            // on that centre, so the rust seems to come from under it.
            const float top = screw.y + 5.0f;
            const float bend = (random.nextFloat() - 0.5f) * 3.0f;
            const float drift = (random.nextFloat() - 0.5f) * 5.0f;
            juce::Path run;
            run.startNewSubPath (x, top);
            run.quadraticTo (x + bend, top + length * 0.5f, x + drift, top + length);
            g.setGradientFill (juce::ColourGradient (rust (0.16f + random.nextFloat() * 0.12f), x, top,
                                                     rust (0.0f), x, top + length, false));
            g.strokePath (run, juce::PathStrokeType (0.8f + random.nextFloat() * 2.2f));
        }
    }
}

// The number of random calls depends on size: 3 up to 1.1, 12 up to 1.3 and 13 above that. Moving
// either threshold therefore changes all the wear drawn afterwards.
void fleck (juce::Graphics& g, juce::Random& random, juce::Point<float> at, float size)
{
    // Larger flecks bleed an uneven stain into the enamel around them.
    if (size > 1.1f)
    {
        for (int i = 0; i < 3; ++i)
        {
            const float reach = size * (1.3f + random.nextFloat() * 1.8f);
            const float dx = (random.nextFloat() - 0.5f) * size * 2.0f;
            // Ranges from -0.6 to 1.4 times size, so the stains hang mostly below the fleck.
            const float dy = (random.nextFloat() - 0.3f) * size * 2.0f;
            const auto centre = at.translated (dx, dy);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a4a1e).withAlpha (0.13f), centre,
                                                     juce::Colour (0xff8a4a1e).withAlpha (0.0f), centre.translated (reach, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (reach * 2.0f, reach * 1.7f).withCentre (centre));
        }
    }

    const float w = size * (0.7f + random.nextFloat() * 0.7f), h = size * (0.6f + random.nextFloat() * 0.7f);
    g.setColour (juce::Colour (0xff361608).withAlpha (0.7f + random.nextFloat() * 0.25f));
    g.fillEllipse (juce::Rectangle<float> (w, h).withCentre (at));

    if (size > 1.3f && random.nextFloat() < 0.7f)
    {
        g.setColour (juce::Colour (0xffb5602a).withAlpha (0.75f));
        // The lighter spot sits up and to the left, on the side the plate's light comes from.
        g.fillEllipse (juce::Rectangle<float> (w * 0.5f, h * 0.45f).withCentre (at.translated (-w * 0.1f, -h * 0.12f)));
    }
}

void rustFlecks (juce::Graphics& g, juce::Random& random)
{
    for (int i = 0; i < 16000; ++i)
    {
        const auto at = randomPointIn (random, kPlate);
        // The fifth power makes nearly all flecks tiny: a random 0.5 gives 0.45, and the upper
        // limit is 3.55.
        const float size = 0.35f + std::pow (random.nextFloat(), 5.0f) * 3.2f;
        const float keep = random.nextFloat();
        // The share of candidates kept is 0.06 on clear enamel. Noise patches add up to 0.7 and
        // the edge up to 0.6, which fades to about 0.22 at 35 units. Where the sum reaches 1 or
        // more, all candidates are kept.
        const float density = 0.06f + 0.7f * smoothStep (0.52f, 0.74f, fractal (at.x / 150.0f, at.y / 150.0f, 21u, 4))
                              + 0.6f * std::exp (-fromEdge (at.x, at.y) / 35.0f);

        if (keep < density)
            fleck (g, random, at, size);
    }

    // Blooms: clusters of flecks in a stain, half of them near the edges.
    for (int i = 0; i < 30; ++i)
    {
        auto centre = randomPointIn (random, kPlate);

        // Even-numbered blooms have one coordinate replaced, which puts them 11 to 41 units from a
        // random edge; the other coordinate keeps its random value.
        if (i % 2 == 0)
        {
            const float inset = kRim + 6.0f + random.nextFloat() * 30.0f;
            switch (random.nextInt (4))
            {
                case 0: centre.y = inset; break;
                case 1: centre.y = kHeight - inset; break;
                case 2: centre.x = inset; break;
                default: centre.x = kWidth - inset; break;
            }
        }

        const float reach = 5.0f + random.nextFloat() * 14.0f;

        for (int k = 0; k < 4; ++k)
        {
            const auto stain = randomPointIn (random, juce::Rectangle<float> (reach, reach).withCentre (centre));
            const float r = reach * (0.8f + random.nextFloat() * 0.8f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff76391a).withAlpha (0.2f), stain,
                                                     juce::Colour (0xff76391a).withAlpha (0.0f), stain.translated (r, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 1.6f).withCentre (stain));
        }

        // Gives 8 to 35 flecks.
        const int count = 8 + random.nextInt (28);

        for (int k = 0; k < count; ++k)
        {
            const float a = random.nextFloat() * juce::MathConstants<float>::twoPi;
            // The square root spreads flecks evenly over the disc; a plain random radius would
            // crowd them in the middle. A random 0.25 lands at half the reach.
            const float r = reach * std::sqrt (random.nextFloat());
            fleck (g, random, centre.translated (r * std::cos (a), r * std::sin (a) * 0.8f), 0.4f + std::pow (random.nextFloat(), 2.0f) * 2.2f);
        }
    }
}

// Chips knocked out of the enamel down to the rusted iron, near the edges.
void chips (juce::Graphics& g, juce::Random& random)
{
    for (int i = 0; i < 14; ++i)
    {
        const int side = random.nextInt (4);
        const float along = random.nextFloat();
        // Chip centres lie 7 to 16 units from the edge, beyond the 5 that the copper rim will
        // cover.
        const float depth = kRim + 2.0f + random.nextFloat() * 9.0f;
        const juce::Point<float> centre = side == 0 ? juce::Point<float> (along * kWidth, depth)
                                        : side == 1 ? juce::Point<float> (along * kWidth, kHeight - depth)
                                        : side == 2 ? juce::Point<float> (depth, along * kHeight)
                                                    : juce::Point<float> (kWidth - depth, along * kHeight);
        const float size = 1.5f + random.nextFloat() * 4.0f;
        juce::Path chip;

        for (int k = 0; k < 13; ++k)
        {
            const float a = static_cast<float> (k) / 13.0f * juce::MathConstants<float>::twoPi;
            // Each of the 13 corners gets its own radius, from 0.35 to 1.25 times size, which
            // makes the outline jagged.
            const float r = size * (0.35f + random.nextFloat() * 0.9f);
            const juce::Point<float> p (centre.x + r * std::cos (a), centre.y + r * 0.8f * std::sin (a));

            if (k == 0) chip.startNewSubPath (p);
            else chip.lineTo (p);
        }

        chip.closeSubPath();
        // The broken enamel's wall catches the light on the far side and shades the near side.
        g.setColour (juce::Colour (0xff7fbdb0).withAlpha (0.45f));
        // Stroked before the fill and shifted down and right, so the dark fill covers most of it
        // and a light edge remains on that side.
        g.strokePath (chip, juce::PathStrokeType (1.1f), juce::AffineTransform::translation (0.5f, 0.8f));
        g.setColour (juce::Colour (0xff2a211c));
        g.fillPath (chip);
        g.setColour (juce::Colour (0xff6e3414).withAlpha (0.8f));
        // The chip is moved to the origin, shrunk and moved back. Scaling it in place would shrink
        // its position too: a centre at x = 1000 would land at 700.
        g.fillPath (chip, juce::AffineTransform::translation (-centre.x, -centre.y).scaled (0.7f).translated (centre.x + 0.4f, centre.y + 0.3f));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (chip, juce::PathStrokeType (0.7f));
    }
}

// A hairline crack: short straight runs with small kinks, now and then a sharper turn
// or a branch.
void crack (juce::Graphics& g, juce::Random& random, juce::Point<float> start, float angle, float length, int generation)
{
    // The path is stroked after the loop, so branches drawn by the recursive calls inside it end
    // up beneath their parent.
    juce::Path line;
    line.startNewSubPath (start);
    auto at = start;
    // Keeps the starting direction while angle wanders. Each run takes back 15% of the deviation,
    // so a crack 1 radian off course is corrected to 0.85.
    const float heading = angle;

    // Runs are 2 to 8 long and the last is not cut short, so a crack can exceed length by up to
    // one run. A length of 10 takes two to five runs.
    for (float travelled = 0.0f; travelled < length;)
    {
        const float run = 2.0f + random.nextFloat() * 6.0f;
        angle += (random.nextFloat() - 0.5f) * 0.35f;

        if (random.nextFloat() < 0.12f)
        {
            const float sign = randomSign (random);
            angle += sign * (0.35f + random.nextFloat() * 0.4f);
        }

        // Cracks keep their general course.
        angle += (heading - angle) * 0.15f;
        at += { std::cos (angle) * run, std::sin (angle) * run };
        line.lineTo (at);
        travelled += run;

        // The generation limit ends the recursion: 0 and 1 may branch, 2 may not. At generation 2
        // the random number is not drawn either, because the first test already fails.
        if (generation < 2 && random.nextFloat() < 0.045f)
        {
            const float sign = randomSign (random);
            const float turn = sign * (0.5f + random.nextFloat() * 0.7f);
            // A branch gets 20 to 50% of what is left: 40 into a crack of 100, that is 12 to 30.
            // If the last run overshot, the length is negative and the branch adds no segments.
            crack (g, random, at, angle + turn, (length - travelled) * (0.2f + random.nextFloat() * 0.3f), generation + 1);
        }
    }

    const float weight = generation == 0 ? 1.0f : 0.7f;
    // Three strokes from wide to narrow: a faint rust stain, a light lip shifted down and right,
    // and the dark crack itself, last so that it stays on top.
    g.setColour (juce::Colour (0xff6a3a1a).withAlpha (0.08f * weight));
    g.strokePath (line, juce::PathStrokeType (2.2f));
    g.setColour (juce::Colour (0xffa8e0d2).withAlpha (0.2f * weight));
    g.strokePath (line, juce::PathStrokeType (0.7f), juce::AffineTransform::translation (0.45f, 0.7f));
    g.setColour (juce::Colour (0xff041210).withAlpha (0.7f * weight));
    g.strokePath (line, juce::PathStrokeType (0.55f));
}

void cracks (juce::Graphics& g, juce::Random& random)
{
    // Stress cracks fanning out from the screw holes.
    for (const auto& screw : kCornerScrews)
    {
        // The direction from the screw to the plate's centre. The five cracks spread up to 1.1
        // radians to either side of it, so they run into the plate and not off its corner.
        const float inwards = std::atan2 (static_cast<float> (kHeight) * 0.5f - screw.y, static_cast<float> (kWidth) * 0.5f - screw.x);

        for (int k = 0; k < 5; ++k)
        {
            const float angle = inwards + (random.nextFloat() - 0.5f) * 2.2f;
            // Starts 9.5 units out from the screw's centre. Generation 1 gives the fainter strokes
            // and allows one level of branches.
            crack (g, random, screw.translated (std::cos (angle) * 9.5f, std::sin (angle) * 9.5f), angle,
                   10.0f + random.nextFloat() * random.nextFloat() * 90.0f, 1);
        }
    }

    // Long hairlines, most of them running in from the edges.
    for (int i = 0; i < 22; ++i)
    {
        auto start = randomPointIn (random, kPlate);
        float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;

        // Of the 22 hairlines, 14 start at an edge and 8 keep their random start and angle.
        if (i % 3 != 0)
        {
            const float along = random.nextFloat();
            switch (random.nextInt (4))
            {
                // y grows downwards, so a quarter turn points from the top edge into the plate.
                // Starting 1 unit past the rim keeps the crack's beginning visible once the copper
                // is painted.
                case 0: start = { along * kWidth, kRim + 1.0f }; angle = juce::MathConstants<float>::halfPi; break;
                case 1: start = { along * kWidth, kHeight - kRim - 1.0f }; angle = -juce::MathConstants<float>::halfPi; break;
                case 2: start = { kRim + 1.0f, along * kHeight }; angle = 0.0f; break;
                default: start = { kWidth - kRim - 1.0f, along * kHeight }; angle = juce::MathConstants<float>::pi; break;
            }
            angle += (random.nextFloat() - 0.5f) * 1.2f;
        }

        crack (g, random, start, angle, 30.0f + random.nextFloat() * random.nextFloat() * 260.0f, 0);
    }

    // Crazing: short cracks that meet in small cells.
    for (int i = 0; i < 10; ++i)
    {
        const auto centre = randomPointIn (random, kPlate);

        for (int k = 0; k < 9; ++k)
        {
            // Nine cracks of 8 to 30 units start within a 36 x 28 box, close enough to cross one
            // another.
            const auto start = randomPointIn (random, juce::Rectangle<float> (36.0f, 28.0f).withCentre (centre));
            const float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
            const float length = 8.0f + random.nextFloat() * 22.0f;
            crack (g, random, start, angle, length, 1);
        }
    }
}

// Fine scratches in the glaze, from years of hands and cables.
void scratches (juce::Graphics& g, juce::Random& random)
{
    for (int i = 0; i < 90; ++i)
    {
        const auto from = randomPointIn (random, kPlate);
        const float angle = random.nextFloat() * juce::MathConstants<float>::pi;
        const float length = 8.0f + random.nextFloat() * random.nextFloat() * 120.0f;
        juce::Path line;
        line.startNewSubPath (from);
        // The control point is the middle of the scratch moved up to 3 units sideways, which bows
        // the line slightly.
        line.quadraticTo (from.translated (std::cos (angle) * length * 0.5f + (random.nextFloat() - 0.5f) * 6.0f, std::sin (angle) * length * 0.5f),
                          from.translated (std::cos (angle) * length, std::sin (angle) * length));
        g.setColour (juce::Colour (0xffc8e6dc).withAlpha (0.05f + random.nextFloat() * 0.1f));
        g.strokePath (line, juce::PathStrokeType (0.5f + random.nextFloat() * 0.4f));
    }
}

void copperRim (juce::Image& plate, int scale)
{
    const juce::Rectangle<float> outline (0.0f, 0.0f, static_cast<float> (kWidth), static_cast<float> (kHeight));

    // Works in bands from the edge inwards: copper up to 5 units, a dark gap to 6, a fading shadow
    // to 10 and untouched enamel beyond. The tests run from the inside out, so each relies on the
    // earlier ones having returned.
    filterPixels (plate, scale, [outline] (float x, float y, juce::Colour under) {
        const float d = fromEdge (x, y);

        if (d > kRim + 5.0f)
            return under;

        if (d > kRim + 1.0f)
        {
            // The enamel lies in the rim's shadow.
            const float shade = 1.0f - 0.45f * std::exp (-(d - kRim - 1.0f) / 1.6f);
            return colour (rgbOf (under) * shade);
        }

        if (d > kRim)
            return colour (rgbOf (under) * 0.3f);

        const float light = lightOn (edgeTilt (outline, 0.0f, x, y, kRim, true), kFromTopLeft);
        Rgb c = copper (x, y, light * 0.9f + 0.05f, 31u);
        // Crisp edges at both sides of the bead.
        if (d < 0.8f || d > kRim - 0.6f)
            c = c * 0.55f;
        return colour (c);
    });
}
} // namespace

// The fixed seeds make repeated calls at one scale give the same plate, so the faceplate image and
// the crops under other parts match although they are painted separately.
juce::Image paintFaceplate (int scale)
{
    auto plate = blankImage (kWidth, kHeight, scale);
    enamelGround (plate, scale);

    {
        juce::Graphics g (plate);
        useDesignUnits (g, scale);
        juce::Random random (1917);
        // The order is also the layering: scratches lie lowest, and chips come last so that they
        // break through the rust and cracks.
        scratches (g, random);
        rustStreaks (g, random);
        cracks (g, random);
        rustFlecks (g, random);
        chips (g, random);
    }

    // Has to follow the wear, because the copper covers whatever ran out to the plate's edge.
    copperRim (plate, scale);

    {
        juce::Graphics g (plate);
        useDesignUnits (g, scale);
        const float angles[] { 0.45f, 2.2f, 1.25f, 2.75f };

        // angles is matched to kCornerScrews by index, so a further screw needs an entry in both
        // and a higher loop limit. The rust halo reaches 15 units from a centre 13.5 from the
        // edge, so it stains the rim as well, which works only after copperRim.
        for (int i = 0; i < 4; ++i)
        {
            const auto at = kCornerScrews[i];
            g.setGradientFill (juce::ColourGradient (rust (0.55f), at, rust (0.0f), at.translated (15.0f, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (30.0f, 30.0f).withCentre (at));
            slottedScrew (g, at, 7.5f, angles[i]);
        }
    }

    // Comes last so that the grain lies over enamel, copper and screws alike.
    addGrain (plate, 5.0f, 77u);
    return plate;
}

// area is in design units and should lie within the plate, since clipping cuts off whatever is
// outside and returns a smaller image.
juce::Image faceplateUnder (juce::Rectangle<int> area, int scale)
{
    // Painted once per scale: it is the slowest of the images.
    static std::map<int, juce::Image> plates;
    // An unknown scale inserts a null image here, which the isValid test below recognises and
    // replaces with a painted plate.
    auto& plate = plates[scale];

    if (! plate.isValid())
        plate = paintFaceplate (scale);

    // A clipped image shares its pixels with the plate, so without createCopy the caller's drawing
    // would mark the cached plate and later crops. At scale 2, an area at (10, 20) of 30 x 40 is
    // cut at (20, 40) as 60 x 80 pixels.
    return plate.getClippedImage (area * scale).createCopy();
}
} // namespace cvn::artwork
