// The compiled-in images: the generated lookup, and what each image must be for the
// painters that draw it.

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <string>

namespace
{
// What the painters rely on besides the size.
enum class Look
{
    opaque,  // drawn or clipped as a whole rectangle
    lamp,    // transparent corners around an opaque middle
    segment, // one exact colour, the four corner pixels transparent
    rail     // exact slot and rim colours, transparent outside
};

// One row of the table that drives the parameterised tests. The file name leads to the compiled-in
// data, and look selects which pixel checks run.
struct Expected
{
    const char* file;
    int width, height; // in pixels
    Look look;
    // ARGB with alpha in the top byte. Only the segment check reads it, so rows of other looks
    // leave it at 0 or pass 0 to reach scale.
    juce::uint32 colour = 0;
    // Only the rail check reads it, to stretch its rim width and end margins for the 2x picture.
    int scale = 1; // pixels per faceplate unit
};

// In file-name order, the order of the generated tables.
const Expected kImages[] {
    { "brand_header.png", 1215, 63, Look::opaque },
    { "brand_header_2x.png", 2430, 126, Look::opaque, 0, 2 },
    { "bypass_engaged.png", 222, 65, Look::opaque },
    { "bypass_engaged_2x.png", 444, 130, Look::opaque, 0, 2 },
    { "bypass_normal.png", 222, 65, Look::opaque },
    { "bypass_normal_2x.png", 444, 130, Look::opaque, 0, 2 },
    { "compressor_badge.png", 346, 36, Look::opaque },
    { "compressor_badge_2x.png", 692, 72, Look::opaque, 0, 2 },
    { "equalizer_badge.png", 331, 46, Look::opaque },
    { "equalizer_badge_2x.png", 662, 92, Look::opaque, 0, 2 },
    { "faceplate.png", 1536, 1024, Look::opaque },
    { "faceplate_2x.png", 3072, 2048, Look::opaque, 0, 2 },
    { "fader_cap.png", 81, 63, Look::opaque },
    { "fader_cap_2x.png", 162, 126, Look::opaque, 0, 2 },
    { "fader_rail.png", 36, 640, Look::rail },
    { "fader_rail_2x.png", 72, 1280, Look::rail, 0, 2 },
    { "gate_badge.png", 243, 38, Look::opaque },
    { "gate_badge_2x.png", 486, 76, Look::opaque, 0, 2 },
    { "gate_led_off.png", 42, 38, Look::lamp },
    { "gate_led_off_2x.png", 84, 76, Look::lamp, 0, 2 },
    { "gate_led_on.png", 42, 38, Look::lamp },
    { "gate_led_on_2x.png", 84, 76, Look::lamp, 0, 2 },
    { "harmonics_badge.png", 223, 41, Look::opaque },
    { "harmonics_badge_2x.png", 446, 82, Look::opaque, 0, 2 },
    { "meter_segment_green.png", 22, 14, Look::segment, 0xff78eb33 },
    { "meter_segment_off.png", 22, 14, Look::segment, 0xff28211b },
    { "meter_segment_red.png", 22, 14, Look::segment, 0xffff4e25 },
    { "meter_segment_yellow.png", 22, 14, Look::segment, 0xfff6dd28 },
    { "output_badge.png", 240, 69, Look::opaque },
    { "output_badge_2x.png", 480, 138, Look::opaque, 0, 2 },
    { "saturation_badge.png", 275, 42, Look::opaque },
    { "saturation_badge_2x.png", 550, 84, Look::opaque, 0, 2 },
};

// Names the test cases by file.
void PrintTo (const Expected& expected, std::ostream* out) { *out << expected.file; }

// Gives the lookup name for a file by replacing its last dot: faceplate.png becomes faceplate_png.
// The name must contain a dot, because the result of rfind is used as an index unchecked.
std::string resourceName (const std::string& file)
{
    auto name = file;
    name[name.rfind ('.')] = '_';
    return name;
}

juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

TEST (ArtworkResources, FaceplateIsFoundByItsResourceName)
{
    // Starting at -1 means the size check below passes only if the lookup wrote the size.
    int size = -1;
    const char* data = BinaryData::getNamedResource ("faceplate_png", size);

    // Both sides are char pointers, so this compares addresses: the lookup must return the very
    // array, not an equal copy.
    EXPECT_EQ (data, BinaryData::faceplate_png);
    EXPECT_EQ (size, BinaryData::faceplate_pngSize);
    // Compares with the file on disk, so a compiled-in copy of a different length fails here.
    EXPECT_EQ (static_cast<juce::int64> (size), juce::File (CVN_RESOURCES_DIR "/faceplate.png").getSize());
}

TEST (ArtworkResources, NamesThatAreNotResourceNamesFindNothing)
{
    // The file name, a null name, names differing only in case, and a near miss.
    for (const char* name : { "faceplate.png", static_cast<const char*> (nullptr), "Faceplate_png", "FACEPLATE_PNG",
                              "faceplate_pn", "" })
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        // A failed lookup must set the size to zero, not merely leave it alone; the -1 above tells
        // the two apart.
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "null");
    }
}

