#include "Materials.h"
#include "Painters.h"

#include <cmath>
#include <vector>

namespace cvn::artwork
{
namespace
{
juce::Point<float> normal (juce::Rectangle<float> r, float corner, float x, float y)
{
    return { insideRoundedRect (r, corner, x + 0.5f, y) - insideRoundedRect (r, corner, x - 0.5f, y),
             insideRoundedRect (r, corner, x, y + 0.5f) - insideRoundedRect (r, corner, x, y - 0.5f) };
}
} // namespace

juce::Image paintFaderCap()
{
    auto image = blankImage (81, 63);
    // The editor clips the cap to the frame's outline, so the frame fills it exactly.
    const juce::Rectangle<float> frame (2.0f, 2.0f, 77.0f, 59.0f);
    const juce::Rectangle<float> cap (8.0f, 8.0f, 65.0f, 47.0f);
    const float frameCorner = 7.0f, capCorner = 3.0f;
    const float centre = 40.5f;

    shadeSmooth (image, [=] (float x, float y) {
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
        const int rib = static_cast<int> (y - cap.getY()) % 4;
        const float ribLight[] { 1.28f, 1.1f, 0.86f, 0.8f };
        c = c * ribLight[rib];
        c = c * (0.75f + 0.25f * std::sin (v * juce::MathConstants<float>::pi));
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

juce::Image paintFaderRail()
{
    // Drawn per pixel: whole pixels get the slot's and the rim's exact colours, and only the
    // rounded ends are blended.
    auto image = blankImage (36, 640);
    const juce::Rectangle<float> outer (0.0f, 0.0f, 36.0f, 640.0f);
    const auto inner = outer.reduced (2.0f);
    const juce::Colour rim (0xffa27850), slot (0xff22170f);

    shadeSmooth (image, [=] (float x, float y) {
        if (insideRoundedRect (inner, 16.0f, x, y) >= 0.0f)
            return slot;

        return insideRoundedRect (outer, 18.0f, x, y) >= 0.0f ? rim : juce::Colours::transparentBlack;
    });

    return image;
}

juce::Image paintSegment (juce::Colour colour)
{
    auto image = blankImage (22, 14);
    image.clear (image.getBounds(), colour);

    for (const auto& corner : { juce::Point<int> (0, 0), { 21, 0 }, { 0, 13 }, { 21, 13 } })
        image.setPixelAt (corner.x, corner.y, juce::Colours::transparentBlack);

    return image;
}

juce::Image paintLamp (bool lit)
{
    auto image = blankImage (42, 38);
    const juce::Point<float> c (21.0f, 19.0f);
    const float outer = 17.5f, seat = 13.4f, jewel = 12.6f;
    const float pi = juce::MathConstants<float>::pi;
    const int facets = 14;

    shadeSmooth (image, [=] (float x, float y) {
        const juce::Point<float> p (x - c.x, y - c.y);
        const float r = std::hypot (p.x, p.y);

        if (r > outer)
        {
            // The bezel's shadow, and the light spilling past it, gone well before the corners.
            const float s = std::hypot (p.x - 0.6f, p.y - 1.3f);
            const float dark = 0.6f * (1.0f - smoothStep (outer - 1.0f, outer + 2.5f, s));
            const float glow = lit ? 0.6f * (1.0f - smoothStep (outer, 20.5f, r)) : 0.0f;
            const float alpha = dark + glow - dark * glow;
            return alpha <= 0.0f ? juce::Colours::transparentBlack
                                 : colour (rgb (0x58ff48) * (glow / std::max (alpha, 1.0e-4f)), alpha);
        }

        const juce::Point<float> out = p / std::max (r, 1.0e-4f);

        if (r > seat)
        {
            // A knurled half-round brass bezel.
            const float t = (outer - r) / (outer - seat);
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

// ---------------------------------------------------------------------------------------
// Images kept with the set but not drawn by the editor, which paints these as vectors.

juce::Image paintKnob()
{
    auto image = blankImage (72, 72);
    juce::Graphics g (image);
    const juce::Point<float> c (36.0f, 36.0f);
    const auto disc = [c] (float r) { return juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c); };

    juce::Path skirt;
    skirt.addEllipse (disc (29.0f));
    shadow (g, skirt, 0.6f, 4, { 1, 2 });

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd2ae72), 14.0f, 12.0f, juce::Colour (0xff2c1e0e), 58.0f, 60.0f, false));
    g.fillPath (skirt);

    for (int i = 0; i < 72; ++i)
    {
        const float a = static_cast<float> (i) * juce::MathConstants<float>::twoPi / 72.0f;
        const juce::Point<float> u (std::sin (a), -std::cos (a));
        g.setColour (juce::Colour (0xff17100a).withAlpha (0.5f));
        g.drawLine ({ c + u * 26.2f, c + u * 29.0f }, 0.8f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeaca8a), 20.0f, 18.0f, juce::Colour (0xff56401c), 52.0f, 54.0f, false));
    g.fillEllipse (disc (24.0f));
    g.setColour (juce::Colour (0xff17100a));
    g.fillEllipse (disc (21.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5e5040), 27.0f, 25.0f, juce::Colour (0xff17130f), 51.0f, 53.0f, true));
    g.fillEllipse (disc (19.8f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillEllipse (juce::Rectangle<float> (18.0f, 9.0f).withCentre (c.translated (-3.0f, -10.0f)));

    juce::Path pointer;
    pointer.addRoundedRectangle (-2.6f, -27.5f, 5.2f, 29.0f, 2.2f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (pointer, juce::AffineTransform::translation (c.x + 1.2f, c.y + 1.8f));
    g.setColour (juce::Colour (0xffecd096));
    g.fillPath (pointer, juce::AffineTransform::translation (c));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a6a3c), 33.5f, 33.5f, juce::Colour (0xff241808), 38.5f, 38.5f, false));
    g.fillEllipse (disc (3.2f));
    return image;
}

juce::Image paintMeterFace (bool gainReduction)
{
    auto image = blankImage (420, 192);
    juce::Graphics g (image);
    const juce::Rectangle<float> face (0.0f, 0.0f, 420.0f, 192.0f);
    const juce::Point<float> pivot (210.0f, 171.0f);
    const float corner = 60.0f;

    juce::Path faceShape;
    faceShape.addRoundedRectangle (face, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffaf2dc), pivot.x, 70.0f, juce::Colour (0xffc9ae7a), 0.0f, 190.0f, true));
    g.fillPath (faceShape);

