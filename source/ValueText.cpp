#include "ValueText.h"

#include "NumberReading.h"

#include <cmath>

namespace cvn::text
{
namespace
{
    // juce::String's float constructor: d > 0 gives exactly d decimals with a full stop in any
    // locale; 0 gives the general form with six significant digits.
    juce::String fixed (float value, int decimals) { return juce::String (value, decimals); }
    juce::String general (float value) { return juce::String (value, 0); }

    /** The number at the start of the trimmed text, or 0 when it does not start with one.
        Out-of-range numbers come back as the float range's ends or as zero. */
    double leadingNumber (const juce::String& text)
    {
        const auto trimmed = text.trim().toStdString();
        const auto reading = readLeadingNumber (trimmed);
        return reading.has_value() ? withinFloatRange (reading->value) : 0.0;
    }

    float toFloat (double value) { return static_cast<float> (withinFloatRange (value)); }

    bool hasSilenceWord (const juce::String& text)
    {
        return text.containsIgnoreCase ("inf") || text.containsIgnoreCase ("mute") || text.containsIgnoreCase ("off");
    }

    constexpr float kMasterFloor = -90.0f;
} // namespace

juce::String db (float value, int) { return fixed (value, 1) + " dB"; }

juce::String ms (float value, int)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " s";
    if (value < 10.0f)
        return fixed (value, 2) + " ms";
    if (value < 100.0f)
        return fixed (value, 1) + " ms";
    return general (value) + " ms";
}

juce::String ratio (float value, int) { return fixed (value, value < 3.0f ? 2 : 1) + ":1"; }

juce::String signedDb (float value, int)
{
    // Compared in single precision, so a stored 0.05 sits exactly on the boundary and gets no sign.
    const auto shown = std::abs (value) < 0.05f ? 0.0f : value;
    return (value > 0.05f ? "+" : "") + fixed (shown, 1) + " dB";
}

juce::String hz (float value, int)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " kHz";
    if (value < 100.0f)
        return fixed (value, 1) + " Hz";
    return general (value) + " Hz";
}

juce::String q (float value, int) { return fixed (value, 2); }

juce::String percent (float value, int)
{
    // nearbyint sends halves to the even neighbour; the guard keeps a stray NaN or huge value
    // from a host defined before the conversion to an integer.
    const auto whole = std::nearbyint (value);
    return juce::String (std::abs (whole) < 1.0e9f ? static_cast<int> (whole) : 0) + " %";
}

juce::String master (float value, int)
{
    // The bottom of the fader and the last half display step above it read as silence.
    return value <= -89.95f ? juce::String ("-inf dB") : signedDb (value, 0);
}

float plain (const juce::String& text) { return toFloat (leadingNumber (text)); }

float parseMs (const juce::String& text)
{
    const auto entry = text.trim().toLowerCase();
    const auto inSeconds = entry.endsWithChar ('s') && ! entry.endsWith ("ms");
    return toFloat (leadingNumber (entry) * (inSeconds ? 1000.0 : 1.0));
}

float parseHz (const juce::String& text)
{
    return toFloat (leadingNumber (text) * (text.containsIgnoreCase ("k") ? 1000.0 : 1.0));
}

float parseMaster (const juce::String& text)
{
    return hasSilenceWord (text) ? kMasterFloor : toFloat (leadingNumber (text));
}

bool isEntry (const juce::String& text, bool admitSilenceWords)
{
    return text.containsAnyOf ("0123456789") || (admitSilenceWords && hasSilenceWord (text));
}

bool readsAsValue (const juce::String& text, bool admitSilenceWords)
{
    if (admitSilenceWords && hasSilenceWord (text))
        return true;

    const auto t = text.trim();
    auto digits = t.trimCharactersAtStart ("+-");
    if (digits.length() < t.length() - 1)
        return false; // more than one sign
    if (digits.startsWithChar ('.'))
        digits = digits.substring (1);
    return juce::CharacterFunctions::isDigit (digits[0]);
}

} // namespace cvn::text
