#include "Artwork.h"

#include "Painters.h"

namespace cvn::artwork
{
const std::vector<Resource>& resources()
{
    static const std::vector<Resource> table {
        { "brand_header.png", 1215, 63, paintBrandHeader },
        { "bypass_engaged.png", 222, 65, [] { return paintBypass (true); } },
        { "bypass_normal.png", 222, 65, [] { return paintBypass (false); } },
        { "compressor_badge.png", 346, 36, [] { return paintBadge (Badge::compressor); } },
        { "equalizer_badge.png", 331, 46, [] { return paintBadge (Badge::equalizer); } },
        { "faceplate.png", 1536, 1024, paintFaceplate },
        { "fader_cap.png", 81, 63, paintFaderCap },
        { "fader_rail.png", 36, 640, paintFaderRail },
        { "gate_badge.png", 243, 38, [] { return paintBadge (Badge::gate); } },
        { "gate_led_off.png", 42, 38, [] { return paintLamp (false); } },
        { "gate_led_on.png", 42, 38, [] { return paintLamp (true); } },
        { "harmonics_badge.png", 223, 41, [] { return paintBadge (Badge::harmonics); } },
        { "input_meter_face.png", 420, 192, [] { return paintMeterFace (false); } },
        { "knob_body.png", 72, 72, paintKnob },
        { "meter_needle.png", 265, 265, paintNeedle },
        { "meter_segment_green.png", 22, 14, [] { return paintSegment (juce::Colour (0xff78eb33)); } },
        { "meter_segment_off.png", 22, 14, [] { return paintSegment (juce::Colour (0xff28211b)); } },
        { "meter_segment_red.png", 22, 14, [] { return paintSegment (juce::Colour (0xffff4e25)); } },
        { "meter_segment_yellow.png", 22, 14, [] { return paintSegment (juce::Colour (0xfff6dd28)); } },
        { "output_badge.png", 240, 69, [] { return paintBadge (Badge::output); } },
        { "reduction_meter_face.png", 420, 192, [] { return paintMeterFace (true); } },
        { "saturation_badge.png", 275, 42, [] { return paintBadge (Badge::saturation); } },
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
