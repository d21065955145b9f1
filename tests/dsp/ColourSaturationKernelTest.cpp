// The saturation's block kernel against the saturation's per-sample chain written out here:
// shelf, tone bell, shaper, inverse bell, inverse shelf and the mix, value by value. Bit for bit
// on the baseline path, within rounding on the vector path, over block after block with the
// states carried between them; with the saturation off for single samples and runs of them, a
// new tone design at any sample, both oversampling factors, and bad input.

#include "Agreement.h"
#include "BlockMath.h"
#include "ColourKernelsSaturation.h"
#include "Decibels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace cvn
{
#if defined(__x86_64__)
namespace colourAvx2
{
    // The kernel built for AVX2 (ColourKernelsAvx2.cpp).
    void saturate (SaturationBlock& work) noexcept;
} // namespace colourAvx2
#endif

namespace
{
    constexpr int kStride = colourKernels::kLineLength;
    constexpr double kBias = 0.12;

    /** The saturation of one channel, value by value. */
    struct ReferenceChannel
    {
        double shelf[2] {}, bell[2] {}, inverseBell[2] {}, inverseShelf[2] {};

        bool silent() const
        {
            return shelf[0] == 0.0 && shelf[1] == 0.0 && bell[0] == 0.0 && bell[1] == 0.0 && inverseBell[0] == 0.0
                   && inverseBell[1] == 0.0 && inverseShelf[0] == 0.0 && inverseShelf[1] == 0.0;
        }
    };

    struct Case
    {
        const char* name;
        int factor;
        double (*mix) (int block, int j);   // the saturation amount of each sample
        int (*design) (int block, int j);   // each sample's tone design, 0 to 3
        double (*signal) (int block, int j, int p, int c);
        // The emphasis shelf a cut at four times its corners, so that the inverse shelf after the
        // shaper, rather than the shelf before it, is the section that rings longest.
        bool cutShelf = false;
    };

    double noise (int block, int j, int p, int c)
    {
        std::minstd_rand rng (static_cast<unsigned> (((block * 64 + j) * 4 + p) * 2 + c + 1));
        rng.discard (2);
        return (static_cast<double> (rng()) / static_cast<double> (std::minstd_rand::max()) - 0.5) * 1.6;
    }

    double always (int, int) { return 1.0; }
    int oneDesign (int, int) { return 0; }
    int designEverySample (int block, int j) { return (block * 7 + j * 5) % 4; }
    int highDesign (int, int) { return 1; }
    int boostBelowTheRange (int, int) { return 2; }
    int cutBelowTheRange (int, int) { return 3; }
    double offEveryThirdSample (int block, int j) { return (block + j) % 3 == 0 ? 0.0 : 0.25 + 0.25 * ((block + j) % 4); }
    double offInRuns (int block, int j) { return ((block * 64 + j) / 11) % 2 == 0 ? 0.7 : 0.0; }
    double offAtTheEdges (int, int j) { return j == 0 || j == 63 || j == 31 ? 0.0 : 0.5; }

    const Case kCases[] {
        { "steady, factor 4", 4, always, oneDesign, noise },
        { "steady, factor 2", 2, always, oneDesign, noise },
        { "a new design every sample", 4, always, designEverySample, noise },
        { "off every third sample", 4, offEveryThirdSample, designEverySample, noise },
        { "off in runs, factor 2", 2, offInRuns, designEverySample, noise },
        { "off at the block's edges", 4, offAtTheEdges, oneDesign, noise },
        { "NaN bursts", 4, offInRuns, oneDesign,
          [] (int block, int j, int p, int c) { return block % 3 == 1 && j == 5 ? std::numeric_limits<double>::quiet_NaN() : noise (block, j, p, c); } },
        { "infinities", 2, always, designEverySample,
          [] (int block, int j, int p, int c)
          { return block == 2 && j < 3 ? (c == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity() : noise (block, j, p, c); } },
        { "denormals", 4, offEveryThirdSample, oneDesign,
          [] (int block, int j, int p, int c) { return 4.9e-324 * static_cast<double> ((block + j + p + c) % 7) * (j % 2 == 0 ? 1.0 : -1.0); } },
        { "bursts and silence", 4, always, oneDesign,
          [] (int block, int j, int p, int c) { return block < 3 ? noise (block, j, p, c) : 0.0; } },
        // Tails that reach the flush, each section at its own step.
        { "quiet tails", 4, always, boostBelowTheRange,
          [] (int block, int j, int p, int c) { return block == 0 && j < 3 ? 1e-21 * noise (block, j, p, c) : 0.0; } },
        { "quiet tails after a cut", 4, always, cutBelowTheRange,
          [] (int block, int j, int p, int c) { return block == 0 && j < 3 ? 1e-21 * noise (block, j, p, c) : 0.0; } },
        // The shaper's values turn exact zeros early; the sections after it, quicker than the
        // shelf before it here, reach the flush on their own.
        { "quiet tails after the shaper", 4, always, highDesign,
          [] (int block, int j, int p, int c) { return block == 0 && j < 3 ? 1e-15 * noise (block, j, p, c) : 0.0; } },
        { "quiet tails, factor 2", 2, offInRuns, oneDesign,
          [] (int block, int j, int p, int c) { return block % 8 == 0 && j == 0 ? 1e-22 * noise (block, j, p, c) : 0.0; } },
        // Tails in which the inverse shelf comes to rest last, at a step of its own in each.
        { "the inverse shelf last", 4, always, highDesign,
          [] (int block, int j, int p, int c) { return block == 0 && j < 3 ? 1e-15 * noise (block, j, p, c) : 0.0; }, true },
        { "the inverse shelf last, softer", 4, always, oneDesign,
          [] (int block, int j, int p, int c) { return block == 0 && j < 2 ? 3e-16 * noise (block, j, p, c) : 0.0; }, true },
        { "the inverse shelf last, factor 2", 2, always, highDesign,
          [] (int block, int j, int p, int c) { return block == 0 && j < 3 ? 2e-15 * noise (block, j, p, c) : 0.0; }, true },
    };

    /** Block lengths from one sample to a whole pass. */
    constexpr int kCounts[] { 1, 2, 5, 17, 63, 65, 130, kBlockLength };

    /** Four tone designs; the last two far below the tone's range, so that a tail rings on in
        one section after the others have come to rest: the bell before the shaper (a boost), or
        the inverse bell after it (the inverse of a cut). */
    std::vector<ToneDesign> designsFor (double rate)
    {
        struct Tone
        {
            double hz, gainDb, driveDb;
        };
        std::vector<ToneDesign> designs;
        for (const auto& tone : { Tone { 1000.0, 9.0, 12.0 }, Tone { 9000.0, 9.0, 0.0 }, Tone { 20.0, 9.0, 24.0 }, Tone { 20.0, -9.0, 6.0 } })
        {
            ToneDesign d;
            d.bell = matchedBell (tone.hz, tone.gainDb, 0.5, rate);
            const auto& b = d.bell;
            d.inverseBell = { 1.0 / b.b0, b.a1 / b.b0, b.a2 / b.b0, b.b1 / b.b0, b.b2 / b.b0 };
            d.drive = gainFromDb (tone.driveDb);
            d.level = 1.0 / (1.0 + tone.driveDb / 10.0);
            designs.push_back (d);
        }
        return designs;
    }

    /** Runs blocks of `count` samples through the kernel (vector path or baseline) and the
        reference; compares every value, the silent flags and the states left after each block. */
    void check (const Case& c, int count, bool vectorised)
    {
        const auto rate = 48000.0 * c.factor;
        const auto corners = c.cutShelf ? 4.0 : 1.0;
        auto t1 = std::tan (corners * 141.3716694115407 / rate);
        auto t2 = std::tan (corners * 447.0564719608245 / rate);
        if (c.cutShelf)
            std::swap (t1, t2);
        const BiquadCoeffs shelf { (t2 + 1.0) / (1.0 + t1), (t2 - 1.0) / (1.0 + t1), 0.0, (t1 - 1.0) / (1.0 + t1), 0.0 };
        const BiquadCoeffs inverseShelf { 1.0 / shelf.b0, shelf.a1 / shelf.b0, 0.0, shelf.b1 / shelf.b0, 0.0 };
        const auto designs = designsFor (rate);
        const auto offset = std::tanh (kBias);
        const auto slope = 1.0 - offset * offset;

        BlockMath math;
        math.vectorised = vectorised && BlockMath::vectorAvailable();
        std::vector<double> signal (2 * OversamplerKernel::kMaxFactor * kStride);
        std::vector<double> expected (signal.size());
        uint8_t design[kBlockLength] {};
        double mix[kBlockLength] {};
        bool silent[2][kBlockLength] {};

        SaturationBlock work;
        work.factor = c.factor;
        work.emphasisShelf = &shelf;
        work.inverseShelf = &inverseShelf;
        work.designs = designs.data();
        work.design = design;
        work.mix = mix;
        work.bias = kBias;
        work.offset = offset;
        work.slope = slope;
        work.math = &math;
        work.phaseStride = kStride;
        work.signal[0] = signal.data();
        work.signal[1] = signal.data() + OversamplerKernel::kMaxFactor * kStride;
        work.silent[0] = silent[0];
        work.silent[1] = silent[1];

        ReferenceChannel reference[2];
        test::Agreement agreement;
        // Long enough for the quiet tails to reach the flush in blocks of any length, each
        // section in a block of its own where the blocks are short.
        const auto blocks = std::max (24, 2000 / count);
        for (int block = 0; block < blocks; ++block)
        {
            work.count = count;
            for (int j = 0; j < count; ++j)
            {
                mix[j] = c.mix (block, j);
                design[j] = static_cast<uint8_t> (c.design (block, j));
                for (int ch = 0; ch < 2; ++ch)
                    for (int p = 0; p < c.factor; ++p)
                        work.signal[ch][p * kStride + j] = c.signal (block, j, p, ch);
            }
            std::copy (signal.begin(), signal.end(), expected.begin());

            bool expectedSilent[2][kBlockLength] {};
            for (int j = 0; j < count; ++j)
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& r = reference[ch];
                    if (mix[j] > 0.0)
                    {
                        const auto& d = designs[design[j]];
                        for (int p = 0; p < c.factor; ++p)
                        {
                            auto& v = expected[static_cast<size_t> (ch * OversamplerKernel::kMaxFactor * kStride + p * kStride + j)];
                            const auto a = filterSample (shelf, r.shelf, v);
                            const auto b = filterSample (d.bell, r.bell, a);
                            const auto shaped = (std::tanh (b * d.drive + kBias) - offset) / slope / d.drive * d.level;
                            const auto e = filterSample (d.inverseBell, r.inverseBell, shaped);
                            const auto w = filterSample (inverseShelf, r.inverseShelf, e);
                            v = v + (w - v) * mix[j];
                        }
                    }
                    else
                    {
                        r = ReferenceChannel {};
                    }
                    expectedSilent[ch][j] = r.silent();
                }

#if defined(__x86_64__)
            if (math.vectorised)
                colourAvx2::saturate (work);
            else
#endif
                colourKernels::saturate<2> (work);

            // Where a tail after the shaper rings longest, the vector path's tanh, rounding its own
            // way, moves the step at which the flush strikes: there its flags follow its own states.
            const auto flagsOwnTail = math.vectorised && c.cutShelf;
            for (int ch = 0; ch < 2; ++ch)
            {
                auto statesZero = true;
                for (int pair = 0; pair < 2; ++pair)
                    for (int k = 0; k < 2; ++k)
                        for (int section = 0; section < 2; ++section)
                            statesZero = statesZero && work.states[pair][k][2 * section + ch] == 0.0;
                ASSERT_EQ (silent[ch][count - 1], statesZero) << c.name << ", " << count << " samples, block " << block;

                for (int j = 0; j < count; ++j)
                {
                    if (! flagsOwnTail)
                    {
                        ASSERT_EQ (silent[ch][j], expectedSilent[ch][j]) << c.name << ", " << count << " samples, block " << block << ", sample " << j;
                    }
                    for (int p = 0; p < c.factor; ++p)
                    {
                        const auto at = static_cast<size_t> (ch * OversamplerKernel::kMaxFactor * kStride + p * kStride + j);
                        const auto e = expected[at], a = signal[at];
                        if (math.vectorised)
                            ASSERT_TRUE (agreement.agrees (e, a, 1.0)) << c.name << ", block " << block << ", sample " << j << ": " << e << " vs " << a;
                        else
                            ASSERT_EQ (std::memcmp (&e, &a, sizeof e), 0) << c.name << ", " << count << " samples, block " << block << ", sample " << j
                                                                          << ", phase " << p << ", channel " << ch << ": " << e << " vs " << a;
                    }
                }

                // The states each section leaves, lane by lane: pair 0 is the shelf and the bell,
                // pair 1 the inverse bell and the inverse shelf.
                const auto& r = reference[ch];
                const double* states[2][2] = { { r.shelf, r.bell }, { r.inverseBell, r.inverseShelf } };
                for (int pair = 0; pair < 2; ++pair)
                    for (int section = 0; section < 2; ++section)
                        for (int k = 0; k < 2; ++k)
                        {
                            const auto e = states[pair][section][k], a = work.states[pair][k][2 * section + ch];
                            if (math.vectorised)
                                ASSERT_TRUE (agreement.agrees (e, a, 1.0)) << c.name << ", block " << block << ": state " << e << " vs " << a;
                            else
                                ASSERT_EQ (std::memcmp (&e, &a, sizeof e), 0) << c.name << ", block " << block << ": state " << e << " vs " << a;
                        }
            }
        }
        if (math.vectorised && count == kBlockLength)
            std::printf ("[          ] %s: worst relative %.3g, absolute %.3g\n", c.name, agreement.worstRelative, agreement.worstAbsolute);
    }
} // namespace

TEST (ColourSaturationKernel, BaselineIsTheChainValueByValueBitForBit)
{
    for (const auto& c : kCases)
        for (const auto count : kCounts)
            check (c, count, false);
}

TEST (ColourSaturationKernel, VectorPathAgreesWithTheChainValueByValue)
{
    if (! BlockMath::vectorAvailable())
        std::printf ("[          ] no AVX2 here: the baseline kernel runs in its place\n");
    for (const auto& c : kCases)
        for (const auto count : kCounts)
            check (c, count, true);
}

} // namespace cvn
