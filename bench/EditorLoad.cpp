// What an open editor costs a host: loads the built VST3 module through the framework's VST3
// hosting, shows the editor in an X window on a private Xvfb, feeds audio blocks in real time
// (or none) and reports the process's CPU time over a window that starts once the editor has
// settled, so that start-up is left out.
//
//   cvn_editor_load [--width W] [--seconds S] [--settle S] [--audio] [--module PATH]

#include "PluginHost.h"
#include "VirtualDisplay.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace
{
struct Options
{
    int width = 1152;
    double seconds = 20.0;
    double settle = 3.0;
    bool audio = false;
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
        else if (arg == "--width" && hasValue)
            options.width = juce::String (argv[++i]).getIntValue();
        else if (arg == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--settle" && hasValue)
            options.settle = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--module" && hasValue)
            options.module = argv[++i];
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

/** A host's audio thread: 512-sample stereo blocks at 48 kHz, each due when its predecessor's
    time has passed. The signal is noise whose level swings between -36 and -6 dBFS twice a
    second, so that every meter keeps moving and the compressor works. */
class AudioFeed
{
public:
    explicit AudioFeed (juce::AudioPluginInstance& p) : plugin (p) {}

    ~AudioFeed() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { run(); });
        pthread_getcpuclockid (thread.native_handle(), &clock);
    }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    double cpu() const { return thread.joinable() ? cpuSeconds (clock) : 0.0; }

    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random (5);
        auto due = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (kBlock / kRate));
        double phase = 0.0;

        while (running)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const auto db = -21.0 + 15.0 * std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 2.0 / kRate;
                const auto gain = static_cast<float> (std::pow (10.0, db / 20.0));
                buffer.setSample (0, i, gain * (2.0f * random.nextFloat() - 1.0f));
                buffer.setSample (1, i, gain * (2.0f * random.nextFloat() - 1.0f));
            }

            plugin.processBlock (buffer, midi);
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { false };
    std::thread thread;
    clockid_t clock {};
};

} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: cvn_editor_load [--width W] [--seconds S] [--settle S] [--audio] [--module PATH]\n");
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

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());

    if (window == nullptr)
    {
        std::fprintf (stderr, "the module has no editor\n");
        return 1;
    }

    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    // The host resizes its window; the module follows and keeps the aspect ratio.
    window->setSize (options.width, options.width * 2 / 3);

    // The message loop a standalone host runs: it sleeps until an event or a timer is due, so
    // that what it costs is what the module asks of it.
    struct Measurement final : juce::Timer
    {
        Options options;
        AudioFeed& feed;
        double start = wallSeconds(), wall0 = 0.0, process0 = 0.0, message0 = 0.0, audio0 = 0.0;
        double wall = 0.0, process = 0.0, message = 0.0, audio = 0.0;
        bool measuring = false;

        Measurement (const Options& o, AudioFeed& f) : options (o), feed (f) { startTimer (100); }

        void timerCallback() override
        {
            const auto now = wallSeconds();

            if (! measuring && now - start >= options.settle)
            {
                measuring = true;
                wall0 = now;
                process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
                message0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                audio0 = feed.cpu();
            }
            else if (measuring && now - wall0 >= options.seconds)
            {
                wall = now - wall0;
                process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0;
                message = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - message0;
                audio = feed.cpu() - audio0;
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }
    } measurement (options, feed);

    juce::MessageManager::getInstance()->runDispatchLoop();

    const auto percent = [&measurement] (double seconds) { return 100.0 * seconds / measurement.wall; };
    std::printf ("width %d, %s: process %.2f %% of a core (message thread %.2f %%, audio thread %.2f %%) over %.1f s\n",
                 window->getWidth(), options.audio ? "audio" : "no audio", percent (measurement.process),
                 percent (measurement.message), percent (measurement.audio), measurement.wall);

    feed.stop();
    window.reset();
    plugin->releaseResources();
    return 0;
}
