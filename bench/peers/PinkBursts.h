#pragma once

#include <cstddef>
#include <vector>

namespace cvn::bench
{

/** Stereo pink noise in bursts: loud passages at -12 dBFS RMS alternating with quiet ones at
    -60 dBFS RMS, so a gate at -30 dB opens and closes and a compressor at -24 dB works on
    every loud passage. Each channel has its own noise. */
struct PinkBursts
{
    PinkBursts (size_t blocks, size_t blockSize, size_t blocksPerPassage);

    size_t blockSize;
    size_t blocks;
    std::vector<double> left, right;
};

} // namespace cvn::bench
