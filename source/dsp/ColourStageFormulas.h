#pragma once

// The colour stage's memoryless colours, written once for every path: for one sample (double)
// and for the lanes of the block kernels (vector types). Internal linkage, as the kernels that
// use them have, so that a copy built for AVX2 is never picked for a caller on another CPU.

namespace cvn
{
namespace // internal linkage per translation unit is the point
{
    namespace colourFormulas
    {
        constexpr double kOddDrive = 3.5; // the odd term's drive into tanh
        constexpr double kEvenWeight = 0.8;

        /** The compression colour: u + c tanh(u)^2, given t = tanh (u). */
        template <typename T>
        T compressionColour (T u, T t, T amount) noexcept
        {
            return u + amount * (t * t);
        }

        /** The harmonics: the odd term brings mainly the third harmonic, the even term the second
            (and DC). `t` is tanh (v), `t3` is tanh (kOddDrive v). */
        template <typename T>
        T harmonicsColour (T v, T t, T t3, T harmonics, T odd, T even) noexcept
        {
            return v + harmonics * (odd * (t3 / kOddDrive - v) + kEvenWeight * even * (t * t));
        }

        /** A divisor held as its reciprocal, for the vector path: dividing by it multiplies, off the
            divider, within an ulp of the quotient. The baseline path divides by the double itself. */
        struct Reciprocal
        {
            double value;
        };
        template <typename T>
        T over (T x, double divisor) noexcept { return x / divisor; }
        template <typename T>
        T over (T x, Reciprocal divisor) noexcept { return x * divisor.value; }

        /** tanh's argument for the tone bell's output `b`, and the shaped value for tanh's value
            `t`: together shaper (b drive) / drive * level, with shaper (x) = (tanh (x + bias) - offset) / slope. */
        template <typename T>
        T shaperArgument (T b, double drive, double bias) noexcept { return b * drive + bias; }

        template <typename T, typename Divisor>
        T shaped (T t, double offset, Divisor slope, Divisor drive, double level) noexcept
        {
            return over (over (t - offset, slope), drive) * level;
        }
    } // namespace colourFormulas
} // namespace
} // namespace cvn
