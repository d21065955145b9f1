/*
 * Paints the bypass button, lit or unlit, as a brass frame around a red glass lens with a legend.
 * The frame is shaded pixel by pixel over a crop of the faceplate; rivets, glass, frosting and
 * lettering are then drawn over it in that order. Both states share the same geometry, so one
 * image can replace the other without anything moving. The lit flag changes the glow on the frame,
 * the colours of the glass, the frosting and the way the legend is drawn.
 */
#include "FaceLayout.h"
#include "Materials.h"
#include "Painters.h"

#include <algorithm>
#include <cmath>

namespace cvn::artwork
{
juce::Image paintBypass (bool lit, int scale)
{
    auto image = faceplateUnder (layout::kBypass, scale);
    const juce::Rectangle<float> bezel (1.0f, 1.0f, 220.0f, 63.0f);
    const juce::Rectangle<float> window (13.0f, 13.0f, 196.0f, 39.0f);
    // The lens is 3 smaller than the window on each side, so a dark ring of the window stays
    // visible around the glass.
    const juce::Rectangle<float> lens = window.reduced (3.0f);
    const float corner = 10.0f, windowCorner = 4.5f;

    {
        juce::Graphics g (image);
        useDesignUnits (g, scale);
        juce::Path outline;
        outline.addRoundedRectangle (bezel, corner);
        shadow (g, outline, 0.8f, 4, { 1, 2 });
    }

    filterPixels (image, scale, [=] (float x, float y, juce::Colour under) {
        const float d = insideRoundedRect (bezel, corner, x, y);

        if (d <= -0.5f)
            return under;

        // Positive on the frame, as the distance to the window's edge, and negative inside the
        // window.
        const float toWindow = -insideRoundedRect (window, windowCorner, x, y);

        if (toWindow < 0.0f)
            return juce::Colour (0xff0b0605);

        // The frame rises at its outer edge and slopes down into the window.
        auto tilt = edgeTilt (bezel, corner, x, y, 3.5f, false);

        if (toWindow < 3.0f)
        {
            // The difference across one unit gives the direction towards the window. At (11, 32),
            // 2 units left of it, the distances are -1.5 and -2.5, so inward is (1, 0) and the
            // tilt (0.9, 0). It replaces the outer edge's tilt.
            const juce::Point<float> inward (insideRoundedRect (window, windowCorner, x + 0.5f, y) - insideRoundedRect (window, windowCorner, x - 0.5f, y),
                                             insideRoundedRect (window, windowCorner, x, y + 0.5f) - insideRoundedRect (window, windowCorner, x, y - 0.5f));
            tilt = inward * 0.9f;
        }

        Rgb c = brass (x + 300.0f, y, std::clamp (lightOn (tilt, kFromTopLeft) + 0.1f, -1.0f, 1.0f), 51u);

        // The glow is added, so it can only brighten the brass. Its strength is 0.35 at the
        // window's edge, 0.13 at 2.5 units and almost nothing at 10.
        if (lit)
        {
            // The lit lens tints the inner slope of the frame.
            c = c + rgb (0xff3018) * (0.35f * std::exp (-toWindow / 2.5f));
        }

        return under.interpolatedWith (colour (c), std::clamp (d + 0.5f, 0.0f, 1.0f));
    });

    juce::Graphics g (image);
    useDesignUnits (g, scale);

    // The frame is 12 wide between bezel and window, and the rivets sit on its middle line, 6 from
    // either edge.
    const juce::Point<float> rivets[] { { 7.0f, 32.5f }, { 215.0f, 32.5f }, { 44.0f, 7.0f }, { 111.0f, 7.0f }, { 178.0f, 7.0f },
                                        { 44.0f, 58.0f }, { 111.0f, 58.0f }, { 178.0f, 58.0f } };

    for (const auto& at : rivets)
        rivet (g, at, 2.6f);

    // The lens: frosted red glass.
    juce::Path lensShape;
    lensShape.addRoundedRectangle (lens, 3.0f);

    if (lit)
    {
        juce::ColourGradient body (juce::Colour (0xffff6c4a), 0.0f, lens.getY(), juce::Colour (0xffb81409), 0.0f, lens.getBottom(), false);
        body.addColour (0.45, juce::Colour (0xffef2c1a));
        g.setGradientFill (body);
        g.fillPath (lensShape);
        // A hot spot over the body colour, fading to nothing 95 units from the centre, at the
        // lens's left and right ends.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x90ffc8a0), lens.getCentre(),
                                                 juce::Colour (0x00ff6040), lens.getCentre().translated (lens.getWidth() * 0.5f, 0.0f), true));
        g.fillPath (lensShape);
    }
    else
    {
        juce::ColourGradient body (juce::Colour (0xff6e1a12), 0.0f, lens.getY(), juce::Colour (0xff2c0705), 0.0f, lens.getBottom(), false);
        body.addColour (0.5, juce::Colour (0xff4e0f0a));
        g.setGradientFill (body);
        g.fillPath (lensShape);
    }

    // Frosting and a glossy band across the top of the glass.
    {
        // The clip keeps specks out of the lens's rounded corners and ends with this block, before
        // the legend is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (lensShape);
        // Each state has its own fixed seed, so its specks fall in the same places at both scales.
        juce::Random random (lit ? 61 : 62);

        for (int i = 0; i < 900; ++i)
        {
            g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f));
            g.fillRect (juce::Rectangle<float> (1.0f, 1.0f).withPosition (randomPointIn (random, lens)));
        }

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.35f : 0.16f), 0.0f, lens.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, lens.getY() + 12.0f, false));
        // The band spans y = 17 to 29 while its gradient is fully clear from 28, so no lower edge
        // shows.
        g.fillRoundedRectangle (lens.reduced (2.0f, 1.0f).withHeight (12.0f), 2.5f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (lens, 3.0f, 1.2f);
    }

    const float cap = 15.0f;
    const auto legend = centredOn (lettering ("BYPASS", Face::serif, cap, 0.25f), cap, lens.getCentre().translated (0.0f, 0.5f));

    if (lit)
    {
        // With no offset the shadow becomes a halo around the letters. It has to be drawn before
        // them to stay behind.
        juce::DropShadow (juce::Colour (0xffffd2a8), 6, {}).drawForPath (g, legend);
        g.setColour (juce::Colour (0x80600000));
        g.fillPath (legend, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colour (0xfffffaf0));
        g.fillPath (legend);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillPath (legend, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colour (0xffcdb9a4).withAlpha (0.8f));
        g.fillPath (legend);
    }

    return image;
}
} // namespace cvn::artwork
