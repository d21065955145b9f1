#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace cvn
{

inline constexpr int kNumParameters = 30;

/** Band identifiers and display names of the four bell bands, low to high. */
inline constexpr std::array<const char*, 4> kEqIds { "low", "low_mid", "high_mid", "high" };
inline constexpr std::array<const char*, 4> kEqNames { "Low", "Low Mid", "High Mid", "High" };
inline constexpr std::array<float, 4> kEqLowestHz { 20.0f, 250.0f, 1200.0f, 6000.0f };
inline constexpr std::array<float, 4> kEqHighestHz { 250.0f, 1200.0f, 6000.0f, 20000.0f };
inline constexpr std::array<float, 4> kEqDefaultHz { 80.0f, 500.0f, 2500.0f, 10000.0f };

/** Every parameter identifier in layout order; these are the parameters' identities
    towards hosts and stored projects and never change. */
inline constexpr std::array<const char*, kNumParameters> kParameterIds {
    "gate.threshold", "gate.range", "gate.attack", "gate.release",
    "compressor.threshold", "compressor.ratio", "compressor.attack", "compressor.release",
    "compressor.knee", "compressor.makeup",
    "eq.low.freq", "eq.low.gain", "eq.low.q",
    "eq.low_mid.freq", "eq.low_mid.gain", "eq.low_mid.q",
    "eq.high_mid.freq", "eq.high_mid.gain", "eq.high_mid.q",
    "eq.high.freq", "eq.high.gain", "eq.high.q",
    "harmonics.even", "harmonics.odd", "harmonics.mix",
    "saturation.drive", "saturation.tone", "saturation.mix",
    "master.level", "bypass"
};

/** A range that maps proportion t to a * (b / a)^t, for frequencies, times and Q. */
juce::NormalisableRange<float> logRange (float lowest, float highest);

/** The master level's range: piecewise linear in faceplate pixels along the fader's printed scale. */
juce::NormalisableRange<float> faderRange();

/** The 30 parameters in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace cvn
