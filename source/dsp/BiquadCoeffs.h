#pragma once

namespace cvn
{

/** A normalised second-order section: (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** Linear magnitude of the response at `frequency` Hz for sample rate `sampleRate`. */
    double magnitude (double frequency, double sampleRate) const noexcept;
};

/** Magnitude-matched bell: unit gain at DC and exactly `gainDb` at the centre, cut the exact inverse of boost. */
BiquadCoeffs matchedBell (double frequency, double gainDb, double q, double sampleRate) noexcept;

} // namespace cvn
