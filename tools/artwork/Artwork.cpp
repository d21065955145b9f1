#include "Artwork.h"

#include "Painters.h"

namespace cvn::artwork
{
namespace
{
Resource badge (const char* fileName, Badge which)
{
    const auto place = layout::badgePlace (which);
    return { fileName, place.width, place.height, [which] { return paintBadge (which); } };
}

Resource segment (const char* fileName, juce::Colour colour)
{
    return { fileName, layout::kSegmentWidth, layout::kSegmentHeight, [colour] { return paintSegment (colour); } };
}
} // namespace

const std::vector<Resource>& resources()
{
    static const std::vector<Resource> table {
        { "brand_header.png", layout::kBrandHeader.getWidth(), layout::kBrandHeader.getHeight(), paintBrandHeader },
        { "bypass_engaged.png", layout::kBypass.getWidth(), layout::kBypass.getHeight(), [] { return paintBypass (true); } },
        { "bypass_normal.png", layout::kBypass.getWidth(), layout::kBypass.getHeight(), [] { return paintBypass (false); } },
        badge ("compressor_badge.png", Badge::compressor),
        badge ("equalizer_badge.png", Badge::equalizer),
        { "faceplate.png", layout::kWidth, layout::kHeight, paintFaceplate },
        { "fader_cap.png", layout::kFaderCap.getWidth(), layout::kFaderCap.getHeight(), paintFaderCap },
        { "fader_rail.png", juce::roundToInt (layout::kFaderRail.getWidth()), juce::roundToInt (layout::kFaderRail.getHeight()), paintFaderRail },
        badge ("gate_badge.png", Badge::gate),
        { "gate_led_off.png", layout::kGateLamp.getWidth(), layout::kGateLamp.getHeight(), [] { return paintLamp (false); } },
        { "gate_led_on.png", layout::kGateLamp.getWidth(), layout::kGateLamp.getHeight(), [] { return paintLamp (true); } },
        badge ("harmonics_badge.png", Badge::harmonics),
        segment ("meter_segment_green.png", juce::Colour (0xff78eb33)),
        segment ("meter_segment_off.png", juce::Colour (0xff28211b)),
        segment ("meter_segment_red.png", juce::Colour (0xffff4e25)),
        segment ("meter_segment_yellow.png", juce::Colour (0xfff6dd28)),
        badge ("output_badge.png", Badge::output),
        badge ("saturation_badge.png", Badge::saturation),
    };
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
