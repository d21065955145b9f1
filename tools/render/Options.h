#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace cvn::render
{

/** What one run of corvane-render was asked to do, as given on the command line. */
struct Options
{
    std::vector<juce::File> inputs; // files or folders; none: the built-in demo signal
    juce::File output;  // none: a name derived from the input, in the working directory
    juce::File outDir;  // none: the working directory
    std::optional<int> jobs; // files rendered at once; none: one per core
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=TEXT, in order
    juce::File state;
    juce::String preset;           // a factory preset to start from; none: the defaults
    bool listPresets = false;      // print the factory presets' names and stop
    juce::File saveState;
    bool bypass = false;
    bool keepLatency = false;
    bool report = false;
    int blockSize = 512;
    std::optional<double> rate;    // demo only
    std::optional<double> seconds; // demo length, or how much of the input to render
    int bits = 32;                 // 32 is floating point
    juce::File snapshot;           // none: no picture of the editor
    int width = 1152;              // the editor's width in the picture
    juce::File plot;               // none: no picture of the settings' curves
};

/** Parses the arguments after the program name. Returns the options, or nothing with
    `error` set; `help` is set when usage was asked for. */
std::optional<Options> parseOptions (const juce::StringArray& args, juce::String& error, bool& help);

/** The usage text printed by --help and after a command-line error. */
juce::String usage();

} // namespace cvn::render
