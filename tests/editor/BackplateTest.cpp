#include "EditorHarness.h"
#include "PrintedText.h"

#include "editor/FaceLayout.h"
#include "editor/Palette.h"
#include "editor/Pictures.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cvn
{
namespace
{
    using test::EditorHarness;

    /** A software renderer that counts the ellipses it fills: specks and screw heads are
        ellipses, and nothing else the painters below draw is. */
    struct EllipseCounter final : juce::LowLevelGraphicsSoftwareRenderer
    {
        using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        void fillEllipse (const juce::Rectangle<float>& area) override
        {
            ++count;
            LowLevelGraphicsSoftwareRenderer::fillEllipse (area);
        }

        int count = 0;
    };

    juce::Image blank (int width = 200, int height = 200)
    {
        return { juce::Image::ARGB, width, height, true };
    }

    template <typename Paint>
    int ellipsesDrawnBy (Paint&& paint)
    {
        auto image = blank (1536, 1024);
        EllipseCounter context (image);
        juce::Graphics g (context);
        paint (g);
        return context.count;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (a.getWidth() * da.pixelStride)) != 0)
                return false;

        return true;
    }

    juce::Image patinaImage (juce::Rectangle<float> area, int seed)
    {
        auto image = blank();
        juce::Graphics g (image);
        patina (g, area, seed, 1.0f);
        return image;
    }

    juce::Image faceplate()
    {
        Backplate backplate;
        backplate.setBounds (0, 0, CorvaneEditor::kFaceWidth, CorvaneEditor::kFaceHeight);
        return backplate.createComponentSnapshot (backplate.getLocalBounds(), true, 1.0f);
    }
} // namespace

TEST (Faceplate, PatinaDrawsOneSpeckPerNinetySquareUnits)
{
    struct Case
    {
        juce::Rectangle<float> area;
        int specks;
    };

    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f, 0.0f }, 0 },
        { { 10.0f, 10.0f, 89.0f, 1.0f }, 0 },
        { { 0.0f, 0.0f, 9.4f, 9.5f }, 0 },
        { { 0.0f, 0.0f, 90.0f, 1.0f }, 1 },
        { { 5.0f, 5.0f, 30.0f, 5.9f }, 1 },
        { { 5.0f, 5.0f, 30.0f, 6.0f }, 2 },
        // The gate, compressor and equaliser panels, and the output column.
        { { 24.0f, 272.0f, 541.0f, 200.0f }, 1202 },
        { { 566.0f, 272.0f, 638.0f, 200.0f }, 1417 },
        { { 24.0f, 480.0f, 1180.0f, 323.0f }, 4234 },
        { { 1212.0f, 83.0f, 306.0f, 916.0f }, 3114 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ellipsesDrawnBy ([&] (juce::Graphics& g) { patina (g, c.area, 1, 1.0f); }), c.specks) << c.area.toString();
}

TEST (Faceplate, PatinaDependsOnlyOnItsSeed)
{
    const juce::Rectangle<float> area { 10.0f, 20.0f, 150.0f, 120.0f };

    EXPECT_TRUE (samePixels (patinaImage (area, 3), patinaImage (area, 3)));
    EXPECT_TRUE (samePixels (patinaImage (area, -3), patinaImage (area, -3)));
    EXPECT_FALSE (samePixels (patinaImage (area, 3), patinaImage (area, 4)));
    EXPECT_FALSE (samePixels (patinaImage (area, 3), patinaImage (area, -3)));
    EXPECT_FALSE (samePixels (patinaImage (area, 3), blank()));
    EXPECT_TRUE (samePixels (patinaImage ({ 10.0f, 10.0f, 8.0f, 8.0f }, 3), blank()));
}

