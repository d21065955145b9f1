#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <map>
#include <optional>

extern char** environ;

namespace cvn::test
{

/** A fresh folder for one test, removed with everything in it afterwards. */
struct Scratch
{
    juce::File folder = juce::File::createTempFile ("cvn-realhost");

    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    /** The names in the folder, sorted: shows stray or missing files. */
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};

struct ProcessResult
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

/** Starts `command` in `folder` with no standard input, its output and errors together into
    `log`, a file, so that nothing is lost to a full pipe. The process id, or -1. */
inline pid_t spawnLogged (const juce::StringArray& command, const juce::File& folder, const juce::File& log)
{
    std::vector<std::string> storage;
    for (const auto& a : command)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

/** Runs a program to its end in `folder`, bounded by `seconds`, in the current environment,
    with no standard input. */
inline ProcessResult runProcess (const juce::StringArray& command, const juce::File& folder, int seconds = 120)
{
    juce::StringArray args { "timeout", "-k", "10", juce::String (seconds) };
    args.addArray (command);

    const auto log = juce::File::createTempFile (".log");
    ProcessResult result;
    if (const auto pid = spawnLogged (args, folder, log); pid > 0)
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    result.output = log.loadFileAsString();
    log.deleteFile();
    return result;
}

struct Wav
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

/** Everything `reader` holds; nothing when there is no reader. */
inline std::optional<Wav> readAll (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr)
        return std::nullopt;
    Wav wav;
    wav.sampleRate = reader->sampleRate;
    wav.bits = static_cast<int> (reader->bitsPerSample);
    wav.isFloat = reader->usesFloatingPointData;
    wav.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&wav.samples, 0, wav.samples.getNumSamples(), 0, true, true);
    return wav;
}

inline std::optional<Wav> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return readAll (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)));
}

/** A WAV file's bytes, e.g. read back from a pipe. */
inline std::optional<Wav> readWav (const juce::MemoryBlock& data)
{
    juce::WavAudioFormat format;
    return readAll (std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (data, false), true)));
}

/** Writes 32-bit float samples (or integers of `bits`), exactly as given. */
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 32)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk()) << file.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

/** A known signal at about -10 dBFS: a different tone per channel, a 2.5 kHz tone on all
    of them and a little seeded noise, so the very first sample is already non-zero and a
    shift, a swap or a gain shows. */
inline juce::AudioBuffer<float> testSignal (int channels, double sampleRate, double seconds)
{
    const auto length = static_cast<int> (std::lround (sampleRate * seconds));
    juce::AudioBuffer<float> audio (channels, length);
    juce::Random random (7);
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            const auto x = 0.2 * std::sin (twoPi * 330.0 * (c + 1) * t) + 0.1 * std::sin (twoPi * 2500.0 * t)
                         + 0.02 * (random.nextDouble() * 2.0 - 1.0);
            audio.setSample (c, i, static_cast<float> (x));
        }
    return audio;
}

/** The largest |gain * expected - actual| over all samples; infinite when the shapes differ. */
inline double maxDifference (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, double gain = 1.0)
{
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        return HUGE_VAL;
    double worst = 0.0;
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (gain * expected.getSample (c, i) - actual.getSample (c, i)));
    return worst;
}

/** RMS in dB over all channels of samples [start, end). */
inline double rmsDb (const juce::AudioBuffer<float>& audio, int start, int end)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            sum += static_cast<double> (audio.getSample (c, i)) * audio.getSample (c, i);
    return 10.0 * std::log10 (sum / (audio.getNumChannels() * (end - start)) + 1e-30);
}

} // namespace cvn::test
