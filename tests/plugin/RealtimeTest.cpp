// Proves the audio path allocates nothing: every allocation made on the calling thread is counted.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local long allocationsSeen = 0;

void* allocateOrNull (std::size_t size) noexcept
{
    if (countingAllocations)
        ++allocationsSeen;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocate (std::size_t size)
{
    if (auto* p = allocateOrNull (size))
        return p;
    throw std::bad_alloc();
}

struct AllocationCounter
{
    AllocationCounter() { allocationsSeen = 0; countingAllocations = true; }
    ~AllocationCounter() { countingAllocations = false; }
    long count() const { return allocationsSeen; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// The standard library's temporary buffers come from the nothrow forms: counted and freed alike.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
// Libraries built with sized deallocation call these even where this file's compiler leaves
// them undeclared (clang by default), so they are declared here.
#if ! defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace cvn
{

TEST (Realtime, ProcessingAllocatesNothingAfterWarmUp)
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Every stage working, with glides running while the blocks are counted.
    processor.apvts.getRawParameterValue ("gate.range")->store (40.0f);
    processor.apvts.getRawParameterValue ("compressor.ratio")->store (4.0f);
    processor.apvts.getRawParameterValue ("eq.low.gain")->store (6.0f);
    processor.apvts.getRawParameterValue ("harmonics.mix")->store (50.0f);
    processor.apvts.getRawParameterValue ("saturation.mix")->store (50.0f);

    juce::AudioBuffer<float> floats (2, 512);
    juce::AudioBuffer<double> doubles (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (1);

    auto fill = [&] (auto& buffer)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, static_cast<float> (random.nextFloat() - 0.5f));
    };

    fill (floats);
    fill (doubles);
    processor.processBlock (floats, midi);
    processor.processBlock (doubles, midi);

    AllocationCounter counter;
    for (int block = 0; block < 500; ++block)
    {
        if (block == 250)
        {
            processor.apvts.getRawParameterValue ("eq.low.gain")->store (-6.0f);
            processor.apvts.getRawParameterValue ("bypass")->store (1.0f);
        }
        processor.processBlock (floats, midi);
        processor.processBlock (doubles, midi);
        processor.processBlockBypassed (floats, midi);
    }
    const auto allocations = counter.count();
    EXPECT_EQ (allocations, 0);

    // The counter does see allocations on this thread, so a zero above means something.
    {
        AllocationCounter probe;
        auto* p = new int (3);
        delete p;
        EXPECT_EQ (probe.count(), 1);
    }
}

} // namespace cvn
