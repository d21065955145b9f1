#pragma once

#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

namespace cvn::render
{

/** Where the settings plot draws each of its four graphs and how values map to pixels there. */
struct PlotFrame
{
    static constexpr int kWidth = 1500;
    static constexpr int kHeight = 960;

    // The graphs' value ranges.
    static constexpr double kLowestHz = 10.0, kHighestHz = 24000.0;
    static constexpr double kEqDb = 20.0;                       // the response spans -20..+20 dB
    static constexpr double kLowestLevelDb = -80.0;             // the dynamics curves span -80..0 dBFS
    static constexpr double kSpectrumFloorDb = -140.0;          // harmonics down to -140 dBFS
    static constexpr int kHarmonics = 12;                       // 1 kHz and its overtones up to 12 kHz

    juce::Rectangle<float> eq { 110.0f, 90.0f, 1330.0f, 330.0f };
    juce::Rectangle<float> gate { 110.0f, 560.0f, 300.0f, 300.0f };
    juce::Rectangle<float> compressor { 560.0f, 560.0f, 300.0f, 300.0f };
    juce::Rectangle<float> spectrum { 1010.0f, 560.0f, 430.0f, 300.0f };

    float xForHz (double hz) const;
    float yForEqDb (double db) const;

    /** Input level to x and output level to y in a dynamics graph (`gate` or `compressor`). */
    static float xForLevel (juce::Rectangle<float> graph, double db);
    static float yForLevel (juce::Rectangle<float> graph, double db);

    /** The centre of harmonic `k`'s bar (1 is the fundamental) and the height of a level. */
    float xForHarmonic (int k) const;
    float yForSpectrumDb (double db) const;
};

/** The colour of every plotted curve and bar, kept apart from the grid and lettering's. */
juce::Colour plotCurveColour();

/** What `settings` do, drawn from the engine itself at `sampleRate`: the four bands' combined
    response, the gate's and the compressor's static input/output curves with threshold, knee
    and range marked, and the colour stage's harmonics of a 1 kHz sine at -12 dBFS. */
juce::Image plotSettings (const Parameters& settings, double sampleRate);

/** Each harmonic's level in dBFS at the colour stage's output for a 1 kHz sine at -12 dBFS,
    fundamental first. */
std::array<double, PlotFrame::kHarmonics> colourHarmonics (const Parameters& settings, double sampleRate);

/** Settled output level of the gate (opened from closed) and of the compressor for a steady input level. */
double gateStaticOutput (const Parameters& settings, double sampleRate, double inputDb);
double compressorStaticOutput (const Parameters& settings, double sampleRate, double inputDb);

} // namespace cvn::render
