// The dynamics stages in block passes against their per-sample formulas, bit for bit, over
// bursts, bad input, levels hovering at the thresholds and silence, at several rates and block
// lengths, with settings gliding; and the vector tanh against the library's.

#include "Agreement.h"
#include "BlockMath.h"
#include "Compressor.h"
#include "Gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

namespace cvn
{
namespace
{
    // With the silence this makes 72000 samples, so the change of settings every 10000 samples
    // happens eight times, at 0 through 70000, and goes on during the silence.
    constexpr size_t kSignalLength = 24000;
    constexpr size_t kSilenceLength = 48000;

    /** What the strip hands its stages: finite, within +-64. */
    double sanitised (double x) { return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0; }

    // The limited signal comes first and zeros fill the remaining length, so each run ends with
    // the stages releasing into true silence.
    std::vector<double> channel (const test::TestSignal& signal, int c)
    {
        std::vector<double> x (kSignalLength + kSilenceLength, 0.0);
        for (size_t i = 0; i < kSignalLength; ++i)
            x[i] = sanitised (signal.sample (i, c));
        return x;
    }

    /** Magnitudes at, and a few ulp to either side of, `db` and the dB values 4 below it (the gate's
        hysteresis) and half a knee below it, each held long enough for the detectors to settle on it. */
    double hoveringAround (double db, double kneeDb, size_t i)
    {
        // Each level holds for 800 samples. Three offsets times nine shifts from -4 to 4 take 27
        // steps, or 21600 samples, which fits into the signal's 24000. Sample 1000 around -30 dB
        // is step 1: -34 dB, shifted four epsilon down.
        const auto step = i / 800;
        // With a knee of 0 the third offset equals the first, so that level simply comes up twice
        // as often.
        const double offsets[] { 0.0, -4.0, -kneeDb / 2.0 };
        const auto magnitude = std::pow (10.0, (db + offsets[step % 3]) / 20.0);
        const auto ulps = static_cast<double> (static_cast<int> ((step / 3) % 9) - 4);
        return magnitude * (1.0 + ulps * std::numeric_limits<double>::epsilon());
    }

    /** Block lengths from one sample to a whole pass, most not dividing the signal. */
    constexpr int kBlockLengths[] { 1, 7, 61, 100, kBlockLength };
    constexpr double kRates[] { 44100.0, 48000.0, 96000.0 };

    /** Bit for bit, NaN matching NaN. */
    bool same (double expected, double actual) { return expected == actual || (std::isnan (expected) && std::isnan (actual)); }
} // namespace

// Two gates get the same settings at the same samples. One is stepped a sample at a time and
// serves as the reference, the other works through whole blocks; gains, open state and final gain
// must match exactly.
TEST (BlockPasses, GateAgreesWithItsPerSampleFormulas)
{
    struct Settings
    {
        double threshold, range, attack, release;
    };
    // The second setting moves the range alone, so that it glides under a steady threshold.
    const Settings settings[] { { -30.0, 40.0, 1.0, 150.0 },  { -30.0, 10.0, 1.0, 150.0 }, { -60.0, 60.0, 0.1, 10.0 },
                                { 0.0, 20.0, 100.0, 2000.0 }, { -40.0, 0.0, 1.0, 150.0 } };

    auto signals = test::hardSignals();
    // Both channels carry the same value, so the detector sees just the level asked for; -30 dB is
    // the threshold of the first two settings.
    signals.push_back ({ "hovering at the thresholds", [] (size_t i, int) { return hoveringAround (-30.0, 0.0, i); } });

    for (const auto fs : kRates)
        for (const auto blockLength : kBlockLengths)
            for (size_t setting = 0; setting < std::size (settings); ++setting)
                for (const auto& signal : signals)
                {
                    const auto left = channel (signal, 0), right = channel (signal, 1);
                    Gate reference, gate;
                    for (auto* g : { &reference, &gate })
                    {
                        g->prepare (fs);
                        g->setParameters (settings[setting].threshold, settings[setting].range, settings[setting].attack, settings[setting].release);
                    }

                    std::vector<double> detector (static_cast<size_t> (blockLength)), gains (detector.size()), envelopes (detector.size());
                    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (blockLength))
                    {
                        // Every 10000 samples the next settings glide in, so both a gliding and a steady threshold are met.
                        if (start % 10000 < static_cast<size_t> (blockLength))
                        {
                            // Reached once per 10000 samples, by the first block that starts at or
                            // after the multiple: with blocks of 7 that is sample 10003. Counting
                            // on from the run's own setting takes each run through all five.
                            const auto& s = settings[(setting + start / 10000) % std::size (settings)];
                            for (auto* g : { &reference, &gate })
                                g->setParameters (s.threshold, s.range, s.attack, s.release);
                        }

                        // The last block is cut to what is left: 72000 samples in blocks of 7 end
                        // with a block of 5.
                        const auto count = static_cast<int> (std::min (static_cast<size_t> (blockLength), left.size() - start));
                        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                            detector[i] = std::max (std::abs (left[start + i]), std::abs (right[start + i]));
                        // Every other block runs the envelope outside the gate, as the strip's input pass does.
                        bool unity;
                        if ((start / static_cast<size_t> (blockLength)) % 2 == 1)
                        {
                            // The envelope runs on in a local copy. The next block starts from the
                            // gate's own state again, so processEnvelopes has to leave the last
                            // envelope there for the two routes to join without a step.
                            auto envelope = gate.envelopeState();
                            for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                                envelopes[i] = envelope = gate.nextEnvelope (envelope, detector[i]);
                            unity = gate.processEnvelopes (envelopes.data(), gains.data(), count);
                        }
                        else
                        {
                            unity = gate.process (detector.data(), gains.data(), count);
                        }

                        bool allOne = true;
                        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                        {
                            // The reference must take exactly one step per sample, in the same
                            // order; a skipped or repeated one would shift it against the gate for
                            // the remaining signal.
                            const auto expected = reference.process (detector[i]);
                            ASSERT_TRUE (same (expected, gains[i])) << signal.name << " at " << fs << ", " << start + i << ": " << expected << " vs " << gains[i];
                            allOne = allOne && gains[i] == 1.0;
                        }
                        ASSERT_EQ (gate.isOpen(), reference.isOpen()) << signal.name << " at " << start;
                        // A one-way promise: unity may be reported only for a block of exact ones,
                        // while a block of ones that is not reported as unity still passes.
                        ASSERT_TRUE (allOne || ! unity) << signal.name << " at " << start;
                    }
                    EXPECT_EQ (gate.gain(), reference.gain()) << signal.name;
                }
}

