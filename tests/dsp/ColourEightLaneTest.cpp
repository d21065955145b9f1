// The colour stage's eight-lane kernels: their AVX-512 build gives the values of their AVX2 build
// bit for bit, so that a CPU without AVX-512 tries the same arithmetic; and their colours, taken
// value by value, are those of the four-lane kernels bit for bit.

#include "EightLaneKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace cvn
{
#if defined(__x86_64__)
namespace
{
    constexpr int kLine = colourKernels::kLineLength;
    // Counts on both sides of a multiple of eight: 8 and 32 fill whole vectors, while 57 and 65
    // leave one value over and 13 leaves five.
    constexpr int kCounts[] { 1, 5, 8, 13, 32, 57, 65, 100, kBlockLength };

    /** Lines of noise over every exponent a signal brings, with the specials the colours meet. */
    void fill (double* line, size_t length, unsigned seed)
    {
        // A fixed seed makes each call repeatable, so two runs that are compared get identical
        // inputs.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> value (-1.0, 1.0);
        std::uniform_int_distribution<int> exponent (-30, 6);
        for (size_t i = 0; i < length; ++i)
            line[i] = std::ldexp (value (rng), exponent (rng));
        const double specials[] { 0.0, -0.0, 1e-310, 25.0, -25.0, std::nan ("") };
        // The specials land 37 apart, starting at the seed: with seed 7 the zero goes to index 7
        // and the NaN to 192, wrapping round if the line is shorter. A short count therefore
        // reaches only some of them.
        for (size_t i = 0; i < std::size (specials); ++i)
            line[(i * 37 + seed) % length] = specials[i];
    }

    /** Amounts on and off, value by value, as the block passes hand them over. */
    void fillAmounts (double* amounts, unsigned seed)
    {
        fill (amounts, kBlockLength, seed);
        // Every third amount is exactly zero, at the same indices for each seed, so amounts filled
        // here are off together. The absolute value turns -25 into 25 but lets a NaN through.
        for (size_t j = 0; j < kBlockLength; ++j)
            amounts[j] = j % 3 == 0 ? 0.0 : std::abs (amounts[j]);
    }

    // Results of one run, zeroed first so that values no kernel writes compare equal. The
    // alignment is the 64-byte width of an AVX-512 register.
    struct Outputs
    {
        alignas (64) double phases[OversamplerKernel::kMaxFactor][kLine] {};
        alignas (64) double decimated[kLine] {};
        alignas (64) double compression[kLine] {};
        alignas (64) double harmonics[kLine] {};
    };

    /** Every kernel of `kernels` over the same inputs. */
    void run (const ColourKernelTable& kernels, double fs, int count, Outputs& out)
    {
        OversamplerKernel kernel;
        // The design sets the taps, factor and length that both FIR calls below take, so it has to
        // come first.
        kernel.design (fs);
        alignas (64) double input[kLine] {}, streams[OversamplerKernel::kMaxFactor][kLine] {};
        // The whole line is filled whatever the count, because the FIR kernels also read the older
        // samples that precede the block.
        fill (input, kLine, 1);
        for (unsigned q = 0; q < OversamplerKernel::kMaxFactor; ++q)
            fill (streams[q], kLine, 2 + q);
        kernels.interpolate (kernel.taps, kernel.factor, kernel.length, input, count, out.phases);
        kernels.decimate (kernel.taps, kernel.factor, kernel.length, streams, count, out.decimated);

        alignas (64) double u[kLine] {}, t[kLine] {}, t3[kLine] {};
        alignas (64) double amount[kBlockLength] {}, harmonics[kBlockLength] {}, odd[kBlockLength] {}, even[kBlockLength] {};
        fill (u, kLine, 7);
        fillAmounts (amount, 8);
        fillAmounts (harmonics, 9);
        fillAmounts (odd, 10);
        fillAmounts (even, 11);
        kernels.compressionColoursOfTanh (u, t, amount, out.compression, count);
        // The buffer starts as a copy of u, so whatever the harmonics kernel reads from it is
        // signal rather than zeros.
        std::copy_n (u, kLine, out.harmonics);
        kernels.harmonicsColoursOfTanh (t, t3, harmonics, odd, even, out.harmonics, count);
    }

    // Comparing bytes tells -0.0 from 0.0 and accepts a NaN only with the same bits, where ==
    // would do neither. A failed assertion leaves this helper only, and the caller goes on to its
    // next comparison.
    void expectSame (const double* expected, const double* actual, int count, const char* what, double fs)
    {
        for (int j = 0; j < count; ++j)
            ASSERT_EQ (std::memcmp (expected + j, actual + j, sizeof (double)), 0)
                << what << " at " << fs << ", " << count << " samples, value " << j << ": " << expected[j] << " vs " << actual[j];
    }
} // namespace

TEST (ColourEightLanes, TheAvx512BuildGivesTheValuesOfTheAvx2BuildBitForBit)
{
    if (! BlockMath::eightLanesAvailable())
    {
        std::printf ("[          ] no AVX-512 here: the eight-lane kernels run only as their AVX2 build, which the other tests try\n");
        return;
    }
    for (const auto fs : { 48000.0, 96000.0 })
        for (const auto count : kCounts)
        {
            Outputs native, pairs;
            run (colourKernelsAvx512(), fs, count, native);
            run (test::eightLaneKernelsOnAvx2(), fs, count, pairs);
            // Goes over all kMaxFactor rows, not just those of the designed factor.
            for (int p = 0; p < OversamplerKernel::kMaxFactor; ++p)
                expectSame (pairs.phases[p], native.phases[p], count, "interpolation", fs);
            expectSame (pairs.decimated, native.decimated, count, "decimation", fs);
            expectSame (pairs.compression, native.compression, count, "compression colour", fs);
            expectSame (pairs.harmonics, native.harmonics, count, "harmonics", fs);
        }
}

// Only the colours are compared, though run also fills the FIR outputs. One sample rate is enough,
// since the rate reaches only the FIR design and not the colour calls.
TEST (ColourEightLanes, TheColoursAreThoseOfFourLanesBitForBit)
{
    if (! BlockMath::vectorAvailable())
    {
        std::printf ("[          ] no AVX2 here: no vector kernels to compare\n");
        return;
    }
    const auto& eightLanes = test::eightLaneKernels();
    for (const auto count : kCounts)
    {
        Outputs eight, four;
        run (eightLanes, 48000.0, count, eight);
        run (colourKernelsAvx2(), 48000.0, count, four);
        expectSame (four.compression, eight.compression, count, "compression colour", 48000.0);
        expectSame (four.harmonics, eight.harmonics, count, "harmonics", 48000.0);
    }
}
#endif

} // namespace cvn
