// The artwork tool: its images come out the same every time, and the committed images are
// what it paints now.

#include "Artwork.h"
#include "Materials.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cvn::artwork
{
// Names the test cases by file.
void PrintTo (const Resource& resource, std::ostream* out) { *out << resource.fileName; }
} // namespace cvn::artwork

namespace
{
using cvn::artwork::Resource;

// Counts the pixels that differ, comparing the stored (premultiplied) values.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            count += std::memcmp (pa.getPixelPointer (x, y), pb.getPixelPointer (x, y), static_cast<size_t> (pa.pixelStride)) != 0 ? 1 : 0;

    return count;
}

juce::Image decode (const void* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    return juce::PNGImageFormat().decodeImage (stream);
}

class ArtworkTool : public ::testing::TestWithParam<Resource>
{
};

TEST_P (ArtworkTool, PaintsTheSameImageEveryTime)
{
    const auto first = GetParam().paint();
    const auto second = GetParam().paint();

    EXPECT_EQ (first.getWidth(), GetParam().width);
    EXPECT_EQ (first.getHeight(), GetParam().height);
    EXPECT_EQ (differingPixels (first, second), 0);
}

TEST_P (ArtworkTool, CommittedImageIsWhatItPaints)
{
    // The lettering depends on the font files the committed images were painted with, which
    // scripts/setup installs.
    ASSERT_TRUE (cvn::artwork::haveReferenceFonts()) << "DejaVu Serif Bold and Bold Italic are not installed";

    std::string name = GetParam().fileName;
    name[name.rfind ('.')] = '_';
    int size = 0;
    const char* committed = BinaryData::getNamedResource (name.c_str(), size);
    ASSERT_NE (committed, nullptr) << name;

    // Both through the PNG round trip, which rounds partly transparent pixels.
    const auto painted = cvn::artwork::encodePng (GetParam().paint());
    EXPECT_EQ (differingPixels (decode (painted.getData(), painted.getSize()), decode (committed, static_cast<size_t> (size))), 0)
        << GetParam().fileName << " is out of date: run corvane-artwork resources";
}

INSTANTIATE_TEST_SUITE_P (Each, ArtworkTool, ::testing::ValuesIn (cvn::artwork::resources()),
                          [] (const ::testing::TestParamInfo<Resource>& test) {
                              const std::string file = test.param.fileName;
                              return file.substr (0, file.rfind ('.'));
                          });
} // namespace
