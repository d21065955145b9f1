/*
 * Reads audio into memory, and writes WAV or raw bytes so that a failed write leaves the old file
 * in place. Both writers go through writeAtomically(), which checks the target with canWrite(),
 * lets a callback fill a temporary file and only then swaps it in. Failures come back as a false
 * or empty result with a message in error, which is left alone on success.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace cvn::render
{
namespace
{
    // Writes through `write` into a hidden temporary file beside `file`, then renames it.
    template <typename WriteFn>
    bool writeAtomically (const juce::File& file, juce::String& error, WriteFn&& write)
    {
        if (! canWrite (file, error))
            return false;

        // Deletes its file when it goes out of scope, so the early returns below leave nothing
        // behind.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (! stream->openedOk())
            {
                error = "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
                return false;
            }
            // The callback takes the stream by value, so the file is closed by the time it
            // returns. That has to happen before the rename, as some systems refuse to move an
            // open file.
            if (! write (std::move (stream)))
            {
                error = "cannot write " + file.getFullPathName() + " (is the disk full?)";
                return false;
            }
        }
        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "cannot replace " + file.getFullPathName();
            return false;
        }
        return true;
    }
} // namespace

std::optional<Audio> readAudio (const juce::File& file, std::optional<double> maxSeconds, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (! file.exists())
    {
        error = "no such input file: " + path;
        return std::nullopt;
    }
    if (file.isDirectory())
    {
        error = "the input is a folder, not an audio file: " + path;
        return std::nullopt;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open the input file: " + path;
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader takes over the stream, also when no format matches.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "not a WAV or AIFF file that can be read: " + path;
        return std::nullopt;
    }

    const auto channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || channels > 2)
    {
        error = "the input has " + juce::String (channels) + " channels; only mono and stereo are supported: " + path;
        return std::nullopt;
    }
    // Written as a negated range so that a NaN rate, which fails every comparison, is refused too.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0))
    {
        error = "the input's sample rate of " + juce::String (reader->sampleRate) + " Hz is not supported (8000 to 768000): " + path;
        return std::nullopt;
    }

    auto length = reader->lengthInSamples;
    // A limit of 0.5 s at 48000 Hz keeps 24000 samples; one beyond the end changes nothing. A zero
    // or negative limit is caught by the check below.
    if (maxSeconds)
        length = juce::jmin (length, static_cast<juce::int64> (std::llround (*maxSeconds * reader->sampleRate)));
    if (length < 1)
    {
        error = "the input holds no audio: " + path;
        return std::nullopt;
    }
    // Room for the latency flush after the input, in one buffer.
    if (length > std::numeric_limits<int>::max() - 65536)
    {
        error = "the input is too long to render in one go: " + path;
        return std::nullopt;
    }

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    // The length check above also makes the casts to int from here on lossless.
    audio.samples.setSize (channels, static_cast<int> (length));
    if (! reader->read (&audio.samples, 0, static_cast<int> (length), 0, true, channels > 1))
    {
        error = "the input file is damaged or cut short: " + path;
        return std::nullopt;
    }
    return audio;
}

bool canWrite (const juce::File& file, juce::String& error)
{
    // An existing file's own permission is asked for as well, because on POSIX systems the later
    // rename would need only the folder's.
    const auto folder = file.getParentDirectory();
    if (file.isDirectory())
        error = "cannot write " + file.getFullPathName() + ": it is a folder";
    else if (! folder.isDirectory())
        error = "cannot write " + file.getFullPathName() + ": no such folder " + folder.getFullPathName();
    else if (! folder.hasWriteAccess() || (file.exists() && ! file.hasWriteAccess()))
        error = "cannot write " + file.getFullPathName() + ": permission denied";
    else
        return true;
    return false;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, juce::String& error)
{
    return writeAtomically (file, error, [&] (std::unique_ptr<juce::FileOutputStream> stream)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        // createWriterFor returns null for a format it cannot write, such as an unsupported bit
        // depth, and then leaves the stream with the caller; hence the release only after this
        // check.
        if (writer == nullptr)
            return false;
        stream.release(); // now owned by the writer
        // The writer completes the header when it is destroyed; a short write shows in the size.
        const auto ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
        writer.reset();
        return ok;
    });
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& data, juce::String& error)
{
    return writeAtomically (file, error, [&] (std::unique_ptr<juce::FileOutputStream> stream)
    {
        // The stream buffers, so the status is read after the flush; otherwise a failure to write
        // the last bytes would go unseen.
        return stream->write (data.getData(), data.getSize()) && (stream->flush(), stream->getStatus().wasOk());
    });
}

} // namespace cvn::render
