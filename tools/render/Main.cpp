// corvane-render: renders an audio file, or a built-in demo signal, through the channel
// strip offline, with the plug-in's own processor and its own parameter texts.

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "OfflineRender.h"
#include "Options.h"
#include "ParameterLayout.h"
#include "Plot.h"
#include "Snapshot.h"
#include "State.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace cvn::render
{
namespace
{
    constexpr int kUsageError = 2;
    constexpr int kFileError = 1;
    constexpr int kInterrupted = 130;

    std::atomic<bool> interrupted { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    extern "C" void onSignal (int) { interrupted.store (true); }

    void fail (const juce::String& message) { std::cerr << "corvane-render: " << message << std::endl; }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == juce::File() || b == juce::File())
            return false;
        std::error_code ec;
        const auto both = std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), ec);
        return (! ec && both) || a == b;
    }

    // Text the parameter's own parser would turn into a value rather than into 0 by default:
    // it starts with a number, or, for the master level, names silence (inf, mute, off).
    bool isValueText (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto t = text.trim().toLowerCase();
        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return juce::StringArray { "on", "off", "yes", "no", "true", "false", "1", "0" }.contains (t);

        if (parameter.getParameterID() == "master.level" && (t.contains ("inf") || t.contains ("mute") || t.contains ("off")))
            return true;

        auto digits = t.trimCharactersAtStart ("+-");
        if (digits.length() < t.length() - 1)
            return false; // more than one sign
        if (digits.startsWithChar ('.'))
            digits = digits.substring (1);
        return juce::CharacterFunctions::isDigit (digits[0]);
    }

    juce::String parameterList()
    {
        juce::StringArray ids;
        for (const auto* id : kParameterIds)
            ids.add (id);
        return ids.joinIntoString (", ");
    }

    // Applies --set ID=TEXT through the parameter's own text parser.
    bool applySetting (CorvaneProcessor& processor, const juce::String& id, const juce::String& text)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
        {
            fail ("unknown parameter \"" + id + "\"; the parameters are: " + parameterList());
            return false;
        }
        if (! isValueText (*parameter, text))
        {
            fail ("\"" + text + "\" is not a value for " + id + " (it takes values like \""
                  + parameter->getText (parameter->getDefaultValue(), 32) + "\", from \""
                  + parameter->getText (0.0f, 32) + "\" to \"" + parameter->getText (1.0f, 32) + "\")");
            return false;
        }
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        return true;
    }

    juce::String dbfs (float linear)
    {
        if (! (linear > 0.0f))
            return "-inf dBFS";
        return juce::String (juce::Decibels::gainToDecibels (linear, -1000.0f), 1) + " dBFS";
    }

    juce::String levels (const juce::AudioBuffer<float>& audio)
    {
        const auto n = audio.getNumSamples();
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (const auto x : juce::Span (audio.getReadPointer (c), static_cast<size_t> (n)))
                sum += static_cast<double> (x) * x;
        const auto rms = std::sqrt (sum / (static_cast<double> (n) * audio.getNumChannels()));
        return "peak " + dbfs (audio.getMagnitude (0, n)) + ", RMS " + dbfs (static_cast<float> (rms));
    }

    // A bar on standard error, only on a terminal and only once a render has taken a second.
    class ProgressBar
    {
    public:
        void update (double fraction)
        {
            if (! enabled)
                return;
            const auto now = std::chrono::steady_clock::now();
            if (now - started < std::chrono::seconds (1) || now - lastDrawn < std::chrono::milliseconds (100))
                return;
            lastDrawn = now;
            const auto filled = static_cast<int> (fraction * kWidth);
            std::fprintf (stderr, "\rrendering [%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                          juce::String::repeatedString (".", kWidth - filled).toRawUTF8(), static_cast<int> (fraction * 100.0));
            std::fflush (stderr);
            drawn = true;
        }

        void finish()
        {
            if (drawn)
                std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", kWidth + 20).toRawUTF8());
        }

    private:
        static constexpr int kWidth = 40;
        bool enabled = isatty (STDERR_FILENO) != 0;
        bool drawn = false;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point lastDrawn {};
    };

    juce::File defaultOutput (const Options& options)
    {
        const auto name = options.input == juce::File() ? juce::String ("demo") : options.input.getFileNameWithoutExtension();
        return juce::File::getCurrentWorkingDirectory().getChildFile (name + "-corvane.wav");
    }

    int run (const juce::StringArray& args)
    {
        // An interruption stops the render at the next block, before anything is written.
        std::signal (SIGINT, onSignal);
        std::signal (SIGTERM, onSignal);

        juce::String error;
        bool help = false;
        const auto parsed = parseOptions (args, error, help);
        if (help)
        {
            std::cout << usage();
            return 0;
        }
        if (! parsed)
        {
            fail (error + " (see corvane-render --help)");
            return kUsageError;
        }
        auto options = *parsed;
        if (options.listPresets)
        {
            for (const auto& preset : presets::factory())
                std::cout << preset.name << "  (" << preset.stem << ")\n";
            return 0;
        }
        // A picture alone is what --snapshot or --plot asks for; the audio only when named as well.
        const auto writeAudio = (options.snapshot == juce::File() && options.plot == juce::File()) || options.output != juce::File();
        if (options.output == juce::File())
            options.output = defaultOutput (options);

        // Nothing is read or written before the command line has proven sound.
        if (sameFile (options.output, options.input) || sameFile (options.saveState, options.input))
        {
            fail ("refusing to overwrite the input " + options.input.getFullPathName() + "; choose another --out");
            return kUsageError;
        }
        if (sameFile (options.output, options.saveState) || sameFile (options.output, options.state))
        {
            fail ("the output and the state file are the same file: " + options.output.getFullPathName());
            return kUsageError;
        }
        if (sameFile (options.snapshot, options.input) || sameFile (options.snapshot, options.state)
            || sameFile (options.snapshot, options.saveState) || (writeAudio && sameFile (options.snapshot, options.output)))
        {
            fail ("the snapshot would overwrite another file of this run: " + options.snapshot.getFullPathName());
            return kUsageError;
        }
        if (sameFile (options.plot, options.input) || sameFile (options.plot, options.state) || sameFile (options.plot, options.saveState)
            || sameFile (options.plot, options.snapshot) || (writeAudio && sameFile (options.plot, options.output)))
        {
            fail ("the plot would overwrite another file of this run: " + options.plot.getFullPathName());
            return kUsageError;
        }

        CorvaneProcessor processor;

        if (options.state != juce::File())
        {
            juce::MemoryBlock state;
            if (! options.state.existsAsFile() || ! options.state.loadFileAsData (state))
            {
                fail ("cannot read the state file " + options.state.getFullPathName());
                return kFileError;
            }
            if (! restoreState (processor.apvts, state.getData(), static_cast<int> (state.getSize())))
            {
                fail ("not a saved state of this effect: " + options.state.getFullPathName());
                return kFileError;
            }
        }

        if (options.preset.isNotEmpty())
        {
            const auto* preset = presets::find (options.preset);
            if (preset == nullptr)
            {
                juce::StringArray names;
                for (const auto& p : presets::factory())
                    names.add (p.name);
                fail ("no factory preset called \"" + options.preset + "\"; the presets are: " + names.joinIntoString (", "));
                return kUsageError;
            }
            for (const auto& [id, text] : preset->settings)
                if (! applySetting (processor, id, text))
                    return kUsageError;
        }

        for (const auto& [id, text] : options.settings)
            if (! applySetting (processor, id, text))
                return kUsageError;
        if (options.bypass)
            processor.apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f);

        Audio input;
        if (options.input != juce::File())
        {
            auto read = readAudio (options.input, options.seconds, error);
            if (! read)
            {
                fail (error);
                return kFileError;
            }
            input = std::move (*read);
        }
        else
        {
            input.sampleRate = options.rate.value_or (48000.0);
            input.samples = demoSignal (input.sampleRate, options.seconds.value_or (8.0));
        }

        if ((writeAudio && ! canWrite (options.output, error))
            || (options.saveState != juce::File() && ! canWrite (options.saveState, error))
            || (options.snapshot != juce::File() && ! canWrite (options.snapshot, error))
            || (options.plot != juce::File() && ! canWrite (options.plot, error)))
        {
            fail (error);
            return kFileError;
        }

        ProgressBar bar;
        auto result = renderOffline (processor, input.samples, input.sampleRate, options.blockSize, options.keepLatency,
                                     [&bar] (double fraction) { bar.update (fraction); }, interrupted);
        bar.finish();
        if (result.cancelled)
        {
            fail ("interrupted; nothing written");
            return kInterrupted;
        }

        if (writeAudio && ! writeWav (options.output, result.output, input.sampleRate, options.bits, error))
        {
            fail (error);
            return kFileError;
        }
        juce::Image picture;
        if (options.snapshot != juce::File())
            picture = snapshotEditor (processor, input.samples, input.sampleRate, options.blockSize, options.width);
        if (options.snapshot != juce::File() && ! writePng (options.snapshot, picture, error))
        {
            fail (error);
            return kFileError;
        }
        if (options.plot != juce::File() && ! writePng (options.plot, plotSettings (processor.readParameters (false), input.sampleRate), error))
        {
            fail (error);
            return kFileError;
        }
        if (options.saveState != juce::File())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            if (! writeBytes (options.saveState, state, error))
            {
                fail (error);
                return kFileError;
            }
        }

        const auto seconds = input.samples.getNumSamples() / input.sampleRate;
        if (writeAudio)
            std::cout << "corvane-render: wrote " << options.output.getFullPathName() << "\n";
        if (options.snapshot != juce::File())
            std::cout << "corvane-render: wrote " << options.snapshot.getFullPathName() << " (" << picture.getWidth() << " x "
                      << picture.getHeight() << ")\n";
        if (options.plot != juce::File())
            std::cout << "corvane-render: wrote " << options.plot.getFullPathName() << " (" << PlotFrame::kWidth << " x "
                      << PlotFrame::kHeight << ")\n";
        if (options.saveState != juce::File())
            std::cout << "corvane-render: saved the settings to " << options.saveState.getFullPathName() << "\n";

        if (options.report)
        {
            const auto channels = input.samples.getNumChannels() == 1 ? "mono" : "stereo";
            const auto format = options.bits == 32 ? juce::String ("32-bit float") : juce::String (options.bits) + "-bit";
            const auto alignment = options.keepLatency ? juce::String ("latency of ") + juce::String (result.latencySamples) + " samples kept"
                                                       : juce::String ("aligned with the input");
            const auto gateRange = processor.apvts.getRawParameterValue ("gate.range")->load();
            const auto rtf = result.processingSeconds > 0.0 ? seconds / result.processingSeconds : 0.0;

            std::cout << "  audio           " << juce::String (seconds, 3) << " s, " << channels << ", "
                      << juce::String (input.sampleRate, 0) << " Hz, " << format << ", " << alignment << "\n"
                      << "  input           " << levels (input.samples) << "\n"
                      << "  output          " << levels (result.output) << "\n"
                      << "  gain reduction  " << juce::String (result.deepestReductionDb, 1) << " dB at the deepest\n"
                      << "  gate closed     " << juce::String (result.gateClosedSeconds, 2) << " s"
                      << (gateRange > 0.0f ? "" : " (gate range 0 dB: nothing attenuated)") << "\n"
                      << "  speed           " << juce::String (std::llround (rtf)) << "x real time ("
                      << juce::String (result.processingSeconds, 3) << " s)\n";
        }
        return 0;
    }
} // namespace
} // namespace cvn::render

int main (int argc, char* argv[])
{
    // Parameters and state live in the framework's value tree, which wants a message manager.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return cvn::render::run (args);
}
