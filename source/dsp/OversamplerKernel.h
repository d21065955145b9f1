#pragma once

#include <algorithm>
#include <cstdint>

namespace cvn
{

/** Interpolator history of one channel: a ring of the last 65 inputs written twice, so the
    65 values from `index` onward are the newest inputs, newest first, without wrapping. */
struct InterpolatorHistory
{
    static constexpr int32_t kSize = 65;

    alignas (32) double values[2 * kSize] {};
    int32_t index = 0;
};

/** Decimator history of one channel: the last 257 oversampled values, mirrored like the
    interpolator's, and the number of pushes left before the whole ring is known to be zero. */
struct DecimatorHistory
{
    static constexpr int32_t kSize = 257;

    alignas (32) double values[2 * kSize] {};
    int32_t index = 0;
    int32_t zeroRun = 0;
};

/** The one Kaiser-windowed sinc that serves both as interpolation and as decimation filter.

    Both filters are linear phase and delay by 32 host samples each, so a signal that is
    interpolated and decimated again comes out 64 host samples late at every sample rate.
    Before the first `design` the taps are all zero and both filters output silence.
*/
struct OversamplerKernel
{
    static constexpr int32_t kMaxLength = 257;
    static constexpr int32_t kMaxFactor = 4;
    static constexpr int32_t kPhaseLength = 64; // taps every phase has; phase 0 has one more

    alignas (32) double taps[kMaxLength] {};

    /** taps[p + (m + 1) * factor] at [p][m], zero past the end: each phase's taps for the 64
        inputs before the newest, contiguous, so that vector sums over them need not wait for it. */
    alignas (32) double olderPhaseTaps[kMaxFactor][kPhaseLength] {};

    /** taps[1..length - 1], aligned: the decimation taps of all but the newest value. */
    alignas (32) double olderTaps[kMaxLength - 1] {};

    int32_t factor = 4;
    int32_t length = kMaxLength;

    /** Modified Bessel function of the first kind, order 0: a fixed 40-term power series. */
    static double besselI0 (double x) noexcept;

    /** Factor 4 up to 50 kHz, 2 above; the cut-off sits at the host Nyquist frequency. */
    void design (double sampleRate) noexcept;

    /** Stores one host sample as the newest input. */
    static void push (InterpolatorHistory& history, double x) noexcept { push (history.values, history.index, x); }

    /** Stores `count` host samples, oldest first: what `count` single pushes store, in runs
        that each fill the ring downwards from the index to its bottom. */
    static void push (InterpolatorHistory& history, const double* x, int count) noexcept
    {
        constexpr int32_t size = InterpolatorHistory::kSize;
        auto* values = history.values;
        auto index = history.index;
        for (int j = 0; j < count;)
        {
            if (index == 0)
                index = size;
            const auto run = std::min (count - j, index);
            for (int m = 0; m < run; ++m)
            {
                values[index - 1 - m] = x[j + m];
                values[index - 1 - m + size] = x[j + m];
            }
            index -= run;
            j += run;
        }
        history.index = index;
    }

    static void push (double* values, int32_t& index, double x) noexcept
    {
        index = index == 0 ? InterpolatorHistory::kSize - 1 : index - 1;
        values[index] = x;
        values[index + InterpolatorHistory::kSize] = x;
    }

    /** The `factor` oversampled values of the newest input, phase 0 first. */
    void interpolate (const InterpolatorHistory& history, double* phases) const noexcept;

    /** Pushes `factor` processed values in phase order and returns the output for phase 0. */
    double decimate (DecimatorHistory& history, const double* phases) const noexcept;

    /** Pushes one oversampled value; true when it and the 256 before it were all zero. */
    static bool push (DecimatorHistory& history, double y) noexcept
    {
        history.index = history.index == 0 ? DecimatorHistory::kSize - 1 : history.index - 1;
        history.values[history.index] = y;
        history.values[history.index + DecimatorHistory::kSize] = y;
        return countZeros (history, y);
    }

    /** The zero run's part of a push of `y`, for a history whose values are kept elsewhere. */
    static bool countZeros (DecimatorHistory& history, double y) noexcept
    {
        if (y != 0.0)
            history.zeroRun = DecimatorHistory::kSize;
        else
            history.zeroRun = history.zeroRun < 2 ? 0 : history.zeroRun - 1;

        return y == 0.0 && history.zeroRun == 0;
    }
};

} // namespace cvn
