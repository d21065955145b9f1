// The colour stage's block at rest: every amount steady at zero and no compression reaching
// it, so each sample takes the pass-through path. The glides, tone designs and reduction delay
// advance as `count` per-sample steps would advance them.

#include "ColourStage.h"

namespace cvn
{

bool ColourStage::passBlockAtRest (double* const* block, int numChannels, const double* depth, int count) noexcept
{
    if (! atRest || glideRemaining > 0 || harmonicsRamp.value() > 0.0 || saturationRamp.value() > 0.0 || numChannels <= 0)
        return false;

    // The depths that leave the reduction delay during this block: the ring's, then the block's own.
    constexpr uint32_t ringMask = kReductionDelay - 1;
    for (int j = 0; j < count; ++j)
    {
        const auto delayed = j < kReductionDelay ? reductionRing[(reductionIndex + static_cast<uint32_t> (j)) & ringMask]
                                                 : depth[j - kReductionDelay];
        if (delayed > 0.0)
            return false;
    }

    for (int j = 0; j < count; ++j)
    {
        if (toneCounter == 0)
            updateTone();
        toneCounter = (toneCounter + 1) & 15;

        reductionRing[reductionIndex] = depth[j];
        reductionIndex = (reductionIndex + 1) & ringMask;
    }
    compression = 0.0;

    for (int k = 0; k < std::min (numChannels, 2); ++k)
        for (int j = 0; j < count; ++j)
            block[k][j] = passThrough (channels[k], block[k][j]);
    return true;
}

} // namespace cvn
