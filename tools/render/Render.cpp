// Renders audio through the built VST3 module, as a host would: cvn_render BUNDLE OUTPUT.wav [INPUT.wav]
// Without an input file it renders a generated test clip (plucked chord over a kick pattern).

#include "PluginHost.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// Synthesises a stereo clip that is the same on each run. The kick envelope restarts every 0.5 s
// and the chord envelope every 2 s, while the chord's phase follows the running time t. The layers
// peak at no more than 0.6 + 4 × 0.08 + 0.01 = 0.93, so the clip stays below full scale.
juce::AudioBuffer<float> testClip (double seconds)
{
    const auto length = static_cast<int> (seconds * kSampleRate);
    juce::AudioBuffer<float> clip (2, length);
    clip.clear();

    const double chord[] = { 110.0, 164.81, 220.0, 277.18 };
    // The fixed seed makes the noise repeat exactly, so two renders of the clip can be compared.
    juce::Random random (17);

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / kSampleRate;
        const auto beat = std::fmod (t, 0.5);
        // The sine's frequency factor falls from 45 + 90 = 135 towards 45 as the beat goes on,
        // which gives the drum its downward sweep.
        const auto kick = 0.6 * std::exp (-beat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (45.0 + 90.0 * std::exp (-beat * 40.0)) * beat);
        const auto bar = std::fmod (t, 2.0);
        double pad = 0.0;
        for (const auto f : chord)
            pad += 0.08 * std::exp (-bar * 1.5) * std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        const auto hiss = 0.01 * (random.nextDouble() * 2.0 - 1.0);

        clip.setSample (0, i, static_cast<float> (kick + pad + hiss));
        // The noise is subtracted here and added on the left, so it differs between the channels
        // and cancels in a mono sum.
        clip.setSample (1, i, static_cast<float> (kick + 0.9 * pad - hiss));
    }
    return clip;
}

bool readInput (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // AudioBuffer counts samples in int, so a longer file is refused here, before the cast below
    // could overflow.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    audio.setSize (2, static_cast<int> (reader->lengthInSamples));
    // With both channel flags set, a mono file fills both channels of the buffer.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return true;
}

// Returns the process exit code: 2 for wrong usage, 1 when loading, reading or writing fails, 0 on
// success.
int run (const juce::StringArray& args)
{
    if (args.size() < 2)
    {
        std::cerr << "usage: cvn_render BUNDLE.vst3 OUTPUT.wav [INPUT.wav]\n";
        return 2;
    }

    juce::String error;
    auto plugin = cvn::host::loadVst3 (juce::File (args[0]), kSampleRate, kBlockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cvn_render: " << error << "\n";
        return 1;
    }

    juce::AudioBuffer<float> audio;
    if (args.size() > 2)
    {
        if (! readInput (juce::File (args[2]), audio))
        {
            std::cerr << "cvn_render: cannot read " << args[2] << "\n";
            return 1;
        }
    }
    else
    {
        audio = testClip (6.0);
    }

    plugin->setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
    // Preparation comes before the latency is queried below, because a plugin may only settle its
    // latency once it knows the rate and block size.
    plugin->prepareToPlay (kSampleRate, kBlockSize);

    // Run the clip followed by the latency, then drop the latency so the output lines up with the input.
    const auto latency = plugin->getLatencySamples();
    const auto length = audio.getNumSamples();
    juce::AudioBuffer<float> work (2, length + latency);
    work.clear();
    for (int c = 0; c < 2; ++c)
        work.copyFrom (c, 0, audio, c, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < work.getNumSamples(); start += kBlockSize)
    {
        // The last block may be short: 288000 frames with no latency make 562 full blocks and one
        // of 256.
        const auto n = juce::jmin (kBlockSize, work.getNumSamples() - start);
        // This buffer refers to the memory of `work` instead of copying it, so processBlock
        // replaces the input with the output in place.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, start, n);
        plugin->processBlock (block, midi);
    }
    plugin->releaseResources();

    juce::AudioBuffer<float> output (2, length);
    for (int c = 0; c < 2; ++c)
        output.copyFrom (c, 0, work, c, latency, length);

    const juce::File outFile (args[1]);
    // A FileOutputStream opened on an existing file continues at its end, so an old render has to
    // go first.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (outFile), kSampleRate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, length))
    {
        std::cerr << "cvn_render: cannot write " << outFile.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "rendered " << length / kSampleRate << " s through " << plugin->getName() << " (latency "
              << latency << " samples) to " << outFile.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE must stay initialised for as long as the plugin exists; run() destroys its instance
    // before this object goes out of scope.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // Starts at 1 to skip the program name, so args[0] is the bundle.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
