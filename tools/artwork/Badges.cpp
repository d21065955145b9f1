#include "Materials.h"
#include "Painters.h"

namespace cvn::artwork
{
namespace
{
// The faceplate painter shows each plate through a rectangle with corners of radius 15
// (the crop). Two plates are cut off at one end; that painter closes them with a mirrored
// copy of the other end, so for those the plate is laid out at its full, closed length
// and only part of it falls inside the image.
struct Nameplate
{
    const char* text;
    int width, height;
    juce::Rectangle<int> crop;
    // The closed plate's left and right ends in image columns.
    float left, right;
    float capHeight;
    std::uint32_t seed;
};

Nameplate nameplate (Badge badge)
{
    switch (badge)
    {
        case Badge::compressor: return { "COMPRESSOR", 346, 36, { 71, 1, 272, 35 }, 71.0f, 343.0f, 15.5f, 301u };
        case Badge::equalizer: return { "FOUR-BAND EQ", 331, 46, { 5, 1, 323, 43 }, 5.0f, 328.0f, 17.5f, 302u };
        case Badge::gate: return { "GATE", 243, 38, { 56, 1, 187, 37 }, 56.0f, 243.0f, 16.5f, 303u };
        // Its right end is the left end mirrored, drawn 205 columns further right.
        case Badge::harmonics: return { "HARMONICS", 223, 41, { 7, 1, 216, 38 }, 7.0f, 249.0f, 16.0f, 304u };
        // Its left end is the right end mirrored, drawn 12 columns left of the image.
        case Badge::output: return { "OUTPUT", 240, 69, { 0, 16, 225, 49 }, -12.0f, 225.0f, 20.0f, 305u };
        case Badge::saturation: return { "SATURATION", 275, 42, { 4, 1, 271, 36 }, 4.0f, 275.0f, 15.5f, 306u };
    }

    return {};
}

// The plate sits this far inside its crop, in its own shadow, so the crop's corners and
// the seam of a mirrored end never cut into its rim.
constexpr float kInset = 3.5f;
constexpr float kRim = 3.2f;
} // namespace

juce::Image paintBadge (Badge badge)
{
    const auto layout = nameplate (badge);
    auto image = blankImage (layout.width, layout.height);
    const juce::Rectangle<float> plate (layout.left + kInset, static_cast<float> (layout.crop.getY()) + kInset,
                                        layout.right - layout.left - 2.0f * kInset, static_cast<float> (layout.crop.getHeight()) - 2.0f * kInset);
    const float corner = 15.0f - kInset;

    // The panel's enamel around it, close to the panel's own tone so the faceplate painter's
    // rounded crop blends in.
    shadePixels (image, [&layout] (int x, int y) {
        return colour (mix (enamel (static_cast<float> (x), static_cast<float> (y), layout.seed), rgb (0x23504b), 0.6f));
    });

    {
        juce::Graphics g (image);
        juce::Path outline;
        outline.addRoundedRectangle (plate, corner);
        shadow (g, outline, 0.8f, 3, { 0, 2 });
    }

    filterPixels (image, [&layout, plate, corner] (int ix, int iy, juce::Colour under) {
        const float x = static_cast<float> (ix) + 0.5f, y = static_cast<float> (iy) + 0.5f;
        const float d = insideRoundedRect (plate, corner, x, y);

        if (d <= -0.5f)
            return under;

        Rgb c;

        if (d < kRim)
        {
            // A half-round brass bead, lit from straight above so that mirrored ends match.
            c = brass (0.0f, y, lightOn (edgeTilt (plate, corner, x, y, kRim, true), kFromAbove) * 0.95f + 0.1f, layout.seed);
            c = c * (1.0f - 0.3f * smoothStep (kRim - 0.9f, kRim, d));
        }
        else
        {
            c = blackPlate (x, y - plate.getY(), plate.getHeight(), layout.seed + 1u);
            // The rim casts a little shadow onto the plate.
            c = c * (1.0f - 0.6f * std::exp (-(d - kRim) / 1.2f));
        }

        return under.interpolatedWith (colour (c), std::clamp (d + 0.5f, 0.0f, 1.0f));
    });

    juce::Graphics g (image);
    const float mid = plate.getCentreY();

    // A rivet in each end.
    for (const float x : { plate.getX() + 11.0f, plate.getRight() - 11.0f })
        rivet (g, { x, mid }, 2.4f);

    // Raised letters, cast with the plate, their faces polished to the brass.
    const float textWidth = plate.getWidth() - 2.0f * 40.0f;
    const auto text = centredOn (lettering (layout.text, Face::serif, layout.capHeight, 0.16f), layout.capHeight,
                                 { plate.getCentreX(), mid + 0.3f }, textWidth);
    const auto bounds = text.getBounds();
    juce::ColourGradient face (juce::Colour (0xfffbefc8), 0.0f, bounds.getY(), juce::Colour (0xffb38a48), 0.0f, bounds.getBottom(), false);
    face.addColour (0.5, juce::Colour (0xffe4c888));
    emboss (g, text, face, 0.9f);
    return image;
}
} // namespace cvn::artwork
