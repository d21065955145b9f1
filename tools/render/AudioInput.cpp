/*
 * Turns a file, the demo signal or a buffer in memory into one kind of stream that a render reads
 * block by block and can start over. A regular file is opened in place; a FIFO or device is first
 * copied whole into an unnamed temporary file, then read through its descriptor. Opening checks
 * the header before any frame is handed out, and later reads pass through a wrapper that notices
 * data ending early. Each source keeps its own position, so the caller must not ask for more
 * frames than the length it was given.
 */
#include "AudioInput.h"

#include "DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cvn::render
{
namespace
{
    // Passes a stream through, noting any read that comes back short: the framework's readers
    // fill what a cut-short file lacks with silence and call it a success.
    class ShortReadWatch final : public juce::InputStream
    {
    public:
        explicit ShortReadWatch (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

        int read (void* destination, int bytes) override
        {
            // A request for 4096 bytes that yields 1000, or an error's negative count, sets the
            // mark; full reads afterwards do not unset it, only the owner does.
            const auto got = source->read (destination, bytes);
            cutShort = cutShort || got < bytes;
            return got;
        }
        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        bool cutShort = false;

    private:
        std::unique_ptr<juce::InputStream> source;
    };

    // One audio file opened through the framework's readers. Either `file` is the user's own file,
    // or it is a /proc/self/fd path to a copy that `spool` keeps alive, while `path` holds the
    // name shown in messages.
    class FileInput final : public AudioInput
    {
    public:
        FileInput (juce::File f, juce::String shownAs, std::optional<double> seconds)
            : file (std::move (f)), path (std::move (shownAs)), maxSeconds (seconds)
        {
        }

        ~FileInput() override
        {
            if (spool >= 0)
                ::close (spool);
        }

        /** Keeps `fd` open as long as the input: the file it reads is an unnamed copy. */
        void holdOpen (int fd) { spool = fd; }

        // Serves the first opening and each rewind alike: a new stream and reader are made, and
        // the header checks run again on them.
        bool open (juce::String& error)
        {
            auto stream = file.createInputStream();
            watch = nullptr;
            if (stream == nullptr)
            {
                error = "cannot open the input file: " + path;
                return false;
            }
            auto watched = std::make_unique<ShortReadWatch> (std::move (stream));
            // The raw pointer is taken before the move below, which leaves `watched` empty; from
            // then on the reader owns the object.
            watch = watched.get();

            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            reader.reset (formats.createReaderFor (std::move (watched)));
            if (reader == nullptr)
            {
                error = "not a WAV or AIFF file that can be read: " + path;
                return false;
            }

            const auto channelCount = static_cast<int> (reader->numChannels);
            if (channelCount < 1 || channelCount > 2)
            {
                error = "the input has " + juce::String (channelCount) + " channels; only mono and stereo are supported: " + path;
                return false;
            }
            // Written as a negated range so that a NaN rate, for which both comparisons are false,
            // is refused too.
            if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0))
            {
                error = "the input's sample rate of " + juce::String (reader->sampleRate) + " Hz is not supported (8000 to 768000): " + path;
                return false;
            }

            // Checked on the header alone, before a single frame is read or any memory reserved.
            const auto claimedBytes = reader->lengthInSamples * channelCount * static_cast<juce::int64> (reader->bitsPerSample / 8);
            // 1000 stereo frames of 16 bits claim 1000 * 2 * 2 = 4000 bytes, so a file of 3000
            // bytes is refused. The file size includes the header, so a shortfall smaller than
            // that passes here and is left to the check in read.
            if (claimedBytes > file.getSize())
            {
                error = "the input file is damaged or cut short: its header claims " + juce::String (reader->lengthInSamples)
                      + " frames, more than its " + juce::String (file.getSize()) + " bytes hold: " + path;
                return false;
            }

            frames = reader->lengthInSamples;
            // Cuts the length to the time asked for, rounded to the nearest frame: 1.5 seconds at
            // 44100 Hz is 66150 frames. A shorter file keeps its own length.
            if (maxSeconds)
                frames = juce::jmin (frames, static_cast<juce::int64> (std::llround (*maxSeconds * reader->sampleRate)));
            if (frames < 1)
            {
                error = "the input holds no audio: " + path;
                return false;
            }
            watch->cutShort = false; // the header's own reads may run to the end
            next = 0;
            return true;
        }

        int channels() const override { return static_cast<int> (reader->numChannels); }
        double sampleRate() const override { return reader->sampleRate; }
        juce::int64 length() const override { return frames; }

        bool read (juce::AudioBuffer<float>& block, int n, juce::String& error) override
        {
            const auto stereo = channels() > 1;
            if (! reader->read (&block, 0, n, next, true, stereo) || watch->cutShort)
            {
                error = "the input file is damaged or cut short after " + juce::String (next) + " of "
                      + juce::String (frames) + " frames: " + path;
                return false;
            }
            // Advanced only after success, so the message above counts the frames delivered
            // before: a failure in the third block of 512 reports 1024.
            next += n;
            return true;
        }

        // Opens the path again, which for a spooled copy works only because its descriptor is
        // still held.
        bool rewind (juce::String& error) override { return open (error); }

    private:
        juce::File file;
        juce::String path;
        std::optional<double> maxSeconds;
        int spool = -1;
        std::unique_ptr<juce::AudioFormatReader> reader;
        ShortReadWatch* watch = nullptr; // owned by the reader
        juce::int64 frames = 0, next = 0;
    };

    // stat follows symbolic links, so a link to a regular file counts as one. A path that cannot
    // be examined counts as not regular.
    bool isRegular (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    // Copies a FIFO or a device into an unnamed temporary file, which the framework's readers,
    // made for files they can seek in, can read; nothing of it outlives the process.
    int spoolToTemporaryFile (const juce::File& source, juce::String& error)
    {
        const auto fail = [&] (const juce::String& what)
        {
            error = what + " " + source.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return -1;
        };
        const auto in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fail ("cannot open the input file");
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        // The path given is the folder: O_TMPFILE makes a file in it without a name, which the
        // kernel frees once its last descriptor closes.
        const auto out = ::open (folder.toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (out < 0)
        {
            ::close (in);
            return fail ("cannot make a temporary copy of");
        }
        std::vector<char> buffer (1 << 20);
        for (;;)
        {
            const auto got = ::read (in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || ::write (out, buffer.data(), static_cast<size_t> (got)) != got)
            {
                // Zero means the input has ended, the one good way out, and `out` then goes to the
                // caller, who must close it. A negative count is a read error, a positive one a
                // write that fell short.
                const auto failed = got != 0;
                ::close (in);
                if (! failed)
                    return out;
                ::close (out);
                return fail ("cannot copy the input");
            }
        }
    }

    class DemoInput final : public AudioInput
    {
    public:
        DemoInput (double rate, double seconds) : demo (rate, seconds) {}

        int channels() const override { return 2; }
        double sampleRate() const override { return demo.sampleRate(); }
        juce::int64 length() const override { return demo.length(); }

        bool read (juce::AudioBuffer<float>& block, int n, juce::String&) override
        {
            demo.generate (block.getArrayOfWritePointers(), n);
            return true;
        }

        bool rewind (juce::String&) override
        {
            demo.rewind();
            return true;
        }

    private:
        DemoSignal demo;
    };

    // Holds a reference, not a copy: the buffer must outlive the input and keep its size while it
    // is read.
    class BufferInput final : public AudioInput
    {
    public:
        BufferInput (const juce::AudioBuffer<float>& a, double sampleRateOfA) : audio (a), rate (sampleRateOfA) {}

        int channels() const override { return audio.getNumChannels(); }
        double sampleRate() const override { return rate; }
        juce::int64 length() const override { return audio.getNumSamples(); }

        bool read (juce::AudioBuffer<float>& block, int n, juce::String&) override
        {
            for (int c = 0; c < channels(); ++c)
                block.copyFrom (c, 0, audio, c, next, n);
            next += n;
            return true;
        }

        bool rewind (juce::String&) override
        {
            next = 0;
            return true;
        }

    private:
        const juce::AudioBuffer<float>& audio;
        double rate;
        int next = 0;
    };
} // namespace

std::unique_ptr<AudioInput> openAudioFile (const juce::File& file, std::optional<double> maxSeconds, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (! file.exists())
    {
        error = "no such input file: " + path;
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = "the input is a folder, not an audio file: " + path;
        return nullptr;
    }
    if (isRegular (file))
    {
        auto input = std::make_unique<FileInput> (file, path, maxSeconds);
        return input->open (error) ? std::move (input) : nullptr;
    }
    // What remains is a FIFO, a device or the like. It is copied to its end before the header is
    // looked at, so even a small `maxSeconds` waits for the whole input.
    const auto copy = spoolToTemporaryFile (file, error);
    if (copy < 0)
        return nullptr;
    // Opening the /proc/self/fd path gives the reader a descriptor of its own at offset 0,
    // although the copying has left this one at the end.
    auto input = std::make_unique<FileInput> (juce::File ("/proc/self/fd/" + juce::String (copy)), path, maxSeconds);
    // From here the input owns the descriptor and closes it, also when open fails.
    input->holdOpen (copy);
    return input->open (error) ? std::move (input) : nullptr;
}

std::unique_ptr<AudioInput> openDemo (double sampleRate, double seconds) { return std::make_unique<DemoInput> (sampleRate, seconds); }

std::unique_ptr<AudioInput> openBuffer (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return std::make_unique<BufferInput> (audio, sampleRate);
}

} // namespace cvn::render
