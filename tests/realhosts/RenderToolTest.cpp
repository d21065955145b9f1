// corvane-render run as a user runs it, each result checked on the samples it wrote.

#include "DemoSignal.h"
#include "Scratch.h"
#include "WavOutput.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace cvn::test
{
namespace
{
    // Samples of silence expected at the start of a render made with --keep-latency.
    constexpr int kLatency = 64;

    juce::AudioBuffer<float> sine (int channels, double rate, double seconds, double hz, double amplitude)
    {
        juce::AudioBuffer<float> audio (channels, static_cast<int> (std::lround (rate * seconds)));
        // The phase is worked out from the sample index and not summed up step by step, so
        // rounding errors do not grow along the signal.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
        return audio;
    }

    // What kind of thing a path names, without following a link.
    mode_t kindOf (const juce::File& file)
    {
        // lstat() reports a symbolic link as a link, which the tests need to see that one was
        // kept. A path that does not exist gives 0, which equals none of the S_IF kinds, so a
        // vanished file fails the comparison.
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    // What is written into a FIFO, read on a thread of its own up to `stopAfter` bytes. Opened
    // here, so that a writer never waits for the thread, and the FIFO itself is read even if
    // something replaces it under its name.
    class FifoReader
    {
    public:
        // O_NONBLOCK lets the open return at once although no writer is there yet. With `keep`
        // false the bytes are counted and dropped.
        explicit FifoReader (const juce::File& fifo, size_t stopAfter = SIZE_MAX, bool keep = true)
            : fd (::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK)),
              thread ([this, stopAfter, keep]
                      {
                          std::vector<char> buffer (1 << 16);
                          // The limit is checked between reads, so one read may pass it: with a
                          // limit of 1 the thread ends after its first read, which may bring up to
                          // 65 536 bytes. The descriptor stays open after that, so a writer blocks
                          // on the full FIFO and does not get a broken pipe.
                          while (received.load() < stopAfter)
                          {
                              pollfd ready { fd, POLLIN, 0 };
                              if (::poll (&ready, 1, 20) <= 0)
                              {
                                  // Looked at only when the poll brought nothing within 20 ms, so
                                  // bytes still in the FIFO are read before the thread gives up.
                                  // It also ends the thread when no writer ever came.
                                  if (draining.load())
                                      break;
                                  continue;
                              }
                              const auto got = ::read (fd, buffer.data(), buffer.size());
                              if (got == 0)
                                  break; // the writer is done
                              // Covers a read that found nothing after all or was interrupted; the
                              // loop polls again.
                              if (got < 0)
                                  continue;
                              // Renders of over 100 MB are sent through here for their size alone,
                              // and need not be held in the test's memory.
                              if (keep)
                              {
                                  const std::lock_guard<std::mutex> hold (lock);
                                  data.append (buffer.data(), static_cast<size_t> (got));
                              }
                              received += static_cast<size_t> (got);
                          }
                      })
        {
        }

        // A std::thread that is still joinable when destroyed ends the whole process, so the join
        // has to happen on this path too.
        ~FifoReader() { release(); }

        // The order matters: the flag lets the thread finish, the join waits for it, and only then
        // is the descriptor it reads from closed. A second call finds nothing to join and fd at
        // -1, so calling all() before the destructor is fine.
        void release()
        {
            draining = true;
            if (thread.joinable())
                thread.join();
            if (fd >= 0)
                ::close (fd);
            fd = -1;
        }

        /** What came, once the writer has ended: what it left in the FIFO is read first. */
        juce::MemoryBlock all()
        {
            // Once the thread has been joined nobody else touches `data`, so it is returned
            // without taking the lock.
            release();
            return data;
        }

        // Atomic because tests read it while the thread is still adding to it. It is the final
        // count only after release().
        std::atomic<size_t> received { 0 };

    private:
        int fd;
        std::mutex lock;
        juce::MemoryBlock data;
        std::atomic<bool> draining { false };
        // Declared last so that it starts last: members are initialised in the order of their
        // declaration, and the thread uses the descriptor, the lock, the data and both atomics
        // from its first moment.
        std::thread thread;
    };

    // The tool running in the background, for signals and FIFOs.
    class Running
    {
    public:
        // Takes the arguments by value because the tool's path is put in front of them. The log
        // file already exists here, as member initialisers run before the constructor's body.
        Running (juce::StringArray args, const juce::File& folder)
        {
            args.insert (0, CVN_RENDER_TOOL);
            pid = spawnLogged (args, folder, log);
        }

        ~Running()
        {
            // True only when finish() has not run, for instance after a failed assertion left the
            // test early. The process is killed and then reaped, so neither a running tool nor a
            // zombie outlives the test, and its log is deleted after it has ended.
            if (pid > 0)
            {
                ::kill (pid, SIGKILL);
                finish();
            }
            log.deleteFile();
        }

        /** Waits until the tool has taken charge of interruptions (caught or blocked them, before
            which they would simply kill it), then until `condition` holds; false if it ended. */
        bool waitUntil (const std::function<bool()>& condition)
        {
            const auto statusFile = juce::File ("/proc/" + juce::String (pid) + "/status");
            // Reads one signal mask from the process's status file: the text between the label and
            // the end of the line, as hexadecimal. Signal n has bit n - 1.
            const auto mask = [&] (const char* line)
            {
                return statusFile.loadFileAsString().fromFirstOccurrenceOf (line, false, false).upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();
            };
            // SIGINT is 2 and SIGTERM is 15 on Linux, so this is 0x2 | 0x4000 = 0x4002.
            constexpr juce::int64 interrupts = (1 << (SIGINT - 1)) | (1 << (SIGTERM - 1));
            // The two masks are joined first, so one signal may be blocked and the other caught.
            // The loop needs no pause of its own because alive() sleeps.
            while (((mask ("SigBlk:") | mask ("SigCgt:")) & interrupts) != interrupts)
                if (! alive())
                    return false;
            while (! condition())
                if (! alive())
                    return false;
            return true;
        }

        /** Whether any of the tool's threads waits in a kernel function whose name holds `name`. */
        bool waitsIn (const juce::String& name) const
        {
            // Reads `wchan` of every thread, since the one that blocks need not be the main one.
            // The name is matched as a part, so a kernel function with something before or after
            // it still counts.
            for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
                if (task.getChildFile ("wchan").loadFileAsString().contains (name))
                    return true;
            return false;
        }

        // Sleeps 5 ms before looking, which paces the loops that call it. WNOHANG makes waitid()
        // return at once, and WNOWAIT leaves an ended process to be reaped, so that finish() can
        // still collect its status and memory use.
        bool alive() const
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            siginfo_t info {};
            // For a child that is still running waitid() succeeds and leaves si_pid at 0; for one
            // that has ended it fills in the pid.
            return ::waitid (P_PID, static_cast<id_t> (pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        }

        // To be called before finish(), which sets pid to -1: kill() takes -1 to mean every
        // process the user may signal.
        void signal (int number) { ::kill (pid, number); }

        /** Exit status (128 + signal when killed) and the largest resident size, in kB. One that
            has not ended a minute after being told to stop is killed, so that a fault shows
            as a failure rather than as a hung suite. */
        std::pair<int, long> stop (int number)
        {
            signal (number);
            // The body is empty because alive() does the waiting: 12 000 turns of 5 ms are about
            // 60 seconds. One killed after that returns 128 + 9 = 137, which no test here expects.
            for (int i = 0; i < 12000 && alive(); ++i) {}
            if (alive())
                signal (SIGKILL);
            return finish();
        }

        /** Exit status (128 + signal when killed) and the largest resident size, in kB. */
        std::pair<int, long> finish()
        {
            rusage usage {};
            if (pid > 0 && ! reaped)
            {
                // wait4() is repeated when a signal to the test process cuts it short. It gives
                // the resource use of this one child, where ru_maxrss is in kB on Linux.
                while (::wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR) {}
                reaped = true;
                maxRss = usage.ru_maxrss;
            }
            // The kernel may give the number to another process once this one is reaped, so it is
            // forgotten here and the destructor will not kill it. The status and memory use are
            // kept, and a second call returns them again.
            pid = -1;
            return { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), maxRss };
        }

        juce::String output() const { return log.loadFileAsString(); }

    private:
        // Created before the constructor's body runs, which hands it to spawnLogged().
        juce::File log = juce::File::createTempFile (".log");
        pid_t pid = -1;
        int status = 0;
        long maxRss = 0;
        bool reaped = false;
    };
} // namespace

// Googletest makes a new fixture for each test, so each has its own scratch folder. The tool runs
// with that folder as its working folder, which is why a plain "in.wav" in the arguments and
// scratch / "in.wav" in the test are the same file.
class RenderTool : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    Scratch scratch;

    /** Runs the tool with `args`, and with `environment` (NAME=VALUE) added to this process's. */
    ProcessResult tool (juce::StringArray args, const juce::StringArray& environment = {}) const
    {
        // `env` sets the NAME=VALUE words that stand before the command for that one run, so the
        // test's own environment stays as it is. With none given it just starts the tool.
        juce::StringArray command { "env" };
        command.addArray (environment);
        command.add (CVN_RENDER_TOOL);
        command.addArray (args);
        return runProcess (command, scratch.folder);
    }

    Wav rendered (const juce::String& name) const
    {
        // ADD_FAILURE marks the test as failed without leaving it. The caller then gets an empty
        // Wav, so its next comparisons run on no audio.
        auto wav = readWav (scratch / name);
        if (! wav)
            ADD_FAILURE() << name << " is missing or not a WAV file";
        return wav.value_or (Wav {});
    }

    /** A request the tool must refuse: its exit status, and what its message must mention. */
    struct Refusal
    {
        juce::StringArray args;
        int exitCode;
        juce::StringArray mentions;
    };

    /** Runs a request that must be refused; what it leaves behind is for the caller to check. */
    void expectRefused (const Refusal& request) const
    {
        // These are EXPECT checks, so a wrong exit status does not hide missing words, and every
        // missing word is reported along with the whole output.
        const auto result = tool (request.args);
        EXPECT_EQ (result.exitCode, request.exitCode) << result.output;
        for (const auto& m : request.mentions)
            EXPECT_TRUE (result.output.contains (m)) << m << " missing from: " << result.output;
    }
};

