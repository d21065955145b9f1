/*
 * Turns a parameter's end values into printed scale text. endText picks number format and unit
 * from the parameter's text kind, and rangeText calls it for both ends and joins the results.
 */
#include "ScaleText.h"

namespace cvn::scale
{
namespace
{
    juce::String fixed (float value, int decimals) { return juce::String (value, decimals); }
    // Zero decimals makes juce::String print the digits the value needs instead of rounding to a
    // whole number, so 0.7 stays 0.7.
    juce::String general (float value) { return juce::String (value, 0); }
} // namespace

EndText endText (const ParameterInfo& parameter, double value)
{
    const auto v = static_cast<float> (value);

    switch (parameter.text)
    {
        case TextKind::db: return { general (v), " dB" };
        // A negative number brings its own minus, and zero gets no sign.
        case TextKind::signedDb: return { (v > 0.0f ? "+" : "") + general (v), " dB" };
        case TextKind::ms: return v >= 1000.0f ? EndText { fixed (v / 1000.0f, 1), " s" } : EndText { general (v), " ms" };
        case TextKind::ratio: return { general (v), ":1" };
        case TextKind::hz:
        {
            if (v < 1000.0f)
                return { general (v), " Hz" };
            const auto k = v / 1000.0f;
            // 2500 gives 2.5 kHz and 20000 gives 20 kHz.
            return { k < 10.0f ? fixed (k, 1) : general (k), " kHz" };
        }
        case TextKind::q: return { general (v), {} };
        case TextKind::percent: return { general (v), " %" };
        case TextKind::master:
        // These kinds leave the switch and reach the assertion; where assertions are compiled out,
        // the bare number is returned.
        case TextKind::toggle: break;
    }

    jassertfalse; // no printed scale
    return { general (v), {} };
}

juce::String rangeText (const ParameterInfo& parameter, const char* separator, bool shareUnit)
{
    const auto low = endText (parameter, parameter.lowest);
    const auto high = endText (parameter, parameter.highest);
    // Units are compared after formatting: 20 Hz to 20 kHz keeps both, since dropping the first
    // would make the low end read as kilohertz.
    const auto lowText = shareUnit && low.unit == high.unit ? low.number : low.number + low.unit;
    return lowText + separator + high.number + high.unit;
}

} // namespace cvn::scale