TEST (ArtworkResources, OriginalFileNames)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("output_badge_png"), "output_badge.png");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("output_badge.png"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Output_badge_png"), nullptr);
}

TEST (ArtworkResources, TablesListTheImagesInFileNameOrder)
{
    // Fatal on purpose: the loop below indexes kImages by the generated table's size and would run
    // past its end if that table were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, static_cast<int> (std::size (kImages)));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ (BinaryData::originalFilenames[i], kImages[i].file);
        // One side is a std::string, so this compares characters; the line above has two char
        // pointers and needs EXPECT_STREQ for that.
        EXPECT_EQ (BinaryData::namedResourceList[i], resourceName (kImages[i].file));
    }
}

// Looks up and decodes the image of the current table row before each test, leaving both the raw
// PNG bytes and the decoded pixels for the test body.
class ArtworkImage : public ::testing::TestWithParam<Expected>
{
protected:
    void SetUp() override
    {
        const auto name = resourceName (GetParam().file);
        data = BinaryData::getNamedResource (name.c_str(), size);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use data
        // and image without checking them again.
        ASSERT_NE (data, nullptr);
        // The false makes the stream read the compiled-in bytes in place instead of copying them.
        juce::MemoryInputStream stream (data, static_cast<size_t> (size), false);
        image = juce::PNGImageFormat().decodeImage (stream);
        ASSERT_TRUE (image.isValid());
    }

    const char* data = nullptr;
    int size = 0;
    juce::Image image;
};

TEST_P (ArtworkImage, IsAnEightBitRgbaPngOfItsSize)
{
    // IHDR follows the 8-byte signature: length, type, width, height, depth, colour type.
    ASSERT_GT (size, 26);
    // The header is read from the raw bytes because the decoded image no longer tells how the file
    // stored its pixels. Width and height take bytes 16 to 23, which puts the depth at 24 and the
    // colour type at 25, and the size check above covers both.
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
    EXPECT_EQ (bytes[24], 8) << "bits per channel";
    EXPECT_EQ (bytes[25], 6) << "colour type RGBA";

    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);
}

TEST_P (ArtworkImage, HasTheOpacityAndColoursItsPainterNeeds)
{
    const auto& expected = GetParam();
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Point<int> corners[] { { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } };
    // Counts bad pixels over the whole picture, so a wrong image gives one failure with a total
    // instead of thousands of messages. The lamp case never adds to it and relies on its own
    // expectations.
    int wrong = 0;

    switch (expected.look)
    {
        case Look::opaque:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += image.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
            break;

        case Look::lamp:
            for (const auto& c : corners)
                EXPECT_EQ (image.getPixelAt (c.x, c.y).getAlpha(), 0);
            // Only the middle pixel is sampled, (21, 19) in a 42 by 38 lamp; the soft edge between
            // it and the corners is left unchecked.
            EXPECT_EQ (image.getPixelAt (w / 2, h / 2).getAlpha(), 255);
            break;

        case Look::segment:
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    // True for exactly four pixels, where both coordinates are at an extreme; the
                    // rest of the border must have the full colour.
                    const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                    // Corners are judged by alpha alone, as a fully transparent pixel shows no
                    // colour. Elsewhere the whole ARGB value must match, so a slight blend at an
                    // edge counts as wrong.
                    wrong += corner ? (image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0)
                                    : (argb (image, x, y) != expected.colour ? 1 : 0);
                }
            }
            break;

        case Look::rail:
            for (const auto& c : corners)
                EXPECT_EQ (image.getPixelAt (c.x, c.y).getAlpha(), 0);
            // Along the straight part: 2 units of rim at each side, slot between.
            for (int y = 18 * expected.scale; y < h - 18 * expected.scale; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // At scale 1 the 36-pixel rail has rim at x 0, 1, 34 and 35; at scale 2 the
                    // 72-pixel one has it at 0 to 3 and 68 to 71. The rows tested are 18 to 621
                    // and 36 to 1243.
                    const auto rim = x < 2 * expected.scale || x >= w - 2 * expected.scale;
                    wrong += argb (image, x, y) != (rim ? 0xffa27850u : 0xff22170fu) ? 1 : 0;
                }
            break;
    }

    EXPECT_EQ (wrong, 0) << "pixels off";
}

// Runs both ArtworkImage tests for each table row, so a new image needs only a new row in kImages.
INSTANTIATE_TEST_SUITE_P (Each, ArtworkImage, ::testing::ValuesIn (kImages),
                          [] (const ::testing::TestParamInfo<Expected>& test) {
                              // Test names may hold only letters, digits and underscores and must
                              // be unique. Cutting at the last underscore drops just the
                              // extension: brand_header_2x.png becomes brand_header_2x, distinct
                              // from brand_header.
                              auto name = resourceName (test.param.file);
                              return name.substr (0, name.rfind ('_'));
                          });
} // namespace
