#pragma once

#include "ParameterTable.h"

#include <array>

namespace cvn
{

/** One bell band's settings in plain units. */
struct EqBand
{
    double frequency = 1000.0; // Hz
    double gain = 0.0;         // dB
    double q = 0.7;
};

namespace detail
{
    template <std::size_t Band>
    inline constexpr EqBand kDefaultBand { kEngineDefault<kFirstEqParameter + 3 * Band>,
                                           kEngineDefault<kFirstEqParameter + 3 * Band + 1>,
                                           kEngineDefault<kFirstEqParameter + 3 * Band + 2> };
} // namespace detail

/** Every parameter value for one block, in engine units (percentages as fractions), starting
    at the parameters' defaults. */
struct Parameters
{
    double gateThreshold = kEngineDefault<parameterIndex ("gate.threshold")>; // dB
    double gateRange = kEngineDefault<parameterIndex ("gate.range")>;         // dB
    double gateAttack = kEngineDefault<parameterIndex ("gate.attack")>;       // ms
    double gateRelease = kEngineDefault<parameterIndex ("gate.release")>;     // ms

    double compThreshold = kEngineDefault<parameterIndex ("compressor.threshold")>; // dB
    double compRatio = kEngineDefault<parameterIndex ("compressor.ratio")>;         // n for n:1
    double compAttack = kEngineDefault<parameterIndex ("compressor.attack")>;       // ms
    double compRelease = kEngineDefault<parameterIndex ("compressor.release")>;     // ms
    double compKnee = kEngineDefault<parameterIndex ("compressor.knee")>;           // dB
    double compMakeup = kEngineDefault<parameterIndex ("compressor.makeup")>;       // dB

    std::array<EqBand, 4> eq { { detail::kDefaultBand<0>, detail::kDefaultBand<1>, detail::kDefaultBand<2>,
                                 detail::kDefaultBand<3> } };

    double harmonicsEven = kEngineDefault<parameterIndex ("harmonics.even")>;
    double harmonicsOdd = kEngineDefault<parameterIndex ("harmonics.odd")>;
    double harmonicsMix = kEngineDefault<parameterIndex ("harmonics.mix")>;
    double satDrive = kEngineDefault<parameterIndex ("saturation.drive")>; // dB
    double satTone = kEngineDefault<parameterIndex ("saturation.tone")>;   // Hz
    double satMix = kEngineDefault<parameterIndex ("saturation.mix")>;

    double masterLevel = kEngineDefault<parameterIndex ("master.level")>; // dB; -90 is the bottom of the fader

    bool bypassed = kEngineDefault<parameterIndex ("bypass")> >= 0.5;
};

} // namespace cvn
