// The oversampling kernel: its design, its response and the polyphase interpolator and decimator.

#include "MathConstants.h"
#include "OversamplerKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace cvn
{
namespace
{

    OversamplerKernel designedFor (double sampleRate)
    {
        OversamplerKernel kernel;
        kernel.design (sampleRate);
        return kernel;
    }

    /** Response in dB at `hz` of the kernel as one FIR filter at the oversampled rate. */
    double responseDb (const OversamplerKernel& kernel, double hz, double oversampledRate)
    {
        std::complex<double> sum;
        for (int k = 0; k < kernel.length; ++k)
            sum += kernel.taps[k] * std::polar (1.0, -2.0 * kPi * hz / oversampledRate * k);
        return 20.0 * std::log10 (std::abs (sum));
    }

    /** Host samples through interpolation, untouched oversampled values, and decimation. */
    std::vector<double> roundTrip (const OversamplerKernel& kernel, const std::vector<double>& input)
    {
        InterpolatorHistory in;
        DecimatorHistory out;
        std::vector<double> output;
        for (const auto x : input)
        {
            double phases[OversamplerKernel::kMaxFactor] {};
            OversamplerKernel::push (in, x);
            kernel.interpolate (in, phases);
            output.push_back (kernel.decimate (out, phases));
        }
        return output;
    }

    const double kRates[] = { 44100.0, 48000.0, 50000.0, 88200.0, 96000.0, 192000.0 };
} // namespace

TEST (OversamplerKernel, FactorAndLengthFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int factor;
        int length;
    };
    for (const auto& c : { Case { 44100.0, 4, 257 }, Case { 48000.0, 4, 257 }, Case { 50000.0, 4, 257 },
                           Case { 88200.0, 2, 129 }, Case { 96000.0, 2, 129 }, Case { 192000.0, 2, 129 } })
    {
        const auto kernel = designedFor (c.sampleRate);
        EXPECT_EQ (kernel.factor, c.factor) << c.sampleRate;
        EXPECT_EQ (kernel.length, c.length) << c.sampleRate;
    }
}

TEST (OversamplerKernel, TapsAreSymmetricSumToOneAndPeakAtTheCentre)
{
    for (const auto fs : kRates)
    {
        const auto kernel = designedFor (fs);
        double sum = 0.0;
        for (int k = 0; k < kernel.length; ++k)
        {
            sum += kernel.taps[k];
            EXPECT_EQ (kernel.taps[k], kernel.taps[kernel.length - 1 - k]) << fs << " tap " << k;
        }
        EXPECT_NEAR (sum, 1.0, 1e-14) << fs;

        const auto centre = kernel.taps[32 * kernel.factor];
        EXPECT_NEAR (centre, 1.0 / kernel.factor, 1e-5) << fs;
        for (int k = kernel.length; k < OversamplerKernel::kMaxLength; ++k)
            EXPECT_EQ (kernel.taps[k], 0.0) << fs << " unused tap " << k;
    }
}

TEST (OversamplerKernel, TapsAtTheSincZerosAreRoundingResidue)
{
    // The vector path's sums skip every factor-th tap from the centre; they must be negligible
    // beside the rounding of the sums they leave.
    for (const auto fs : kRates)
    {
        const auto kernel = designedFor (fs);
        const auto centre = 32 * kernel.factor;
        for (int k = 0; k < kernel.length; ++k)
            if (k != centre && (k - centre) % kernel.factor == 0)
                EXPECT_LT (std::abs (kernel.taps[k]), 1e-16 * kernel.taps[centre]) << fs << " tap " << k;
            else
                EXPECT_GT (std::abs (kernel.taps[k]), 1e-9) << fs << " tap " << k;
    }
}

