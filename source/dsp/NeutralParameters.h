#pragma once

#include "Parameters.h"

namespace cvn
{

/** Settings under which every stage of the strip is an exact unity path: the output is the
    sanitised input delayed by the strip's latency. */
inline Parameters neutralParameters()
{
    Parameters p;
    p.gateRange = 0.0;
    p.compRatio = 1.0;
    p.compMakeup = 0.0;
    for (auto& band : p.eq)
        band.gain = 0.0;
    p.harmonicsMix = 0.0;
    p.satMix = 0.0;
    p.masterLevel = 0.0;
    p.bypassed = false;
    return p;
}

} // namespace cvn
