#pragma once

#include "BiquadCoeffs.h"

#include <cstdint>

namespace cvn
{

struct BlockMath;

/** One tone design of the saturation: the bell before the shaper, its inverse after it, and the
    drive around the shaper with the level match. */
struct ToneDesign
{
    BiquadCoeffs bell, inverseBell;
    double drive = 1.0, level = 1.0;
};

/** The saturation's work over one block, for its kernel: the filters before the shaper, the
    shaper and the filters after it, sample by sample, on the coloured signal in place.

    The four sections run as two pairs, each pair in four lanes: its first section for both
    channels, then its second section for both. Pair 0 is before the shaper (the emphasis shelf,
    then the tone bell), pair 1 after it (the inverse bell, then the inverse shelf). */
struct SaturationBlock
{
    static constexpr int kLanes = 4;

    int count = 0;
    int factor = 4;
    const BiquadCoeffs* emphasisShelf = nullptr;
    const BiquadCoeffs* inverseShelf = nullptr;
    const ToneDesign* designs = nullptr;
    const uint8_t* design = nullptr; // each sample's index into `designs`
    const double* mix = nullptr;     // each sample's saturation amount; none at 0
    double bias = 0.0, offset = 0.0, slope = 1.0; // the shaper's: its offset into tanh, tanh there, the slope there
    const BlockMath* math = nullptr;

    double* signal[2] {};  // per channel, phase p of sample j at [p * phaseStride + j]
    int phaseStride = 0;
    bool* silent[2] {};    // per channel and sample: every state of the channel is zero afterwards

    alignas (32) double states[2][2][kLanes] {}; // by pair, then z1 and z2, then lane
};

} // namespace cvn
