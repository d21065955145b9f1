// What an open editor costs a host: loads the built VST3 module through the framework's VST3
// hosting, shows the editor in an X window on a private Xvfb, feeds audio blocks in real time
// (or none) and reports the process's CPU time over a window that starts once the editor has
// settled, so that start-up is left out, with each thread's share. --no-editor measures the
// same host with the module loaded and no window: the floor that the editor adds to. The
// pointer rests off the window (the user works elsewhere) unless --pointer puts it at a point
// of the window, in window pixels.
//
//   cvn_editor_load [--width W] [--seconds S] [--settle S] [--audio] [--no-editor] [--pointer X,Y] [--module PATH]

#include "PluginHost.h"
#include "VirtualDisplay.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
struct Options
{
    int width = 1152;
    double seconds = 20.0;
    double settle = 3.0;
    bool audio = false;
    bool editor = true;
    std::optional<juce::Point<int>> pointer;
    juce::String module = CVN_VST3_BUNDLE;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--audio")
            options.audio = true;
        else if (arg == "--no-editor")
            options.editor = false;
        else if (arg == "--width" && hasValue)
            options.width = juce::String (argv[++i]).getIntValue();
        else if (arg == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--settle" && hasValue)
            options.settle = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--module" && hasValue)
            options.module = argv[++i];
        else if (arg == "--pointer" && hasValue)
        {
            const auto xy = juce::StringArray::fromTokens (argv[++i], ",", {});

            if (xy.size() != 2)
                return false;

            options.pointer = juce::Point<int> (xy[0].getIntValue(), xy[1].getIntValue());
        }
        else
            return false;
    }

    return options.width > 0 && options.seconds > 0.0 && options.settle >= 0.0;
}

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

pid_t threadId()
{
    return static_cast<pid_t> (syscall (SYS_gettid));
}

/** CPU seconds of every thread of this process, by thread id: the first field of each
    thread's schedstat, its time on a CPU in nanoseconds. */
std::map<pid_t, double> threadSeconds()
{
    std::map<pid_t, double> seconds;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream stat ((task.getFullPathName() + "/schedstat").toStdString());
        double nanoseconds = 0.0;

        if (stat >> nanoseconds)
            seconds[task.getFileName().getIntValue()] = 1.0e-9 * nanoseconds;
    }

    return seconds;
}

/** A host's audio thread: 512-sample stereo blocks at 48 kHz, each due when its predecessor's
    time has passed. The signal is noise whose level swings between -36 and -6 dBFS twice a
    second, so that every meter keeps moving and the compressor works. One second of it is
    made in advance and played in a loop, as a host plays a file: the feed's own work stays
    out of the figures. */
class AudioFeed
{
public:
    explicit AudioFeed (juce::AudioPluginInstance& p) : plugin (p), signal (2, static_cast<int> (kRate))
    {
        juce::Random random (5);

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto phase = 2.0 * juce::MathConstants<double>::pi * 2.0 * i / kRate;
            const auto gain = static_cast<float> (std::pow (10.0, (-21.0 + 15.0 * std::sin (phase)) / 20.0));
            signal.setSample (0, i, gain * (2.0f * random.nextFloat() - 1.0f));
            signal.setSample (1, i, gain * (2.0f * random.nextFloat() - 1.0f));
        }
    }

    ~AudioFeed() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { id = threadId(); run(); });
    }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<pid_t> id { 0 };

    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        auto due = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (kBlock / kRate));
        int position = 0;

        while (running)
        {
            for (int done = 0; done < kBlock;)
            {
                const auto n = std::min (kBlock - done, signal.getNumSamples() - position);

                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, done, signal, c, position, n);

                done += n;
                position = (position + n) % signal.getNumSamples();
            }

            plugin.processBlock (buffer, midi);
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> signal;
    std::atomic<bool> running { false };
    std::thread thread;
};

} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: cvn_editor_load [--width W] [--seconds S] [--settle S] [--audio] [--no-editor] [--pointer X,Y] [--module PATH]\n");
        return 2;
    }

    std::string displayError;

    if (! cvn::test::ensureDisplay (displayError))
    {
        std::fprintf (stderr, "%s\n", displayError.c_str());
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::String error;
    auto plugin = cvn::host::loadVst3 (juce::File (options.module), AudioFeed::kRate, AudioFeed::kBlock, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    plugin->prepareToPlay (AudioFeed::kRate, AudioFeed::kBlock);
    AudioFeed feed (*plugin);

    if (options.audio)
        feed.start();

    std::unique_ptr<juce::AudioProcessorEditor> window;

    if (options.editor)
    {
        window.reset (plugin->createEditorIfNeeded());

        if (window == nullptr)
        {
            std::fprintf (stderr, "the module has no editor\n");
            return 1;
        }

        // The pointer goes to its place before the window opens under it, so that the window
        // hears of it at once rather than of an entry and an exit during the measurement.
        const auto corner = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getBottomRight() - juce::Point<int> (1, 1);
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (options.pointer.value_or (corner).toFloat());

        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        // The host resizes its window; the module follows and keeps the aspect ratio.
        window->setSize (options.width, options.width * 2 / 3);
    }

    // The message loop a standalone host runs: it sleeps until an event or a timer is due, so
    // that what it costs is what the module asks of it. The measurement itself wakes it twice.
    struct Measurement final : juce::Timer
    {
        Options options;
        double wall0 = 0.0, process0 = 0.0, wall = 0.0, process = 0.0;
        std::map<pid_t, double> threads0, threads;
        bool measuring = false;

        explicit Measurement (const Options& o) : options (o) { startTimer (juce::roundToInt (1000.0 * options.settle)); }

        void timerCallback() override
        {
            const auto now = wallSeconds();

            if (! measuring)
            {
                measuring = true;
                wall0 = now;
                process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
                threads0 = threadSeconds();
                startTimer (juce::roundToInt (1000.0 * options.seconds));
                return;
            }

            wall = now - wall0;
            process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0;
            threads = threadSeconds();
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    } measurement (options);

    juce::MessageManager::getInstance()->runDispatchLoop();

    const auto percent = [&measurement] (double seconds) { return 100.0 * seconds / measurement.wall; };
    const auto pointer = options.pointer.has_value() ? ", pointer at " + options.pointer->toString() : juce::String();
    std::printf ("width %d, %s%s%s: process %.2f %% of a core over %.1f s\n", window != nullptr ? window->getWidth() : 0,
                 options.audio ? "audio" : "no audio", options.editor ? "" : ", no editor", pointer.toRawUTF8(),
                 percent (measurement.process), measurement.wall);

    // Thread by thread: the message thread, the audio feed, and the rest by id (the framework's
    // timer threads, the host's and the module's, start in that order).
    const auto messageThread = threadId();

    for (const auto& [id, seconds] : measurement.threads)
    {
        const auto before = measurement.threads0.count (id) != 0 ? measurement.threads0.at (id) : 0.0;
        const auto* name = id == messageThread ? "message thread" : id == feed.id.load() ? "audio thread" : "other thread";
        std::printf ("  %-14s %6d  %.2f %%\n", name, static_cast<int> (id), percent (seconds - before));
    }

    feed.stop();
    window.reset();
    plugin->releaseResources();
    return 0;
}
