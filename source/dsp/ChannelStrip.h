#pragma once

#include "BellBank.h"
#include "BlockMath.h"
#include "ColourStage.h"
#include "Compressor.h"
#include "DelayRing.h"
#include "Gate.h"
#include "LinearRamp.h"
#include "Parameters.h"
#include "VuNeedle.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace cvn
{

/** The real-time engine: gate, compressor, four bell bands, colour stage and master level,
    run sample by sample in double precision, with a bypass that crossfades to the input
    delayed by the same 64 samples as the processed path.

    Nothing here allocates after construction; `process` is for the audio thread only,
    `prepare` and `reset` for when the host keeps audio stopped. The meter atomics may be
    read from any thread.
*/
class ChannelStrip
{
public:
    static constexpr int kLatency = ColourStage::kLatency;

    // Published meters, written once per rendered block.
    std::atomic<float> inputVuDb { -60.0f };      // dB of the input VU model, at least -60
    std::atomic<float> gainReductionDb { 0.0f };  // deepest reduction since the last take, positive dB
    std::atomic<float> peakLeft { 0.0f };         // largest |output| since the last take, linear
    std::atomic<float> peakRight { 0.0f };        // channel 2, or channel 1 again for mono
    std::atomic<bool> gateOpen { true };

    ChannelStrip() = default;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sanitises a snapshot and hands it to the stages and glides; called by `process`. */
    void setTargets (const Parameters& params) noexcept;

    /** Renders one block in place; at most two channels are touched. */
    void process (float* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept;
    void process (double* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept;

    /** Redesigns the bell bands whose glided values changed. */
    void updateEq() noexcept;

    /** Combined magnitude of four bell bands designed from plain settings. */
    static double eqMagnitude (const std::array<EqBand, 4>& bands, double frequency, double sampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    /** Chooses the vector paths where the CPU has them (the default) or the baseline paths,
        which compute the per-sample formulas exactly. Either agrees with the other to rounding.
        `eightLanes` false keeps the colour stage's kernels in four lanes on a CPU with AVX-512. */
    void setVectorised (bool shouldUseVectorPaths, bool eightLanes = true) noexcept
    {
        gate.setVectorised (shouldUseVectorPaths);
        compressor.setVectorised (shouldUseVectorPaths);
        colour.setVectorised (shouldUseVectorPaths, eightLanes);
        eq.setVectorised (shouldUseVectorPaths);
        needlesInBlocks = shouldUseVectorPaths && BlockMath::vectorAvailable();
    }
    bool isVectorised() const noexcept { return needlesInBlocks; }

    /** The states of the recursions the input pass runs: the gate's envelope and the
        compressor's detectors. */
    double gateEnvelope() const noexcept { return gate.envelopeState(); }
    Compressor::Detectors compressorDetectors() const noexcept { return compressor.detectorState(); }

    /** The VU needle of channel 1 or 2, whose position the input meter publishes. */
    const VuNeedle& needle (size_t channel) const noexcept { return vu[channel]; }

private:
    template <typename Sample>
    void render (Sample* const* channels, int numChannels, int numSamples, const Parameters& params) noexcept;

    template <typename Sample>
    void renderBlock (Sample* const* channels, int numChannels, int start, int count,
                      float& reductionDepth, std::array<float, 2>& peaks) noexcept;

    void publishMeters (int numChannels, float reductionDepth, const std::array<float, 2>& peaks) noexcept;

    /** One block pass's signals; channel 2 stays silent for a mono strip. */
    struct BlockBuffers
    {
        std::array<std::array<double, kBlockLength>, 2> x {};
        std::array<std::array<double, kBlockLength>, 2> delayed {};
        std::array<double, kBlockLength> gain {};
        std::array<double, kBlockLength> reduction {};
        std::array<double, kBlockLength> master {};
        std::array<double, kBlockLength> mix {};
    };

    /** Sanitises `Channels` channels of the host's block into the block buffers, moves the VU
        needles (sample by sample with `StepNeedles`, else as one block) and fills `gain` with
        the gate's envelope. With `WithCompressor`, for a gate that
        passes the block unchanged, the compressor's detectors move on too, to `detectors`: every
        recursion that only needs the input runs in this one loop, so that they overlap. */
    template <size_t Channels, bool WithCompressor, bool StepNeedles, typename Sample>
    void readInput (Sample* const* channels, size_t offset, size_t count, Compressor::Detectors& detectors) noexcept;

    /** `readInput` without stepping the needles, its recursions without their flush to zero
        where the block's input and the states it starts from show that no flush can strike (else
        the block is read again by `readInput`): the same results, bit for bit, with shorter
        chains from one sample to the next. */
    template <size_t Channels, bool WithCompressor, typename Sample>
    void readInputUnflushed (Sample* const* channels, size_t offset, size_t count, Compressor::Detectors& detectors) noexcept;

    /** Turns a block's reductions into depths (positive; zero where there is none) in place and
        returns the deepest. */
    static double depthsOf (double* reductions, size_t count) noexcept;

    /** Stores a block of the output in the host's format; returns its largest magnitude, as
        BlockMath::largestMagnitude would. */
    template <typename Sample>
    static double copyOut (const double* y, Sample* out, size_t count) noexcept;

    /** Multiplies both channels by the block's gains. */
    static void applyGain (BlockBuffers& b, size_t count) noexcept;

    double sampleRate = 48000.0;
    BlockBuffers block;
    Gate gate;
    Compressor compressor;
    BellBank eq;
    ColourStage colour;
    std::array<DelayRing<kLatency>, 2> dry {};
    std::array<VuNeedle, 2> vu {};
    VuBlockMotion vuMotion;
    double vuDt = 1.0 / 48000.0;
    bool needlesInBlocks = BlockMath::vectorAvailable();
    LinearRamp masterGain;
    LinearRamp bypassMix; // 0 = processed, 1 = dry
    bool initialised = false;
};

} // namespace cvn
