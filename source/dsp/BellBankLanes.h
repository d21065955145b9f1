#pragma once

namespace cvn
{

/** The four bell bands' coefficients and states as lanes of vectors: band b's left and right
    channels in lanes 2b and 2b + 1. */
struct BellBankLanes
{
    static constexpr int kBands = 4;
    static constexpr int kLanes = 2 * kBands;
    static constexpr int kCoefficients = 5; // b0, b1, b2, a1, a2

    /** New designs for every band, taking effect from `sample` of the block on; a band switched
        off by them (`rests`) starts from rest. */
    struct Redesign
    {
        alignas (32) double coeffs[kCoefficients][kLanes];
        bool rests[kBands];
        int sample;
    };

    alignas (32) double coeffs[kCoefficients][kLanes] {};
    alignas (32) double z1[kLanes] {};
    alignas (32) double z2[kLanes] {};
};

} // namespace cvn
