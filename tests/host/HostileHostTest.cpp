// The built module under a host that does everything a host may do at once, and some things it
// may not: blocks of every length, rate changes, state traffic from other threads while the
// editor is resized. Run under the sanitizers too, where a race or overrun stops the test.
#include "HostedEditorTest.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace cvn
{
namespace
{
    // Loud enough to drive every stage hard, far below what a sane strip could make of noise.
    constexpr float kSaneLimit = 1000.0f;

    // Saves and restores each set-up must see while the editor resizes, at the very least.
    constexpr long kRestoresPerSetup = 10;

    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);
    }

    /** Samples that are not finite or beyond `kSaneLimit`. */
    int countInsane (const juce::AudioBuffer<float>& buffer)
    {
        int bad = 0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (const auto x = buffer.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > kSaneLimit)
                    ++bad;

        return bad;
    }

    struct HostSetup
    {
        double sampleRate;
        int maximumBlock;
    };
} // namespace

using HostileHost = test::HostedEditorTest;

TEST_F (HostileHost, VaryingBlocksRateChangesAndStateFromOtherThreadsWhileTheEditorResizes)
{
    auto& plugin = *hosted;

    const auto parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 30);

    // A state that differs from the defaults, for the restoring thread to alternate with.
    juce::MemoryBlock otherState;
    {
        test::HostedPlugin other;
        ASSERT_NE (other.instance, nullptr) << other.error;
        juce::Random random (3);

        for (auto* p : other->getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        other->getStateInformation (otherState);
    }

    // Rates from the lowest to the highest a host offers, and prepared maxima down to one sample.
    // Each set-up resizes the editor several times; instrumented painting is slow, so a
    // sanitizer build keeps the extremes and leaves out the ordinary rates between them.
#ifdef CVN_SANITIZED
    const std::vector<HostSetup> setups { { 8000.0, 37 }, { 768000.0, 4096 }, { 44100.0, 1 } };
#else
    const std::vector<HostSetup> setups { { 48000.0, 512 }, { 8000.0, 37 }, { 768000.0, 4096 },
                                          { 44100.0, 1 }, { 96000.0, 1024 } };
#endif

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    pump (50);

    juce::Random sizes (5);
    long totalBlocks = 0, totalRestores = 0, insane = 0;

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.sampleRate);

        // Hosts change the rate with processing stopped, as the contract asks.
        plugin->releaseResources();
        plugin->prepareToPlay (setup.sampleRate, setup.maximumBlock);

        std::atomic<bool> running { true };
        std::atomic<long> blocks { 0 }, restores { 0 }, moves { 0 }, badSamples { 0 };
        std::atomic<int> finished { 0 };

        // The audio thread: a different length every call, from none at all to the maximum.
        std::thread audio ([&] {
            juce::AudioBuffer<float> storage (2, setup.maximumBlock);
            juce::MidiBuffer midi;
            juce::Random random (7);

            while (running)
            {
                const auto length = random.nextInt (setup.maximumBlock + 1);
                juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, length);
                fillWithNoise (block, random);
                plugin->processBlock (block, midi);
                badSamples += countInsane (block);
                ++blocks;
            }

            ++finished;
        });

        // The state thread: saves and restores, alternating its own state with another one.
        std::thread state ([&] {
            juce::MemoryBlock saved;

            while (running)
            {
                plugin->getStateInformation (saved);
                const auto& next = (restores % 2 == 0) ? otherState : saved;
                plugin->setStateInformation (next.getData(), static_cast<int> (next.getSize()));
                ++restores;
                std::this_thread::yield();
            }

            ++finished;
        });

        // The automation thread: every parameter wanders, bypass included.
        std::thread automation ([&] {
            juce::Random random (11);

            while (running)
            {
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
                ++moves;
                // Faster than any automation lane; a busy loop would only flood the message
                // thread with the readouts' repaints.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            ++finished;
        });

        // The message thread: the user drags the window's corner.
        for (int step = 0; step < 6 || blocks < 100 || restores < kRestoresPerSetup || moves < 100; ++step)
        {
            const auto width = 768 + sizes.nextInt (1152 - 768 + 1);
            window->setSize (width, width * 2 / 3);
            pump (10);
        }

        // The framework's hosting takes the message lock for state calls: the message loop keeps
        // turning until every thread has seen the stop.
        running = false;

        while (finished < 3)
            pump (5);

        audio.join();
        state.join();
        automation.join();

        totalBlocks += blocks;
        totalRestores += restores;
        insane += badSamples;
    }

    window.reset();
    pump (10);

    EXPECT_EQ (insane, 0) << "samples not finite or beyond " << kSaneLimit << " in " << totalBlocks << " blocks";
    EXPECT_GE (totalRestores, kRestoresPerSetup * static_cast<long> (setups.size()));

    // Whatever the traffic, the instance still saves a state that reads back to itself.
    juce::MemoryBlock before, after;
    plugin->getStateInformation (before);
    plugin->setStateInformation (before.getData(), static_cast<int> (before.getSize()));
    plugin->getStateInformation (after);
    EXPECT_EQ (before, after);
}

} // namespace cvn
