#include "HostedEditorTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Xlib only to read back what the module drew into its window; it comes after every framework
// header because its macros would clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace cvn
{
namespace
{
    /** Reads pixels of a window as the X server shows them, through the process's own Xlib. */
    class ScreenReader
    {
    public:
        ScreenReader()
        {
            if ((library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL)) == nullptr)
                return;

            openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
            getImage = reinterpret_cast<decltype (getImage)> (dlsym (library, "XGetImage"));
            sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));

            if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && sync != nullptr)
                display = openDisplay (nullptr);
        }

        ~ScreenReader()
        {
            if (display != nullptr)
                closeDisplay (display);
        }

        bool isReady() const { return display != nullptr; }

        /** The pixels of `area` of `window`, or nothing when the server cannot give them. */
        std::vector<unsigned long> read (juce::Component& window, juce::Rectangle<int> area)
        {
            std::vector<unsigned long> pixels;
            auto* peer = window.getPeer();

            if (display == nullptr || peer == nullptr)
                return pixels;

            sync (display, 0);
            const auto id = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
            auto* image = getImage (display, id, area.getX(), area.getY(), static_cast<unsigned> (area.getWidth()),
                                    static_cast<unsigned> (area.getHeight()), AllPlanes, ZPixmap);

            if (image == nullptr)
                return pixels;

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    pixels.push_back (image->f.get_pixel (image, x, y));

            image->f.destroy_image (image);
            return pixels;
        }

    private:
        void* library = nullptr;
        Display* display = nullptr;
        Display* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (Display*) = nullptr;
        XImage* (*getImage) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
        int (*sync) (Display*, int) = nullptr;
    };

    /** The inside of a faceplate rectangle on a window that shows the whole faceplate. Its rim is
        left out: anti-aliased edges blend with whatever else was repainted in the same pass. */
    juce::Rectangle<int> onWindow (const juce::Component& window, juce::Rectangle<float> face)
    {
        const auto scale = static_cast<float> (window.getWidth()) / 1536.0f;
        return (face * scale).getSmallestIntegerContainer().reduced (4);
    }
} // namespace

using EditorHosted = test::HostedEditorTest;

TEST_F (EditorHosted, OpensAndClosesFiftyTimesWhileAudioAndAutomationRun)
{
    auto& plugin = *hosted;
    plugin->prepareToPlay (48000.0, 256);

    auto* master = plugin.parameterNamed ("Master");
    ASSERT_NE (master, nullptr);
    const std::vector<juce::AudioProcessorParameter*> others { plugin.parameterNamed ("Comp Threshold"),
                                                                plugin.parameterNamed ("Low Gain"),
                                                                plugin.parameterNamed ("Sat Drive") };

    // The audio starts once the first window has shown the input needle at rest.
    std::atomic<bool> running { true }, audioOn { false };
    std::atomic<float> masterTarget { 0.9f };

    // The host's audio thread: noise while on, nothing (no blocks at all) while off.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            if (audioOn)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                plugin->processBlock (buffer, midi);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // The host's automation: the master follows its lane, other controls wander.
    std::thread automation ([&] {
        juce::Random random (11);

        while (running)
        {
            master->setValueNotifyingHost (masterTarget);

            for (auto* p : others)
                if (p != nullptr)
                    p->setValueNotifyingHost (random.nextFloat());

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    ScreenReader screen;
    EXPECT_TRUE (screen.isReady());
    int checkedMeters = 0, checkedValues = 0;
    std::vector<unsigned long> needleAtRest; // as the first window shows it before any block

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr) << round;
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        pump (round % 10 == 0 ? 300 : 40);

        if (round % 10 == 0 && screen.isReady() && window->getWidth() > 100)
        {
            // Reads `area` until `done` accepts it; a loaded machine, or a build under the thread
            // sanitizer, may take many seconds to tick. The patience costs nothing when it ticks.
            const auto readUntil = [&] (juce::Rectangle<int> area, auto done)
            {
                auto pixels = screen.read (*window, area);
                for (int tries = 0; tries < 600 && ! done (pixels); ++tries)
                {
                    pump (100);
                    pixels = screen.read (*window, area);
                }
                return pixels;
            };
            const auto differsFrom = [] (const std::vector<unsigned long>& other)
            {
                return [&other] (const std::vector<unsigned long>& pixels) { return pixels != other; };
            };
            const auto equalTo = [] (const std::vector<unsigned long>& other)
            {
                return [&other] (const std::vector<unsigned long>& pixels) { return pixels == other; };
            };

            // The input needle: up while noise flows, back at rest once blocks stop. Whether it
            // rests is judged against its picture at rest, not by the picture holding still: on a
            // loaded machine the window may not tick for longer than any fixed wait, and a needle
            // pinned at the top of the scale by the noise holds still too.
            const auto needle = onWindow (*window, { 192.0f, 75.0f, 420.0f, 192.0f });

            if (round == 0)
                needleAtRest = readUntil (needle, [&] (const std::vector<unsigned long>& pixels)
                {
                    // Painted (not one flat colour) and unchanged since.
                    const auto painted = std::adjacent_find (pixels.begin(), pixels.end(), std::not_equal_to<>()) != pixels.end();
                    pump (300);
                    return painted && pixels == screen.read (*window, needle);
                });

            audioOn = true;
            const auto moving = readUntil (needle, differsFrom (needleAtRest));
            audioOn = false;
            const auto resting = readUntil (needle, equalTo (needleAtRest));
            audioOn = true;

            if (! moving.empty() && ! needleAtRest.empty())
            {
                EXPECT_NE (moving, needleAtRest) << round;
                EXPECT_EQ (resting, needleAtRest) << round;
                ++checkedMeters;
            }

            // The master readout shows what the automation sets, and only that.
            const auto readout = onWindow (*window, { 1374.0f, 898.0f, 110.0f, 28.0f });
            masterTarget = 0.2f;
            pump (300);
            const auto low = screen.read (*window, readout);
            masterTarget = 0.9f;
            const auto high = readUntil (readout, differsFrom (low));
            masterTarget = 0.2f;
            const auto lowAgain = readUntil (readout, equalTo (low));

            if (! low.empty() && ! high.empty())
            {
                EXPECT_NE (low, high) << round;
                EXPECT_EQ (low, lowAgain) << round;
                ++checkedValues;
            }

            masterTarget = 0.9f;
        }

        window.reset();
        pump (5);
    }

    running = false;
    audio.join();
    automation.join();

    EXPECT_EQ (checkedMeters, 5);
    EXPECT_EQ (checkedValues, 5);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    // The processor survived it all and still follows its parameters.
    EXPECT_NEAR (master->getValue(), 0.9f, 1.0e-6f);
}

} // namespace cvn
