#include "Materials.h"
#include "Painters.h"

namespace cvn::artwork
{
namespace
{
// The faceplate painter shows each plate through its crop (layout::badgePlace). Two plates
// are cut off at one end and closed there by a mirrored copy of their other end; for those
// the plate is laid out at its full, closed length and only part of it falls inside the image.
struct Nameplate
{
    const char* text;
    float capHeight;
    std::uint32_t seed;
};

Nameplate nameplate (Badge badge)
{
    switch (badge)
    {
        case Badge::compressor: return { "COMPRESSOR", 15.5f, 301u };
        case Badge::equalizer: return { "FOUR-BAND EQ", 17.5f, 302u };
        case Badge::gate: return { "GATE", 16.5f, 303u };
        case Badge::harmonics: return { "HARMONICS", 16.0f, 304u };
        case Badge::output: return { "OUTPUT", 20.0f, 305u };
        case Badge::saturation: return { "SATURATION", 15.5f, 306u };
    }

    return {};
}

/** The closed plate's left and right ends in image columns: the crop's, or where the mirrored cap closes it. */
juce::Range<float> plateEnds (const layout::BadgePlace& place)
{
    auto left = place.crop.getX(), right = place.crop.getRight();

    if (! place.cap.isEmpty())
    {
        const auto capLeft = place.capAt.x - place.origin.x;

        if (capLeft < left)
            left = capLeft;
        else
            right = capLeft + place.cap.getWidth();
    }

    return { static_cast<float> (left), static_cast<float> (right) };
}

// The plate sits this far inside its crop, in its own shadow, so the crop's corners and
// the seam of a mirrored end never cut into its rim.
constexpr float kInset = 3.5f;
constexpr float kRim = 3.2f;
} // namespace

juce::Image paintBadge (Badge badge, int scale)
{
    const auto place = layout::badgePlace (badge);
    const auto ends = plateEnds (place);
    const auto plateText = nameplate (badge);
    auto image = blankImage (place.width, place.height, scale);
    const juce::Rectangle<float> plate (ends.getStart() + kInset, static_cast<float> (place.crop.getY()) + kInset,
                                        ends.getLength() - 2.0f * kInset, static_cast<float> (place.crop.getHeight()) - 2.0f * kInset);
    const float corner = layout::kBadgeCorner - kInset;

    // The panel's enamel around it, close to the panel's own tone so the faceplate painter's
    // rounded crop blends in.
    shadePixels (image, scale, [&plateText] (float x, float y) {
        // Sampled at the pixel's corner rather than its centre.
        return colour (mix (enamel (x - 0.5f, y - 0.5f, plateText.seed), rgb (0x23504b), 0.6f));
    });

    {
        juce::Graphics g (image);
        useDesignUnits (g, scale);
        juce::Path outline;
        outline.addRoundedRectangle (plate, corner);
        shadow (g, outline, 0.8f, 3, { 0, 2 });
    }

    filterPixels (image, scale, [&plateText, plate, corner] (float x, float y, juce::Colour under) {
        const float d = insideRoundedRect (plate, corner, x, y);

        if (d <= -0.5f)
            return under;

        Rgb c;

        if (d < kRim)
        {
            // A half-round brass bead, lit from straight above so that mirrored ends match.
            c = brass (0.0f, y, lightOn (edgeTilt (plate, corner, x, y, kRim, true), kFromAbove) * 0.95f + 0.1f, plateText.seed);
            c = c * (1.0f - 0.3f * smoothStep (kRim - 0.9f, kRim, d));
        }
        else
        {
            c = blackPlate (x, y - plate.getY(), plate.getHeight(), plateText.seed + 1u);
            // The rim casts a little shadow onto the plate.
            c = c * (1.0f - 0.6f * std::exp (-(d - kRim) / 1.2f));
        }

        return under.interpolatedWith (colour (c), std::clamp (d + 0.5f, 0.0f, 1.0f));
    });

    juce::Graphics g (image);
    useDesignUnits (g, scale);
    const float mid = plate.getCentreY();

    // A rivet in each end.
    for (const float x : { plate.getX() + 11.0f, plate.getRight() - 11.0f })
        rivet (g, { x, mid }, 2.4f);

    // Raised letters, cast with the plate, their faces polished to the brass.
    const float textWidth = plate.getWidth() - 2.0f * 40.0f;
    const auto text = centredOn (lettering (plateText.text, Face::serif, plateText.capHeight, 0.16f), plateText.capHeight,
                                 { plate.getCentreX(), mid + 0.3f }, textWidth);
    const auto bounds = text.getBounds();
    juce::ColourGradient face (juce::Colour (0xfffbefc8), 0.0f, bounds.getY(), juce::Colour (0xffb38a48), 0.0f, bounds.getBottom(), false);
    face.addColour (0.5, juce::Colour (0xffe4c888));
    emboss (g, text, face, 0.9f);
    return image;
}
} // namespace cvn::artwork
