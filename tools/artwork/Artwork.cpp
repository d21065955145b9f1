/*
 * Builds the list of image files to be written, each with its pixel size and a callback that
 * paints it on demand. The first call to resources() fills the list and later calls return the
 * same one; no pixel is painted until a caller runs an entry's paint. The caller can then pass
 * that image to encodePng, which returns the PNG bytes in memory.
 */
#include "Artwork.h"

#include "Painters.h"

namespace cvn::artwork
{
namespace
{
using Painter = std::function<juce::Image (int scale)>;

/** An image of width x height design units, painted at design size as `name`.png and, for
    displays and window sizes with more pixels per unit, at twice that as `name`_2x.png. */
void add (std::vector<Resource>& table, const char* name, int width, int height, const Painter& paint, bool twice = true)
{
    // The lambda copies paint and scale, because the table outlives the Painter passed in here.
    // Asking for 100 x 40 units gives a 100 x 40 file and, unless twice is false, a 200 x 80 one.
    for (const auto scale : { 1, 2 })
        if (scale == 1 || twice)
            table.push_back ({ name + std::string (scale == 1 ? ".png" : "_2x.png"), width * scale, height * scale,
                               [paint, scale] { return paint (scale); } });
}

void addBadge (std::vector<Resource>& table, const char* name, Badge which)
{
    const auto place = layout::badgePlace (which);
    add (table, name, place.width, place.height, [which] (int scale) { return paintBadge (which, scale); });
}

void addSegment (std::vector<Resource>& table, const char* name, juce::Colour colour)
{
    // Flat colour with square corners: nothing for more pixels to sharpen.
    add (table, name, layout::kSegmentWidth, layout::kSegmentHeight, [colour] (int scale) { return paintSegment (colour, scale); }, false);
}

// Nothing sorts the table, so the order of these calls is the file-name order the header promises;
// put a new image in its alphabetical place. Plain and _2x files stay in order because '.' sorts
// before '_'.
std::vector<Resource> paintedImages()
{
    std::vector<Resource> table;
    add (table, "brand_header", layout::kBrandHeader.getWidth(), layout::kBrandHeader.getHeight(), paintBrandHeader);
    add (table, "bypass_engaged", layout::kBypass.getWidth(), layout::kBypass.getHeight(), [] (int scale) { return paintBypass (true, scale); });
    add (table, "bypass_normal", layout::kBypass.getWidth(), layout::kBypass.getHeight(), [] (int scale) { return paintBypass (false, scale); });
    addBadge (table, "compressor_badge", Badge::compressor);
    addBadge (table, "equalizer_badge", Badge::equalizer);
    add (table, "faceplate", layout::kWidth, layout::kHeight, paintFaceplate);
    add (table, "fader_cap", layout::kFaderCap.getWidth(), layout::kFaderCap.getHeight(), paintFaderCap);
    // The rail's size is rounded before it is doubled: a width of 7.4 would give 7 and 14 pixels,
    // not 7 and 15.
    add (table, "fader_rail", juce::roundToInt (layout::kFaderRail.getWidth()), juce::roundToInt (layout::kFaderRail.getHeight()), paintFaderRail);
    addBadge (table, "gate_badge", Badge::gate);
    add (table, "gate_led_off", layout::kGateLamp.getWidth(), layout::kGateLamp.getHeight(), [] (int scale) { return paintLamp (false, scale); });
    add (table, "gate_led_on", layout::kGateLamp.getWidth(), layout::kGateLamp.getHeight(), [] (int scale) { return paintLamp (true, scale); });
    addBadge (table, "harmonics_badge", Badge::harmonics);
    addSegment (table, "meter_segment_green", juce::Colour (0xff78eb33));
    addSegment (table, "meter_segment_off", juce::Colour (0xff28211b));
    addSegment (table, "meter_segment_red", juce::Colour (0xffff4e25));
    addSegment (table, "meter_segment_yellow", juce::Colour (0xfff6dd28));
    addBadge (table, "output_badge", Badge::output);
    addBadge (table, "saturation_badge", Badge::saturation);
    return table;
}
} // namespace

const std::vector<Resource>& resources()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const auto table = paintedImages();
    return table;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    // The PNG writer takes the channel layout from the image: keep every image ARGB.
    jassert (image.getFormat() == juce::Image::ARGB);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}
} // namespace cvn::artwork
