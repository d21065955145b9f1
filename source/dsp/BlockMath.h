#pragma once

#include "Decibels.h"

namespace cvn
{

/** The most samples one block pass of a stage takes; longer host blocks are split. */
inline constexpr int kBlockLength = 256;

/** Element-wise maths over arrays for the block passes of the stages.

    The vector variant of tanh (AVX2 and FMA) is within a few ulp of the C library's; the vector
    gains from dB are the C library's bit for bit. Where the CPU lacks them, or where the vector
    path is not chosen, the scalar functions run, and the results are bit for bit those of the
    per-sample formulas. Levels in dB take the scalar log10 on every path. */
struct BlockMath
{
    /** The vector variants need AVX2 and FMA. */
    static bool vectorAvailable() noexcept;

    /** Where the CPU has AVX-512 as well, the colour stage's FIR and colour kernels run in eight lanes. */
    static bool eightLanesAvailable() noexcept;

    bool vectorised = vectorAvailable();

    /** y = levelDb (x): 20 log10 (max (floor, x)). */
    static void levelsDb (const double* x, double* y, int count) noexcept;

    /** y = gainFromDb (x): exactly 1 at 0 dB, else 10^(x / 20), bit for bit on either path; a block
        of one value is converted once. Returns true when every x is 0 dB, so that every y is
        exactly 1. */
    bool gainsFromDb (const double* x, double* y, int count) noexcept;

    /** The largest |x| of the block, or 0; a NaN is passed over, as `std::max (largest, |x|)`
        passes it over. */
    static double largestMagnitude (const double* x, int count) noexcept;

    /** The smallest and the largest x of a block without NaN (count at least 1). */
    static void range (const double* x, int count, double& smallest, double& largest) noexcept;

    /** y = tanh (x). */
    void tanh (const double* x, double* y, int count) const noexcept;

    /** The gain of the last block of one value. */
    RememberedGain steadyGain;
};

} // namespace cvn
