// The settings plot read back from its pixels: where the curves stand is what the engine does.

#include "Plot.h"

#include <gtest/gtest.h>

namespace cvn::render
{
namespace
{
    // Passed to plotSettings() and colourHarmonics() alike, so that the expected harmonic level is
    // worked out at the rate the picture was drawn for.
    constexpr double kRate = 48000.0;

    // Adds up the differences of the three channels, which lets slightly blended pixels count: 13
    // off in each channel sums to 39 and is taken, 14 off in each sums to 42 and is not.
    bool isCurve (juce::Colour pixel)
    {
        const auto want = plotCurveColour();
        return std::abs (pixel.getRed() - want.getRed()) + std::abs (pixel.getGreen() - want.getGreen())
                   + std::abs (pixel.getBlue() - want.getBlue()) < 40;
    }

    /** The mean row of curve pixels in column x inside `area`; NaN where there are none. */
    double curveRow (const juce::Image& image, float x, juce::Rectangle<float> area)
    {
        double sum = 0.0;
        int count = 0;
        const auto column = juce::roundToInt (x);
        // The top two rows and the last one of the area are left out of the search.
        for (auto y = static_cast<int> (area.getY()) + 2; y < static_cast<int> (area.getBottom()) - 1; ++y)
            if (isCurve (image.getPixelAt (column, y)))
            {
                sum += y;
                ++count;
            }
        // A stroke on rows 100 to 102 gives 101, its middle. NaN for an empty column makes
        // EXPECT_NEAR fail, since no comparison with NaN holds.
        return count > 0 ? sum / count : std::nan ("");
    }

    Parameters neutral()
    {
        Parameters p;
        // A range of 0 dB leaves the gate nothing to take off, so a test sees the stage it sets
        // and not the gate.
        p.gateRange = 0.0;
        return p;
    }

    /** A level curve in `area` passes through each (input, output) pair of levels in dB. */
    void expectLevelCurveThrough (const juce::Image& image, juce::Rectangle<float> area,
                                  std::initializer_list<std::pair<double, double>> points)
    {
        for (const auto& [in, out] : points)
        {
            SCOPED_TRACE (in);
            EXPECT_NEAR (curveRow (image, PlotFrame::xForLevel (area, in), area), PlotFrame::yForLevel (area, out), 2.0);
        }
    }
} // namespace

class Plot : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    PlotFrame frame;
};

TEST_F (Plot, EqualiserCurveStandsAtTheBandsGain)
{
    auto settings = neutral();
    // The bell's full 12 dB is read at its centre; 30 Hz and 20 kHz lie far enough out for the
    // curve to be back at 0 dB.
    settings.eq[2] = { 2000.0, 12.0, 1.0 };
    const auto image = plotSettings (settings, kRate);
    ASSERT_EQ (image.getWidth(), PlotFrame::kWidth);

    EXPECT_NEAR (curveRow (image, frame.xForHz (2000.0), frame.eq), frame.yForEqDb (12.0), 2.0);
    EXPECT_NEAR (curveRow (image, frame.xForHz (30.0), frame.eq), frame.yForEqDb (0.0), 2.0);
    EXPECT_NEAR (curveRow (image, frame.xForHz (20000.0), frame.eq), frame.yForEqDb (0.0), 2.0);
}

TEST_F (Plot, CompressorCurveBendsAtTheThreshold)
{
    auto settings = neutral();
    settings.compThreshold = -30.0;
    settings.compRatio = 4.0;
    // Without a knee the corner sits exactly on the threshold: -30 stays -30, -10 becomes -30 + 20
    // / 4 = -25, and -2 becomes -30 + 28 / 4 = -23.
    settings.compKnee = 0.0;
    const auto image = plotSettings (settings, kRate);

    // Unity below the threshold, a quarter of the rise above it.
    expectLevelCurveThrough (image, frame.compressor, { { -60.0, -60.0 }, { -30.0, -30.0 }, { -10.0, -25.0 }, { -2.0, -23.0 } });
}

TEST_F (Plot, GateCurveDropsByItsRangeBelowTheThreshold)
{
    auto settings = neutral();
    settings.gateThreshold = -40.0;
    settings.gateRange = 20.0;
    const auto image = plotSettings (settings, kRate);

    // Below -40 the 20 dB range comes off, so -55 reads -75 and -42 reads -62. The nearest points
    // stay 2 dB clear of the threshold on both sides, away from the step itself.
    expectLevelCurveThrough (image, frame.gate, { { -55.0, -75.0 }, { -42.0, -62.0 }, { -38.0, -38.0 }, { -10.0, -10.0 } });
}

TEST_F (Plot, HarmonicBarsShowTheColourStage)
{
    // Searches downwards from the top, so the first curve pixel met is the bar's top. With no bar
    // it returns the bottom of the area, which is what the clean plot's second harmonic is
    // compared with.
    const auto barTop = [this] (const juce::Image& image, int k)
    {
        const auto x = juce::roundToInt (frame.xForHarmonic (k));
        for (auto y = static_cast<int> (frame.spectrum.getY()) + 1; y < static_cast<int> (frame.spectrum.getBottom()); ++y)
            if (isCurve (image.getPixelAt (x, y)))
                return static_cast<double> (y);
        return static_cast<double> (frame.spectrum.getBottom());
    };

    // Colour off: the fundamental at -12 dBFS and nothing else.
    const auto clean = plotSettings (neutral(), kRate);
    EXPECT_NEAR (barTop (clean, 1), frame.yForSpectrumDb (-12.0), 2.0);
    EXPECT_EQ (barTop (clean, 2), frame.spectrum.getBottom());

    auto even = neutral();
    even.harmonicsEven = 1.0;
    even.harmonicsOdd = 0.0;
    even.harmonicsMix = 1.0;
    const auto coloured = plotSettings (even, kRate);
    // Index 1 is the second harmonic. The assertion after it makes sure there is a real harmonic
    // to draw before its bar is measured.
    const auto second = colourHarmonics (even, kRate)[1];
    ASSERT_GT (second, -80.0);
    EXPECT_NEAR (barTop (coloured, 2), frame.yForSpectrumDb (second), 2.0);
}

} // namespace cvn::render
