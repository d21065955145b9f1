#include "ParameterLayout.h"

#include "FaderScale.h"
#include "ValueText.h"
#include "ValueMapping.h"

#include <algorithm>

namespace cvn
{
namespace
{
    constexpr int kVersionHint = 1;

    float clampToRange (float start, float end, float v) { return v < start ? start : std::min (v, end); }

    juce::NormalisableRange<float> linearRange (float lowest, float highest)
    {
        return { lowest, highest, mapping::linearValue, mapping::linearProportion, clampToRange };
    }

    /** The compressor ratio's range: a power curve that puts 2:1 at mid travel. */
    juce::NormalisableRange<float> skewedRange (float lowest, float highest, float skew)
    {
        return { lowest, highest,
                 [skew] (float start, float end, float p) { return mapping::skewedValue (start, end, skew, p); },
                 [skew] (float start, float end, float v) { return mapping::skewedProportion (start, end, skew, v); },
                 clampToRange };
    }

    /** The value-to-text and text-to-value pair a parameter shows and reads its values with. */
    struct TextPair
    {
        juce::String (*toText) (float, int);
        float (*fromText) (const juce::String&);
    };

    constexpr TextPair kDecibels { text::db, text::plain };
    constexpr TextPair kSignedDecibels { text::signedDb, text::plain };
    constexpr TextPair kMilliseconds { text::ms, text::parseMs };
    constexpr TextPair kRatio { text::ratio, text::plain };
    constexpr TextPair kHertz { text::hz, text::parseHz };
    constexpr TextPair kQ { text::q, text::plain };
    constexpr TextPair kPercent { text::percent, text::plain };
    constexpr TextPair kMaster { text::master, text::parseMaster };

    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue,
                                                               TextPair text)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name,
                                                            std::move (range), defaultValue,
                                                            juce::AudioParameterFloatAttributes {}
                                                                .withStringFromValueFunction (text.toText)
                                                                .withValueFromStringFunction (text.fromText));
    }
} // namespace

juce::NormalisableRange<float> logRange (float lowest, float highest)
{
    return { lowest, highest, mapping::logValue, mapping::logProportion, clampToRange };
}

juce::NormalisableRange<float> faderRange()
{
    return {
        fader::kDb.back(), fader::kDb.front(),
        [] (float, float, float p) { return fader::levelForProportion (p); },
        [] (float, float, float v)
        { return mapping::exactProportion (v, fader::proportionForLevel (v), fader::levelForProportion); },
        [] (float start, float end, float v) { return juce::jlimit (start, end, v); }
    };
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (floatParameter ("gate.threshold", "Gate Threshold", linearRange (-60.0f, 0.0f), -40.0f, kDecibels),
                floatParameter ("gate.range", "Gate Range", linearRange (0.0f, 60.0f), 0.0f, kDecibels),
                floatParameter ("gate.attack", "Gate Attack", logRange (0.1f, 100.0f), 1.0f, kMilliseconds),
                floatParameter ("gate.release", "Gate Release", logRange (10.0f, 2000.0f), 150.0f, kMilliseconds),
                floatParameter ("compressor.threshold", "Comp Threshold", linearRange (-60.0f, 0.0f), -18.0f, kDecibels),
                floatParameter ("compressor.ratio", "Comp Ratio", skewedRange (1.0f, 10.0f, 0.31546488f), 1.0f, kRatio),
                floatParameter ("compressor.attack", "Comp Attack", logRange (0.1f, 100.0f), 10.0f, kMilliseconds),
                floatParameter ("compressor.release", "Comp Release", logRange (10.0f, 2000.0f), 150.0f, kMilliseconds),
                floatParameter ("compressor.knee", "Comp Knee", linearRange (0.0f, 12.0f), 6.0f, kDecibels),
                floatParameter ("compressor.makeup", "Comp Makeup", linearRange (0.0f, 24.0f), 0.0f, kSignedDecibels));

    for (size_t band = 0; band < kEqIds.size(); ++band)
    {
        const auto id = juce::String ("eq.") + kEqIds[band] + ".";
        const auto name = juce::String (kEqNames[band]) + " ";

        layout.add (floatParameter (id + "freq", name + "Freq", logRange (kEqLowestHz[band], kEqHighestHz[band]), kEqDefaultHz[band], kHertz),
                    floatParameter (id + "gain", name + "Gain", linearRange (-18.0f, 18.0f), 0.0f, kSignedDecibels),
                    floatParameter (id + "q", name + "Q", logRange (0.3f, 10.0f), 0.7f, kQ));
    }

    layout.add (floatParameter ("harmonics.even", "Harmonics Even", linearRange (0.0f, 100.0f), 50.0f, kPercent),
                floatParameter ("harmonics.odd", "Harmonics Odd", linearRange (0.0f, 100.0f), 25.0f, kPercent),
                floatParameter ("harmonics.mix", "Harmonics Mix", linearRange (0.0f, 100.0f), 0.0f, kPercent),
                floatParameter ("saturation.drive", "Sat Drive", linearRange (0.0f, 24.0f), 6.0f, kSignedDecibels),
                floatParameter ("saturation.tone", "Sat Tone", logRange (100.0f, 10000.0f), 1000.0f, kHertz),
                floatParameter ("saturation.mix", "Sat Mix", linearRange (0.0f, 100.0f), 0.0f, kPercent),
                floatParameter ("master.level", "Master", faderRange(), 0.0f, kMaster),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", kVersionHint }, "Bypass", false));

    return layout;
}

} // namespace cvn
