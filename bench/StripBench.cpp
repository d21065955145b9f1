// The strip at 48 kHz stereo, reported as a real-time factor: seconds of audio rendered per second of CPU.

#include "ChannelStrip.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace cvn
{
namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;

    Parameters neutral()
    {
        Parameters p;
        p.harmonicsMix = 0.0;
        p.satMix = 0.0;
        return p;
    }

    Parameters dynamicsWorking()
    {
        auto p = neutral();
        p.gateThreshold = -30.0;
        p.gateRange = 40.0;
        p.compThreshold = -24.0;
        p.compRatio = 4.0;
        p.compMakeup = 6.0;
        return p;
    }

    /** All four bands active; `flip` moves every band so the next block glides. */
    Parameters bandsGliding (bool flip)
    {
        auto p = neutral();
        const double sign = flip ? -1.0 : 1.0;
        p.eq[0] = { flip ? 60.0 : 120.0, 6.0 * sign, 0.7 };
        p.eq[1] = { flip ? 400.0 : 800.0, -4.0 * sign, 1.5 };
        p.eq[2] = { flip ? 2000.0 : 4000.0, 3.0 * sign, 2.0 };
        p.eq[3] = { flip ? 8000.0 : 14000.0, -5.0 * sign, 0.5 };
        return p;
    }

    template <typename MakeParameters>
    void renderStrip (benchmark::State& state, MakeParameters makeParameters)
    {
        ChannelStrip strip;
        strip.prepare (kSampleRate);

        std::mt19937 rng (1);
        std::normal_distribution<double> noise (0.0, 0.2);
        std::vector<double> left (kBlockSize), right (kBlockSize);
        std::vector<double> sourceL (kBlockSize * 64), sourceR (kBlockSize * 64);
        for (size_t i = 0; i < sourceL.size(); ++i)
        {
            // Bursts of noise so the gate and compressor keep moving.
            const double envelope = (i / 4096) % 2 == 0 ? 1.0 : 0.02;
            sourceL[i] = envelope * noise (rng);
            sourceR[i] = envelope * noise (rng);
        }

        double* channels[2] = { left.data(), right.data() };
        size_t block = 0;
        for (auto _ : state)
        {
            const auto offset = (block % 64) * kBlockSize;
            std::copy_n (sourceL.begin() + static_cast<std::ptrdiff_t> (offset), kBlockSize, left.begin());
            std::copy_n (sourceR.begin() + static_cast<std::ptrdiff_t> (offset), kBlockSize, right.begin());
            strip.process (channels, 2, kBlockSize, makeParameters (block));
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
            ++block;
        }

        state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlockSize / kSampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    void neutralStrip (benchmark::State& state)
    {
        renderStrip (state, [] (size_t) { return neutral(); });
    }

    void gateAndCompressor (benchmark::State& state)
    {
        renderStrip (state, [] (size_t) { return dynamicsWorking(); });
    }

    void fourBandsGliding (benchmark::State& state)
    {
        // A new target every 4 blocks (about 43 ms), longer than the 30 ms glide.
        renderStrip (state, [] (size_t block) { return bandsGliding ((block / 4) % 2 == 1); });
    }
} // namespace

BENCHMARK (neutralStrip);
BENCHMARK (gateAndCompressor);
BENCHMARK (fourBandsGliding);

} // namespace cvn

BENCHMARK_MAIN();
