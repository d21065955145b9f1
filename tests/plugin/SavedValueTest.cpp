#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>

namespace cvn
{
namespace
{
    /** splitmix64: a fixed, well-spread sequence, so a failure names a reproducible round. */
    struct Sequence
    {
        std::uint64_t state;

        std::uint64_t next()
        {
            auto z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        }

        /** Half uniform over [0, 1], half uniform over the floats of [0, 1], which reach down to
            the tiny proportions a uniform draw never gives. */
        float proportion()
        {
            const auto bits = next();
            if ((bits & 1u) == 0)
                return static_cast<float> (bits >> 40) / static_cast<float> (1ull << 24);

            const auto pattern = static_cast<std::uint32_t> ((bits >> 32) % 0x3f800001u);
            float p = 0.0f;
            std::memcpy (&p, &pattern, sizeof p);
            return p;
        }
    };

    /** The proportion of the next value above `value` the parameter can hold, or of `value`
        itself when that takes more than a few float steps of the proportion to find. */
    float nextValueUp (const juce::RangedAudioParameter& parameter, float value)
    {
        auto p = parameter.convertTo0to1 (std::nextafter (value, std::numeric_limits<float>::infinity()));
        for (int step = 0; step < 64 && parameter.convertFrom0to1 (p) == value && p < 1.0f; ++step)
            p = std::nextafter (p, 1.0f);
        return p;
    }

    float held (const juce::RangedAudioParameter& parameter) { return parameter.convertFrom0to1 (parameter.getValue()); }

    juce::MemoryBlock save (CorvaneProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
} // namespace

class SavedValues : public ::testing::TestWithParam<int>
{
};

// Each round gives every parameter a value a host can set and sends the saved text to another
// instance; the shards together give each parameter 200 000 values. Every other round moves
// each value to the next one the parameter can hold, which the framework's own restore would
// have taken for "unchanged".
TEST_P (SavedValues, EveryValueAHostCanSetComesBackBitIdentical)
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor source, destination;
    const auto& sourceParameters = source.getParameters();
    const auto& destinationParameters = destination.getParameters();
    ASSERT_EQ (sourceParameters.size(), kNumParameters);

    constexpr int kRounds = 50000;
    Sequence sequence { static_cast<std::uint64_t> (GetParam()) };
    std::array<float, kNumParameters> expected {};
    int failures = 0;

    for (int round = 0; round < kRounds && failures < 20; ++round)
    {
        for (int i = 0; i < kNumParameters; ++i)
        {
            auto& parameter = *static_cast<juce::RangedAudioParameter*> (sourceParameters[i]);
            const auto index = static_cast<size_t> (i);
            const auto p = round % 2 == 1 ? nextValueUp (parameter, expected[index]) : sequence.proportion();
            parameter.setValueNotifyingHost (p);
            expected[index] = parameter.convertFrom0to1 (p);
        }

        const auto block = save (source);
        destination.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (int i = 0; i < kNumParameters; ++i)
        {
            const auto& parameter = *static_cast<juce::RangedAudioParameter*> (destinationParameters[i]);
            const auto restored = held (parameter);
            if (restored != expected[static_cast<size_t> (i)])
            {
                ++failures;
                ADD_FAILURE() << kParameterIds[static_cast<size_t> (i)] << ", round " << round << ": set "
                              << std::setprecision (9) << expected[static_cast<size_t> (i)] << ", restored " << restored;
            }
        }

        if (round % 8 == 0 && save (destination) != block)
        {
            ++failures;
            ADD_FAILURE() << "round " << round << ": the restored instance saves a different state";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Shards, SavedValues, ::testing::Range (0, 4));

} // namespace cvn
