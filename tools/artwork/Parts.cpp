/*
 * Computes the images of the fader cap, fader rail, segment and lamp from formulas. The cap, rail
 * and lamp each hand shadeSmooth a function that turns a point in unscaled units into a colour,
 * picking the zone by how deep the point lies in nested shapes and returning as soon as it is
 * settled. The segment is filled straight in scaled pixels. The painters share no state.
 */
#include "FaceLayout.h"
#include "Materials.h"
#include "Painters.h"

#include <cmath>

namespace cvn::artwork
{
namespace
{
// Takes the difference of the inside depth half a unit to either side on each axis. Depth grows
// inwards, so the result points into the shape: at the middle of the left edge it is about (1, 0).
juce::Point<float> normal (juce::Rectangle<float> r, float corner, float x, float y)
{
    return { insideRoundedRect (r, corner, x + 0.5f, y) - insideRoundedRect (r, corner, x - 0.5f, y),
             insideRoundedRect (r, corner, x, y + 0.5f) - insideRoundedRect (r, corner, x, y - 0.5f) };
}
} // namespace

juce::Image paintFaderCap (int scale)
{
    auto image = blankImage (layout::kFaderCap.getWidth(), layout::kFaderCap.getHeight(), scale);
    // The editor clips the cap to the frame's outline, so the frame fills it exactly.
    const juce::Rectangle<float> frame (2.0f, 2.0f, 77.0f, 59.0f);
    // The frame spans 2 to 79 by 2 to 61 and the cap 8 to 73 by 8 to 55, which leaves a brass band
    // 6 units wide all round. Both share the centre x of 40.5.
    const juce::Rectangle<float> cap (8.0f, 8.0f, 65.0f, 47.0f);
    const float frameCorner = 7.0f, capCorner = 3.0f;
    const float centre = 40.5f;

    shadeSmooth (image, scale, [=] (float x, float y) {
        const float d = insideRoundedRect (frame, frameCorner, x, y);
        const float toCap = insideRoundedRect (cap, capCorner, x, y);

        if (toCap < 0.0f)
        {
            // Brass frame: a rounded outer edge, a flat top and a slope down to the cap.
            auto tilt = edgeTilt (frame, frameCorner, x, y, 2.5f, false);

            if (toCap > -2.0f)
                tilt = normal (cap, capCorner, x, y) * 0.9f;

            Rgb c = brass (x * 3.0f, y, std::clamp (lightOn (tilt, kFromTopLeft) + 0.15f, -1.0f, 1.0f), 71u);

            if (d < 0.7f)
                c = c * 0.45f;

            return colour (c);
        }

        // The dark cap: faint ribs, a concave dip, and the index line down its middle.
        const float v = (y - cap.getY()) / cap.getHeight();
        Rgb c = mix (rgb (0x3a342d), rgb (0x121010), v);
        // Points here lie inside the cap, so the remainder stays within 0 to 3 and can index
        // ribLight; 5.5 units down gives rib 1, factor 1.1.
        const int rib = static_cast<int> (y - cap.getY()) % 4;
        const float ribLight[] { 1.28f, 1.1f, 0.86f, 0.8f };
        c = c * ribLight[rib];
        c = c * (0.75f + 0.25f * std::sin (v * juce::MathConstants<float>::pi));
        // Darkens the rim: the factor is 0.45 at the cap's edge and about 0.8 at 1.5 units in.
        c = c * (1.0f - 0.55f * std::exp (-toCap / 1.5f));

        const float off = std::abs (x - centre);

        if (off < 1.5f)
            return colour (mix (rgb (0xfff6dc), rgb (0xe8d6a6), v));

        if (off < 2.5f)
            return colour (c * 0.4f);

        return colour (c);
    });

    return image;
}

juce::Image paintFaderRail (int scale)
{
    // Drawn per pixel: whole pixels get the slot's and the rim's exact colours, and only the
    // rounded ends are blended.
    auto image = blankImage (juce::roundToInt (layout::kFaderRail.getWidth()), juce::roundToInt (layout::kFaderRail.getHeight()), scale);
    const juce::Rectangle<float> outer (0.0f, 0.0f, 36.0f, 640.0f);
    // The radii used below are half the widths, 36 / 2 and 32 / 2, so both ends are half circles
    // and the rim stays 2 units thick.
    const auto inner = outer.reduced (2.0f);
    const juce::Colour rim (0xffa27850), slot (0xff22170f);

    shadeSmooth (image, scale, [=] (float x, float y) {
        if (insideRoundedRect (inner, 16.0f, x, y) >= 0.0f)
            return slot;

        return insideRoundedRect (outer, 18.0f, x, y) >= 0.0f ? rim : juce::Colours::transparentBlack;
    });

    return image;
}

juce::Image paintSegment (juce::Colour colour, int scale)
{
    auto image = blankImage (layout::kSegmentWidth, layout::kSegmentHeight, scale);
    image.clear (image.getBounds(), colour);

    // One unit cut off each corner.
    const auto right = (layout::kSegmentWidth - 1) * scale, bottom = (layout::kSegmentHeight - 1) * scale;

    // Clearing replaces pixels, where drawing with a transparent colour would leave them as they
    // were. At scale 2 each cut is a 2 by 2 block.
    for (const auto& corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
        image.clear ({ corner.x, corner.y, scale, scale }, juce::Colours::transparentBlack);

    return image;
}

juce::Image paintLamp (bool lit, int scale)
{
    auto image = blankImage (layout::kGateLamp.getWidth(), layout::kGateLamp.getHeight(), scale);
    const juce::Point<float> c (21.0f, 19.0f);
    const float outer = 17.5f, seat = 13.4f, jewel = 12.6f;
    const float pi = juce::MathConstants<float>::pi;
    const int facets = 14;

    shadeSmooth (image, scale, [=] (float x, float y) {
        const juce::Point<float> p (x - c.x, y - c.y);
        const float r = std::hypot (p.x, p.y);

        if (r > outer)
        {
            // The bezel's shadow, and the light spilling past it, gone well before the corners.
            const float s = std::hypot (p.x - 0.6f, p.y - 1.3f);
            const float dark = 0.6f * (1.0f - smoothStep (outer - 1.0f, outer + 2.5f, s));
            const float glow = lit ? 0.6f * (1.0f - smoothStep (outer, 20.5f, r)) : 0.0f;
            // Combines the two coverages as overlapping layers: 0.6 with 0.6 gives 0.84, not 1.2.
            // The green is then scaled by glow / alpha, so the shadow's share stays black.
            const float alpha = dark + glow - dark * glow;
            return alpha <= 0.0f ? juce::Colours::transparentBlack
                                 : colour (rgb (0x58ff48) * (glow / std::max (alpha, 1.0e-4f)), alpha);
        }

        const juce::Point<float> out = p / std::max (r, 1.0e-4f);

        if (r > seat)
        {
            // A knurled half-round brass bezel.
            const float t = (outer - r) / (outer - seat);
            // The tilt runs from outwards at the outer edge (cosine 1) through flat at t = 0.5 to
            // inwards at the seat (cosine -1), which rounds the ring.
            const float light = lightOn (out * std::cos (t * pi), kFromTopLeft);
            Rgb m = brass (x * 4.0f, y * 4.0f, light * 0.9f + 0.1f, 91u);

            if (t < 0.4f)
                m = m * (0.85f + 0.15f * std::cos (std::atan2 (p.y, p.x) * 48.0f));

            if (t < 0.08f || t > 0.92f)
                m = m * 0.5f;

            if (lit)
                m = m + rgb (0x40ff40) * (0.25f * t * t);

            return colour (m);
        }

        if (r > jewel)
            return colour (lit ? rgb (0x0c3a10) : rgb (0x040604));

        // The jewel: a flat table in a ring of facets.
        const float a = std::atan2 (p.y, p.x);
        // Snaps the angle to the middle of its facet so the whole facet gets one tilt. Each spans
        // 360 / 14, about 25.7 degrees, so 30 degrees falls in the second and becomes about 38.6.
        const float facetAngle = (std::floor (a / (2.0f * pi / facets)) + 0.5f) * (2.0f * pi / facets);
        const juce::Point<float> tilt = r < 5.2f ? juce::Point<float>() : juce::Point<float> (std::cos (facetAngle), std::sin (facetAngle)) * 0.55f;
        const float light = lightOn (tilt, kFromTopLeft);
        const float edge = r / jewel;
        Rgb m;

        if (lit)
        {
            m = mix (rgb (0xe4ffc8), rgb (0x26c83a), smoothStep (0.0f, 1.0f, edge));
            m = m * (1.0f + 0.22f * light);
        }
        else
        {
            m = mix (rgb (0x1e5a22), rgb (0x061c08), smoothStep (0.2f, 1.0f, edge));
            m = m * (1.0f + 0.5f * light);
        }

        // Highlights of the dome: a window reflection at the top left, a small one opposite.
        const float spot = std::exp (-(std::pow ((p.x + 4.2f) / 2.6f, 2.0f) + std::pow ((p.y + 5.8f) / 1.7f, 2.0f)));
        const float back = std::exp (-(std::pow ((p.x - 4.6f) / 1.4f, 2.0f) + std::pow ((p.y - 6.0f) / 1.0f, 2.0f)));
        m = mix (m, rgb (0xffffff), std::min (1.0f, spot * 0.9f + back * 0.35f));
        return colour (m);
    });

    return image;
}
} // namespace cvn::artwork
