// State restore under attack. Each input is tried as a whole block, as a host hands it back,
// and as the text inside a well-formed block, which gets past the header at once.
//   A refused block changes no parameter and no saved byte.
//   An accepted block leads to a save that another instance accepts, with the same 30 values,
//   and that saves the same bytes again.

#include "FuzzTarget.h"
#include "PluginProcessor.h"
#include "State.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using cvn::CorvaneProcessor;

std::array<float, cvn::kNumParameters> valuesOf (CorvaneProcessor& processor)
{
    std::array<float, cvn::kNumParameters> values {};
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto* parameter = static_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (i)]);
        values[i] = parameter->convertFrom0to1 (parameter->getValue());
    }
    return values;
}

juce::MemoryBlock saved (CorvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    CorvaneProcessor subject, other;
    juce::MemoryBlock baseline;

    Fixture()
    {
        // Away from every default, so that a restore that lands shows.
        for (auto* parameter : subject.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.8f : 0.1f);
        baseline = saved (subject);
    }

    // What the subject holds and saves while no input has landed since the baseline.
    std::array<float, cvn::kNumParameters> valuesBefore {};
    juce::MemoryBlock savedBefore;
    bool atBaseline = false;

    void check (const void* data, size_t size)
    {
        if (! atBaseline)
        {
            CVN_FUZZ_CHECK (cvn::restoreState (subject.apvts, baseline.getData(), static_cast<int> (baseline.getSize())));
            valuesBefore = valuesOf (subject);
            savedBefore = saved (subject);
            atBaseline = true;
        }

        if (! cvn::restoreState (subject.apvts, data, static_cast<int> (size)))
        {
            CVN_FUZZ_CHECK (valuesOf (subject) == valuesBefore);
            CVN_FUZZ_CHECK (saved (subject) == savedBefore);
            return;
        }

        atBaseline = false;

        const auto values = valuesOf (subject);
        for (const auto v : values)
            CVN_FUZZ_CHECK (std::isfinite (v));

        const auto next = saved (subject);
        for (auto* parameter : other.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.7f : 0.2f);
        CVN_FUZZ_CHECK (cvn::restoreState (other.apvts, next.getData(), static_cast<int> (next.getSize())));
        CVN_FUZZ_CHECK (valuesOf (other) == values);
        CVN_FUZZ_CHECK (saved (other) == next);
    }
};

juce::MemoryBlock wrapped (const std::uint8_t* data, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (size));
    out.write (data, size);
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Never destroyed: at exit the framework's shutdown would run after statics it uses are gone.
    static auto& fixture = *new Fixture;

    if (size > (1u << 21))
        return 0;

    fixture.check (data, size);

    const auto block = wrapped (data, size);
    fixture.check (block.getData(), block.getSize());
    return 0;
}
