/*
 * Draws one picture of what a set of parameters does, by running the engine's own classes instead
 * of restating their formulas. plotSettings paints the panel and has each graph drawn in turn; the
 * graphs take their values from ChannelStrip::eqMagnitude, the two static output functions and
 * colourHarmonics, and turn them into pixels through PlotFrame. Within a graph the background
 * comes first and the curve or bars follow, since later drawing covers earlier. Gate, compressor
 * and strip objects are created afresh for each measurement, so no state passes from one to the
 * next.
 */
#include "Plot.h"

#include "ChannelStrip.h"
#include "Compressor.h"
#include "Gate.h"
#include "editor/Palette.h"

#include <cmath>
#include <complex>
#include <vector>

namespace cvn::render
{
namespace
{
    // Changing the tone takes more than these two values: the spectrum's title and the "k" in its
    // labels are fixed text, and colourHarmonics needs whole cycles of the tone in its window.
    constexpr double kTestToneHz = 1000.0;
    constexpr double kTestToneDb = -12.0;

    // The floor keeps silence finite: a gain of 0 becomes -400 dB instead of minus infinity.
    double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-20)); }
    double fromDb (double db) { return std::pow (10.0, db / 20.0); }

    // Linear and not clamped: 0 in -20..20 gives 0.5, and a value beyond the range gives less than
    // 0 or more than 1, which lands outside the graph.
    float proportion (double value, double lowest, double highest)
    {
        return static_cast<float> ((value - lowest) / (highest - lowest));
    }

    // The curves are drawn with their own engines' fastest glides: a static curve does not depend on timing.
    constexpr double kFastestAttackMs = 0.1;
    // Short against the runs below: 0.2 s of silence is 20 release times, and 0.1 s of signal is
    // 1000 attack times.
    constexpr double kFastestReleaseMs = 10.0;

    template <typename Step>
    void runFor (double sampleRate, double seconds, Step&& step)
    {
        for (auto n = static_cast<long> (sampleRate * seconds); n > 0; --n)
            step();
    }

    juce::Path polyline (const std::vector<juce::Point<float>>& points)
    {
        juce::Path path;
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i == 0)
                path.startNewSubPath (points[i]);
            else
                path.lineTo (points[i]);
        }
        return path;
    }

    void drawGrid (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (kInk.withAlpha (0.55f));
        g.fillRect (area);
        g.setColour (kBrass);
        g.drawRect (area, 1.5f);
    }

    void gridLine (juce::Graphics& g, float x0, float y0, float x1, float y1, bool strong = false)
    {
        g.setColour (kCream.withAlpha (strong ? 0.45f : 0.18f));
        g.drawLine (x0, y0, x1, y1, strong ? 1.2f : 1.0f);
    }

    void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification where, float height = 17.0f)
    {
        g.setColour (kCream);
        g.setFont (serif (height, true));
        g.drawText (text, box, where, false);
    }

    void title (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> graph)
    {
        g.setColour (kAmber.brighter (0.3f));
        g.setFont (serif (22.0f, true));
        g.drawText (text, graph.withHeight (30.0f).translated (0.0f, -38.0f), juce::Justification::centredLeft, false);
    }

    void strokeCurve (juce::Graphics& g, const juce::Path& curve, juce::Rectangle<float> clip)
    {
        // Curves may run past the value range, so they are clipped to the graph; the saved state
        // lifts the clip again for what is drawn next.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip.toNearestInt());
        g.setColour (plotCurveColour());
        g.strokePath (curve, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::String frequencyText (double hz)
    {
        return hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + "k" : juce::String (static_cast<int> (hz));
    }

    void drawEq (juce::Graphics& g, const PlotFrame& frame, const Parameters& settings, double sampleRate)
    {
        const auto area = frame.eq;
        title (g, "EQUALISER RESPONSE", area);
        drawGrid (g, area);

        for (const double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            const auto x = frame.xForHz (hz);
            gridLine (g, x, area.getY(), x, area.getBottom());
            label (g, frequencyText (hz), { x - 30.0f, area.getBottom() + 4.0f, 60.0f, 20.0f }, juce::Justification::centredTop);
        }
        for (double db = -PlotFrame::kEqDb; db <= PlotFrame::kEqDb; db += 5.0)
        {
            const auto y = frame.yForEqDb (db);
            gridLine (g, area.getX(), y, area.getRight(), y, db == 0.0);
            label (g, (db > 0.0 ? "+" : "") + juce::String (static_cast<int> (db)), { area.getX() - 60.0f, y - 10.0f, 52.0f, 20.0f },
                   juce::Justification::centredRight);
        }
        label (g, "Hz", { area.getRight() - 40.0f, area.getBottom() + 24.0f, 40.0f, 20.0f }, juce::Justification::centredRight);
        label (g, "dB", { area.getX() - 60.0f, area.getY() - 30.0f, 52.0f, 20.0f }, juce::Justification::centredRight);

        std::vector<juce::Point<float>> curve;
        const auto nyquist = 0.5 * sampleRate;
        for (auto x = area.getX(); x <= area.getRight(); x += 1.0f)
        {
            // The inverse of xForHz, one point for each pixel column. Equal steps in x multiply
            // the frequency, so the middle of the graph is 10 * sqrt(2400), about 490 Hz.
            const auto hz = PlotFrame::kLowestHz * std::pow (PlotFrame::kHighestHz / PlotFrame::kLowestHz, proportion (x, area.getX(), area.getRight()));
            // The curve stops short of half the sample rate: at 44100 Hz it ends just below 22050
            // Hz, before the graph's right edge at 24000.
            if (hz >= nyquist)
                break;
            const auto y = frame.yForEqDb (toDb (ChannelStrip::eqMagnitude (settings.eq, hz, sampleRate)));
            curve.emplace_back (x, y);
        }
        strokeCurve (g, polyline (curve), area);
    }

    // Shared by gate and compressor: `output` maps an input level in dB to a settled output level
    // in dB. A knee of 0, as the gate passes, draws no band.
    void drawDynamics (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name,
                       double thresholdDb, double kneeDb, const std::function<double (double)>& output)
    {
        title (g, name, area);
        drawGrid (g, area);

        // The knee: where the curve turns from unity to the ratio.
        if (kneeDb > 0.0)
        {
            const auto left = PlotFrame::xForLevel (area, thresholdDb - kneeDb / 2.0);
            // Half the knee lies on each side of the threshold. With a threshold of -4 and a knee
            // of 12 the band runs from -10 to +2, so its right edge is held at the graph's, 0
            // dBFS.
            const auto right = std::min (area.getRight(), PlotFrame::xForLevel (area, thresholdDb + kneeDb / 2.0));
            g.setColour (kBrassLight.withAlpha (0.16f));
            g.fillRect (juce::Rectangle<float> (left, area.getY(), right - left, area.getHeight()));
        }

        for (double db = PlotFrame::kLowestLevelDb; db <= 0.0; db += 20.0)
        {
            const auto x = PlotFrame::xForLevel (area, db);
            const auto y = PlotFrame::yForLevel (area, db);
            gridLine (g, x, area.getY(), x, area.getBottom());
            gridLine (g, area.getX(), y, area.getRight(), y);
            label (g, juce::String (static_cast<int> (db)), { x - 24.0f, area.getBottom() + 4.0f, 48.0f, 20.0f }, juce::Justification::centredTop);
            label (g, juce::String (static_cast<int> (db)), { area.getX() - 52.0f, y - 10.0f, 44.0f, 20.0f }, juce::Justification::centredRight);
        }
        label (g, "in dBFS", { area.getRight() - 80.0f, area.getBottom() + 24.0f, 80.0f, 20.0f }, juce::Justification::centredRight);
        label (g, "out", { area.getX() - 52.0f, area.getY() - 30.0f, 44.0f, 20.0f }, juce::Justification::centredRight);

        // Unity for reference, and the threshold.
        gridLine (g, area.getX(), area.getBottom(), area.getRight(), area.getY(), true);
        const auto tx = PlotFrame::xForLevel (area, thresholdDb);
        g.setColour (kRed.brighter (0.4f));
        const float dashes[] { 6.0f, 5.0f };
        g.drawDashedLine ({ tx, area.getY(), tx, area.getBottom() }, dashes, 2, 1.5f);
        label (g, "threshold", { tx + 5.0f, area.getY() + 4.0f, 100.0f, 18.0f }, juce::Justification::centredLeft, 15.0f);

        std::vector<juce::Point<float>> curve;
        // Quarter decibels from -80 to 0 make 321 points, and each call to `output` simulates 0.3
        // s of signal, so a finer step adds work in proportion.
        for (double db = PlotFrame::kLowestLevelDb; db <= 0.0; db += 0.25)
        {
            const auto x = PlotFrame::xForLevel (area, db);
            const auto y = PlotFrame::yForLevel (area, output (db));
            curve.emplace_back (x, y);
        }
        strokeCurve (g, polyline (curve), area);
    }

    void drawSpectrum (juce::Graphics& g, const PlotFrame& frame, const Parameters& settings, double sampleRate)
    {
        const auto area = frame.spectrum;
        title (g, "COLOUR: 1 kHz AT -12 dBFS", area);
        drawGrid (g, area);

        for (double db = PlotFrame::kSpectrumFloorDb; db <= 0.0; db += 20.0)
        {
            const auto y = frame.yForSpectrumDb (db);
            gridLine (g, area.getX(), y, area.getRight(), y);
            label (g, juce::String (static_cast<int> (db)), { area.getX() - 52.0f, y - 10.0f, 44.0f, 20.0f }, juce::Justification::centredRight);
        }
        label (g, "dBFS", { area.getX() - 52.0f, area.getY() - 30.0f, 44.0f, 20.0f }, juce::Justification::centredRight);

        const auto harmonics = colourHarmonics (settings, sampleRate);
        const auto barWidth = area.getWidth() / PlotFrame::kHarmonics * 0.55f;
        for (int k = 1; k <= PlotFrame::kHarmonics; ++k)
        {
            const auto x = frame.xForHarmonic (k);
            label (g, juce::String (k) + "k", { x - 20.0f, area.getBottom() + 4.0f, 40.0f, 20.0f }, juce::Justification::centredTop, 15.0f);
            const auto level = harmonics[static_cast<size_t> (k - 1)];
            // A harmonic at or above half the sample rate arrives as minus infinity, and one at
            // the floor has no height; both keep their label but get no bar.
            if (! std::isfinite (level) || level <= PlotFrame::kSpectrumFloorDb)
                continue;
            const auto top = frame.yForSpectrumDb (std::min (level, 0.0));
            g.setColour (plotCurveColour());
            g.fillRect (juce::Rectangle<float> (x - barWidth / 2.0f, top, barWidth, area.getBottom() - top));
        }
    }
} // namespace

float PlotFrame::xForHz (double hz) const
{
    // Logarithmic, so hz must be above 0. 1000 Hz gives ln 100 / ln 2400, about 0.592 of the
    // width, which is x 897.
    return eq.getX() + eq.getWidth() * static_cast<float> (std::log (hz / kLowestHz) / std::log (kHighestHz / kLowestHz));
}

float PlotFrame::yForEqDb (double db) const
{
    // Pixels count downwards, so the value is taken off the bottom edge: 0 dB is y 255 and +20 dB
    // is the top, 90.
    return eq.getBottom() - eq.getHeight() * proportion (db, -kEqDb, kEqDb);
}

float PlotFrame::xForLevel (juce::Rectangle<float> graph, double db)
{
    return graph.getX() + graph.getWidth() * proportion (db, kLowestLevelDb, 0.0);
}

float PlotFrame::yForLevel (juce::Rectangle<float> graph, double db)
{
    return graph.getBottom() - graph.getHeight() * proportion (db, kLowestLevelDb, 0.0);
}

float PlotFrame::xForHarmonic (int k) const
{
    // Each harmonic has a slot of a twelfth of the width, and the half centres it there: harmonic
    // 1 is at about x 1028, harmonic 12 at 1422.
    return spectrum.getX() + spectrum.getWidth() * (static_cast<float> (k) - 0.5f) / kHarmonics;
}

float PlotFrame::yForSpectrumDb (double db) const
{
    return spectrum.getBottom() - spectrum.getHeight() * proportion (db, kSpectrumFloorDb, 0.0);
}

juce::Colour plotCurveColour() { return kAmber; }

// Feeds a constant level, not a tone, to a new gate and reads the gain it ends with. That gain is
// in decibels, so it is added: an input of -60 with a gain of -40 gives -100, which falls below
// the graph and is clipped.
double gateStaticOutput (const Parameters& settings, double sampleRate, double inputDb)
{
    Gate gate;
    gate.prepare (sampleRate);
    gate.setParameters (settings.gateThreshold, settings.gateRange, kFastestAttackMs, kFastestReleaseMs);
    // Closed by silence first, so the curve shows where the gate opens.
    runFor (sampleRate, 0.2, [&] { gate.process (0.0); });
    const auto level = fromDb (inputDb);
    runFor (sampleRate, 0.1, [&] { gate.process (level); });
    return inputDb + gate.gain();
}

// Unlike the gate's, this gain is a linear factor, so it goes through toDb before it is added.
// Each step overwrites `gain`, so only the last, settled value counts.
double compressorStaticOutput (const Parameters& settings, double sampleRate, double inputDb)
{
    Compressor compressor;
    compressor.prepare (sampleRate);
    compressor.setParameters (settings.compThreshold, settings.compRatio, kFastestAttackMs, kFastestReleaseMs,
                              settings.compKnee, settings.compMakeup);
    const auto level = fromDb (inputDb);
    double gain = 1.0;
    runFor (sampleRate, 0.3, [&] { gain = compressor.process (level, level); });
    return inputDb + toDb (gain);
}

std::array<double, PlotFrame::kHarmonics> colourHarmonics (const Parameters& settings, double sampleRate)
{
    // Everything but the colour stage neutral, so the harmonics are the colour stage's alone.
    Parameters colourOnly;
    // Only these six settings are copied; a further setting of the colour stage must be added
    // here, or the bars will not show it.
    colourOnly.harmonicsEven = settings.harmonicsEven;
    colourOnly.harmonicsOdd = settings.harmonicsOdd;
    colourOnly.harmonicsMix = settings.harmonicsMix;
    colourOnly.satDrive = settings.satDrive;
    colourOnly.satTone = settings.satTone;
    colourOnly.satMix = settings.satMix;

    ChannelStrip strip;
    strip.prepare (sampleRate);

    // Half a second to settle, then a whole second: a whole number of cycles of every harmonic.
    const auto settle = static_cast<int> (sampleRate / 2.0);
    // At 48000 Hz this gives 24000 samples to settle and 48000 to measure. In a whole second
    // harmonic k completes 1000 * k cycles, so the harmonics do not leak into one another's sums;
    // this relies on a whole-numbered sample rate.
    const auto window = static_cast<int> (sampleRate);
    std::vector<double> left (static_cast<size_t> (settle + window)), right (left.size());
    const auto amplitude = fromDb (kTestToneDb);
    const auto step = 2.0 * juce::MathConstants<double>::pi * kTestToneHz / sampleRate;
    for (size_t n = 0; n < left.size(); ++n)
        left[n] = right[n] = amplitude * std::sin (step * static_cast<double> (n));

    constexpr int kBlock = 512;
    for (size_t start = 0; start < left.size(); start += kBlock)
    {
        double* channels[] { left.data() + start, right.data() + start };
        strip.process (channels, 2, static_cast<int> (std::min<size_t> (kBlock, left.size() - start)), colourOnly);
    }

    std::array<double, PlotFrame::kHarmonics> levels {};
    for (int k = 1; k <= PlotFrame::kHarmonics; ++k)
    {
        // Correlates the settled part of the left channel with a unit vector rotating at harmonic
        // k. A sine of amplitude A sums to A * window / 2 in magnitude, hence the factor 2 /
        // window below: an unchanged test tone gives 0.251, or -12 dB. The phase is dropped, so
        // the starting sample does not matter.
        std::complex<double> sum;
        for (int n = 0; n < window; ++n)
            sum += left[static_cast<size_t> (settle + n)] * std::polar (1.0, -step * k * n);
        // At 22050 Hz, harmonic 11 (11000 Hz) is still measured, but 12 lies above the limit of
        // 11025 Hz and would fold back to a lower frequency, so it is marked as minus infinity.
        levels[static_cast<size_t> (k - 1)] = k * kTestToneHz < sampleRate / 2.0 ? toDb (2.0 * std::abs (sum) / window)
                                                                                 : -std::numeric_limits<double>::infinity();
    }
    return levels;
}

juce::Image plotSettings (const Parameters& settings, double sampleRate)
{
    const PlotFrame frame;
    juce::Image image (juce::Image::ARGB, PlotFrame::kWidth, PlotFrame::kHeight, true);
    juce::Graphics g (image);

    panel (g, image.getBounds().toFloat().reduced (6.0f), kEnamel, 1723, Screws::all);

    drawEq (g, frame, settings, sampleRate);
    drawDynamics (g, frame.gate, "GATE", settings.gateThreshold, 0.0,
                  [&] (double db) { return gateStaticOutput (settings, sampleRate, db); });
    drawDynamics (g, frame.compressor, "COMPRESSOR", settings.compThreshold, settings.compKnee,
                  [&] (double db) { return compressorStaticOutput (settings, sampleRate, db); });
    drawSpectrum (g, frame, settings, sampleRate);

    // The knee and range, where the curves alone would leave them to be guessed.
    label (g, "range " + juce::String (settings.gateRange, 1) + " dB",
           frame.gate.withHeight (20.0f).translated (0.0f, frame.gate.getHeight() - 26.0f).reduced (8.0f, 0.0f),
           juce::Justification::centredRight, 15.0f);
    // The caption's strip starts 26 above the graph's bottom edge and is 20 high, so it runs from
    // y 834 to 854 in a graph ending at 860. Drawn last, it stays on top of the curve.
    label (g, "knee " + juce::String (settings.compKnee, 1) + " dB, " + juce::String (settings.compRatio, 1) + ":1",
           frame.compressor.withHeight (20.0f).translated (0.0f, frame.compressor.getHeight() - 26.0f).reduced (8.0f, 0.0f),
           juce::Justification::centredRight, 15.0f);
    return image;
}

} // namespace cvn::render
