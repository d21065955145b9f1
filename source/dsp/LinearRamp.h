#pragma once

#include "PairLanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace cvn
{

/** Number of samples a glide or hold of `ms` milliseconds lasts at `fs`; at least 1. */
inline int32_t rampLength (double fs, double ms) noexcept
{
    const auto n = std::lround (fs * ms * 0.001);
    return n < 2 ? 1 : static_cast<int32_t> (n);
}

/** One-pole smoothing coefficient for a time constant of `ms` milliseconds at `fs`. */
inline double onePole (double fs, double ms) noexcept
{
    return std::exp (-1.0 / (ms * 0.001 * fs));
}

/** Values below this magnitude are flushed to exact zero by the recursions that decay. */
inline constexpr double kFlushBelow = 1e-25;

/** Flushes values that would otherwise decay through the subnormal range to exact zero. */
inline double flushTiny (double v) noexcept
{
    return std::abs (v) < kFlushBelow ? 0.0 : v;
}

/** The same in each lane. */
inline pairLanes::Pair flushTiny (pairLanes::Pair v) noexcept
{
    using namespace pairLanes;
    return select (magnitude (v) < both (kFlushBelow), both (0.0), v);
}

/** The smallest value that, decayed `steps` times by `decay` (0 < decay < 1) with a rounding at
    each step, surely stays at or above `kFlushBelow`: a relative margin of 1e-6 covers the
    roundings of the steps and of this bound itself many times over. */
inline double clearOfFlushOver (double decay, int steps) noexcept
{
    return kFlushBelow / std::pow (decay, steps) * (1.0 + 1e-6);
}

/** std::max (a, b) and std::min (a, b) of one pair of doubles, without a branch on them:
    compilers often leave such a choice a branch, which noise turns into a guess. */
inline double larger (double a, double b) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64 (_mm_max_sd (_mm_set_sd (b), _mm_set_sd (a))); // as pairLanes::larger
#else
    return pairLanes::larger (pairLanes::both (a), pairLanes::both (b))[0];
#endif
}
inline double smaller (double a, double b) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64 (_mm_min_sd (_mm_set_sd (b), _mm_set_sd (a))); // as pairLanes::smaller
#else
    return pairLanes::smaller (pairLanes::both (a), pairLanes::both (b))[0];
#endif
}

/** `x <= y ? a : b` for doubles, as a mask rather than a branch: a choice that follows the signal
    would be a guess. */
inline double atMost (double x, double y, double a, double b) noexcept
{
#if defined(__SSE2__)
    const auto mask = _mm_cmple_sd (_mm_set_sd (x), _mm_set_sd (y));
    return _mm_cvtsd_f64 (_mm_or_pd (_mm_and_pd (mask, _mm_set_sd (a)), _mm_andnot_pd (mask, _mm_set_sd (b))));
#else
    return x <= y ? a : b;
#endif
}

/** A per-sample linear glide towards a target over a fixed number of samples.

    Setting the target it already has never restarts a glide in progress, so hosts
    that resend unchanged values every block leave the glide alone.
*/
class LinearRamp
{
public:
    void setLength (int32_t samples) noexcept { length = samples < 1 ? 1 : samples; }

    void snap (double v) noexcept
    {
        current = target = v;
        remaining = 0;
    }

    void setTarget (double v) noexcept
    {
        if (v == target)
            return;

        target = v;
        remaining = length;
        step = (v - current) / length;
    }

    /** Advances one sample and returns the value for it. */
    double next() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
        return current;
    }

    /** `count` calls of `next`, their values into `values`. */
    void next (double* values, size_t count) noexcept
    {
        size_t i = 0;
        for (; i < count && remaining > 0; ++i)
            values[i] = next();
        for (; i < count; ++i)
            values[i] = current;
    }

    /** Advances every ramp of `ramps` by `samples` samples, exactly as that many calls of `next`
        on each would. The gliding ramps' additions run side by side, so that they vectorise. */
    template <size_t N>
    static void advance (LinearRamp* const (&ramps)[N], int32_t samples) noexcept
    {
        // The gliding ramps first, the other lanes from the back adding nothing to values never
        // written back (each lane written once: a cleared tail would be a string store per call).
        LinearRamp* gliding[N];
        double current[N], step[N];
        int32_t steps[N];
        size_t count = 0, idle = N;
        int32_t together = samples; // samples every gliding ramp still moves
        for (size_t r = 0; r < N; ++r)
        {
            auto* ramp = ramps[r];
            if (ramp->remaining <= 0 || samples <= 0)
            {
                --idle;
                current[idle] = step[idle] = 0.0;
                continue;
            }
            gliding[count] = ramp;
            current[count] = ramp->current;
            step[count] = ramp->step;
            steps[count] = ramp->remaining < samples ? ramp->remaining : samples;
            together = steps[count] < together ? steps[count] : together;
            ++count;
        }
        if (count == 0)
            return;

        for (int32_t i = 0; i < together; ++i)
            for (size_t r = 0; r < N; ++r)
                current[r] += step[r];

        for (size_t r = 0; r < count; ++r)
        {
            auto& ramp = *gliding[r];
            for (int32_t i = together; i < steps[r]; ++i)
                current[r] += step[r];
            ramp.remaining -= steps[r];
            ramp.current = ramp.remaining == 0 ? ramp.target : current[r];
        }
    }

    double value() const noexcept { return current; }
    bool isGliding() const noexcept { return remaining > 0; }

private:
    double current = 0.0;
    double target = 0.0;
    double step = 0.0;
    int32_t remaining = 0;
    int32_t length = 1;
};

} // namespace cvn
