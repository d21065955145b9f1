#pragma once

#include <juce_core/juce_core.h>

namespace cvn::text
{

/** Formatters: (value in the parameter's own units, maximum length) -> display text.
    All of them ignore the maximum length; the texts are short anyway. */
juce::String db (float value, int maximumLength);
juce::String ms (float value, int maximumLength);
juce::String ratio (float value, int maximumLength);
juce::String signedDb (float value, int maximumLength);
juce::String hz (float value, int maximumLength);
juce::String q (float value, int maximumLength);
juce::String percent (float value, int maximumLength);
juce::String master (float value, int maximumLength);

/** Parsers: typed or host-supplied text -> value. They never fail: text without a number
    gives 0 and the parameter's range clamps whatever comes out. */
float plain (const juce::String& text);
float parseMs (const juce::String& text);
float parseHz (const juce::String& text);
float parseMaster (const juce::String& text);

/** Every character a typed value can hold, in either case: digits, sign, point and exponent,
    the blank, the ratio's colon, the percent sign, the units the parsers read (dB, ms, s, Hz,
    kHz) and the master's words inf, mute and off. */
inline constexpr const char* kEntryCharacters = "0123456789+-.eE :%dDbBmMsShHzZkKiInNfFuUtToO";

/** Whether typed text is worth handing to a parser: it holds a digit or, when
    `admitSilenceWords` is set (the master level), one of the words inf, mute or off. */
bool isEntry (const juce::String& text, bool admitSilenceWords);

/** The stricter rule for text that arrives with nobody watching (a command line): it starts
    with a number (one sign, then digits or a point and digits) or, when `admitSilenceWords` is
    set, names silence. */
bool readsAsValue (const juce::String& text, bool admitSilenceWords);

} // namespace cvn::text
