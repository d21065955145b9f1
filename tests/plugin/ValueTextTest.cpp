/*
 * Pins, character for character, how values are shown and how typed text is read. The first test
 * needs no processor: small adapters give formatters, parsers and yes/no checks one signature,
 * text in and text out, so a single table can list them together. The second test goes through a
 * real processor and checks that each parameter is connected to the fitting pair of formatter and
 * parser, which the first can't see.
 */
#include "PluginProcessor.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace cvn
{
namespace
{
    using Call = std::function<juce::String (const juce::String&)>;

    // Every call turns its input text into result text, so one table holds formatters, parsers
    // and the entry filter alike.
    Call formats (juce::String (*formatter) (float, int))
    {
        // The input text becomes the nearest float before it is formatted, so a case such as 0.05
        // tests the float next to 0.05. The 0 fills the formatter's second argument, the same
        // value the parameter test passes to getText.
        return [formatter] (const juce::String& input) { return formatter (std::strtof (input.toRawUTF8(), nullptr), 0); };
    }

    // Nine significant digits name a float uniquely, so equal texts mean equal floats.
    juce::String exactly (float value)
    {
        // The longest results, such as -3.40282347e+38, take 15 characters and a zero, well within
        // the buffer.
        char buffer[32];
        // Widening to double is exact, so the digits printed are those of the float itself. The
        // sign of zero survives too, which lets the table tell "-0" from "0".
        std::snprintf (buffer, sizeof (buffer), "%.9g", static_cast<double> (value));
        return buffer;
    }

    // Parser results are compared as nine-digit text, so a result one float step off fails where a
    // rounded display would hide it.
    Call parses (float (*parser) (const juce::String&))
    {
        return [parser] (const juce::String& input) { return exactly (parser (input)); };
    }

    // Covers the filter on what may be entered. The flag says whether words for silence, such as
    // Mute or Off, count as an entry.
    Call admits (bool silenceWords)
    {
        return [silenceWords] (const juce::String& input) { return juce::String (text::isEntry (input, silenceWords) ? "yes" : "no"); };
    }

    // Stricter than admits(): "x1" passes as an entry because it has a digit in it, but doesn't
    // read as a value because it starts with a letter.
    Call reads (bool silenceWords)
    {
        return [silenceWords] (const juce::String& input) { return juce::String (text::readsAsValue (input, silenceWords) ? "yes" : "no"); };
    }

    // One table row. The function name serves only the failure message; the call decides what is
    // tested, so the two have to be kept in step by hand.
    struct Case
    {
        const char* function;
        Call call;
        const char* input;
        const char* expected;
    };
} // namespace

// Most rows sit at or beside a point where the result changes its form, so a shifted limit or
// another rounding rule fails by name.
TEST (ValueText, EveryFunctionGivesTheExactResult)
{
    // Decimals and unit follow the value before rounding: 9.999 still gets two decimals and shows
    // "10.00 ms", while 10 shows "10.0 ms", and 999.9999 stays "1000 ms" where 1000 becomes "1.00
    // s". Percentages round halves to the even number: 50.5 gives 50 and 51.5 gives 52. The master
    // level shows "-inf dB" up to -89.95 and a number from -89.94. Parsers stop at the end of the
    // number, so "0.5 sec", whose suffix is not a known unit, reads as 0.5, and overlong exponents
    // end at the largest float.
    const Case cases[] = {
        { "ms", formats (text::ms), "0.1", "0.10 ms" },
        { "ms", formats (text::ms), "9.999", "10.00 ms" },
        { "ms", formats (text::ms), "10", "10.0 ms" },
        { "ms", formats (text::ms), "99.99", "100.0 ms" },
        { "ms", formats (text::ms), "100", "100 ms" },
        { "ms", formats (text::ms), "150", "150 ms" },
        { "ms", formats (text::ms), "523.4567", "523.457 ms" },
        { "ms", formats (text::ms), "999.9999", "1000 ms" },
        { "ms", formats (text::ms), "1000", "1.00 s" },
        { "ms", formats (text::ms), "2000", "2.00 s" },

        { "parseMs", parses (text::parseMs), "1.5 s", "1500" },
        { "parseMs", parses (text::parseMs), "1.5S", "1500" },
        { "parseMs", parses (text::parseMs), "  2s  ", "2000" },
        { "parseMs", parses (text::parseMs), "20 ms", "20" },
        { "parseMs", parses (text::parseMs), "20MS", "20" },
        { "parseMs", parses (text::parseMs), "0.5 sec", "0.5" },

        { "ratio", formats (text::ratio), "1", "1.00:1" },
        { "ratio", formats (text::ratio), "2.999", "3.00:1" },
        { "ratio", formats (text::ratio), "3", "3.0:1" },
        { "ratio", formats (text::ratio), "10", "10.0:1" },

        { "plain", parses (text::plain), "4:1", "4" },
        { "plain", parses (text::plain), "  -3.5 dB", "-3.5" },
        { "plain", parses (text::plain), "+.5e1", "5" },
        { "plain", parses (text::plain), "abc", "0" },
        // The framework's reader knows nan and inf; as entries they are text without a number.
        { "plain", parses (text::plain), "nan5", "0" },
        { "plain", parses (text::plain), "-inf", "0" },
        // Exponents of any length, beyond the float range at either end, and digits past the
        // double range: the result is the nearest float, never an infinity.
        { "plain", parses (text::plain), "1e99999999999999999999", "3.40282347e+38" },
        { "plain", parses (text::plain), "-1e99999999999999999999 dB", "-3.40282347e+38" },
        { "plain", parses (text::plain), "1e-99999999999999999999", "0" },
        { "plain", parses (text::plain), "-1e-99999999999999999999", "-0" },
        { "plain", parses (text::plain), "1e39", "3.40282347e+38" },
        { "plain", parses (text::plain), "0.0000000000000000000000000000000000000000000000000001e400", "3.40282347e+38" },
        { "plain", parses (text::plain), "0.00000000000000000000000000000000000000000000000001e-300", "0" },
        { "plain", parses (text::plain), "+-5", "0" },
        { "plain", parses (text::plain), "1e+", "1" },
        { "parseMs", parses (text::parseMs), "1e38 s", "3.40282347e+38" },
        { "parseHz", parses (text::parseHz), "-1e38k", "-3.40282347e+38" },

        { "signedDb", formats (text::signedDb), "6", "+6.0 dB" },
        { "signedDb", formats (text::signedDb), "0.04", "0.0 dB" },
        { "signedDb", formats (text::signedDb), "-0.04", "0.0 dB" },
        { "signedDb", formats (text::signedDb), "-3", "-3.0 dB" },
        { "signedDb", formats (text::signedDb), "0.05", "0.1 dB" },
        { "signedDb", formats (text::signedDb), "0.06", "+0.1 dB" },
        { "signedDb", formats (text::signedDb), "-0.05", "-0.1 dB" },

        { "db", formats (text::db), "-40", "-40.0 dB" },
        { "db", formats (text::db), "-0.04", "-0.0 dB" },
        { "db", formats (text::db), "6", "6.0 dB" },

        { "hz", formats (text::hz), "20", "20.0 Hz" },
        { "hz", formats (text::hz), "80", "80.0 Hz" },
        { "hz", formats (text::hz), "99.99", "100.0 Hz" },
        { "hz", formats (text::hz), "100", "100 Hz" },
        { "hz", formats (text::hz), "500", "500 Hz" },
        { "hz", formats (text::hz), "999.9999", "1000 Hz" },
        { "hz", formats (text::hz), "1000", "1.00 kHz" },
        { "hz", formats (text::hz), "20000", "20.00 kHz" },

        { "parseHz", parses (text::parseHz), "2.5k", "2500" },
        { "parseHz", parses (text::parseHz), "2.5 KHz", "2500" },
        { "parseHz", parses (text::parseHz), "440", "440" },

        { "q", formats (text::q), "0.7", "0.70" },
        { "q", formats (text::q), "10", "10.00" },

        { "percent", formats (text::percent), "50", "50 %" },
        { "percent", formats (text::percent), "50.5", "50 %" },
        { "percent", formats (text::percent), "51.5", "52 %" },
        { "percent", formats (text::percent), "0.5", "0 %" },
        { "percent", formats (text::percent), "99.6", "100 %" },

        { "master", formats (text::master), "-90", "-inf dB" },
        { "master", formats (text::master), "-89.95", "-inf dB" },
        { "master", formats (text::master), "-89.94", "-89.9 dB" },
        { "master", formats (text::master), "-89.9", "-89.9 dB" },
        { "master", formats (text::master), "0.05", "0.1 dB" },
        { "master", formats (text::master), "12", "+12.0 dB" },

        { "parseMaster", parses (text::parseMaster), "off", "-90" },
        { "parseMaster", parses (text::parseMaster), "-inf dB", "-90" },
        { "parseMaster", parses (text::parseMaster), "MUTE", "-90" },
        { "parseMaster", parses (text::parseMaster), "-6", "-6" },
        { "parseMaster", parses (text::parseMaster), "nan", "0" },

        { "isEntry", admits (false), "abc", "no" },
        { "isEntry", admits (true), "abc", "no" },
        { "isEntry", admits (true), "Mute", "yes" },
        { "isEntry", admits (false), "Mute", "no" },
        { "isEntry", admits (true), "-INF", "yes" },
        { "isEntry", admits (true), "Off", "yes" },
        { "isEntry", admits (false), "x1", "yes" },

        { "readsAsValue", reads (false), "x1", "no" },
        { "readsAsValue", reads (false), " -3 dB", "yes" },
        { "readsAsValue", reads (false), "+.5", "yes" },
        { "readsAsValue", reads (false), ".", "no" },
        { "readsAsValue", reads (false), "--3", "no" },
        { "readsAsValue", reads (false), "+-3", "no" },
        { "readsAsValue", reads (false), "off", "no" },
        { "readsAsValue", reads (true), "Off", "yes" },
        { "readsAsValue", reads (true), "-INF", "yes" },
        { "readsAsValue", reads (true), "loud", "no" },
    };

    // A mismatch doesn't stop the loop, so one run lists each failing row with its function and
    // input.
    for (const auto& c : cases)
        EXPECT_EQ (c.call (c.input), c.expected) << c.function << " (" << c.input << ")";
}

// Catches a parameter given the text functions of another kind, which would still compile and show
// plausible text.
TEST (ValueText, EveryParameterShowsAndReadsItsOwnKindOfText)
{
    // Has to exist before the processor is built and until after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor processor;

    // One value to show and one entry to read per parameter, chosen so that a neighbouring
    // kind of text would give a different result: db shows no plus sign, plain ignores the
    // k and s suffixes that the frequency and time parsers scale by.
    struct Row
    {
        // The two halves of a row are independent: value is formatted and compared with shown,
        // typed is parsed and compared with read. The typed text need not describe the shown
        // value.
        const char* id;
        float value;
        const char* shown;
        const char* typed;
        float read;
    };
    // For example, "0.05 s" on gate.attack must read 50, where the plain parser would give 0.05,
    // and "0.1k" on eq.low.freq must read 100. A value of -0.04 shows "-0.0 dB" on gate.threshold
    // but "0.0 dB" on eq.low_mid.gain, which tells the two dB formatters apart.
    const Row rows[] = {
        { "gate.threshold", -0.04f, "-0.0 dB", "-6 ks", -6.0f },
        { "gate.range", 6.0f, "6.0 dB", "6 ks", 6.0f },
        { "gate.attack", 1.0f, "1.00 ms", "0.05 s", 50.0f },
        { "gate.release", 1500.0f, "1.50 s", "1.5 s", 1500.0f },
        { "compressor.threshold", -18.0f, "-18.0 dB", "-18 ks", -18.0f },
        { "compressor.ratio", 4.0f, "4.0:1", "4:1", 4.0f },
        { "compressor.attack", 20.0f, "20.0 ms", "0.02 s", 20.0f },
        { "compressor.release", 150.0f, "150 ms", "0.5s", 500.0f },
        { "compressor.knee", 3.0f, "3.0 dB", "3 ks", 3.0f },
        { "compressor.makeup", 6.0f, "+6.0 dB", "6 ks", 6.0f },
        { "eq.low.freq", 80.0f, "80.0 Hz", "0.1k", 100.0f },
        { "eq.low.gain", 3.0f, "+3.0 dB", "-3 ks", -3.0f },
        { "eq.low.q", 0.7f, "0.70", "2 ks", 2.0f },
        { "eq.low_mid.freq", 500.0f, "500 Hz", "1k", 1000.0f },
        { "eq.low_mid.gain", -0.04f, "0.0 dB", "3 ks", 3.0f },
        { "eq.low_mid.q", 4.0f, "4.00", "4 ks", 4.0f },
        { "eq.high_mid.freq", 2500.0f, "2.50 kHz", "2.5 kHz", 2500.0f },
        { "eq.high_mid.gain", -3.0f, "-3.0 dB", "-12 ks", -12.0f },
        { "eq.high_mid.q", 1.5f, "1.50", "1.5 ks", 1.5f },
        { "eq.high.freq", 10000.0f, "10.00 kHz", "12K", 12000.0f },
        { "eq.high.gain", 18.0f, "+18.0 dB", "9 ks", 9.0f },
        { "eq.high.q", 0.3f, "0.30", "0.3 ks", 0.3f },
        { "harmonics.even", 50.5f, "50 %", "30 ks", 30.0f },
        { "harmonics.odd", 25.0f, "25 %", "60 ks", 60.0f },
        { "harmonics.mix", 51.5f, "52 %", "40 ks", 40.0f },
        { "saturation.drive", 6.0f, "+6.0 dB", "12 ks", 12.0f },
        { "saturation.tone", 2000.0f, "2.00 kHz", "2k", 2000.0f },
        { "saturation.mix", 0.4f, "0 %", "40 ks", 40.0f },
        { "master.level", -90.0f, "-inf dB", "Off", -90.0f },
        { "bypass", 1.0f, "On", "off", 0.0f },
    };
    // Stops the test if a parameter is added without a row, because the loop below counts by
    // parameters and would read past the table.
    ASSERT_EQ (std::size (rows), kParameterIds.size());

    for (size_t i = 0; i < kParameterIds.size(); ++i)
    {
        const auto& row = rows[i];
        // Compares the characters, not the pointers. A swapped row ends the test here, before its
        // texts are checked against the wrong parameter.
        ASSERT_STREQ (row.id, kParameterIds[i]) << "one row per parameter, in layout order";
        auto* parameter = processor.apvts.getParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;

        // getText takes a position, so the value goes to a position and back before it is
        // formatted. Values near a rounding limit, such as 50.5, have to survive that trip to show
        // the expected text.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (row.value), 0), row.shown) << row.id;
        // getValueForText returns a position from 0 to 1, so the expected number is mapped the
        // same way and both sides carry the same rounding.
        EXPECT_EQ (parameter->getValueForText (row.typed), parameter->convertTo0to1 (row.read)) << row.id;
    }
}

} // namespace cvn