// The same pairing as for the gate, with the reduction compared as well as the gain. The block
// compressor also makes two claims about a whole block, unity and rested, and both are held
// against what the reference did sample by sample.
TEST (BlockPasses, CompressorAgreesWithItsPerSampleFormulas)
{
    struct Settings
    {
        double threshold, ratio, attack, release, knee, makeup;
    };
    // The last two rows are at 1:1, one with makeup gain and one without, so the detectors'
    // separate route is met both with a gain to apply and with none. The second and the last have
    // a hard knee.
    const Settings settings[] { { -24.0, 4.0, 10.0, 150.0, 6.0, 6.0 }, { -60.0, 10.0, 0.1, 10.0, 0.0, 0.0 },
                                { -6.0, 2.0, 100.0, 2000.0, 12.0, 24.0 }, { -24.0, 1.0, 10.0, 150.0, 6.0, 6.0 },
                                { -30.0, 1.0, 1.0, 50.0, 0.0, 0.0 } };

    auto signals = test::hardSignals();
    // Gives -24, -28 and -27 dB: the threshold, 4 dB under it, and half of the 6 dB knee under it.
    signals.push_back ({ "hovering at the knee", [] (size_t i, int) { return hoveringAround (-24.0, 6.0, i); } });
    signals.push_back ({ "hovering at a hard knee", [] (size_t i, int) { return hoveringAround (-60.0, 0.0, i); } });

    for (const auto fs : kRates)
        for (const auto blockLength : kBlockLengths)
            for (size_t setting = 0; setting < std::size (settings); ++setting)
                for (const auto& signal : signals)
                {
                    const auto left = channel (signal, 0), right = channel (signal, 1);
                    Compressor reference, compressor;
                    for (auto* c : { &reference, &compressor })
                    {
                        c->prepare (fs);
                        const auto& s = settings[setting];
                        c->setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee, s.makeup);
                    }

                    std::vector<double> gains (static_cast<size_t> (blockLength)), reductions (gains.size());
                    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (blockLength))
                    {
                        if (start % 10000 < static_cast<size_t> (blockLength))
                        {
                            const auto& s = settings[(setting + start / 10000) % std::size (settings)];
                            for (auto* c : { &reference, &compressor })
                                c->setParameters (s.threshold, s.ratio, s.attack, s.release, s.knee, s.makeup);
                        }

                        const auto count = static_cast<int> (std::min (static_cast<size_t> (blockLength), left.size() - start));
                        // Every other block at 1:1 runs the detectors outside the compressor, as the strip's input pass does.
                        bool unity;
                        // The compressor is asked anew for each odd block, because the ratio
                        // changes during the run; while the level is in use, the block goes the
                        // ordinary way.
                        if ((start / static_cast<size_t> (blockLength)) % 2 == 1 && compressor.levelUnused())
                        {
                            // The detectors are advanced in a copy and handed over to
                            // processAdvanced. Later blocks have to carry on from there, or the
                            // outputs would drift away from the reference.
                            auto detectors = compressor.detectorState();
                            for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                                compressor.advance (detectors, left[start + i], right[start + i]);
                            unity = compressor.processAdvanced (detectors, gains.data(), reductions.data(), count);
                        }
                        else
                        {
                            unity = compressor.process (left.data() + start, right.data() + start, gains.data(), reductions.data(), count);
                        }

                        bool allOne = true, envelopesAtRest = true;
                        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                        {
                            // This step has to come before the reductions are read below, as they
                            // belong to the sample just processed.
                            const auto expected = reference.process (left[start + i], right[start + i]);
                            ASSERT_TRUE (same (expected, gains[i])) << signal.name << " at " << fs << ", " << start + i << ": " << expected << " vs " << gains[i];
                            ASSERT_TRUE (same (reference.reduction(), reductions[i])) << signal.name << " at " << start + i;
                            allOne = allOne && gains[i] == 1.0;
                            // One sample with either envelope above zero is enough to forbid the
                            // rested claim for the whole block.
                            envelopesAtRest = envelopesAtRest && reference.fastReduction() == 0.0 && reference.slowReduction() == 0.0;
                        }
                        ASSERT_TRUE (allOne || ! unity) << signal.name << " at " << start;
                        // The strip takes a rested block's reductions as their own depths, unconverted.
                        ASSERT_TRUE (envelopesAtRest || ! compressor.restedThroughLastBlock()) << signal.name << " at " << start;
                    }
                    // Compares the state left at the end as well, since a difference there might
                    // not yet show in the outputs.
                    EXPECT_EQ (reference.slowReduction(), compressor.slowReduction()) << signal.name;
                }
}

