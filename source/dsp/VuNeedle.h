#pragma once

#include "BlockMath.h"
#include "LinearRamp.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace cvn
{

/** The input VU meter's needle: a damped mass on a spring, driven by the rectified signal. */
struct VuNeedle
{
    static constexpr double kStiffness = 179.56;
    static constexpr double kDamping = 21.708;

    double position = 0.0;
    double velocity = 0.0;

    /** One sample of the model driven by `magnitude`. */
    static void step (double& position, double& velocity, double magnitude, double dt) noexcept
    {
        const auto acceleration = kStiffness * (magnitude - position) - kDamping * velocity;
        velocity += acceleration * dt;
        position += velocity * dt;
        position = flushTiny (position);
        velocity = flushTiny (velocity);
    }
};

/** A block of samples moves the needle at once.

    Between flushes the model is linear: a block of n samples takes the state through the n-th
    power of the one-sample matrix and adds a weighted sum of the block's magnitudes, so no
    sample waits for the one before it, as they do when stepping. The result differs from
    stepping by rounding alone; the flush to zero happens at the block's end instead of at every
    sample, which moves the state by less than the flush's threshold. */
class VuBlockMotion
{
public:
    void prepare (double dt) noexcept
    {
        // The one-sample step as a matrix on (position, velocity) and the weight of the input,
        // in extended precision so that the block's powers carry no more than rounding.
        using Real = long double;
        const Real h = dt, k = VuNeedle::kStiffness, c = VuNeedle::kDamping;
        const Real vv = 1 - c * h, vp = -k * h, vm = k * h;
        const Real step[2][2] = { { 1 + h * vp, h * vv }, { vp, vv } };
        const Real input[2] = { h * vm, vm };

        Real power[2][2] = { { 1, 0 }, { 0, 1 } };
        Real weight[2] = { input[0], input[1] };
        for (size_t n = 0; n <= static_cast<size_t> (kBlockLength); ++n)
        {
            transition[n] = { static_cast<double> (power[0][0]), static_cast<double> (power[0][1]),
                              static_cast<double> (power[1][0]), static_cast<double> (power[1][1]) };
            if (n < static_cast<size_t> (kBlockLength))
            {
                // The sample n places from a block's end is weighted by step^n times the input's weight.
                toPosition[kBlockLength - 1 - n] = static_cast<double> (weight[0]);
                toVelocity[kBlockLength - 1 - n] = static_cast<double> (weight[1]);
            }

            const Real nextPower[2][2] = { { step[0][0] * power[0][0] + step[0][1] * power[1][0], step[0][0] * power[0][1] + step[0][1] * power[1][1] },
                                           { step[1][0] * power[0][0] + step[1][1] * power[1][0], step[1][0] * power[0][1] + step[1][1] * power[1][1] } };
            const Real nextWeight[2] = { step[0][0] * weight[0] + step[0][1] * weight[1], step[1][0] * weight[0] + step[1][1] * weight[1] };
            for (size_t r = 0; r < 2; ++r)
            {
                weight[r] = nextWeight[r];
                for (size_t col = 0; col < 2; ++col)
                    power[r][col] = nextPower[r][col];
            }
        }
    }

    /** Moves `needle` by `count` (1 to kBlockLength) samples of `x`, driven by their magnitudes. */
    void advance (VuNeedle& needle, const double* x, size_t count) const noexcept
    {
        const auto* wp = toPosition.data() + (kBlockLength - count);
        const auto* wv = toVelocity.data() + (kBlockLength - count);

        // Four partial sums each, so that the additions overlap: sum l takes the samples l, l + 4,
        // l + 8 and so on, the last few samples going to sum 0. Sums 0 and 1 share one pair of
        // lanes, 2 and 3 the other.
        using namespace pairLanes;
        Pair p[2] = { both (0.0), both (0.0) }, v[2] = { both (0.0), both (0.0) };
        size_t j = 0;
        for (; j + 4 <= count; j += 4)
            for (size_t h = 0; h < 2; ++h)
            {
                const auto at = j + 2 * h;
                const auto magnitudes = magnitude (Pair { x[at], x[at + 1] });
                p[h] += Pair { wp[at], wp[at + 1] } * magnitudes;
                v[h] += Pair { wv[at], wv[at + 1] } * magnitudes;
            }
        for (; j < count; ++j)
        {
            const auto magnitude = std::abs (x[j]);
            p[0][0] += wp[j] * magnitude;
            v[0][0] += wv[j] * magnitude;
        }

        const auto& m = transition[count];
        const auto position = m[0] * needle.position + m[1] * needle.velocity + ((p[0][0] + p[0][1]) + (p[1][0] + p[1][1]));
        const auto velocity = m[2] * needle.position + m[3] * needle.velocity + ((v[0][0] + v[0][1]) + (v[1][0] + v[1][1]));
        needle.position = flushTiny (position);
        needle.velocity = flushTiny (velocity);
    }

private:
    // The weights stored back to front: a block of n samples uses the last n.
    alignas (32) std::array<double, kBlockLength> toPosition {};
    alignas (32) std::array<double, kBlockLength> toVelocity {};
    std::array<std::array<double, 4>, kBlockLength + 1> transition {};
};

} // namespace cvn
