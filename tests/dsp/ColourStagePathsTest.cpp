// The colour stage's block passes against its per-sample formulas: bit for bit on the baseline
// path, within rounding on the vector path, with settings gliding, over bursts, bad input and
// the silence after them, in mono and stereo, at every oversampling factor.

#include "Agreement.h"
#include "ColourStage.h"
#include "EightLaneKernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace cvn
{
namespace
{
    struct Settings
    {
        double even, odd, mix, drive, tone, saturation;
    };

    /** Settings that change every 2000 samples, gliding in between, with every part on and off. */
    Settings settingsAt (size_t i)
    {
        const auto step = static_cast<int> (i / 2000);
        return { (step % 3) / 2.0, (step % 4) / 3.0, step % 5 == 0 ? 0.0 : 1.0,
                 6.0 * (step % 5), 100.0 * std::pow (1.5, step % 12), (step % 3) / 2.0 };
    }

    /** The compressor's reduction: steady, moving sample by sample through full colour, and
        subnormal, whose colour amount underflows to zero. */
    double depthAt (size_t i)
    {
        switch ((i / 700) % 6)
        {
            case 0: case 3: return 9.0;
            case 1: return 0.37 + static_cast<double> (i % 97) * 0.19;
            case 4: return i % 2 == 0 ? 4.9e-324 : 0.0;
            default: return 0.0;
        }
    }

    double sanitised (double x) { return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0; }

    /** What the stage is fed: settings, reductions and where the signal sounds, over `length`
        samples; where it `endsInSilence`, the output must end in exact zeros 24000 samples early.
        Where `cutEvery` is set, a block starts at every sample whose index is `cutAt` modulo it. */
    struct Scenario
    {
        Settings (*settings) (size_t i);
        double (*depth) (size_t i);
        bool (*sounds) (size_t i);
        size_t length;
        bool endsInSilence;
        size_t cutEvery = 0, cutAt = 0;
    };

    /** Bursts under changing settings, then a long silence for every tail to die away. */
    constexpr size_t kSignal = 24000;
    const Scenario kBursts { settingsAt, [] (size_t i) { return i < kSignal ? depthAt (i) : 0.0; },
                             [] (size_t i) { return i < kSignal; }, kSignal + 4 * 48000, true };

    /** Compression colour alone, twice: working, settling in silence, at rest while the signal
        passes (with no reduction, then with one whose amount underflows), then working on it
        again from the first sample of a block, which reads only the history the blocks at rest
        kept. */
    constexpr size_t kRestCycle = 105600, kWorking = 4800, kWorkAgain = 100800;
    const Scenario kRestWithSignal {
        [] (size_t) { return Settings { 0.0, 0.0, 0.0, 0.0, 1000.0, 0.0 }; },
        [] (size_t i)
        {
            const auto t = i % kRestCycle;
            return t < kWorking || t >= kWorkAgain ? 9.0 : (i >= kRestCycle ? 4.9e-324 : 0.0);
        },
        [] (size_t i) { return i % kRestCycle < kWorking || i % kRestCycle >= kWorkAgain - kWorking; }, 2 * kRestCycle, false,
        kRestCycle, kWorkAgain + ColourStage::kReductionDelay };

    /** The baseline, then every vector path this CPU can run. */
    std::vector<test::VectorPath> everyPath()
    {
        auto paths = test::vectorPathsHere();
        paths.insert (paths.begin(), { "baseline", false, false });
        return paths;
    }

    /** One stage in block passes (every `perSampleEvery`-th block, if not 0, in per-sample calls
        instead) against one in per-sample calls: bit for bit on the baseline path, within
        rounding on the vector path. */
    void checkAgainstPerSample (const test::VectorPath& path, double fs, int channels, const test::TestSignal& signal,
                                size_t perSampleEvery, const Scenario& scenario = kBursts)
    {
        const auto vectorised = path.vectorised;
        const auto length = scenario.length;
        ColourStage reference, stage;
        stage.setVectorised (vectorised, path.eightLanes);
        for (auto* s : { &reference, &stage })
            s->prepare (fs);

        // Both rendered whole first, so that every value is compared at the signal's level.
        std::vector<double> expected[2], actual[2];
        std::vector<double> left (kBlockLength), right (kBlockLength), depth (kBlockLength);
        // Blocks of varying length, the longest included.
        for (size_t start = 0, block = 0; start < length; ++block)
        {
            auto count = std::min (block % 3 == 0 ? static_cast<size_t> (kBlockLength) : 1 + (block * 7) % 50, length - start);
            if (scenario.cutEvery > 0)
            {
                auto cut = start - start % scenario.cutEvery + scenario.cutAt;
                if (cut <= start)
                    cut += scenario.cutEvery;
                count = std::min (count, cut - start);
            }
            if (start / 2000 != (start + count) / 2000 || start == 0)
            {
                const auto s = scenario.settings (start + count);
                for (auto* stageToSet : { &reference, &stage })
                    stageToSet->setParameters (s.even, s.odd, s.mix, s.drive, s.tone, s.saturation);
            }

            for (size_t j = 0; j < count; ++j)
            {
                const auto i = start + j;
                left[j] = scenario.sounds (i) ? sanitised (signal.sample (i, 0)) : 0.0;
                right[j] = scenario.sounds (i) ? sanitised (signal.sample (i, 1)) : 0.0;
                depth[j] = scenario.depth (i);

                double frame[2] = { left[j], right[j] };
                reference.process (frame, channels, depth[j]);
                expected[0].push_back (frame[0]);
                expected[1].push_back (frame[1]);
            }

            if (perSampleEvery != 0 && block % perSampleEvery == perSampleEvery - 1)
            {
                for (size_t j = 0; j < count; ++j)
                {
                    double frame[2] = { left[j], right[j] };
                    stage.process (frame, channels, depth[j]);
                    left[j] = frame[0];
                    right[j] = frame[1];
                }
            }
            else
            {
                double* channelsOfBlock[2] = { left.data(), right.data() };
                stage.process (channelsOfBlock, channels, depth.data(), static_cast<int> (count));
            }
            actual[0].insert (actual[0].end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t> (count));
            actual[1].insert (actual[1].end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t> (count));
            ASSERT_EQ (stage.saturationAtRest(), reference.saturationAtRest()) << signal.name << " at " << start;
            start += count;
        }

        test::Agreement agreement;
        const auto scale = std::max (test::peakOf (expected[0]), test::peakOf (expected[1]));
        size_t lastNonZero = 0;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < expected[c].size(); ++i)
            {
                const auto e = expected[c][i], a = actual[c][i];
                if (vectorised)
                    ASSERT_TRUE (agreement.agrees (e, a, scale)) << signal.name << " at " << fs << ", sample " << i << ": " << e << " vs " << a;
                else
                    ASSERT_EQ (std::memcmp (&e, &a, sizeof e), 0) << signal.name << " at " << fs << ", sample " << i << ": " << e << " vs " << a;
                if (a != 0.0)
                    lastNonZero = std::max (lastNonZero, i);
            }
        if (scenario.endsInSilence)
        {
            EXPECT_LT (lastNonZero, length - 24000) << signal.name << ": silence ends in exact zeros";
        }
        if (vectorised)
            std::printf ("[          ] %s, %g Hz, %d channel(s), %s: worst relative %.3g, to the level %.3g, absolute %.3g\n", signal.name, fs,
                         channels, path.name, agreement.worstRelative,
                         agreement.worstScaled, agreement.worstAbsolute);
    }
} // namespace

TEST (ColourStagePaths, BlockPassesAgreeWithThePerSampleFormulas)
{
    for (const auto& path : everyPath())
        for (const auto fs : { 44100.0, 48000.0, 96000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto& signal : test::hardSignals())
                    checkAgainstPerSample (path, fs, channels, signal, 0);
}

TEST (ColourStagePaths, BlocksAtRestKeepTheHistoryTheNextWorkingBlockReads)
{
    for (const auto& path : everyPath())
        for (const auto channels : { 1, 2 })
            checkAgainstPerSample (path, 48000.0, channels, test::hardSignals().front(), 0, kRestWithSignal);
}

TEST (ColourStagePaths, PerSampleCallsBetweenBlocksContinueTheSameStage)
{
    // The block passes keep some state their own way; a per-sample call in between takes it over.
    for (const auto& path : everyPath())
        for (const auto fs : { 48000.0, 96000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto& signal : test::hardSignals())
                    checkAgainstPerSample (path, fs, channels, signal, 4);
}

} // namespace cvn
