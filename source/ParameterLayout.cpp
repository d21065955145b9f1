/*
 * Turns the rows of kParameters into the JUCE parameters that the processor's state tree is built
 * from. For each row, parameterFor makes either a bool parameter or a float one, and the float
 * takes its curve from rangeOf and its text functions from textPair. The ranges hand JUCE their
 * own conversion functions, so the curves live in the mapping and fader namespaces and are only
 * wired up here.
 */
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

    // Fills the range's snapping slot: values are limited to the ends but not rounded to any step.
    float clampToRange (float start, float end, float v) { return v < start ? start : std::min (v, end); }

    juce::NormalisableRange<float> linearRange (float lowest, float highest)
    {
        return { lowest, highest, mapping::linearValue, mapping::linearProportion, clampToRange };
    }

    /** A power curve: a skew below 1 gives the low end of the range more travel. */
    juce::NormalisableRange<float> skewedRange (float lowest, float highest, float skew)
    {
        // JUCE passes the callbacks only the two ends and the value, so the skew has to travel in
        // the capture.
        return { lowest, highest,
                 [skew] (float start, float end, float p) { return mapping::skewedValue (start, end, skew, p); },
                 [skew] (float start, float end, float v) { return mapping::skewedProportion (start, end, skew, v); },
                 clampToRange };
    }

    /** The value-to-text and text-to-value pair a parameter shows and reads its values with. */
    struct TextPair
    {
        // The int is the maximum string length JUCE passes when it asks for text.
        juce::String (*toText) (float, int);
        float (*fromText) (const juce::String&);
    };

    // Five of the kinds differ only in how they show a value; typed text goes through the same
    // plain reader.
    constexpr TextPair kDecibels { text::db, text::plain };
    constexpr TextPair kSignedDecibels { text::signedDb, text::plain };
    constexpr TextPair kMilliseconds { text::ms, text::parseMs };
    constexpr TextPair kRatio { text::ratio, text::plain };
    constexpr TextPair kHertz { text::hz, text::parseHz };
    constexpr TextPair kQ { text::q, text::plain };
    constexpr TextPair kPercent { text::percent, text::plain };
    constexpr TextPair kMaster { text::master, text::parseMaster };

    // A toggle has no text pair: parameterFor returns before asking for one, so reaching the
    // assertion means a row's text kind and mapping disagree.
    TextPair textPair (TextKind kind)
    {
        switch (kind)
        {
            case TextKind::db: return kDecibels;
            case TextKind::signedDb: return kSignedDecibels;
            case TextKind::ms: return kMilliseconds;
            case TextKind::ratio: return kRatio;
            case TextKind::hz: return kHertz;
            case TextKind::q: return kQ;
            case TextKind::percent: return kPercent;
            case TextKind::master: return kMaster;
            case TextKind::toggle: break;
        }
        jassertfalse;
        return kDecibels;
    }

    // The fader case takes its ends from the printed scale and ignores the row's lowest and
    // highest; the static_assert below keeps the two equal.
    juce::NormalisableRange<float> rangeOf (const ParameterInfo& p)
    {
        const auto lowest = static_cast<float> (p.lowest);
        const auto highest = static_cast<float> (p.highest);

        switch (p.mapping)
        {
            case Mapping::linear: return linearRange (lowest, highest);
            case Mapping::logarithmic: return logRange (lowest, highest);
            case Mapping::skewed: return skewedRange (lowest, highest, static_cast<float> (p.skew));
            case Mapping::fader: return faderRange();
            case Mapping::toggle: break;
        }
        jassertfalse;
        return linearRange (lowest, highest);
    }

    std::unique_ptr<juce::RangedAudioParameter> parameterFor (const ParameterInfo& p)
    {
        const juce::ParameterID id { p.id.c_str(), kVersionHint };

        // Must come before textPair and rangeOf, which both assert on a toggle.
        if (p.mapping == Mapping::toggle)
            return std::make_unique<juce::AudioParameterBool> (id, p.name.c_str(), p.defaultValue >= 0.5);

        const auto text = textPair (p.text);
        return std::make_unique<juce::AudioParameterFloat> (id, p.name.c_str(), rangeOf (p), static_cast<float> (p.defaultValue),
                                                            juce::AudioParameterFloatAttributes {}
                                                                .withStringFromValueFunction (text.toText)
                                                                .withValueFromStringFunction (text.fromText));
    }

    constexpr auto& kMasterRow = kParameters[parameterIndex ("master.level")];
    // Checked at compile time, because a table edit that moved the master's ends would otherwise
    // leave faderRange unchanged and go unnoticed.
    static_assert (kMasterRow.mapping == Mapping::fader && kMasterRow.lowest == double (fader::kDb.back())
                       && kMasterRow.highest == double (fader::kDb.front()),
                   "the master level's range is the fader's printed scale");
} // namespace

// The curve works with the ratio of the two ends, so lowest must be above zero.
juce::NormalisableRange<float> logRange (float lowest, float highest)
{
    return { lowest, highest, mapping::logValue, mapping::logProportion, clampToRange };
}

// Both conversions ignore the ends they are given, since the scale fixes them at -90 and 12 dB.
// For 0 dB, proportionForLevel finds y 459 and returns 391 / 583, about 0.67; exactProportion
// receives that together with the forward mapping.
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

    // Table order becomes host order, and kParameterIds follows the same rows, so moving a row
    // changes both.
    for (const auto& parameter : kParameters)
        layout.add (parameterFor (parameter));

    return layout;
}

} // namespace cvn
