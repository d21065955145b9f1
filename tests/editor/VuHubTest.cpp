#include "editor/FaceLayout.h"
#include "editor/Palette.h"
#include "editor/VuMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace cvn
{
namespace
{
    /** A needle meter with its hub drawn afresh on every paint. */
    struct FreshVu final : juce::Component
    {
        float angle = 0.0f;

        void paint (juce::Graphics& g) override
        {
            VuMeter::paintNeedle (g, angle);
            VuMeter::paintHub (g);
        }
    };

    /** `meter` at `bounds` on a bare faceplate, painted at `scale` window pixels per unit: the
        window pixels around the meter. */
    juce::Image paintAt (juce::Component& meter, juce::Rectangle<int> bounds, float scale)
    {
        juce::Component face;
        face.setBounds (0, 0, layout::kWidth, layout::kHeight);
        meter.setBounds (bounds);
        face.addAndMakeVisible (meter);

        const auto area = (bounds.toFloat() * scale).getSmallestIntegerContainer();
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (kFace);
        g.addTransform (juce::AffineTransform::scale (scale).translated (-area.getPosition().toFloat()));
        face.paintEntireComponent (g, true);
        face.removeChildComponent (&meter);
        return image;
    }

    int difference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    }
} // namespace

TEST (VuMeter, TheHubFromItsPictureLooksAsTheHubDrawnAfresh)
{
    // The window's scales from the smallest window to the largest on a display at twice the
    // pixels, and with them every way the meters' places fall between window pixels.
    const float scales[] = { 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f };
    const float angles[] = { -148.0f, -120.0f, -90.0f, -76.25f, -35.0f };

    for (const auto bounds : { layout::kInputMeter, layout::kReductionMeter })
    {
        VuMeter kept (angles[0]);

        for (const auto scale : scales)
        {
            for (const auto angle : angles)
            {
                kept.needleAngle = angle;
                FreshVu fresh;
                fresh.angle = angle;
                const auto picture = paintAt (kept, bounds, scale);
                const auto reference = paintAt (fresh, bounds, scale);
                ASSERT_EQ (picture.getBounds(), reference.getBounds());

                int worst = 0, differing = 0;

                for (int y = 0; y < picture.getHeight(); ++y)
                {
                    for (int x = 0; x < picture.getWidth(); ++x)
                    {
                        const auto d = difference (picture.getPixelAt (x, y), reference.getPixelAt (x, y));
                        worst = std::max (worst, d);
                        differing += d > 0 ? 1 : 0;
                    }
                }

                // Layers blended into the picture first and then onto the face round once more
                // at the hub's antialiased rim: a level at most, nowhere else.
                // The picture's layers are blended over nothing first and onto the face after,
                // and its gradient is laid out from other pixel positions: each rounds on its
                // own. Two levels at most (what the editor's pixel checks allow), on a few of
                // the hub's pixels, and nowhere else.
                const auto hubPixels = juce::square (34.0f * scale);
                EXPECT_LE (worst, 2) << bounds.toString() << " at " << scale << ", " << angle;
                EXPECT_LT (static_cast<float> (differing), hubPixels / 8.0f) << bounds.toString() << " at " << scale << ", " << angle;

                // The hub is there: its brass is the fresh one's, a level or two apart at most.
                const auto centre = ((bounds.getPosition() + layout::kNeedlePivot).toFloat() * scale).roundToInt()
                                    - (bounds.toFloat() * scale).getSmallestIntegerContainer().getPosition();
                EXPECT_LE (difference (picture.getPixelAt (centre.x + 3, centre.y + 5), reference.getPixelAt (centre.x + 3, centre.y + 5)), 2);
                EXPECT_GT (difference (picture.getPixelAt (centre.x + 3, centre.y + 5), kFace), 40);
            }
        }
    }
}

} // namespace cvn
