#pragma once

#include "Lettering.h"

#include <juce_graphics/juce_graphics.h>

namespace cvn
{

/** The faceplate's palette, shared by every painter of the editor. */
inline const juce::Colour kCream { 0xfff0e2c0 };
inline const juce::Colour kBrassLight { 0xffd9b778 };
inline const juce::Colour kBrass { 0xffa98249 };
inline const juce::Colour kBrassDark { 0xff4a3418 };
inline const juce::Colour kInk { 0xff17100a };
inline const juce::Colour kEnamel { 0xff113f3c };
inline const juce::Colour kAmber { 0xffffd27a };
inline const juce::Colour kFace { 0xfff0e4c4 };
inline const juce::Colour kRed { 0xffb3261b };

/** Which corners of a panel carry a screw. */
enum class Screws
{
    none,
    top,
    all
};

// The drawing vocabulary of the editor's own painters. Nothing here keeps state: every texture
// comes from a fixed seed, so the faceplate looks the same on every paint and every machine.
namespace
{
    /** The editor's lettering at `height`. Only the bold cut is compiled in, and every text
        the editor draws asks for bold. */
    inline juce::Font serif (float height, [[maybe_unused]] bool bold)
    {
        jassert (bold);
        return juce::Font (juce::FontOptions (serifTypeface()).withHeight (height));
    }

    /** Speckles `area` with soot, rust and verdigris: one speck per 90 square units. */
    inline void patina (juce::Graphics& g, juce::Rectangle<float> area, int seed, float strength)
    {
        juce::Random random (static_cast<juce::int64> (seed));
        const auto count = static_cast<int> (area.getWidth() * area.getHeight() / 90.0f);

        for (int i = 0; i < count; ++i)
        {
            // Drawn in this order whatever is used, so a texture never changes with the code around it.
            const auto px = random.nextFloat();
            const auto py = random.nextFloat();
            const auto kind = random.nextFloat();
            const auto alpha = random.nextFloat();
            const auto a = random.nextFloat();
            const auto b = random.nextFloat();
            const auto c = random.nextFloat();

            const auto colour = kind < 0.45f ? juce::Colours::black
                              : kind < 0.8f  ? juce::Colour (0xff7a4a22)
                                             : juce::Colour (0xff9fd6c8);
            const auto w = a * b * 3.2f + 0.8f;

            g.setColour (colour.withAlpha ((alpha * 0.75f + 0.25f) * strength));
            g.fillEllipse (area.getX() + px * area.getWidth(), area.getY() + py * area.getHeight(), w, w * (c * 0.6f + 0.6f));
        }
    }

    /** A slotted brass screw head with its slot turned by `angle` radians. */
    inline void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
    {
        const auto head = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (head.expanded (1.5f).translated (1.0f, 2.0f));

        g.setGradientFill (juce::ColourGradient (kBrassLight, head.getTopLeft(), kBrassDark, head.getBottomRight(), false));
        g.fillEllipse (head);

        juce::Path slot;
        slot.addRoundedRectangle (-0.72f * radius, -0.14f * radius, 1.44f * radius, 0.28f * radius, 1.0f);
        g.setColour (kInk.withAlpha (0.9f));
        g.fillPath (slot, juce::AffineTransform::rotation (angle).translated (centre));
    }

    /** One enamel panel: shadow, shaded body, texture, brass rims and screws. */
    inline void panel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, int seed, Screws screws)
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (area.translated (2.0f, 3.0f).expanded (1.0f), 12.0f);

        g.setGradientFill (juce::ColourGradient (colour.brighter (0.1f).withAlpha (0.93f), area.getX(), area.getY(),
                                                 colour.darker (0.25f).withAlpha (0.93f), area.getX(), area.getBottom(), false));
        g.fillRoundedRectangle (area, 11.0f);

        {
            const juce::Graphics::ScopedSaveState saved (g);
            juce::Path body;
            body.addRoundedRectangle (area, 11.0f);
            g.reduceClipRegion (body);
            patina (g, area, seed, 0.2f);
        }

        g.setColour (kBrassDark);
        g.drawRoundedRectangle (area, 11.0f, 3.5f);
        g.setColour (kBrass.withAlpha (0.9f));
        g.drawRoundedRectangle (area.reduced (2.2f), 9.5f, 1.4f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (area.reduced (4.5f), 8.0f, 1.2f);

        if (screws == Screws::none)
            return;

        // Each screw was tightened to its own angle; the seed keeps them where they stopped.
        juce::Random random (static_cast<juce::int64> (seed) * 31);
        const auto turn = [&random] { return random.nextFloat() * 3.14f; };
        const auto left = area.getX() + 15.0f, right = area.getRight() - 15.0f;
        const auto top = area.getY() + 15.0f, bottom = area.getBottom() - 15.0f;

        screw (g, { left, top }, 7.5f, turn());
        screw (g, { right, top }, 7.5f, turn());

        if (screws == Screws::all)
        {
            screw (g, { left, bottom }, 7.5f, turn());
            screw (g, { right, bottom }, 7.5f, turn());
        }
    }
} // namespace

} // namespace cvn
