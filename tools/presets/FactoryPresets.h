#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace cvn::presets
{

/** A named setting: parameter identifiers with values written as the plug-in shows them. */
struct Preset
{
    juce::String name;
    juce::String stem; // the source's file name without extension, e.g. "lead-vocal"
    std::vector<std::pair<juce::String, juce::String>> settings;
};

/** Reads a preset's text: one "name = ..." line and "identifier = value" lines; blank lines and
    lines starting with '#' are ignored. Returns nothing, with `error` set, for any other line or a
    missing name. Identifiers and values are not checked here: the parameters themselves judge them. */
std::optional<Preset> parse (const juce::String& text, const juce::String& stem, juce::String& error);

/** The factory presets compiled into this program, in the order of their source files' names. */
const std::vector<Preset>& factory();

/** The factory preset called `name`, or whose source is `name` (case ignored); null if none. */
const Preset* find (const juce::String& name);

/** The file a host lists the preset by: its name with the VST3 preset extension. */
juce::String vst3FileName (const Preset& preset);

} // namespace cvn::presets
