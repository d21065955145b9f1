#pragma once

#include "OversamplerKernel.h"

#include <cstdint>

namespace cvn
{

/** The DC blocker's work over one channel's block on the vector path, for its kernel: the
    blocker's inputs, each phase's coloured value less its clean one where the sample is active,
    and its outputs, computed ahead of order where every output stays far from the blocker's
    flush and snap thresholds. */
struct DcAheadBlock
{
    static constexpr int kMaxPhases = OversamplerKernel::kMaxFactor;

    int count = 0;
    double coefficient = 0.0;
    double threshold = 0.0;          // every output's magnitude must reach it
    double in = 0.0, out = 0.0;      // the previous input and output; advanced where the block succeeds
    const double* active = nullptr;  // each sample's 1 or 0
    const double* coloured[kMaxPhases] {};
    const double* clean[kMaxPhases] {};
    double* outputs[kMaxPhases] {};  // by phase, each sample's output
};

} // namespace cvn
