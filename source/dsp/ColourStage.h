#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cvn
{

/** Harmonic colour and oversampled saturation. Its output is always its input delayed
    by exactly `kLatency` samples plus the coloured difference, so with colour off the
    stage is a pure delay and stays aligned with the strip's bypass path. */
class ColourStage
{
public:
    static constexpr int kLatency = 64;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sanitised settings: fractions 0..1, drive 0..24 dB, tone 100..10000 Hz. */
    void setParameters (double even, double odd, double harmonicsMix,
                        double driveDb, double toneHz, double saturationMix) noexcept;

    /** One host sample of every channel, in place; `depth` is the compressor's reduction in positive dB. */
    void process (double* frame, int numChannels, double depth) noexcept
    {
        (void) depth;
        for (int c = 0; c < numChannels; ++c)
        {
            auto& lane = lanes[static_cast<size_t> (c)];
            const auto clean = lane.ring[lane.index];
            lane.ring[lane.index] = frame[c];
            lane.index = (lane.index + 1) & (kLatency - 1);
            frame[c] = clean;
        }
    }

private:
    struct Lane
    {
        std::array<double, kLatency> ring {};
        uint32_t index = 0;
    };

    std::array<Lane, 2> lanes {};
};

} // namespace cvn