TEST_F (RenderTool, OutputLinesUpWithTheInputAtItsOwnRateAndChannelCount)
{
    struct Case
    {
        int channels;
        double rate;
        juce::StringArray args;
        double gain; // expected output = gain * input
    };
    // A level of -6 dB is a gain of 10^(-0.3), about 0.501. The two bypass rows ask for a level or
    // equaliser change as well and still expect a gain of 1, so the bypass has to win over the
    // other settings. With blocks of 4 096 the 144 000 frames at 96 kHz end in a short block of
    // 640.
    const Case cases[] = {
        { 2, 48000.0, {}, 1.0 },
        { 1, 48000.0, {}, 1.0 },
        { 2, 96000.0, {}, 1.0 },
        { 1, 44100.0, { "--block", "7" }, 1.0 },
        { 2, 48000.0, { "--set", "master.level=-6" }, std::pow (10.0, -6.0 / 20.0) },
        { 2, 96000.0, { "--set", "master.level=-6 dB", "--block", "4096" }, std::pow (10.0, -6.0 / 20.0) },
        { 2, 48000.0, { "--bypass", "--set", "master.level=-20" }, 1.0 },
        { 1, 48000.0, { "--set", "bypass=on", "--set", "eq.low.gain=+12dB" }, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels at " + juce::String (c.rate) + " Hz " + c.args.joinIntoString (" "));
        const auto input = testSignal (c.channels, c.rate, 1.5);
        writeWav (scratch / "in.wav", input, c.rate);

        auto args = c.args;
        args.addArray (juce::StringArray { "--in", "in.wav", "--out", "out.wav" });
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ((scratch / "out.wav").getFullPathName())) << result.output;

        const auto out = rendered ("out.wav");
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_TRUE (out.isFloat);
        EXPECT_EQ (out.bits, 32);
        // At unity gain the samples must come back bit for bit, in their own places, so a shift by
        // even one sample shows. With a gain applied, 1e-6 leaves room for float rounding.
        EXPECT_LE (maxDifference (input, out.samples, c.gain), c.gain == 1.0 ? 0.0 : 1e-6);
    }
}

