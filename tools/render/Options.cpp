/*
 * Turns the command line into an `Options` value, or into one error message, and holds the help
 * text. `parseOptions` walks the arguments once, from left to right: it splits off the name, looks
 * up what kind of option it is, fetches the value if one is needed, then checks and stores it. The
 * two number helpers refuse text that is only partly a number, and the branches add their own
 * ranges. Conflicts between options are checked after the walk, so the order they were given in
 * does not matter.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>

namespace cvn::render
{
namespace
{
    // A number that must be the whole text: "48k" or "12abc" are refused, not read as 48 or 12.
    std::optional<double> wholeNumber (const juce::String& text)
    {
        const auto s = text.trim().toStdString();
        // Needed on its own: for empty text `strtod` stops where it began, which is also the end,
        // so the check below would accept it as 0.
        if (s.empty())
            return std::nullopt;
        char* end = nullptr;
        const auto value = std::strtod (s.c_str(), &end);
        // `strtod` stops at the "k" of "48k", short of the end. The finite check refuses "inf",
        // "nan" and values too large for a double, such as "1e999".
        if (end != s.c_str() + s.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    // Digits only, so signs and decimal points are refused. Nine digits reach 999999999 at most,
    // below the int limit of 2147483647, so the conversion cannot overflow. Zero passes; the
    // callers set the range.
    std::optional<int> wholeInteger (const juce::String& text)
    {
        const auto t = text.trim();
        if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 9)
            return std::nullopt;
        return t.getIntValue();
    }
} // namespace

// Limits are typed out by hand here, such as 768 to 2304 for the width, and must be changed
// together with the checks in `parseOptions`.
juce::String usage()
{
    return "usage: corvane-render [--in FILE|FOLDER]... [--out FILE | --out-dir DIR] [--jobs N]\n"
           "                      [--set ID=TEXT]... [--state FILE] [--save-state FILE] [--bypass]\n"
           "                      [--keep-latency] [--bits 16|24|32] [--block N] [--rate HZ]\n"
           "                      [--seconds S] [--report] [--snapshot FILE] [--width W]\n"
           "                      [--plot FILE] [--preset NAME] [--list-presets]\n"
           "\n"
           "Renders an audio file (WAV or AIFF, mono or stereo) through the channel strip and\n"
           "writes a WAV file at the input's rate and channel count. Without --in it renders a\n"
           "built-in demo signal. Several inputs, or a folder, render in parallel, each file on\n"
           "its own, one processor per file.\n"
           "\n"
           "  --in FILE|FOLDER   an input, or every WAV and AIFF file in a folder; repeat for more;\n"
           "                     without it, the demo signal\n"
           "  --out FILE         the output WAV, for one input (default: NAME-corvane.wav in the\n"
           "                     working folder)\n"
           "  --out-dir DIR      the folder for the outputs, each named NAME-corvane.wav; made\n"
           "                     when missing\n"
           "  --jobs N           files rendered at once (default: one per core)\n"
           "  --set ID=TEXT      set a parameter in its own text, e.g. compressor.ratio=4:1,\n"
           "                     eq.high.gain=+3dB, master.level=-6, gate.release=1.5s\n"
           "  --state FILE       start from a state saved with --save-state (--set applies on top)\n"
           "  --save-state FILE  save the settings used for this render\n"
           "  --preset NAME      start from a factory preset (--set applies on top)\n"
           "  --list-presets     print the factory presets' names and stop\n"
           "  --bypass           switch the strip's bypass on\n"
           "  --keep-latency     keep the 64-sample delay as a host hears it (no alignment)\n"
           "  --bits 16|24|32    output sample format; 32 is floating point (default)\n"
           "  --block N          samples per processing block (default 512)\n"
           "  --rate HZ          sample rate of the demo signal (default 48000)\n"
           "  --seconds S        length of the demo signal (default 8), or at most S seconds\n"
           "                     of the input\n"
           "  --report           print levels, gain reduction, gate time and speed at the end\n"
           "  --snapshot FILE    write the editor as a PNG picture, its meters showing the\n"
           "                     loudest moment of the audio; the WAV is then written only\n"
           "                     when --out is given\n"
           "  --width W          the picture's width in pixels, 768 to 2304 (default 1152);\n"
           "                     the height is two thirds of it\n"
           "  --plot FILE        write the settings' curves as a PNG picture: the equaliser's\n"
           "                     response, the gate's and compressor's static curves and the\n"
           "                     colour stage's harmonics; the WAV is then written only when\n"
           "                     --out is given\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written (with several inputs: any\n"
           "of them), 2 a usage error, 130 interrupted.\n";
}

// An empty result has two meanings: with `help` true the user asked for the usage text and `error`
// is left alone; otherwise `error` says what was wrong. The first problem ends the walk. A
// repeated option overwrites its earlier value, except `--in` and `--set`, which collect theirs in
// order.
std::optional<Options> parseOptions (const juce::StringArray& args, juce::String& error, bool& help)
{
    Options options;
    help = false;
    // Remembers that `--width` appeared, whatever its value, for the check against `--snapshot`
    // after the loop.
    bool widthGiven = false;

    auto fail = [&error] (const juce::String& message) -> std::optional<Options>
    {
        error = message;
        return std::nullopt;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        // "--name value" and "--name=value" are both accepted.
        const auto& arg = args[i];
        // Only the first "=" splits, so "--set=gate.release=1.5s" gives the name "--set" and the
        // value "gate.release=1.5s".
        const auto joined = arg.startsWith ("--") && arg.containsChar ('=');
        const auto name = joined ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;

        // Points at the member to switch on, or is null when the name is not a flag. A new flag
        // needs only a line here.
        bool* const flag = name == "--bypass"         ? &options.bypass
                         : name == "--keep-latency"   ? &options.keepLatency
                         : name == "--report"         ? &options.report
                         : name == "--list-presets"   ? &options.listPresets
                                                      : nullptr;
        // Same idea for options that hold one path: they share a single branch below, which writes
        // through this pointer.
        juce::File* const file = name == "--out"        ? &options.output
                               : name == "--out-dir"    ? &options.outDir
                               : name == "--state"      ? &options.state
                               : name == "--save-state" ? &options.saveState
                               : name == "--snapshot"   ? &options.snapshot
                               : name == "--plot"       ? &options.plot
                                                        : nullptr;
        // Must list each remaining option that has a branch below. A name added here without its
        // own branch would end up in the last one and be read as `--seconds`.
        const auto takesValue = file != nullptr || name == "--in" || name == "--jobs" || name == "--set" || name == "--preset"
                             || name == "--block" || name == "--bits"
                             || name == "--rate" || name == "--seconds" || name == "--width";

        // Acts as soon as it is reached: later arguments are not looked at, but a mistake before
        // it has already been reported.
        if (name == "--help" || name == "-h")
        {
            help = true;
            return std::nullopt;
        }
        if (flag != nullptr)
        {
            // Refuses "--bypass=0", which would otherwise switch the bypass on.
            if (joined)
                return fail (name + " takes no value");
            *flag = true;
            continue;
        }
        // A bare file name without `--in` also ends here.
        if (! takesValue)
            return fail ("unknown option \"" + arg + "\"");

        if (! joined && i + 1 >= args.size())
            return fail (name + " needs a value");
        // The increment consumes the next argument, so the loop does not take the value for an
        // option.
        const auto value = joined ? arg.fromFirstOccurrenceOf ("=", false, false) : args[++i];

        if (name == "--in")
        {
            // An empty name would resolve to the working folder itself, and a folder is a valid
            // input.
            if (value.isEmpty())
                return fail (name + " needs a file name");
            options.inputs.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (value));
        }
        else if (name == "--jobs")
        {
            const auto n = wholeInteger (value);
            // `! n` has to come first, since it guards the dereferences after it; the other number
            // checks follow the same pattern.
            if (! n || *n < 1 || *n > 1024)
                return fail ("--jobs takes a whole number of files at once from 1 to 1024, not \"" + value + "\"");
            options.jobs = *n;
        }
        else if (file != nullptr)
        {
            if (value.isEmpty())
                return fail (name + " needs a file name");
            *file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (name == "--set")
        {
            if (! value.containsChar ('=') || value.startsWithChar ('='))
                return fail ("--set takes ID=TEXT, not \"" + value + "\"");
            // "compressor.ratio=4:1" is stored as the pair "compressor.ratio" and "4:1". The text
            // may contain further "=" signs or be empty. Whether the ID exists is not checked
            // here.
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (name == "--preset")
        {
            // An empty `preset` counts as none given in the check after the loop, so a blank name
            // has to be refused here.
            if (value.trim().isEmpty())
                return fail ("--preset needs a preset's name (see --list-presets)");
            options.preset = value.trim();
        }
        else if (name == "--block")
        {
            const auto n = wholeInteger (value);
            if (! n || *n < 1 || *n > 65536)
                return fail ("--block takes a whole number of samples from 1 to 65536, not \"" + value + "\"");
            options.blockSize = *n;
        }
        else if (name == "--bits")
        {
            const auto n = wholeInteger (value);
            if (! n || (*n != 16 && *n != 24 && *n != 32))
                return fail ("--bits takes 16, 24 or 32, not \"" + value + "\"");
            options.bits = *n;
        }
        else if (name == "--rate")
        {
            // Unlike the block size, a rate may have a fraction or an exponent: "48e3" is read as
            // 48000.
            const auto hz = wholeNumber (value);
            if (! hz || *hz < 8000.0 || *hz > 768000.0)
                return fail ("--rate takes a sample rate from 8000 to 768000 Hz, not \"" + value + "\"");
            options.rate = *hz;
        }
        else if (name == "--width")
        {
            // Refused rather than clamped: a picture of another size than asked for is a surprise.
            const auto n = wholeInteger (value);
            if (! n || *n < 768 || *n > 2304)
                return fail ("--width takes a whole number of pixels from 768 to 2304, not \"" + value + "\"");
            options.width = *n;
            widthGiven = true;
        }
        else // --seconds
        {
            // Fractions are welcome, so 0.5 gives half a second, while 0 is refused.
            const auto seconds = wholeNumber (value);
            if (! seconds || *seconds <= 0.0 || *seconds > 3600.0)
                return fail ("--seconds takes a length above 0 and up to 3600, not \"" + value + "\"");
            options.seconds = *seconds;
        }
    }

    if (options.rate && ! options.inputs.empty())
        return fail ("--rate sets the demo signal's rate; an input file is rendered at its own rate");

    // A default-constructed `juce::File` stands for an option that was not given, here and in the
    // checks below.
    if (options.preset.isNotEmpty() && options.state != juce::File())
        return fail ("--preset and --state are both starting points; give one of them");

    if (options.output != juce::File() && options.outDir != juce::File())
        return fail ("--out names one output and --out-dir a folder for them; give one of the two");

    if (widthGiven && options.snapshot == juce::File())
        return fail ("--width sets the width of the --snapshot picture; give --snapshot FILE too");

    return options;
}

} // namespace cvn::render
