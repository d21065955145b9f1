// The colour stage's block at rest: every amount steady at zero and no compression reaching
// it, so each sample takes the pass-through path. The glides, tone designs and reduction delay
// advance as `count` per-sample steps would advance them.

#include "ColourStage.h"

#include <algorithm>

namespace cvn
{

void ColourStage::readReductionDelay (const double* depth, double* delayed, int count) const noexcept
{
    // The ring's, then the block's own.
    constexpr auto ringSize = static_cast<uint32_t> (kReductionDelay);
    constexpr uint32_t ringMask = ringSize - 1;
    const auto samples = static_cast<uint32_t> (count);
    const auto fromRing = std::min (samples, ringSize);
    for (uint32_t j = 0; j < fromRing; ++j)
        delayed[j] = reductionRing[(reductionIndex + j) & ringMask];
    for (uint32_t j = fromRing; j < samples; ++j)
        delayed[j] = depth[j - ringSize];
}

void ColourStage::advanceReductionDelay (const double* depth, int count) noexcept
{
    // Only the block's last ring-full stays in the ring.
    constexpr auto ringSize = static_cast<uint32_t> (kReductionDelay);
    constexpr uint32_t ringMask = ringSize - 1;
    const auto samples = static_cast<uint32_t> (count);
    const auto kept = std::min (samples, ringSize);
    const auto start = (reductionIndex + samples - kept) & ringMask;
    const auto firstRun = std::min (kept, ringSize - start);
    std::copy_n (depth + (samples - kept), firstRun, reductionRing.begin() + start);
    std::copy_n (depth + (samples - kept) + firstRun, kept - firstRun, reductionRing.begin());
    reductionIndex = (reductionIndex + samples) & ringMask;
}

void ColourStage::skipToneUpdates (int count) noexcept
{
    // Nothing glides, so a second tone update in a row changes nothing: one stands for all
    // that fall within the block.
    const auto samplesToUpdate = toneCounter == 0 ? 0u : 16u - toneCounter;
    if (samplesToUpdate < static_cast<uint32_t> (count))
        updateTone();
    toneCounter = (toneCounter + static_cast<uint32_t> (count)) & 15;
}

bool ColourStage::toneSettled() const noexcept
{
    return toneRamp.value() == lastLogTone && oversampledRate == toneDesignRate && driveRamp.value() == designedDrive;
}

bool ColourStage::passBlockAtRest (double* const* block, int numChannels, const double* depth, int count) noexcept
{
    if (! atRest || glideRemaining > 0 || harmonicsRamp.value() > 0.0 || saturationRamp.value() > 0.0 || numChannels <= 0)
        return false;

    // Nothing reaches the stage while no reduction leaves the delay.
    auto* delayed = blockState.delayed.data();
    readReductionDelay (depth, delayed, count);
    auto deepest = 0.0;
    for (size_t j = 0; j < static_cast<size_t> (count); ++j)
        deepest = std::max (deepest, delayed[j]);
    if (deepest > 0.0)
        return false;

    advanceReductionDelay (depth, count);
    skipToneUpdates (count);
    compression = 0.0;

    // Per channel: the interpolator's history takes the block, the clean delay swaps it for
    // what leaves the delay, and the decimator's all-zero history only turns.
    inputToRing();
    for (size_t k = 0; k < static_cast<size_t> (std::min (numChannels, 2)); ++k)
    {
        auto& ch = channels[k];
        auto* x = block[k];
        OversamplerKernel::push (ch.interpolator, x, count);

        ch.clean.passInPlace (x, static_cast<size_t> (count));

        ch.decimator.index -= kernel.factor * count;
        while (ch.decimator.index < 0)
            ch.decimator.index += DecimatorHistory::kSize;
    }
    return true;
}

} // namespace cvn
