#pragma once

#include <memory>

namespace cvn::bench
{

/** The channel strip as it would be assembled from the framework's stock DSP classes: noise gate,
    compressor, four peak filters per channel and a tanh waveshaper inside 4x oversampling with
    maximum-quality half-band equiripple FIR filters, all in double precision. Only a yardstick
    for the benchmark: its header keeps the framework out of the benchmark's own code. */
class ReferenceChain
{
public:
    ReferenceChain();
    ~ReferenceChain();

    ReferenceChain (const ReferenceChain&) = delete;
    ReferenceChain& operator= (const ReferenceChain&) = delete;

    /** Allocates; call before processing. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    void process (double* const* channels, int numChannels, int numSamples) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace cvn::bench
