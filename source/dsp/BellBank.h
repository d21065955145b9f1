#pragma once

#include "BellBand.h"
#include "BellBankLanes.h"
#include "Parameters.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace cvn
{

/** The strip's four bell bands over blocks of both channels: the glides advanced per sample,
    a redesign every 16th sample of the bands whose values moved (all four bands' designs side
    by side), and the four sections run as one cascade in vector lanes, band b one sample behind
    band b - 1. Every output is bit for bit what `BellBand`'s per-sample steps give, on the AVX2
    path and on the baseline one. */
class BellBank
{
public:
    static constexpr int kBands = BellBankLanes::kBands;
    static constexpr int kMaxBlock = BellBankLanes::kMaxBlock;

    /** The AVX2 kernels, where the CPU has them. */
    static bool vectorAvailable() noexcept;

    void prepare (double sampleRate, int32_t glideSamples) noexcept;
    void reset() noexcept;
    void setTargets (const std::array<EqBand, kBands>& settings, bool snap) noexcept;
    void setVectorised (bool shouldUseVectorPath) noexcept { vectorised = shouldUseVectorPath && vectorAvailable(); }
    bool isVectorised() const noexcept { return vectorised; }

    /** Filters `count` (at most kMaxBlock) samples of one or two channels in place; with one,
        `right` is not touched and the second channel's state waits as it is. */
    void process (double* left, double* right, int count, int channels) noexcept;

    /** Redesigns the bands whose glided values changed, from the next block on. */
    void redesign() noexcept;

    const BellBand& band (int b) const noexcept { return bands[static_cast<size_t> (b)]; }

private:
    /** Designs `count` bands, each into its place in `out`: the kernels of the chosen path. */
    void design (const double* frequency, const double* gain, const double* q, int count, BiquadCoeffs* const* out) const noexcept;

    /** Marks the bands whose glided values moved as designed and lists them in `redesign` (which
        changed, which now rest at 0 dB); writes, for each, its plain frequency, gain and Q and
        where its design goes; returns how many. */
    int gatherMoved (BellBankLanes::Redesign& redesign, double* frequency, double* gain, double* q, BiquadCoeffs** designed) noexcept;

    /** An exponential kept while its argument holds: a glide often moves one of a band's values
        and leaves the others. */
    struct KnownExp
    {
        double argument = 0.0, value = 1.0;

        double of (double x) noexcept
        {
            if (x != argument)
            {
                argument = x;
                value = std::exp (x);
            }
            return value;
        }
    };

    double sampleRate = 48000.0;
    std::array<KnownExp, kBands> knownFrequency {}, knownQ {}; // of the designed log frequency and log Q
    std::array<BellBand, kBands> bands {};
    BellBankLanes lanes; // what the sections run now
    std::array<BellBankLanes::Redesign, BellBankLanes::kMaxRedesigns> redesigns {};
    std::array<double, kMaxBlock> spare {}; // a mono strip's second channel
    int counter = 0; // samples since the last redesign point, modulo the interval
    bool vectorised = vectorAvailable();
};

} // namespace cvn