TEST (Faceplate, PanelsCarryTheirScrews)
{
    // Each screw is a shadow and a head; everything else ellipse-shaped is a speck.
    struct Case
    {
        Screws screws;
        int heads;
    };

    const juce::Rectangle<float> area { 46.0f, 526.0f, 289.0f, 259.0f };
    const auto specks = ellipsesDrawnBy ([&] (juce::Graphics& g) { patina (g, area, 10, 0.2f); });

    for (const auto& c : { Case { Screws::none, 0 }, Case { Screws::top, 2 }, Case { Screws::all, 4 } })
        EXPECT_EQ (ellipsesDrawnBy ([&] (juce::Graphics& g) { panel (g, area, kEnamel, 10, c.screws); }), specks + 2 * c.heads)
            << static_cast<int> (c.screws);
}

TEST (Faceplate, CutOffNameplatesAreClosedByTheirMirroredEnds)
{
    // Each closed end must look like the plate's other end seen in a mirror: `mirrored` is
    // the first column of the closed end, `original` the matching column of the other end,
    // and columns run away from both ends towards the middle.
    struct Case
    {
        const char* plate;
        int mirrored, original, step, top, bottom;
    };

    const Case cases[] = {
        { "harmonics", 447, 206, -1, 815, 853 },
        { "output", 1255, 1491, 1, 107, 156 },
    };

    EditorHarness harness;
    const auto image = faceplate();

    for (const auto& c : cases)
    {
        int worst = 0;

        for (int y = c.top; y < c.bottom; ++y)
        {
            for (int i = 0; i < 16; ++i)
            {
                const auto a = image.getPixelAt (c.mirrored + c.step * i, y);
                const auto b = image.getPixelAt (c.original - c.step * i, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()) });
            }
        }

        EXPECT_LE (worst, 16) << c.plate;
    }
}

TEST (Faceplate, PaintsTheSamePixelsEveryTime)
{
    EditorHarness harness;
    EXPECT_TRUE (samePixels (faceplate(), faceplate()));
}

TEST (Faceplate, OutputColumnAtFullSize)
{
    // At width 1536 a faceplate unit is one pixel, so the rail image and the fader scale's
    // major marks land on whole pixels in their own colours.
    struct Case
    {
        int x, y;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { 1403, 300, 0xff22170f }, // inside the rail
        { 1403, 860, 0xff22170f },
        { 1385, 600, 0xffa27850 }, // the rail's rim
        { 1420, 600, 0xffa27850 },
        { 1450, 267, 0xff17100a }, // +12 dB
        { 1460, 458, 0xff17100a }, // 0 dB
        { 1450, 850, 0xff17100a }, // -inf
    };

    EditorHarness harness (1536);
    auto& editor = harness.open();
    ASSERT_EQ (editor.getWidth(), 1536);
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    for (const auto& c : cases)
        EXPECT_EQ (snapshot.getPixelAt (c.x, c.y).getARGB(), c.argb) << c.x << ", " << c.y;
}

