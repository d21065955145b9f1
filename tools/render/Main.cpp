// corvane-render: renders an audio file, or a built-in demo signal, through the channel
// strip offline, with the plug-in's own processor and its own parameter texts.

#include "Batch.h"
#include "FactoryPresets.h"
#include "FileRender.h"
#include "Interrupts.h"
#include "Options.h"
#include "ParameterLayout.h"
#include "Plot.h"
#include "ProgressBar.h"
#include "Report.h"
#include "Snapshot.h"
#include "State.h"
#include "ValueText.h"

#include <filesystem>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::render
{
namespace
{
    constexpr int kUsageError = 2;
    constexpr int kFileError = 1;
    void fail (const juce::String& message) { std::cerr << "corvane-render: " << message << std::endl; }

    // True for two names of one file, symbolic and hard links included. An empty File stands for
    // an option not given and matches nothing, so callers need not test for it first.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == juce::File() || b == juce::File())
            return false;
        std::error_code ec;
        const auto both = std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), ec);
        // The filesystem can compare only files that exist; two equal paths to a file not yet
        // written are caught by the plain comparison.
        return (! ec && both) || a == b;
    }

    // Compares device and inode instead of names, so that any path leading to what standard output
    // is open on is recognised, /dev/stdout among them.
    bool isStandardOutput (const juce::File& file)
    {
        struct stat a {}, b {};
        return ::stat (file.getFullPathName().toRawUTF8(), &a) == 0 && ::fstat (STDOUT_FILENO, &b) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino;
    }

    // Text the parameter's own parser would turn into a value rather than into 0 by default.
    bool isValueText (const juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto* row = findParameter (parameter.getParameterID().toStdString());
        jassert (row != nullptr);

        // A switch takes just these words, whatever their case and the blanks around them: " ON "
        // passes, "2" does not.
        if (row->text == TextKind::toggle)
            return juce::StringArray { "on", "off", "yes", "no", "true", "false", "1", "0" }.contains (text.trim().toLowerCase());

        return text::readsAsValue (text, row->text == TextKind::master);
    }

    juce::String parameterList()
    {
        juce::StringArray ids;
        for (const auto& row : kParameters)
            ids.add (row.id.c_str());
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
            // Normalised 0 and 1 are the two ends of the range, so the message shows the default
            // and both limits in the parameter's own wording.
            fail ("\"" + text + "\" is not a value for " + id + " (it takes values like \""
                  + parameter->getText (parameter->getDefaultValue(), 32) + "\", from \""
                  + parameter->getText (0.0f, 32) + "\" to \"" + parameter->getText (1.0f, 32) + "\")");
            return false;
        }
        // getValueForText gives the normalised value from 0 to 1 that setValueNotifyingHost
        // expects.
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        return true;
    }

    // song.aiff becomes song-corvane.wav. The old extension is dropped, so inputs that differ only
    // there get the same name, which renderMany checks for. An empty File means the demo and gives
    // demo-corvane.wav.
    juce::File defaultOutput (const juce::File& input, const juce::File& folder)
    {
        const auto name = input == juce::File() ? juce::String ("demo") : input.getFileNameWithoutExtension();
        return folder.getChildFile (name + "-corvane.wav");
    }

    // The settings of this run, from the state file or a preset and the command line, given to a processor.
    struct Settings
    {
        // A reference, so the options must outlive this object; in run both live until it returns.
        const Options& options;
        // Empty when no state file was given. The bytes are loaded once and applied to each
        // processor of the run.
        std::optional<juce::MemoryBlock> state;

        // Refusals come in the order a user meets them: the state file or the preset, then each --set.
        int apply (CorvaneProcessor& processor) const
        {
            // The layers go on in a fixed order: the state, the preset, each --set, then bypass. A
            // parameter named by several keeps the last value, so a --set for gate.range overrules
            // the preset's. After a refusal the processor keeps what was applied so far and should
            // not be rendered with.
            if (state && ! restoreState (processor.apvts, state->getData(), static_cast<int> (state->getSize())))
            {
                fail ("not a saved state of this effect: " + options.state.getFullPathName());
                return kFileError;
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
                processor.getBypassParameter()->setValueNotifyingHost (1.0f);
            return 0;
        }
    };

    ReportFacts factsOf (const AudioInput& input, const Options& options, const CorvaneProcessor& processor)
    {
        // The values must stand in the order of the ReportFacts members. gate.range is read in the
        // parameter's own units, not as the normalised 0 to 1.
        return { input.length(), input.channels(), input.sampleRate(), options.bits, options.keepLatency,
                 processor.apvts.getRawParameterValue ("gate.range")->load() };
    }

    // Positional: the order must follow the members of WavFormat.
    WavFormat formatOf (const Options& options) { return { options.bits, options.blockSize, options.keepLatency }; }

    // One input, or the demo: the audio, the picture and the state, all written at the end.
    int renderOne (const Options& options, const Settings& settings, const juce::File& inputFile, juce::File output)
    {
        // A picture alone is what --snapshot or --plot asks for; the audio only when named as well.
        const auto writeAudio = (options.snapshot == juce::File() && options.plot == juce::File()) || output != juce::File();
        // Filled in after writeAudio is settled, since from here on `output` no longer tells
        // whether one was named. With --plot p.png alone no audio is written; adding --out a.wav
        // brings it back.
        if (output == juce::File())
            output = defaultOutput (inputFile, juce::File::getCurrentWorkingDirectory());

        // Nothing is read or written before the command line has proven sound.
        if (sameFile (output, inputFile) || sameFile (options.saveState, inputFile))
        {
            fail ("refusing to overwrite the input " + inputFile.getFullPathName() + "; choose another --out");
            return kUsageError;
        }
        // --save-state and --state are not compared with each other: the old state is already in
        // memory, so one file can serve as both.
        if (sameFile (output, options.saveState) || sameFile (output, options.state))
        {
            fail ("the output and the state file are the same file: " + output.getFullPathName());
            return kUsageError;
        }
        // The audio path counts only when audio is written; otherwise `output` is just a default
        // name that is not used.
        if (sameFile (options.snapshot, inputFile) || sameFile (options.snapshot, options.state)
            || sameFile (options.snapshot, options.saveState) || (writeAudio && sameFile (options.snapshot, output)))
        {
            fail ("the snapshot would overwrite another file of this run: " + options.snapshot.getFullPathName());
            return kUsageError;
        }
        if (sameFile (options.plot, inputFile) || sameFile (options.plot, options.state) || sameFile (options.plot, options.saveState)
            || sameFile (options.plot, options.snapshot) || (writeAudio && sameFile (options.plot, output)))
        {
            fail ("the plot would overwrite another file of this run: " + options.plot.getFullPathName());
            return kUsageError;
        }

        CorvaneProcessor processor;
        // Applied before the input is opened, as opening a FIFO reads it to the end; a mistyped
        // --set is refused without that wait.
        if (const auto status = settings.apply (processor); status != 0)
            return status;

        juce::String error;
        auto input = inputFile != juce::File() ? openAudioFile (inputFile, options.seconds, error)
                                               : openDemo (options.rate.value_or (48000.0), options.seconds.value_or (8.0));
        if (input == nullptr)
        {
            fail (error);
            return kFileError;
        }

        // Asked before the render, so that a missing folder shows up ahead of the long part of the
        // run. Evaluation stops at the first refusal, whose message is then in `error`.
        if ((writeAudio && ! canWrite (output, error)) || (options.saveState != juce::File() && ! canWrite (options.saveState, error))
            || (options.snapshot != juce::File() && ! canWrite (options.snapshot, error))
            || (options.plot != juce::File() && ! canWrite (options.plot, error)))
        {
            fail (error);
            return kFileError;
        }

        ProgressBar bar;
        const auto progress = [&bar] (double fraction) { bar.update (fraction); };
        RenderStats stats;
        // Stays open until the pictures and the state are ready, so that a failure there still
        // drops it unfinished.
        std::unique_ptr<WavOutput> wav;
        if (writeAudio)
            wav = renderToWav (processor, *input, output, formatOf (options), progress, stats, error);
        // Without audio the stream is rendered all the same, for the statistics, into a sink that
        // accepts each block and keeps nothing.
        const auto rendered = writeAudio ? wav != nullptr
                                         : renderStream (processor, *input, options.blockSize, options.keepLatency,
                                                         [] (const auto&, int, int) { return true; }, progress, stats, error);
        bar.finish();
        if (! rendered)
        {
            fail (error);
            return kFileError;
        }

        std::optional<juce::MemoryBlock> png;
        juce::Image picture;
        if (options.snapshot != juce::File())
        {
            std::optional<juce::int64> moment;
            std::optional<juce::Image> image;
            // The render has used the input up, so it is rewound before the search for the loudest
            // moment. Each step runs only if the one before succeeded, so `moment` is set when it
            // is dereferenced, and the message of the step that failed is in `error`.
            if (input->rewind (error) && (moment = loudestMoment (*input, error))
                && (image = snapshotEditor (processor, *input, *moment, options.blockSize, options.width, error)))
                picture = *image;
            else
            {
                fail (error);
                return kFileError;
            }
            png = encodePng (picture);
            if (! png)
            {
                fail ("cannot encode the picture for " + options.snapshot.getFullPathName());
                return kFileError;
            }
        }
        std::optional<juce::MemoryBlock> plot;
        if (options.plot != juce::File())
        {
            plot = encodePng (plotSettings (processor.readParameters (false), input->sampleRate()));
            if (! plot)
            {
                fail ("cannot encode the picture for " + options.plot.getFullPathName());
                return kFileError;
            }
        }
        juce::MemoryBlock state;
        if (options.saveState != juce::File())
            processor.getStateInformation (state);

        // All results are in memory or in the open WAV by now. They are completed in turn, audio,
        // picture, plot, state; the first failure stops the rest, and those completed before it
        // stay.
        if ((wav != nullptr && ! wav->finish (error)) || (png && ! writeBytes (options.snapshot, *png, error))
            || (plot && ! writeBytes (options.plot, *plot, error))
            || (options.saveState != juce::File() && ! writeBytes (options.saveState, state, error)))
        {
            fail (error);
            return kFileError;
        }

        // Audio sent to standard output (--out /dev/stdout) keeps the messages out of its way.
        auto& messages = writeAudio && isStandardOutput (output) ? std::cerr : std::cout;
        if (writeAudio)
            messages << "corvane-render: wrote " << output.getFullPathName() << "\n";
        if (png)
            messages << "corvane-render: wrote " << options.snapshot.getFullPathName() << " (" << picture.getWidth() << " x "
                      << picture.getHeight() << ")\n";
        if (plot)
            messages << "corvane-render: wrote " << options.plot.getFullPathName() << " (" << PlotFrame::kWidth << " x "
                      << PlotFrame::kHeight << ")\n";
        if (options.saveState != juce::File())
            messages << "corvane-render: saved the settings to " << options.saveState.getFullPathName() << "\n";
        if (options.report)
            messages << reportText (stats, factsOf (*input, options, processor));
        return 0;
    }

    // Many files, each with a processor of its own, as many at once as asked.
    int renderMany (const Options& options, const Settings& settings, const std::vector<juce::File>& inputs)
    {
        if (options.output != juce::File() || options.snapshot != juce::File() || options.plot != juce::File()
            || options.saveState != juce::File())
        {
            fail ("--out, --snapshot, --plot and --save-state are for one input; for several, give --out-dir DIR");
            return kUsageError;
        }
        if (inputs.empty())
        {
            fail ("no WAV or AIFF files to render in the folders given");
            return kFileError;
        }

        const auto folder = options.outDir != juce::File() ? options.outDir : juce::File::getCurrentWorkingDirectory();
        // outputs[i] belongs to inputs[i]; the message below and the workers rely on the two lists
        // running in step.
        std::vector<juce::File> outputs;
        for (const auto& input : inputs)
        {
            const auto output = defaultOutput (input, folder);
            if (sameFile (output, input) || sameFile (output, options.state))
            {
                fail ("refusing to overwrite " + output.getFullPathName() + ", an input of this run; choose another --out-dir");
                return kUsageError;
            }
            // song.wav and song.aif would both become song-corvane.wav, and the later render would
            // replace the earlier. Plain paths are compared, as the files need not exist yet.
            for (size_t i = 0; i < outputs.size(); ++i)
                if (outputs[i] == output)
                {
                    fail (inputs[i].getFullPathName() + " and " + input.getFullPathName() + " would both be written to "
                          + output.getFullPathName() + "; render them apart");
                    return kUsageError;
                }
            outputs.push_back (output);
        }

        // The settings are proven once, here, so that a refusal comes before any work.
        if (const auto status = settings.apply (*std::make_unique<CorvaneProcessor>()); status != 0)
            return status;
        // Made only now, so that a run refused above leaves no empty folder behind.
        if (! folder.isDirectory() && ! folder.createDirectory())
        {
            fail ("cannot make the folder " + folder.getFullPathName());
            return kFileError;
        }

        // From here files are completed one by one, so the message set in main, that nothing was
        // written, would no longer hold.
        setInterruptMessage ("interrupted; files finished before stay, nothing partial is left");
        // The framework's parameter and state objects are made and dropped one at a time;
        // only the rendering runs in parallel.
        std::mutex framework;
        // Kept by input index and printed after the run, so the lines follow the order of the
        // inputs, whichever file finishes first.
        std::vector<juce::String> results (inputs.size());
        std::vector<bool> failed (inputs.size(), false);
        const auto jobs = options.jobs.value_or (availableCores());
        runInParallel (inputs.size(), jobs, [&] (size_t i)
        {
            // Declared outside the locked block so that it outlives it: made and set up under the
            // lock, used for rendering without it.
            std::unique_ptr<CorvaneProcessor> processor;
            {
                const std::lock_guard<std::mutex> hold (framework);
                processor = std::make_unique<CorvaneProcessor>();
                // The result is not looked at because the same settings were already accepted by a
                // processor above.
                settings.apply (*processor);
            }
            juce::String error;
            RenderStats stats;
            auto input = openAudioFile (inputs[i], options.seconds, error);
            // Each file has its own `error`, and a step that fails skips the ones after it. The
            // empty function means that no progress is shown, as several files can be under way at
            // once.
            auto wav = input != nullptr && canWrite (outputs[i], error)
                         ? renderToWav (*processor, *input, outputs[i], formatOf (options), {}, stats, error)
                         : nullptr;
            if (wav != nullptr && wav->finish (error))
            {
                results[i] = "  ok      " + inputs[i].getFullPathName() + " -> " + outputs[i].getFullPathName() + "\n";
                if (options.report)
                    results[i] << reportText (stats, factsOf (*input, options, *processor));
            }
            else
            {
                results[i] = "  FAILED  " + inputs[i].getFullPathName() + ": " + error + "\n";
                failed[i] = true;
            }
            // Destruction touches the framework's objects too, hence the lock. It comes after the
            // report, which still reads a parameter from the processor.
            const std::lock_guard<std::mutex> hold (framework);
            processor.reset();
        });

        const auto failures = std::count (failed.begin(), failed.end(), true);
        // No more threads run than there are files: 8 jobs for 3 files are reported as 3 at once.
        std::cout << "corvane-render: rendered " << inputs.size() - static_cast<size_t> (failures) << " of " << inputs.size()
                  << " files with " << juce::jmin<size_t> (static_cast<size_t> (jobs), inputs.size()) << " at once\n";
        for (const auto& line : results)
            std::cout << line;
        if (failures > 0)
        {
            fail (juce::String (failures) + " of " + juce::String (inputs.size()) + " files failed");
            return kFileError;
        }
        return 0;
    }

    // Parses the arguments, loads the state, expands folders and hands over to renderOne or
    // renderMany; what it returns is the exit status of the program.
    int run (const juce::StringArray& args)
    {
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
        const auto& options = *parsed;
        if (options.listPresets)
        {
            for (const auto& preset : presets::factory())
                std::cout << preset.name << "  (" << preset.stem << ")\n";
            return 0;
        }

        Settings settings { options, std::nullopt };
        // Only reading can fail here; whether the bytes are a valid state shows when
        // Settings::apply restores them.
        if (options.state != juce::File())
        {
            juce::MemoryBlock state;
            if (! options.state.existsAsFile() || ! options.state.loadFileAsData (state))
            {
                fail ("cannot read the state file " + options.state.getFullPathName());
                return kFileError;
            }
            settings.state = std::move (state);
        }

        // A folder stands for the audio files in it.
        std::vector<juce::File> inputs;
        // One folder makes it a run of many even when it holds a single file or none, so the rules
        // for a folder do not change with its contents.
        auto many = options.inputs.size() > 1;
        for (const auto& input : options.inputs)
        {
            if (! input.isDirectory())
            {
                inputs.push_back (input);
                continue;
            }
            many = true;
            for (const auto& file : audioFilesIn (input))
                inputs.push_back (file);
        }
        if (many)
            return renderMany (options, settings, inputs);

        // A single file with --out-dir gets its name here, so renderOne sees a named output and
        // writes audio even beside --snapshot or --plot.
        const auto output = options.outDir != juce::File() && ! inputs.empty()
                              ? defaultOutput (inputs.front(), options.outDir)
                              : options.output;
        return renderOne (options, settings, inputs.empty() ? juce::File() : inputs.front(), output);
    }
} // namespace
} // namespace cvn::render

int main (int argc, char* argv[])
{
    // First, before any thread starts: every phase of the run can then be interrupted.
    cvn::render::handleInterrupts ("interrupted; nothing written");
    // Parameters and state live in the framework's value tree, which wants a message manager.
    juce::ScopedJuceInitialiser_GUI framework;
    // argv[0] is the program's name and is skipped; decoding as UTF-8 keeps file names with
    // accents intact.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // The processors live within run, so they are gone before `framework` is destroyed.
    return cvn::render::run (args);
}
