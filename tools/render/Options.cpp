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
        if (s.empty())
            return std::nullopt;
        char* end = nullptr;
        const auto value = std::strtod (s.c_str(), &end);
        if (end != s.c_str() + s.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    std::optional<int> wholeInteger (const juce::String& text)
    {
        const auto t = text.trim();
        if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 9)
            return std::nullopt;
        return t.getIntValue();
    }
} // namespace

juce::String usage()
{
    return "usage: corvane-render [--in FILE] [--out FILE] [--set ID=TEXT]... [--state FILE]\n"
           "                      [--save-state FILE] [--bypass] [--keep-latency] [--bits 16|24|32]\n"
           "                      [--block N] [--rate HZ] [--seconds S] [--report]\n"
           "\n"
           "Renders an audio file (WAV or AIFF, mono or stereo) through the channel strip and\n"
           "writes a WAV file at the input's rate and channel count. Without --in it renders a\n"
           "built-in demo signal.\n"
           "\n"
           "  --in FILE          the input; without it, the demo signal\n"
           "  --out FILE         the output WAV (default: NAME-corvane.wav in the working folder)\n"
           "  --set ID=TEXT      set a parameter in its own text, e.g. compressor.ratio=4:1,\n"
           "                     eq.high.gain=+3dB, master.level=-6, gate.release=1.5s\n"
           "  --state FILE       start from a state saved with --save-state (--set applies on top)\n"
           "  --save-state FILE  save the settings used for this render\n"
           "  --bypass           switch the strip's bypass on\n"
           "  --keep-latency     keep the 64-sample delay as a host hears it (no alignment)\n"
           "  --bits 16|24|32    output sample format; 32 is floating point (default)\n"
           "  --block N          samples per processing block (default 512)\n"
           "  --rate HZ          sample rate of the demo signal (default 48000)\n"
           "  --seconds S        length of the demo signal (default 8), or at most S seconds\n"
           "                     of the input\n"
           "  --report           print levels, gain reduction, gate time and speed at the end\n"
           "\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 a usage error.\n";
}

std::optional<Options> parseOptions (const juce::StringArray& args, juce::String& error, bool& help)
{
    Options options;
    help = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // "--name value" and "--name=value" are both accepted.
        auto name = arg;
        juce::String value;
        bool hasValue = false;
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            name = arg.upToFirstOccurrenceOf ("=", false, false);
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        auto takeValue = [&]() -> bool
        {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
            {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };

        if (name == "--help" || name == "-h")
        {
            help = true;
            return std::nullopt;
        }
        if (name == "--bypass" || name == "--keep-latency" || name == "--report")
        {
            if (hasValue)
            {
                error = name + " takes no value";
                return std::nullopt;
            }
            (name == "--bypass" ? options.bypass : name == "--report" ? options.report : options.keepLatency) = true;
            continue;
        }

        if (name == "--set")
        {
            if (! takeValue())
                return std::nullopt;
            if (! value.containsChar ('=') || value.startsWithChar ('='))
            {
                error = "--set takes ID=TEXT, not \"" + value + "\"";
                return std::nullopt;
            }
            options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           value.fromFirstOccurrenceOf ("=", false, false).trim());
            continue;
        }

        if (name == "--in" || name == "--out" || name == "--state" || name == "--save-state")
        {
            if (! takeValue())
                return std::nullopt;
            if (value.isEmpty())
            {
                error = name + " needs a file name";
                return std::nullopt;
            }
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            (name == "--in" ? options.input : name == "--out" ? options.output
                                             : name == "--state" ? options.state
                                                                 : options.saveState) = file;
            continue;
        }

        if (name == "--block")
        {
            if (! takeValue())
                return std::nullopt;
            const auto n = wholeInteger (value);
            if (! n || *n < 1 || *n > 65536)
            {
                error = "--block takes a whole number of samples from 1 to 65536, not \"" + value + "\"";
                return std::nullopt;
            }
            options.blockSize = *n;
            continue;
        }

        if (name == "--bits")
        {
            if (! takeValue())
                return std::nullopt;
            const auto n = wholeInteger (value);
            if (! n || (*n != 16 && *n != 24 && *n != 32))
            {
                error = "--bits takes 16, 24 or 32, not \"" + value + "\"";
                return std::nullopt;
            }
            options.bits = *n;
            continue;
        }

        if (name == "--rate")
        {
            if (! takeValue())
                return std::nullopt;
            const auto hz = wholeNumber (value);
            if (! hz || *hz < 8000.0 || *hz > 768000.0)
            {
                error = "--rate takes a sample rate from 8000 to 768000 Hz, not \"" + value + "\"";
                return std::nullopt;
            }
            options.rate = *hz;
            continue;
        }

        if (name == "--seconds")
        {
            if (! takeValue())
                return std::nullopt;
            const auto s = wholeNumber (value);
            if (! s || *s <= 0.0 || *s > 3600.0)
            {
                error = "--seconds takes a length above 0 and up to 3600, not \"" + value + "\"";
                return std::nullopt;
            }
            options.seconds = *s;
            continue;
        }

        error = "unknown option \"" + arg + "\"";
        return std::nullopt;
    }

    if (options.rate && options.input != juce::File())
    {
        error = "--rate sets the demo signal's rate; an input file is rendered at its own rate";
        return std::nullopt;
    }

    return options;
}

} // namespace cvn::render
