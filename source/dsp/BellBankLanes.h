#pragma once

#include "BiquadCoeffs.h"
#include "BlockMath.h"

namespace cvn
{

/** The four bell bands' coefficients and states as lanes of vectors: band b's left and right
    channels in lanes 2b and 2b + 1. */
struct BellBankLanes
{
    static constexpr int kBands = 4;
    static constexpr int kLanes = 2 * kBands;
    static constexpr int kCoefficients = 5; // b0, b1, b2, a1, a2

    /** The most samples one block takes, with a redesign point every kRedesignInterval. */
    static constexpr int kMaxBlock = kBlockLength;
    static constexpr int kRedesignInterval = 16;
    static constexpr int kMaxRedesigns = kMaxBlock / kRedesignInterval;
    static constexpr int kMaxDesigns = kMaxRedesigns * kBands;

    /** New designs for the bands marked `changed`, taking effect from `sample` of the block on;
        a band switched off by them (`rests`) starts from rest. */
    struct Redesign
    {
        BiquadCoeffs coeffs[kBands];
        bool changed[kBands];
        bool rests[kBands];
        int sample;
    };

    alignas (32) double coeffs[kCoefficients][kLanes] {};
    alignas (32) double z1[kLanes] {};
    alignas (32) double z2[kLanes] {};
};

} // namespace cvn