TEST (BlockPasses, TheVectorPathIsChosenWhereverTheCpuHasIt)
{
    BlockMath math;
    EXPECT_EQ (math.vectorised, BlockMath::vectorAvailable());
#if defined(__x86_64__)
    __builtin_cpu_init();
    // Both features are required: a CPU that has AVX2 but lacks FMA must report no vector path.
    EXPECT_EQ (BlockMath::vectorAvailable(), __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"));
#endif
}

TEST (BlockPasses, VectorTanhStaysWithinAFewUlpOfTheLibrary)
{
    std::vector<double> x;
    for (double v = -30.0; v <= 30.0; v += 0.0001)
        x.push_back (v);
    // The even steps above are no finer than 0.0001, so tiny arguments are reached by growing 1 %
    // at a time from 1e-300, in both signs.
    for (double v = 1e-300; v < 1.0; v *= 1.01)
    {
        x.push_back (v);
        x.push_back (-v);
    }
    // Keep -0.0 second of these five and the five last in x: the sign check at the end finds it by
    // counting four back from the end.
    for (const auto v : { 0.0, -0.0, 1e4, -1e300, 0.5493061443340548 })
        x.push_back (v);

    BlockMath math;
    std::vector<double> y (x.size());
    math.tanh (x.data(), y.data(), static_cast<int> (x.size()));

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto expected = std::tanh (x[i]);
        // The unit is epsilon times the value, which lies between one and two true ulps. Where the
        // library gives zero this would divide by zero, so a non-zero result there is scored 1e9
        // and fails the limit.
        const auto ulps = expected == 0.0 ? (y[i] == 0.0 ? 0.0 : 1e9) : std::abs (y[i] - expected) / (std::numeric_limits<double>::epsilon() * std::abs (expected));
        worst = std::max (worst, ulps);
        ASSERT_LE (ulps, 4.0) << "tanh (" << x[i] << ")";
    }
    // Needs its own check, because -0 and 0 compare equal and the loop above would accept either.
    EXPECT_TRUE (std::signbit (y[x.size() - 4])); // tanh (-0) = -0
    std::printf ("[          ] tanh: worst %.2f epsilon relative (%s)\n", worst, math.vectorised ? "vector path" : "baseline path, no AVX2");
}