TEST_F (RenderTool, ParameterTextsInTheirOwnUnitsChangeTheLevelAsExpected)
{
    struct Case
    {
        juce::StringArray settings;
        double hz, amplitude;
        double changeDb, toleranceDb;
    };
    // The gate's row plays 0.03, about -30.5 dB at its peak and so some 10 dB under the threshold
    // of -20. The equaliser rows put the sine exactly on the band's centre, where the whole gain
    // applies.
    const Case cases[] = {
        // A bell at its own centre frequency.
        { { "eq.high_mid.freq=2.5k", "eq.high_mid.gain=+6dB" }, 2500.0, 0.1, 6.0, 0.25 },
        { { "eq.low_mid.freq=500 Hz", "eq.low_mid.gain=-9 dB", "eq.low_mid.q=2" }, 500.0, 0.1, -9.0, 0.25 },
        // 4:1 above -30 dB with a hard knee: the detector (mean of peak and RMS) reads the
        // 0.5 sine at -7.4 dB, so three quarters of the 22.6 dB above threshold come off.
        { { "compressor.threshold=-30", "compressor.ratio=4:1", "compressor.knee=0 dB" }, 1000.0, 0.5, -16.95, 0.3 },
        // A sine below the gate's threshold is turned down by the range once the gate closes.
        { { "gate.threshold=-20", "gate.range=40dB", "gate.release=50ms" }, 1000.0, 0.03, -40.0, 0.3 },
        { { "master.level=-inf" }, 1000.0, 0.5, -300.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        const auto input = sine (2, 48000.0, 2.0, c.hz, c.amplitude);
        writeWav (scratch / "in.wav", input, 48000.0);

        juce::StringArray args { "--in", "in.wav", "--out", "out.wav" };
        for (const auto& s : c.settings)
            args.addArray (juce::StringArray { "--set", s });
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // The settled last half second.
        const auto out = rendered ("out.wav");
        const auto n = input.getNumSamples();
        // Of 96 000 samples this measures 72 000 to 95 999, after attack and release have done
        // their work. Each of the frequencies used fits a whole number of cycles into that half
        // second, 500 of them at 1 kHz, so the phase does not sway the RMS.
        const auto change = rmsDb (out.samples, n * 3 / 4, n) - rmsDb (input, n * 3 / 4, n);
        // A tolerance of 0 marks the muted row: all of the output must be exactly zero, from the
        // first sample, and the -300 in its row is not compared with anything.
        if (c.toleranceDb == 0.0)
            EXPECT_EQ (out.samples.getMagnitude (0, n), 0.0f);
        else
            EXPECT_NEAR (change, c.changeDb, c.toleranceDb);
    }
}

TEST_F (RenderTool, KeepLatencyDelaysTheOutputAsAHostHearsIt)
{
    const auto input = testSignal (2, 48000.0, 1.0);
    writeWav (scratch / "in.wav", input, 48000.0);
    const auto result = tool ({ "--in", "in.wav", "--out", "out.wav", "--keep-latency" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = rendered ("out.wav");
    // Fatal, because the loop below reads the output by the input's length. Equal lengths also
    // mean that the input's last 64 samples are not in the file.
    ASSERT_EQ (out.samples.getNumSamples(), input.getNumSamples());
    // The first input sample lands at index 64, so indices 0 to 63 must be exactly silent.
    EXPECT_EQ (out.samples.getMagnitude (0, kLatency), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = kLatency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.samples.getSample (c, i), input.getSample (c, i - kLatency)) << "channel " << c << ", sample " << i;
}

TEST_F (RenderTool, WritesIntegerFormatsOnRequest)
{
    const auto input = testSignal (2, 48000.0, 0.5);
    writeWav (scratch / "in.wav", input, 48000.0);
    for (const auto bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto result = tool ({ "--in", "in.wav", "--out", "out.wav", "--bits", juce::String (bits) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto out = rendered ("out.wav");
        EXPECT_EQ (out.bits, bits);
        EXPECT_FALSE (out.isFloat);
        // Full scale is 2^(bits - 1) steps, so one step is 2^-15 at 16 bits and 2^-23 at 24 bits.
        EXPECT_LE (maxDifference (input, out.samples), std::ldexp (1.0, 1 - bits)); // within one step
    }
}

TEST_F (RenderTool, SavedStateRendersTheSameAgain)
{
    const auto input = testSignal (2, 48000.0, 1.0);
    writeWav (scratch / "in.wav", input, 48000.0);

    // Renders and saves the state in one run. The second run takes all its settings from that
    // state, and the third changes just the ratio on top of it.
    auto first = tool ({ "--in", "in.wav", "--out", "first.wav", "--save-state", "strip.state",
                         "--set", "compressor.threshold=-30", "--set", "compressor.ratio=4:1",
                         "--set", "eq.low.gain=+4dB", "--set", "saturation.mix=40%", "--set", "master.level=-2" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    auto again = tool ({ "--in", "in.wav", "--out", "again.wav", "--state", "strip.state" });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    auto changed = tool ({ "--in", "in.wav", "--out", "changed.wav", "--state", "strip.state", "--set", "compressor.ratio=1:1" });
    ASSERT_EQ (changed.exitCode, 0) << changed.output;

    const auto a = rendered ("first.wav"), b = rendered ("again.wav"), c = rendered ("changed.wav");
    // Shows that the settings really change the sound; without this, two renders that both ignored
    // them would also be equal.
    EXPECT_GT (maxDifference (input, a.samples), 0.05);
    EXPECT_EQ (maxDifference (a.samples, b.samples), 0.0);
    EXPECT_GT (maxDifference (a.samples, c.samples), 0.05); // --set applies on top of the state
}

TEST_F (RenderTool, RendersTheBuiltInDemoWithNothingElse)
{
    struct Case
    {
        juce::StringArray args;
        double rate, seconds;
    };
    // Neither row names an output, so the tool's own choice of demo-corvane.wav is tested as well.
    // The second row asks for a rate other than the 48 kHz that the first one gets by default.
    const Case cases[] = {
        { { "--seconds", "3" }, 48000.0, 3.0 },
        { { "--rate", "44100", "--seconds", "2.5" }, 44100.0, 2.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        args.add ("--report");
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // Neutral settings: the output is the demo itself, aligned.
        const auto out = rendered ("demo-corvane.wav");
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_EQ (maxDifference (render::demoSignal (c.rate, c.seconds), out.samples), 0.0);

        // The spaces between the words are part of the match, so a change to the report's columns
        // has to be made here too. Both peaks read -3.0 because neutral settings leave the demo
        // unchanged.
        for (const auto* line : { "input           peak -3.0 dBFS", "output          peak -3.0 dBFS", "gain reduction  0.0 dB",
                                  "gate closed", "x real time" })
            EXPECT_TRUE (result.output.contains (line)) << line << " missing from:\n" << result.output;
        EXPECT_FALSE (result.output.containsChar ('\r')) << "a progress bar without a terminal";
    }
}

TEST_F (RenderTool, SnapshotShowsTheFaceplateWithLiveMetersAtTheAskedWidth)
{
    // Faceplate pixels: the centres of a segment in each meter column, and the step between segments.
    const auto segmentCentre = [] (int column, int segment) { return juce::Point<int> (1267 + 43 * column, 889 - 17 * segment); };
    // The tolerance holds for each channel by itself, unlike a sum over the three: with 24, a
    // colour that is 24 off in all of them still matches.
    const auto near = [] (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    };
    const juce::Colour enamel { 0xff113f3c }, unlit { 0xff28211b };

    for (const auto width : { 768, 2304 })
    {
        SCOPED_TRACE (width);
        const auto result = tool ({ "--snapshot", "editor.png", "--width", juce::String (width), "--seconds", "4" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (scratch.listing(), juce::StringArray { "editor.png" }) << "a picture alone writes no audio";

        const auto image = juce::ImageFileFormat::loadFrom (scratch / "editor.png");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), width);
        // The picture keeps the faceplate's 3:2 shape: 768 by 512 and 2 304 by 1 536.
        EXPECT_EQ (image.getHeight(), width * 2 / 3);

        // Face positions are given for a faceplate 1 536 wide. Column 1, segment 1 is (1310, 872)
        // there and (655, 436) in a picture 768 wide.
        const auto scale = width / 1536.0;
        const auto at = [&] (juce::Point<int> face) { return image.getPixelAt (juce::roundToInt (face.x * scale), juce::roundToInt (face.y * scale)); };

        // The demo peaks at -3 dBFS: each column lit from the floor up through the mixing range, never the top.
        for (int column = 0; column < 2; ++column)
        {
            int lit = 0;
            // Counts up from the lowest segment and stops at the first dark one, so a gap in the
            // column ends the count. The limit of 40 keeps it on the meter when all segments are
            // lit.
            while (lit < 40 && ! near (at (segmentCentre (column, lit)), unlit, 24))
                ++lit;
            EXPECT_GE (lit, 24) << "column " << column;
            // Segment 39 is the top one of the 40.
            EXPECT_TRUE (near (at (segmentCentre (column, 39)), unlit, 24)) << "column " << column;
        }

        int enamelPixels = 0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                enamelPixels += near (image.getPixelAt (x, y), enamel, 16) ? 1 : 0;
        // A step of 4 both ways looks at one pixel in 16, and a tenth of those must be enamel: at
        // 768 by 512 that is 24 576 pixels looked at, and more than 2 457 of them must match.
        EXPECT_GT (enamelPixels, image.getWidth() * image.getHeight() / 16 / 10) << "under a tenth of the faceplate is enamel";
    }
}

TEST_F (RenderTool, SnapshotLetteringIsTheSameWhateverFontsTheMachineHas)
{
    // The framework looks for fonts where JUCE_FONT_PATH says, so one machine can play one with
    // no fonts at all and one with every font it has (on a machine set up by scripts/setup,
    // DejaVu and Liberation among them).
    const auto none = scratch / "no-fonts";
    // The folder has to exist and be empty, so that it stands for a machine without fonts and not
    // for a wrong path.
    ASSERT_TRUE (none.createDirectory());

    for (const auto& [fonts, picture] : { std::pair { none.getFullPathName(), "bare.png" }, std::pair { juce::String ("/usr/share/fonts"), "all.png" } })
    {
        const auto result = tool ({ "--snapshot", picture, "--width", "1152", "--seconds", "2" }, { "JUCE_FONT_PATH=" + fonts });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    juce::MemoryBlock bare, all;
    // Both loads are asserted because two blocks left empty by missing files would compare as
    // equal.
    ASSERT_TRUE ((scratch / "bare.png").loadFileAsData (bare));
    ASSERT_TRUE ((scratch / "all.png").loadFileAsData (all));
    // The files are compared byte for byte. That works because both runs play the same demo for
    // the same time at the same width.
    EXPECT_TRUE (bare == all) << "the editor's picture depends on the fonts installed";
}

TEST_F (RenderTool, RefusesBadRequestsAndWritesNothing)
{
    const auto input = testSignal (2, 48000.0, 0.5);
    writeWav (scratch / "in.wav", input, 48000.0);
    writeWav (scratch / "quad.wav", testSignal (4, 48000.0, 0.1), 48000.0);
    (scratch / "notes.wav").replaceWithText ("not audio");
    (scratch / "junk.state").replaceWithText ("not a state");
    (scratch / "out.wav").replaceWithText ("an earlier result");
    // Taken after all the inputs are in place, so that anything a refused request adds or removes
    // shows up against it.
    const auto before = scratch.listing();

    // The exit status is 2 where the request itself is wrong, such as an unknown identifier, a bad
    // value or options that do not go together, and 1 where a file cannot be read or written.
    // "./in.wav" is another spelling of the input, so comparing the two texts would not be enough
    // to catch it. The widths tried lie one outside each end of 768 to 2304.
    const Refusal cases[] = {
        { { "--in", "in.wav", "--out", "out.wav", "--set", "compressor.rate=4:1" }, 2, { "compressor.rate", "compressor.ratio", "master.level", "bypass" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "compressor.ratio=fast" }, 2, { "\"fast\"", "compressor.ratio" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "master.level=loud" }, 2, { "\"loud\"", "master.level" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "bypass=maybe" }, 2, { "\"maybe\"", "bypass" } },
        { { "--in", "missing.wav", "--out", "out.wav" }, 1, { "missing.wav" } },
        { { "--in", "in.wav", "--out", "./in.wav" }, 2, { "overwrite", "in.wav" } },
        { { "--in", "notes.wav", "--out", "out.wav" }, 1, { "notes.wav" } },
        { { "--in", "quad.wav", "--out", "out.wav" }, 1, { "4 channels", "quad.wav" } },
        { { "--in", "in.wav", "--out", "no/such/folder/out.wav" }, 1, { "no/such/folder" } },
        { { "--in", "in.wav", "--out", "out.wav", "--state", "junk.state" }, 1, { "junk.state" } },
        { { "--in", "in.wav", "--out", "out.wav", "--bits", "20" }, 2, { "--bits" } },
        { { "--in", "in.wav", "--out", "out.wav", "--rate", "96000" }, 2, { "--rate" } },
        { { "--in", "in.wav", "--out", "out.wav", "--gain", "3" }, 2, { "--gain" } },
        { { "--snapshot", "editor.png", "--width", "767" }, 2, { "--width", "768", "2304" } },
        { { "--snapshot", "editor.png", "--width", "2305" }, 2, { "--width" } },
        { { "--in", "in.wav", "--out", "out.wav", "--width", "1152" }, 2, { "--snapshot" } },
        { { "--in", "in.wav", "--snapshot", "in.wav" }, 2, { "in.wav" } },
        { { "--in", "in.wav", "--snapshot", "no/such/folder/editor.png" }, 1, { "no/such/folder" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        expectRefused (c);
        EXPECT_EQ (scratch.listing(), before);
        // The listing holds names only, so the text is checked too: an output emptied before the
        // refusal would still be listed.
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), "an earlier result");
        EXPECT_EQ (maxDifference (input, rendered ("in.wav").samples), 0.0);
    }
}

} // namespace cvn::test

namespace cvn::test
{

TEST_F (RenderTool, OutputIntoAFifoOrDeviceGoesInPlaceAndALinkIsFollowedNotReplaced)
{
    const auto input = testSignal (2, 48000.0, 0.5);
    writeWav (scratch / "in.wav", input, 48000.0);
    const auto elsewhere = scratch / "elsewhere";
    elsewhere.createDirectory();

    // A FIFO, read as the tool writes it.
    ASSERT_EQ (::mkfifo ((scratch / "out.fifo").getFullPathName().toRawUTF8(), 0644), 0);
    {
        // The reader has the FIFO open before the tool starts; otherwise the tool's open for
        // writing would wait for a reader. all() comes after the tool has ended and so returns the
        // whole stream.
        FifoReader reader (scratch / "out.fifo");
        const auto result = tool ({ "--in", "in.wav", "--out", "out.fifo" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        const auto wav = readWav (reader.all());
        ASSERT_TRUE (wav.has_value()) << "no WAV came through the FIFO";
        EXPECT_EQ (maxDifference (input, wav->samples), 0.0);
        // Writing a temporary file and renaming it over the output would leave an ordinary file
        // under this name.
        EXPECT_EQ (kindOf (scratch / "out.fifo"), S_IFIFO);
    }

    // A character device: a private null device when allowed to make one, else the system's,
    // which only root could replace, so that a fault can never harm it.
    const auto device = ::geteuid() == 0 ? scratch / "null" : juce::File ("/dev/null");
    if (::geteuid() == 0)
    {
        // Major 1, minor 3 is the null device on Linux. Making a device node takes root, hence the
        // check before it.
        ASSERT_EQ (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)), 0);
    }
    {
        const auto result = tool ({ "--in", "in.wav", "--out", device.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (kindOf (device), S_IFCHR);
    }

    // Links to an earlier result and to a file not made yet: the file behind is written, the link stays.
    elsewhere.getChildFile ("earlier.wav").replaceWithText ("an earlier result");
    for (const auto* target : { "earlier.wav", "new.wav" })
    {
        SCOPED_TRACE (target);
        const auto link = scratch / "link.wav";
        // symlink() fails if the name is taken, so the link from the turn before has to go first.
        // Deleting it leaves the file it points to.
        link.deleteFile();
        // A relative target is looked up from the folder the link is in, here the scratch folder.
        // For "new.wav" the link dangles until the tool creates the file behind it.
        ASSERT_EQ (::symlink ((juce::String ("elsewhere/") + target).toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        const auto result = tool ({ "--in", "in.wav", "--out", "link.wav" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (kindOf (link), S_IFLNK);
        // Read from the target's own path and not through the link, so it is certain that the
        // audio went into the file behind.
        EXPECT_EQ (maxDifference (input, rendered (juce::String ("elsewhere/") + target).samples), 0.0);
    }

    auto expected = juce::StringArray { "elsewhere", "in.wav", "link.wav", "out.fifo" };
    if (::geteuid() == 0)
        expected.add ("null");
    // The arrays are compared element by element, and "null" has just been added at the end, so
    // the names are sorted first.
    expected.sort (false);
    EXPECT_EQ (scratch.listing(), expected) << "a stray or temporary file";
    // earlier.wav and new.wav. A temporary file made beside the link's target would be a third.
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
}

TEST_F (RenderTool, RefusesAudioFilesThatHoldLessThanTheyClaim)
{
    writeWav (scratch / "whole.wav", testSignal (2, 48000.0, 0.1), 48000.0); // 4 800 frames
    const auto whole = bytesOf (scratch / "whole.wav");
    // A frame is 8 bytes, two channels of 4-byte floats, so the audio takes 38 400 bytes and what
    // remains is the header. This holds as long as the audio is the last thing in the file.
    const auto headerBytes = whole.getSize() - 4800 * 8;
    // Writes the first `bytes` bytes of the whole file under a new name. The header is copied
    // unchanged and goes on claiming all 4 800 frames, unless a claim is given. `part` is a copy,
    // so one cut does not affect the next.
    const auto cut = [&] (const juce::String& name, size_t bytes, std::optional<juce::uint32> claimedDataBytes = {})
    {
        juce::MemoryBlock part (whole.getData(), bytes);
        // The length of the audio is the four bytes right before it, at the end of the header.
        if (claimedDataBytes)
            part.copyFrom (&*claimedDataBytes, static_cast<int> (headerBytes) - 4, 4);
        (scratch / name).replaceWithData (part.getData(), part.getSize());
    };
    cut ("claims2GB.wav", 1004, 0x7ffffff0u); // 1 004 bytes whose header claims 2 GB
    cut ("cut250.wav", headerBytes + 250 * 8); // 250 of the 4 800 frames it claims
    // The smallest shortage in whole frames: 8 bytes missing, 4 799 frames of 4 800 left.
    cut ("cutByOneFrame.wav", whole.getSize() - 8);
    (scratch / "out.wav").replaceWithText ("an earlier result");
    const auto before = scratch.listing();

    for (const auto* name : { "claims2GB.wav", "cut250.wav", "cutByOneFrame.wav" })
    {
        SCOPED_TRACE (name);
        const auto result = runProcess ({ CVN_RENDER_TOOL, "--in", name, "--out", "out.wav" }, scratch.folder, 60);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains ("cut short") && result.output.contains (name)) << result.output;
        EXPECT_EQ (scratch.listing(), before);
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), "an earlier result");
    }
}

TEST_F (RenderTool, LongRendersStreamInBoundedMemory)
{
    // Five minutes of stereo float take 115 MB held whole, and were held three times over.
    struct Case
    {
        juce::StringArray args;
        juce::int64 frames;
    };
    const Case cases[] = {
        { { "--seconds", "300" }, 300 * 48000 },
        { { "--in", "long.wav", "--bits", "24" }, 300 * 48000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // The long input is made by the tool itself, and only when the row that reads it comes up.
        if (c.args.contains ("long.wav") && ! (scratch / "long.wav").exists())
        {
            ASSERT_EQ (tool ({ "--seconds", "300", "--out", "long.wav" }).exitCode, 0);
        }

        (scratch / "out.fifo").deleteFile();
        ASSERT_EQ (::mkfifo ((scratch / "out.fifo").getFullPathName().toRawUTF8(), 0644), 0);
        // Opened before the tool starts so that its open does not wait. The bytes are only
        // counted, as keeping them would put the same 115 MB into the test process.
        FifoReader counter (scratch / "out.fifo", SIZE_MAX, false);
        auto args = c.args;
        args.addArray (juce::StringArray { "--out", "out.fifo" });
        Running run (args, scratch.folder);
        // Waits for the tool to end by itself; the counter's thread meanwhile empties the FIFO,
        // without which the tool would block for good once it was full.
        const auto [exitCode, maxRssKb] = run.finish();
        counter.release();
        EXPECT_EQ (exitCode, 0) << run.output();
        // 102 400 kB is about 105 MB, less than the 115.2 MB that the float signal takes, so a
        // tool that held it whole even once would fail.
        EXPECT_LT (maxRssKb, 100 * 1024) << "kB resident at the most";
        // Two channels of 3 bytes at 24 bits, or of 4 bytes as float.
        const auto frameBytes = c.args.contains ("24") ? 6 : 8;
        // A 44-byte header and then the frames: 115 200 044 bytes for float and 86 400 044 for 24
        // bits. The count is read after release(), when the thread can no longer change it.
        EXPECT_EQ (counter.received.load(), 44 + static_cast<size_t> (c.frames * frameBytes));
    }
}

TEST_F (RenderTool, AnHourOfDemoAtTheHighestRateAnnouncesEveryFrame)
{
    // 2 764 800 000 frames: more than an int counts.
    EXPECT_EQ (render::DemoSignal (768000.0, 3600.0).length(), juce::int64 { 2'764'800'000 });

    // Through a FIFO, the header comes first: read it, then stop the render.
    ASSERT_EQ (::mkfifo ((scratch / "out.fifo").getFullPathName().toRawUTF8(), 0644), 0);
    // A limit of 1 makes the reader stop after its first read while keeping the FIFO open. The
    // tool soon fills it and blocks, so the hour of audio is not rendered before the signal
    // arrives.
    FifoReader reader (scratch / "out.fifo", 1);
    Running run ({ "--rate", "768000", "--seconds", "3600", "--out", "out.fifo" }, scratch.folder);
    ASSERT_TRUE (run.waitUntil ([&] { return reader.received.load() > 0; })) << run.output();
    // The tool has to end by its own hand: a SIGTERM that simply killed it would give 128 + 15 =
    // 143.
    EXPECT_EQ (run.stop (SIGTERM).first, 130) << run.output();

    const auto header = reader.all();
    // At 8 bytes a frame the audio would take 22 118 400 000 bytes, more than the 4 294 967 295 a
    // 32-bit size field can hold, hence the RF64 form.
    const auto expected = render::wavHeader (2, 768000.0, 32, 2'764'800'000);
    ASSERT_GE (header.getSize(), expected.getSize());
    // Only the header's length is compared, as samples may follow in the same read.
    EXPECT_EQ (juce::MemoryBlock (header.getData(), expected.getSize()), expected);
    juce::WavAudioFormat format;
    // The stream reads from `expected` without copying it, so `expected` must outlive the reader;
    // being declared earlier, it does. The last argument has the stream deleted if no reader can
    // be made, and otherwise the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> wav (format.createReaderFor (new juce::MemoryInputStream (expected, false), true));
    ASSERT_NE (wav, nullptr) << "an RF64 header the framework cannot read";
    EXPECT_EQ (wav->lengthInSamples, juce::int64 { 2'764'800'000 });
}

TEST_F (RenderTool, InterruptionsStopEveryPhaseAndLeaveNoFile)
{
    // Louder and louder, so that the snapshot plays all of it before its picture.
    auto rising = testSignal (2, 48000.0, 60.0);
    for (int c = 0; c < 2; ++c)
        rising.applyGainRamp (c, 0, rising.getNumSamples(), 0.1f, 1.0f);
    writeWav (scratch / "in.wav", rising, 48000.0);
    (scratch / "out.wav").replaceWithText ("an earlier result");
    for (const auto* fifo : { "in.fifo", "state.fifo", "out.fifo" })
        ASSERT_EQ (::mkfifo ((scratch / fifo).getFullPathName().toRawUTF8(), 0644), 0);
    const auto before = scratch.listing();
    // The render in progress sits in a hidden file with ".part-" in its name, which these tests
    // watch to see how far the tool has come.
    const auto temporaries = [this] { return scratch.folder.findChildFiles (juce::File::findFiles, false, ".*.part-*").size(); };

    struct Case
    {
        const char* phase;
        juce::StringArray args;
        int signal;
        // Asked again and again by waitUntil() until it says yes, so anything it does besides
        // looking has to be limited to the first call.
        std::function<bool (Running&)> reached;
    };
    // Any FIFO opened on the test's side stays open, without a byte, until the case ends.
    std::vector<int> heldOpen;
    // With O_NONBLOCK the test does not get stuck itself. O_RDWR on the input FIFO makes the test
    // a writer, so the tool's open succeeds and its read then waits for bytes that do not come.
    // O_RDONLY on the output FIFO lets the tool open it and write until it is full.
    const auto holdOpen = [&] (const char* fifo, int flags) { heldOpen.push_back (::open ((scratch / fifo).getFullPathName().toRawUTF8(), flags | O_NONBLOCK)); };
    const auto fullTemporary = [&] (juce::int64 size)
    {
        // `size` is captured by value because it is a parameter that is gone by the time the
        // returned function runs.
        return [&, size] (Running&)
        {
            for (const auto& f : scratch.folder.findChildFiles (juce::File::findFiles, false, ".*.part-*"))
                if (f.getSize() >= size)
                    return true;
            return false;
        };
    };
    // The names passed to waitsIn() are Linux kernel functions: wait_for_partner is where opening
    // a FIFO waits for its other end, pipe_read and pipe_write are where an empty or a full one
    // blocks. A temporary file of 1 MiB shows that rendering is under way. One of 44 + 60 * 48 000
    // * 8 = 23 040 044 bytes holds all the audio, so just the picture is left to do. One sample
    // per block slows the render enough to be caught.
    const Case cases[] = {
        { "opening a FIFO input nobody writes", { "--in", "in.fifo", "--out", "out.wav" }, SIGTERM,
          [] (Running& r) { return r.waitsIn ("wait_for_partner"); } },
        { "reading a FIFO input that never gets data", { "--in", "in.fifo", "--out", "out.wav" }, SIGINT,
          [&] (Running& r) { if (heldOpen.empty()) holdOpen ("in.fifo", O_RDWR); return r.waitsIn ("pipe_read"); } },
        { "reading a state that hangs", { "--in", "in.wav", "--out", "out.wav", "--state", "state.fifo" }, SIGTERM,
          [] (Running& r) { return r.waitsIn ("wait_for_partner"); } },
        { "rendering", { "--in", "in.wav", "--out", "out.wav", "--block", "1" }, SIGINT, fullTemporary (1 << 20) },
        { "writing into a FIFO nobody reads", { "--in", "in.wav", "--out", "out.fifo" }, SIGTERM,
          [&] (Running& r) { if (heldOpen.empty()) holdOpen ("out.fifo", O_RDONLY); return r.waitsIn ("pipe_write"); } },
        { "painting the snapshot", { "--in", "in.wav", "--out", "out.wav", "--snapshot", "editor.png", "--block", "1" }, SIGTERM,
          fullTemporary (44 + 60 * 48000 * 8) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        // The descriptors of the last case are closed but still listed, and a list that is not
        // empty would keep the next case from opening its FIFO.
        heldOpen.clear();
        Running run (c.args, scratch.folder);
        ASSERT_TRUE (run.waitUntil ([&] { return c.reached (run); })) << "never got there: " << run.output();
        const auto exitCode = run.stop (c.signal).first;
        // Closed only after the tool has ended. Closing them sooner would give it an end of file
        // or a broken pipe, and it might then stop for that reason and not because of the signal.
        for (const auto fd : heldOpen)
            ::close (fd);
        EXPECT_EQ (exitCode, 130) << run.output();
        EXPECT_TRUE (run.output().contains ("interrupted")) << run.output();
        EXPECT_EQ (temporaries(), 0);
        EXPECT_EQ (scratch.listing(), before);
        // This holds in the last case too, where the temporary file was already complete, so the
        // earlier result may be replaced only once the picture is done.
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), "an earlier result");
    }
}

} // namespace cvn::test

namespace cvn::test
{

TEST_F (RenderTool, FoldersAndSeveralInputsRenderEachFileOnItsOwn)
{
    struct Input
    {
        const char* name;
        int channels;
        double rate, seconds;
    };
    const Input inputs[] = { { "a.wav", 2, 48000.0, 1.0 }, { "b.wav", 1, 44100.0, 0.7 }, { "c.wav", 2, 96000.0, 0.5 } };
    const auto folder = scratch / "takes";
    folder.createDirectory();
    for (const auto& in : inputs)
        writeWav (folder.getChildFile (in.name), testSignal (in.channels, in.rate, in.seconds), in.rate);
    folder.getChildFile ("notes.wav").replaceWithText ("not audio");
    folder.getChildFile ("readme.txt").replaceWithText ("not an input at all");
    const auto whole = bytesOf (folder.getChildFile ("a.wav"));
    // Half of a.wav's bytes under a header that claims them all, so this file fails in its audio,
    // while notes.wav fails as no audio file at all.
    folder.getChildFile ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 2);

    struct Case
    {
        juce::StringArray args;
        juce::File outputs;
        int exitCode;
        juce::StringArray failed;
    };
    // The first row takes the whole folder: its two bad files make the exit status 1, yet the
    // three good ones must still be rendered. The second names no output folder, so the results go
    // to the working folder and not beside the inputs. The third has one good and one bad file
    // with a single job.
    const Case cases[] = {
        { { "--in", "takes", "--out-dir", "out", "--jobs", "2" }, scratch / "out", 1, { "notes.wav", "cut.wav" } },
        { { "--in", "takes/c.wav", "--in", "takes/a.wav", "--in", "takes/b.wav" }, scratch.folder, 0, {} },
        { { "--in", "takes/a.wav", "--in", "takes/notes.wav", "--out-dir", "one", "--jobs", "1" }, scratch / "one", 1, { "notes.wav" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = tool (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;

        juce::StringArray expected;
        for (const auto& in : inputs)
        {
            const auto source = folder.getChildFile (in.name);
            // contains() compares whole arguments, so "takes" matches just the row that gives the
            // folder, and the other rows are matched by "takes/a.wav" and the like.
            if (! c.args.contains ("takes") && ! c.args.contains ("takes/" + juce::String (in.name)))
                continue;
            const auto name = source.getFileNameWithoutExtension() + "-corvane.wav";
            expected.add (name);
            const auto out = readWav (c.outputs.getChildFile (name));
            ASSERT_TRUE (out.has_value()) << name;
            EXPECT_EQ (out->sampleRate, in.rate);
            EXPECT_EQ (maxDifference (testSignal (in.channels, in.rate, in.seconds), out->samples), 0.0) << name;
            EXPECT_TRUE (result.output.contains ("ok      " + source.getFullPathName())) << result.output;
        }
        for (const auto& name : c.failed)
            EXPECT_TRUE (result.output.contains ("FAILED  " + folder.getChildFile (name).getFullPathName())) << result.output;
        EXPECT_FALSE (result.output.contains ("readme.txt")) << result.output;

        // Nothing for the files that failed, and no temporary file left anywhere.
        juce::StringArray written;
        // The pattern is two patterns parted by a semicolon; ".*" brings in hidden files, so a
        // temporary one left behind would make the lists differ.
        for (const auto& f : c.outputs.findChildFiles (juce::File::findFiles, false, "*-corvane.wav;.*"))
            written.add (f.getFileName());
        written.sort (false);
        expected.sort (false);
        EXPECT_EQ (written, expected);
        // Clears the results away, so that no later row can pass on files an earlier one wrote.
        for (const auto& f : c.outputs.findChildFiles (juce::File::findFiles, false, "*-corvane.wav"))
            f.deleteFile();
    }
}

TEST_F (RenderTool, RefusesFolderRequestsThatCannotWorkAndWritesNothing)
{
    const auto folder = scratch / "takes";
    folder.createDirectory();
    writeWav (folder.getChildFile ("a.wav"), testSignal (2, 48000.0, 0.2), 48000.0);
    writeWav (folder.getChildFile ("b.wav"), testSignal (2, 48000.0, 0.2), 48000.0);
    (scratch / "a.aif").replaceWithText ("named like a.wav's output");
    (scratch / "empty").createDirectory();
    const auto before = scratch.listing();

    // takes/a.wav and a.aif would both be written to a-corvane.wav, so the pair is refused before
    // one can replace the other. The empty folder is the one row with status 1: the request is
    // sound but there is nothing in it to render.
    const Refusal cases[] = {
        { { "--in", "takes/a.wav", "--in", "takes/b.wav", "--out", "both.wav" }, 2, { "--out-dir" } },
        { { "--in", "takes", "--snapshot", "editor.png" }, 2, { "--snapshot" } },
        { { "--in", "takes", "--save-state", "strip.state" }, 2, { "--save-state" } },
        { { "--in", "takes/a.wav", "--in", "a.aif" }, 2, { "a-corvane.wav" } },
        { { "--in", "takes", "--out-dir", "takes", "--jobs", "0" }, 2, { "--jobs" } },
        { { "--in", "takes", "--jobs", "many" }, 2, { "--jobs" } },
        { { "--in", "takes/a.wav", "--out", "x.wav", "--out-dir", "out" }, 2, { "--out-dir" } },
        { { "--in", "takes", "--set", "compressor.rate=4:1" }, 2, { "compressor.rate" } },
        { { "--in", "empty" }, 1, { "no WAV or AIFF files" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        expectRefused (c);
        // Also shows that "out", named by --out-dir in one of the rows, has not been created.
        EXPECT_EQ (scratch.listing(), before);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
    }
}

TEST_F (RenderTool, AnInterruptionStopsEveryFileOfAFolderAndLeavesNoPartialFile)
{
    const auto folder = scratch / "takes";
    folder.createDirectory();
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        writeWav (folder.getChildFile (name), testSignal (2, 48000.0, 30.0), 48000.0);
    const auto out = scratch / "out";

    for (const auto signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signal);
        // One sample per block: slow enough to be caught with every file under way.
        Running run ({ "--in", "takes", "--out-dir", "out", "--jobs", "4", "--block", "1" }, scratch.folder);
        // Ready once four temporary files exist with more than 65 536 bytes each, which is about 8
        // 000 of the 1 440 000 frames in a file. With four jobs for four files all of them are
        // then in progress. Before the tool has made the folder the search finds nothing, and the
        // wait goes on.
        ASSERT_TRUE (run.waitUntil ([&]
        {
            int started = 0;
            for (const auto& f : out.findChildFiles (juce::File::findFiles, false, ".*.part-*"))
                started += f.getSize() > (1 << 16) ? 1 : 0;
            return started == 4;
        })) << run.output();
        EXPECT_EQ (run.stop (signal).first, 130) << run.output();
        EXPECT_TRUE (run.output().contains ("interrupted")) << run.output();
        // The folder itself may stay, but it must be empty. That also gives the second signal's
        // run a clean start.
        EXPECT_EQ (out.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0) << "a partial or temporary file";
    }
}

} // namespace cvn::test

namespace cvn::test
{

TEST_F (RenderTool, StreamsIntoAPipeOnStandardOutputWithTheMessagesAside)
{
    // The path is put in single quotes so that the shell takes it as one word. The shell returns
    // the status of `cat`, the last command of the pipe, so the checks on the text and the samples
    // are what show that the tool did its work.
    const auto result = runProcess ({ "sh", "-c", juce::String ("'") + CVN_RENDER_TOOL + "' --seconds 1 --report --out /dev/stdout | cat > piped.wav" },
                                    scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The tool's standard output goes into the pipe, so messages found here must have come another
    // way.
    EXPECT_TRUE (result.output.contains ("wrote /dev/stdout") && result.output.contains ("gain reduction")) << result.output;
    const auto wav = readWav (bytesOf (scratch / "piped.wav"));
    ASSERT_TRUE (wav.has_value()) << "not a WAV, or messages mixed into it";
    // 384 044 bytes, the header and one second of stereo float; a single character of a message in
    // the stream would make it longer.
    EXPECT_EQ ((scratch / "piped.wav").getSize(), 44 + 48000 * 8);
    EXPECT_EQ (maxDifference (render::demoSignal (48000.0, 1.0), wav->samples), 0.0);
}

} // namespace cvn::test