    {
        // Paper foxing and age towards the edges.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (faceShape);
        juce::Random random (gainReduction ? 83 : 82);

        for (int i = 0; i < 700; ++i)
        {
            const float w = 0.6f + random.nextFloat() * random.nextFloat() * 3.0f;
            g.setColour (juce::Colour (0xff7a5a30).withAlpha (0.05f + random.nextFloat() * 0.12f));
            g.fillEllipse (juce::Rectangle<float> (w, w * 0.8f).withPosition (randomPointIn (random, face)));
        }
    }

    const juce::Colour ink (0xff17100a), red (0xffb3261b);
    const std::vector<float> vu { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, 0.0f, 1.0f, 2.0f, 3.0f };
    const std::vector<float> gr { 0.0f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 14.0f, 18.0f, 24.0f };
    const auto& ticks = gainReduction ? gr : vu;
    const size_t redFrom = gainReduction ? 6 : 5;
    const float step = 110.0f / static_cast<float> (ticks.size() - 1);
    const auto at = [pivot] (float degrees, float radius) {
        const float a = juce::degreesToRadians (degrees);
        return pivot + juce::Point<float> (std::cos (a), std::sin (a)) * radius;
    };
    const auto arc = [&g, pivot] (float from, float to, float radius, juce::Colour colour, float thickness) {
        juce::Path p;
        p.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, juce::degreesToRadians (from) + juce::MathConstants<float>::halfPi,
                         juce::degreesToRadians (to) + juce::MathConstants<float>::halfPi, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness));
    };

    const float redAngle = -145.0f + static_cast<float> (redFrom) * step;
    arc (-145.0f, redAngle, 116.0f, ink, 1.6f);
    arc (redAngle, -35.0f, 118.0f, red, 6.0f);

    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const float a = -145.0f + static_cast<float> (i) * step;
        const auto c = i > redFrom ? red : ink;
        g.setColour (c);
        g.drawLine ({ at (a, 116.0f), at (a, 130.0f) }, 2.2f);

        for (int k = 1; k < 4 && i + 1 < ticks.size(); ++k)
        {
            const float m = a + step * static_cast<float> (k) / 4.0f;
            g.setColour (m > redAngle ? red : ink);
            g.drawLine ({ at (m, 116.0f), at (m, 123.0f) }, 1.0f);
        }

        const int value = juce::roundToInt (ticks[i]);
        const juce::String label = (! gainReduction && value > 0 ? "+" : "") + juce::String (value);
        g.setColour (c);
        g.fillPath (centredOn (lettering (label, Face::serif, 11.0f), 11.0f, at (a, 142.0f)));
    }

    g.setColour (ink);

    if (gainReduction)
    {
        g.fillPath (centredOn (lettering ("GAIN", Face::serif, 11.0f, 0.1f), 11.0f, { pivot.x, 101.0f }));
        g.fillPath (centredOn (lettering ("REDUCTION  dB", Face::serif, 11.0f, 0.1f), 11.0f, { pivot.x, 119.0f }));
    }
    else
    {
        g.fillPath (centredOn (lettering ("VU", Face::serif, 22.0f, 0.1f), 22.0f, { pivot.x, 110.0f }));
    }

    return image;
}

juce::Image paintNeedle()
{
    auto image = blankImage (265, 265);
    juce::Graphics g (image);
    const juce::Point<float> hub (132.5f, 132.5f);

    juce::Path needle;
    needle.startNewSubPath (hub.x - 16.0f, hub.y - 2.0f);
    needle.lineTo (hub.x + 60.0f, hub.y - 1.1f);
    needle.lineTo (hub.x + 128.0f, hub.y - 0.45f);
    needle.lineTo (hub.x + 128.0f, hub.y + 0.45f);
    needle.lineTo (hub.x + 60.0f, hub.y + 1.1f);
    needle.lineTo (hub.x - 16.0f, hub.y + 2.0f);
    needle.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.fillPath (needle, juce::AffineTransform::translation (2.0f, 2.5f));
    g.setColour (juce::Colour (0xff17100a));
    g.fillPath (needle);

    slottedScrew (g, hub, 11.0f, 0.9f);
    return image;
}
} // namespace cvn::artwork
