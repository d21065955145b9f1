#pragma once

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

/** Every parameter value for one block, in engine units (percentages as fractions). */
struct Parameters
{
    double gateThreshold = -40.0; // dB
    double gateRange = 0.0;       // dB
    double gateAttack = 1.0;      // ms
    double gateRelease = 150.0;   // ms

    double compThreshold = -18.0; // dB
    double compRatio = 1.0;       // n for n:1
    double compAttack = 10.0;     // ms
    double compRelease = 150.0;   // ms
    double compKnee = 6.0;        // dB
    double compMakeup = 0.0;      // dB

    std::array<EqBand, 4> eq { { { 80.0, 0.0, 0.7 }, { 500.0, 0.0, 0.7 }, { 2500.0, 0.0, 0.7 }, { 10000.0, 0.0, 0.7 } } };

    double harmonicsEven = 0.5;
    double harmonicsOdd = 0.25;
    double harmonicsMix = 0.0;
    double satDrive = 6.0;    // dB
    double satTone = 1000.0;  // Hz
    double satMix = 0.0;

    double masterLevel = 0.0; // dB; -90 is the bottom of the fader

    bool bypassed = false;
};

} // namespace cvn