TEST (OversamplerKernel, BesselI0)
{
    EXPECT_EQ (OversamplerKernel::besselI0 (0.0), 1.0);
    EXPECT_DOUBLE_EQ (OversamplerKernel::besselI0 (10.06), 2980.6526646527086);
    EXPECT_NEAR (OversamplerKernel::besselI0 (1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR (OversamplerKernel::besselI0 (-3.0), 4.880792585865024, 1e-14);
}

TEST (OversamplerKernel, ResponseAroundTheHostNyquistFrequency)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto kernel = designedFor (fs);
        const auto rate = kernel.factor * fs;
        const auto nyquist = fs / 2.0;

        for (double f = 0.0; f <= 0.9 * nyquist; f += nyquist / 500.0)
            ASSERT_NEAR (responseDb (kernel, f, rate), 0.0, 0.001) << f << " Hz at " << fs;

        EXPECT_NEAR (responseDb (kernel, 0.95 * nyquist, rate), -0.47, 0.01) << fs;
        EXPECT_NEAR (responseDb (kernel, nyquist, rate), -6.02, 0.01) << fs;
        EXPECT_NEAR (responseDb (kernel, 1.05 * nyquist, rate), -25.5, 0.5) << fs;

        // Everything that could fold back into the audio band on decimation.
        double worst = -1000.0;
        for (double f = 1.1 * nyquist; f <= rate / 2.0; f += nyquist / 2000.0)
            worst = std::max (worst, responseDb (kernel, f, rate));
        EXPECT_LE (worst, -98.5) << fs;
    }
}

TEST (Oversampler, AnImpulseComesOutSixtyFourSamplesLate)
{
    for (const auto fs : { 48000.0, 96000.0 })
    {
        std::vector<double> impulse (200, 0.0);
        impulse[0] = 1.0;
        const auto y = roundTrip (designedFor (fs), impulse);

        size_t peak = 0;
        for (size_t i = 0; i < y.size(); ++i)
            if (std::abs (y[i]) > std::abs (y[peak]))
                peak = i;

        EXPECT_EQ (peak, 64u) << fs;
        EXPECT_NEAR (y[64], 0.9826, 1e-4) << fs;
        EXPECT_NEAR (y[63], 0.0174, 1e-4) << fs;
        EXPECT_NEAR (y[65], 0.0174, 1e-4) << fs;
        EXPECT_EQ (y[129], 0.0) << fs; // beyond both kernels
    }
}

TEST (Oversampler, PassbandSineKeepsItsLevelAndIsDelayedBySixtyFour)
{
    for (const auto fs : { 44100.0, 96000.0 })
    {
        const auto f = 0.3 * fs / 2.0;
        std::vector<double> x (2000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin (2.0 * kPi * f * static_cast<double> (i) / fs + 0.3);

        const auto y = roundTrip (designedFor (fs), x);
        for (size_t i = 400; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i - 64], 2e-4) << i << " at " << fs;
    }
}

TEST (Oversampler, DcGivesEqualPhasesOnceTheHistoryIsFull)
{
    const auto kernel = designedFor (48000.0);
    InterpolatorHistory history;
    double phases[4] {};
    for (int i = 0; i < 65; ++i)
    {
        OversamplerKernel::push (history, 0.5);
        kernel.interpolate (history, phases);
    }
    for (const auto u : phases)
        EXPECT_NEAR (u, 0.5, 1e-5);
}

TEST (Oversampler, DecimatorSkipsItsSumOnceTheLast257ValuesWereZero)
{
    for (const auto fs : { 48000.0, 96000.0 })
    {
        // A poisoned tap shows whether the sum was evaluated at all.
        auto kernel = designedFor (fs);
        kernel.taps[10] = std::numeric_limits<double>::quiet_NaN();
        const auto factor = kernel.factor;

        DecimatorHistory history;
        double phases[4] { 1.0, 0.0, 0.0, 0.0 };
        EXPECT_TRUE (std::isnan (kernel.decimate (history, phases)));

        phases[0] = 0.0;
        for (int sample = 1; sample < 200; ++sample)
        {
            // Zeros pushed up to this sample's phase 0.
            const auto zeros = sample * factor;
            const auto out = kernel.decimate (history, phases);
            if (zeros >= 257)
                ASSERT_EQ (out, 0.0) << sample << " at " << fs;
            else
                ASSERT_TRUE (std::isnan (out)) << sample << " at " << fs;
        }
    }
}

} // namespace cvn
