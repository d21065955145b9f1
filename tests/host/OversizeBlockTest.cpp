// A host that sends a block longer than the maximum it prepared breaks the VST3 contract; the
// framework's wrapper used to copy such a block into buffers of the prepared size, far past
// their end. Patched (scripts/patches), it runs the block in pieces of the prepared size.
#include "HostedPlugin.h"

#include <cmath>

namespace cvn
{
namespace
{
    constexpr int kPrepared = 512;

    juce::AudioBuffer<float> noise (int length)
    {
        juce::AudioBuffer<float> buffer (2, length);
        juce::Random random (19);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        return buffer;
    }

    /** Two instances with the same non-trivial setting, prepared for `kPrepared` samples. */
    struct TwinPlugins
    {
        test::HostedPlugin one, two;

        TwinPlugins()
        {
            for (auto* plugin : { &one, &two })
            {
                if (plugin->instance == nullptr)
                    continue;

                (*plugin)->prepareToPlay (48000.0, kPrepared);
                plugin->parameterNamed ("Comp Threshold")->setValueNotifyingHost (0.2f);
                plugin->parameterNamed ("Sat Drive")->setValueNotifyingHost (0.7f);
            }
        }
    };
} // namespace

TEST (OversizeBlock, IsProcessedAsPiecesOfThePreparedSize)
{
    // Lengths that are and are not multiples of the prepared size, up to 64 times of it.
    for (const int length : { kPrepared + 1, 3 * kPrepared, 10000, 64 * kPrepared })
    {
        SCOPED_TRACE (length);
        TwinPlugins plugins;
        ASSERT_NE (plugins.one.instance, nullptr) << plugins.one.error;
        ASSERT_NE (plugins.two.instance, nullptr) << plugins.two.error;

        const auto input = noise (length);
        juce::MidiBuffer midi;

        // One oversize block for the first instance.
        auto whole = input;
        plugins.one->processBlock (whole, midi);

        // The same audio in prepared-size blocks for its twin: the reference.
        auto pieces = input;

        for (int start = 0; start < length; start += kPrepared)
        {
            juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, std::min (kPrepared, length - start));
            plugins.two->processBlock (piece, midi);
        }

        int differing = 0, notFinite = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                notFinite += std::isfinite (whole.getSample (ch, i)) ? 0 : 1;
                differing += whole.getSample (ch, i) == pieces.getSample (ch, i) ? 0 : 1;
            }

        EXPECT_EQ (notFinite, 0);
        EXPECT_EQ (differing, 0) << "of " << 2 * length << " samples";
        // Not trivially equal: the strip's delay alone moves the noise.
        EXPECT_NE (whole.getSample (0, length - 1), input.getSample (0, length - 1));
    }
}

} // namespace cvn
