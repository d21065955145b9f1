#pragma once

// The colour stage's vector kernels for the tests: four lanes, and eight lanes as the CPU can run
// them.

#include "BlockMath.h"
#include "ColourKernelTable.h"

#include <cstdio>
#include <vector>

namespace cvn::test
{

#if defined(__x86_64__)
/** The eight-lane kernels built for AVX2 and FMA, each eight-lane operation taken as two four-lane
    ones (EightLaneKernelsOnAvx2.cpp): the arithmetic of the AVX-512 build, bit for bit, on a CPU
    without AVX-512. */
const ColourKernelTable& eightLaneKernelsOnAvx2() noexcept;

/** The eight-lane kernels this CPU runs: the AVX-512 build where it has AVX-512, else the AVX2 one
    (with a note). Only where the CPU has AVX2. */
inline const ColourKernelTable& eightLaneKernels() noexcept
{
    if (BlockMath::eightLanesAvailable())
        return colourKernelsAvx512();
    std::printf ("[          ] no AVX-512 here: the eight-lane kernels run as pairs of four-lane instructions\n");
    return eightLaneKernelsOnAvx2();
}
#endif

/** One way the block passes can run: the baseline, or the vector path with its FIR and colour
    kernels in four or in eight lanes. */
struct VectorPath
{
    const char* name;
    bool vectorised, eightLanes;
};

/** The vector paths this CPU can run, with a note for those it cannot: four lanes with AVX2,
    eight with AVX-512 as well. */
inline std::vector<VectorPath> vectorPathsHere()
{
    if (! BlockMath::vectorAvailable())
    {
        std::printf ("[          ] no AVX2 here: the baseline runs in the vector paths' place\n");
        return { { "baseline (no AVX2)", false, false } };
    }
    if (! BlockMath::eightLanesAvailable())
    {
        std::printf ("[          ] no AVX-512 here: the vector path runs its kernels in four lanes only\n");
        return { { "four lanes", true, false } };
    }
    return { { "four lanes", true, false }, { "eight lanes", true, true } };
}

} // namespace cvn::test
