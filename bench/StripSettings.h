#pragma once

// The strip's settings for each benchmarked piece of work, shared by the engine benchmarks
// and the paired peer benchmark so both measure the same thing.

#include "NeutralParameters.h"

#include <cstddef>

namespace cvn::bench
{

inline Parameters neutral() { return neutralParameters(); }

inline Parameters dynamicsWorking()
{
    auto p = neutral();
    p.gateThreshold = -30.0;
    p.gateRange = 40.0;
    p.compThreshold = -24.0;
    p.compRatio = 4.0;
    p.compMakeup = 6.0;
    return p;
}

/** All four bands active; `flip` moves every band so the next block glides. */
inline Parameters bandsGliding (bool flip)
{
    auto p = neutral();
    const double sign = flip ? -1.0 : 1.0;
    p.eq[0] = { flip ? 60.0 : 120.0, 6.0 * sign, 0.7 };
    p.eq[1] = { flip ? 400.0 : 800.0, -4.0 * sign, 1.5 };
    p.eq[2] = { flip ? 2000.0 : 4000.0, 3.0 * sign, 2.0 };
    p.eq[3] = { flip ? 8000.0 : 14000.0, -5.0 * sign, 0.5 };
    return p;
}

/** A new band target every 4 blocks of 512 (about 43 ms at 48 kHz), longer than the 30 ms glide. */
inline bool bandsFlipped (size_t block) { return (block / 4) % 2 == 1; }

/** Gate, 4:1 compression, four active bands, harmonics and saturation all at work. */
inline Parameters everythingActive()
{
    auto p = dynamicsWorking();
    p.eq = bandsGliding (false).eq;
    p.harmonicsEven = 0.5;
    p.harmonicsOdd = 0.5;
    p.harmonicsMix = 1.0;
    p.satDrive = 12.0;
    p.satTone = 1000.0;
    p.satMix = 1.0;
    return p;
}

} // namespace cvn::bench
