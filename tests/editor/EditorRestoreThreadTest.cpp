#include "EditorHarness.h"

#include <atomic>
#include <thread>

namespace cvn
{

// Some hosts restore the state on a thread of their own while the user resizes the window.
// The editor stores its width in the state tree that a restore replaces; run under the thread
// sanitizer, this shows any access to that tree left unguarded.
TEST (EditorSize, AStateRestoredOnAnotherThreadWhileTheEditorIsResized)
{
    test::EditorHarness harness;
    auto& editor = harness.open();
    auto& processor = harness.processor;

    const auto stateWith = [&] (int width, float gateRange)
    {
        processor.storeEditorWidth (width);
        auto* parameter = processor.apvts.getParameter ("gate.range");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (gateRange));
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    };
    const juce::MemoryBlock states[] = { stateWith (900, 12.0f), stateWith (1600, 24.0f) };

    std::atomic<bool> finished { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto& block = states[i % 2];
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
        finished = true;
    });

    for (int width = 768; ! finished; width = width >= 2304 ? 768 : width + 48)
    {
        editor.setSize (width, width * 2 / 3);
        harness.pump (1);
    }

    host.join();
    harness.pump();

    // The last restore brought 24 dB; the width is whichever was stored last, by a restore (as
    // text) or by the editor, a whole number within the window's limits either way.
    EXPECT_EQ (harness.value ("gate.range"), 24.0f);
    const auto stored = processor.storedEditorWidth().toString();
    ASSERT_TRUE (stored.isNotEmpty() && stored.containsOnly ("0123456789")) << stored;
    EXPECT_GE (stored.getIntValue(), 768);
    EXPECT_LE (stored.getIntValue(), 2304);

    // And the state saved now is accepted by another instance.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    CorvaneProcessor other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (other.apvts.getRawParameterValue ("gate.range")->load(), 24.0f);
}

} // namespace cvn