TEST (BlockPasses, VectorTanhStaysWithinThreeUlpOfTheTrueValue)
{
    // Densely over the range, and closely around where the range reduction changes its step
    // (|x| = (m + 1/2) ln2 / 2), where a polynomial is at the end of its interval, and around
    // 0.5, 1 and 20; tiny and subnormal values; both signs.
    std::vector<double> x;
    for (double v = 0.0; v <= 25.0; v += 1e-5)
        x.push_back (v);
    std::vector<double> centres { 0.5, 1.0, 20.0 };
    // These centres run from 0.173 for m = 0 to 20.6 for m = 59.
    for (int m = 0; m < 60; ++m)
        centres.push_back ((m + 0.5) * 0.34657359027997264);
    for (const auto c : centres)
    {
        auto below = c, above = c;
        for (int k = 0; k < 512; ++k)
        {
            // The assignment inside each call keeps the new neighbour, so the two walks move
            // outwards one double at a time, 512 each way.
            x.push_back (below = std::nextafter (below, 0.0));
            x.push_back (above = std::nextafter (above, 30.0));
        }
    }
    // Takes 64 mantissas in each binade from 2^-1074 to 2^-11. In the lowest binades ldexp has to
    // round, so some values repeat there.
    for (int e = -1074; e < -10; ++e)
        for (int m = 0; m < 64; ++m)
            x.push_back (std::ldexp (1.0 + m / 64.0, e));
    // The count is fixed first because the loop appends to the same vector; a test against
    // x.size() would never end.
    const auto count = x.size();
    for (size_t i = 0; i < count; ++i)
        x.push_back (-x[i]);

    BlockMath math;
    std::vector<double> y (x.size());
    math.tanh (x.data(), y.data(), static_cast<int> (x.size()));

    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The extended type's tanh as the true value: its error is far below a double's ulp.
        const auto truth = std::tanh (static_cast<long double> (x[i]));
        const auto rounded = std::abs (static_cast<double> (truth));
        ASSERT_EQ (std::signbit (y[i]), std::signbit (x[i])) << "tanh (" << x[i] << ")";
        // A zero has to come out exactly, so it is compared directly and takes no part in the ulp
        // measure.
        if (rounded == 0.0)
        {
            ASSERT_EQ (y[i], 0.0) << "tanh (" << x[i] << ")";
            continue;
        }
        // Doubles just below 1 are spaced half as widely as those just above it, and tanh
        // approaches 1 from below, so the finer spacing of epsilon / 2 is the one to measure with.
        // Elsewhere the gap to the next double up is used.
        const auto ulp = rounded == 1.0 ? std::numeric_limits<double>::epsilon() / 2 : std::nextafter (rounded, 2.0) - rounded;
        // The difference is taken in the extended type, so that rounding the true value to a
        // double does not add an error of its own.
        const auto ulps = static_cast<double> (std::abs (static_cast<long double> (y[i]) - truth) / ulp);
        worst = std::max (worst, ulps);
        ASSERT_LE (ulps, 3.0) << "tanh (" << x[i] << ") = " << y[i];
    }
    std::printf ("[          ] tanh: worst %.3f ulp of the true value over %zu arguments (%s)\n", worst, x.size(),
                 math.vectorised ? "vector path" : "baseline path, no AVX2");
}

TEST (BlockPasses, VectorTanhInPlaceGivesTheSameValues)
{
    // The stages take tanh of a line into the line itself; every length up to a few vectors, so
    // that the padded tail comes in every position.
    std::vector<double> x;
    // Gives 23 values of alternating sign: five vectors of four doubles and three left over. The
    // first is already a negative zero, from -1 * 0.37 * 0.
    for (int i = 0; i < 23; ++i)
        x.push_back ((i % 2 == 0 ? -1.0 : 1.0) * 0.37 * i);
    x[3] = -0.0;
    BlockMath math;
    for (int count = 0; count <= static_cast<int> (x.size()); ++count)
    {
        std::vector<double> apart (x.size(), 9.0), inPlace (x);
        math.tanh (x.data(), apart.data(), count);
        math.tanh (inPlace.data(), inPlace.data(), count);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Values past the count must keep what they held, so the padding of a tail must not be
            // written back over them.
            const auto expected = static_cast<int> (i) < count ? apart[i] : x[i];
            EXPECT_EQ (inPlace[i], expected) << count << " values, value " << i;
            EXPECT_EQ (std::signbit (inPlace[i]), std::signbit (expected)) << count << " values, value " << i;
        }
    }
}

TEST (BlockPasses, VectorTanhPassesNaNOnAndTakesInfinitiesToOne)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // Every position of a vector, and the padded tail.
    const std::vector<double> x { nan, 0.3, -nan, inf, -inf, nan, -0.3, 25.0, nan, inf };
    BlockMath math;
    std::vector<double> y (x.size());
    math.tanh (x.data(), y.data(), static_cast<int> (x.size()));
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Three standards apply: NaN for NaN, with its sign left open; exactly 1 or -1 for an
        // infinity; and four epsilon for the ordinary values, which must not be disturbed by a NaN
        // or infinity in the same vector.
        const auto expected = std::tanh (x[i]);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (y[i])) << "tanh (" << x[i] << ") = " << y[i];
        else if (std::isinf (x[i]))
            EXPECT_EQ (y[i], expected) << "tanh (" << x[i] << ")";
        else
            EXPECT_LE (std::abs (y[i] - expected), 4.0 * std::numeric_limits<double>::epsilon() * std::abs (expected)) << "tanh (" << x[i] << ")";
    }
}

} // namespace cvn
