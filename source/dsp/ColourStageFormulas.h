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
    } // namespace colourFormulas
} // namespace
} // namespace cvn