TEST (Faceplate, PrintedLabelsKeepClearOfEachOtherAndOfPanelRims)
{
    // At 1536 wide a faceplate unit is a pixel. Every text the editor paints is recorded with
    // the pixels it changed, its shadow included; the faceplate is painted afresh for it.
    EditorHarness h (1536);
    auto& editor = h.open();
    editor.stopTimer();
    editor.backplate->setBufferedToImage (false);
    const juce::Image image (juce::Image::ARGB, layout::kWidth, layout::kHeight, true);
    test::TextRecorder recorder (image);

    {
        juce::Graphics g (recorder);
        editor.paintEntireComponent (g, true);
    }

    const auto labels = test::labelsOf (recorder.runs);
    ASSERT_GT (labels.size(), 100u);

    // Apart by at least a thin space, shadows included, so that no two read as one.
    constexpr int clearance = 4;

    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE (test::closerThan (labels[i], labels[j], clearance, layout::kWidth))
                << "\"" << labels[i].text << "\" at " << labels[i].bounds.toString() << " and \"" << labels[j].text
                << "\" at " << labels[j].bounds.toString();

    std::vector<juce::Rectangle<float>> panels { layout::kGatePanel, layout::kCompressorPanel, layout::kEqualiserPanel,
                                                 layout::kHarmonicsPanel, layout::kSaturationPanel, layout::kOutputPanel };
    panels.insert (panels.end(), layout::kBandPanels.begin(), layout::kBandPanels.end());

    for (const auto& label : labels)
    {
        for (const auto& panel : panels)
        {
            const auto outer = panel.expanded (layout::kRimOutside + static_cast<float> (clearance));
            const auto inner = panel.reduced (layout::kRimInside + static_cast<float> (clearance));
            auto onRim = 0;

            for (const auto index : label.ink)
            {
                const juce::Point<float> centre (static_cast<float> (index % layout::kWidth) + 0.5f,
                                                 static_cast<float> (index / layout::kWidth) + 0.5f);
                onRim += outer.contains (centre) && ! inner.contains (centre) ? 1 : 0;
            }

            EXPECT_EQ (onRim, 0) << "\"" << label.text << "\" at " << label.bounds.toString() << " too near the rim of "
                                 << panel.toString();
        }
    }
}

TEST (Faceplate, PicturesFollowThePhysicalPixelsPerUnit)
{
    // A window wider than the design size, a display scale above 1, or both.
    struct Case
    {
        float pixelsPerUnit;
        const char* resource;
        int expectedScale;
    };

    const Case cases[] = {
        { 0.5f, "faceplate_png", 1 },  { 0.75f, "faceplate_png", 1 }, { 1.0f, "faceplate_png", 1 },
        { 1.25f, "faceplate_png", 2 }, { 1.5f, "brand_header_png", 2 }, { 3.0f, "bypass_normal_png", 2 },
        // Flat segments come in one size only.
        { 2.0f, "meter_segment_red_png", 1 },
    };

    const juce::ScopedJuceInitialiser_GUI gui;

    for (const auto& c : cases)
    {
        juce::Image target (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (c.pixelsPerUnit));
        const auto picture = pictureFor (g, c.resource);

        EXPECT_EQ (picture.scale, c.expectedScale) << c.resource << " at " << c.pixelsPerUnit;
        EXPECT_TRUE (picture.image.isValid()) << c.resource;
    }
}

TEST (Faceplate, AtTwiceTheDesignSizeTheImagesArePaintedAtTwiceTheirSize)
{
    // The brand header lands on whole pixels at both scales, so each shows its own painting 1:1.
    struct Case
    {
        float scale;
        const char* data;
        int size;
    };

    const Case cases[] = {
        { 1.0f, BinaryData::brand_header_png, BinaryData::brand_header_pngSize },
        { 2.0f, BinaryData::brand_header_2x_png, BinaryData::brand_header_2x_pngSize },
    };

    EditorHarness harness;
    Backplate backplate;
    backplate.setBounds (0, 0, layout::kWidth, layout::kHeight);

    for (const auto& c : cases)
    {
        // Only the header is painted: the whole faceplate at twice its size is slow to paint
        // under the sanitizers.
        const auto image = backplate.createComponentSnapshot (layout::kBrandHeader, true, c.scale);
        const auto header = juce::ImageCache::getFromMemory (c.data, c.size);
        ASSERT_EQ (header.getWidth(), juce::roundToInt (static_cast<float> (layout::kBrandHeader.getWidth()) * c.scale));
        ASSERT_EQ (image.getBounds(), header.getBounds());
        auto wrong = 0;

        for (int y = 0; y < header.getHeight(); ++y)
            for (int x = 0; x < header.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y), b = header.getPixelAt (x, y);
                wrong += std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                     std::abs (a.getBlue() - b.getBlue()) }) > 2 ? 1 : 0;
            }

        EXPECT_EQ (wrong, 0) << "at scale " << c.scale;
    }
}

} // namespace cvn

