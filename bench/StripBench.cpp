// The strip in stereo, reported as a real-time factor: seconds of audio rendered per second of CPU.
// The everything-active cases are compared, in the same run, with a chain built from the
// framework's stock DSP classes doing comparable work, and neutral settings with everything
// active; those pairs alternate block by block, so a busy machine does not skew their ratios.
// A summary of the figures closes the run.

#include "ChannelStrip.h"
#include "ReferenceChain.h"
#include "StripSettings.h"
#include "ThreadClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace cvn
{
namespace
{
    constexpr int kBlockSize = 512;
    // 64 blocks of 512 make 32768 samples, or eight stretches of the 4096-sample envelope in
    // Source. The count is even, so the loop wraps from a quiet stretch to a loud one and the
    // alternation never breaks.
    constexpr size_t kSourceBlocks = 64;

    using bench::bandsFlipped;
    using bench::bandsGliding;
    using bench::everythingActive;
    using bench::dynamicsWorking;
    using bench::neutral;

    /** Bursts of noise so the gate and compressor keep moving. */
    struct Source
    {
        std::vector<double> left, right;

        Source() : left (kBlockSize * kSourceBlocks), right (kBlockSize * kSourceBlocks)
        {
            // The fixed seed gives every Source in the run the same samples, so separate
            // benchmarks render identical input.
            std::mt19937 rng (1);
            std::normal_distribution<double> noise (0.0, 0.2);
            for (size_t i = 0; i < left.size(); ++i)
            {
                // Each stretch lasts eight blocks. Loud noise has a deviation of 0.2, about -14
                // dBFS, above the -30 dB gate and -24 dB compressor thresholds used by the active
                // settings; the quiet stretch, at 0.004 or about -48 dBFS, falls below both.
                const double envelope = (i / 4096) % 2 == 0 ? 1.0 : 0.02;
                left[i] = envelope * noise (rng);
                right[i] = envelope * noise (rng);
            }
        }
    };

    // Times process (channels, block) on successive source blocks. The block index keeps counting
    // up while the source repeats every 64 blocks, so a caller can vary its settings over time.
    template <typename Process>
    void renderBlocks (benchmark::State& state, double sampleRate, Process process)
    {
        // Built on the first call, before the timed loop, and kept for the later calls of the same
        // instantiation.
        static const Source source;
        std::vector<double> left (kBlockSize), right (kBlockSize);
        double* channels[2] = { left.data(), right.data() };

        size_t block = 0;
        for (auto _ : state)
        {
            const auto offset = static_cast<std::ptrdiff_t> ((block % kSourceBlocks) * kBlockSize);
            // Processing is in place, so each iteration needs fresh input; otherwise the renderer
            // would be fed its own output. This copy falls inside the timed loop and is part of
            // the figure.
            std::copy_n (source.left.begin() + offset, kBlockSize, left.begin());
            std::copy_n (source.right.begin() + offset, kBlockSize, right.begin());
            process (channels, block);
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
            ++block;
        }

        // kIsRate divides the seconds of audio by the CPU time. At 48 kHz, 1000 iterations hold
        // 512000 samples, or 10.67 s; rendered in 0.1 s of CPU they give a factor of about 107.
        state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlockSize / sampleRate,
                                                         benchmark::Counter::kIsRate);
    }

    // Preparing the strip stays outside the timed loop, but makeParameters is called for every
    // block inside it, so building the settings counts towards the cost.
    template <typename MakeParameters>
    void renderStrip (benchmark::State& state, double sampleRate, MakeParameters makeParameters)
    {
        ChannelStrip strip;
        strip.prepare (sampleRate);
        renderBlocks (state, sampleRate, [&] (double* const* channels, size_t block)
                      { strip.process (channels, 2, kBlockSize, makeParameters (block)); });
    }

    void neutralStrip (benchmark::State& state)
    {
        renderStrip (state, 48000.0, [] (size_t) { return neutral(); });
    }

    void gateAndCompressor (benchmark::State& state)
    {
        renderStrip (state, 48000.0, [] (size_t) { return dynamicsWorking(); });
    }

    void fourBandsGliding (benchmark::State& state)
    {
        // The bands switch between two sets of targets every four blocks, so the strip is
        // repeatedly given new ones instead of settling on one set.
        renderStrip (state, 48000.0, [] (size_t block) { return bandsGliding (bandsFlipped (block)); });
    }

    void everythingActive48k (benchmark::State& state)
    {
        renderStrip (state, 48000.0, [] (size_t) { return everythingActive(); });
    }

    void everythingActive96k (benchmark::State& state)
    {
        // A block lasts 5.33 ms here against 10.67 ms at 48 kHz, so the same cost per sample would
        // read as half the real-time factor.
        renderStrip (state, 96000.0, [] (size_t) { return everythingActive(); });
    }

    void referenceChain (benchmark::State& state, double sampleRate)
    {
        // The chain's settings are fixed in prepare, so only its processing is timed and the block
        // index goes unused.
        bench::ReferenceChain chain;
        chain.prepare (sampleRate, kBlockSize, 2);
        renderBlocks (state, sampleRate, [&] (double* const* channels, size_t)
                      { chain.process (channels, 2, kBlockSize); });
    }

    void referenceChain48k (benchmark::State& state) { referenceChain (state, 48000.0); }
    void referenceChain96k (benchmark::State& state) { referenceChain (state, 96000.0); }

    using bench::threadSeconds;

    /** Two renderers on the same blocks, alternating block by block, so that a busy machine
        slows both alike: reports each one's real-time factor and the cost ratio first / second. */
    template <typename First, typename Second>
    void renderPaired (benchmark::State& state, double sampleRate, First first, Second second)
    {
        static const Source source;
        std::vector<double> left (kBlockSize), right (kBlockSize);
        double* channels[2] = { left.data(), right.data() };
        double firstSeconds = 0.0, secondSeconds = 0.0;

        size_t block = 0;
        for (auto _ : state)
        {
            const auto offset = static_cast<std::ptrdiff_t> ((block % kSourceBlocks) * kBlockSize);
            // Both renderers get the same input in every iteration, the second from a fresh copy
            // because the first has overwritten the buffers. The copies come before the clock is
            // read, so they count for neither.
            for (int which = 0; which < 2; ++which)
            {
                std::copy_n (source.left.begin() + offset, kBlockSize, left.begin());
                std::copy_n (source.right.begin() + offset, kBlockSize, right.begin());
                const auto start = threadSeconds();
                if (which == 0)
                    first (channels, block);
                else
                    second (channels, block);
                benchmark::DoNotOptimize (left.data());
                benchmark::ClobberMemory();
                (which == 0 ? firstSeconds : secondSeconds) += threadSeconds() - start;
            }
            ++block;
        }

        // Each renderer has processed this much audio, so it serves both factors. With 0.2 s spent
        // in the first and 0.4 s in the second, cost_ratio is 0.5: below 1 means that the first is
        // cheaper. The library's own time column covers both renderers together.
        const auto audio = static_cast<double> (block) * kBlockSize / sampleRate;
        state.counters["first_realtime"] = audio / firstSeconds;
        state.counters["second_realtime"] = audio / secondSeconds;
        state.counters["cost_ratio"] = firstSeconds / secondSeconds;
    }

    void pairedStripAndStockChain (benchmark::State& state, double sampleRate)
    {
        ChannelStrip strip;
        strip.prepare (sampleRate);
        const auto p = everythingActive();
        bench::ReferenceChain chain;
        chain.prepare (sampleRate, kBlockSize, 2);
        // The strip goes first, so cost_ratio reads as strip / stock chain.
        renderPaired (state, sampleRate,
                      [&] (double* const* channels, size_t) { strip.process (channels, 2, kBlockSize, p); },
                      [&] (double* const* channels, size_t) { chain.process (channels, 2, kBlockSize); });
    }

    /** Everything active against the stock chain. */
    void activeVsStock48k (benchmark::State& state) { pairedStripAndStockChain (state, 48000.0); }
    void activeVsStock96k (benchmark::State& state) { pairedStripAndStockChain (state, 96000.0); }

    /** Neutral settings against everything active, both on the strip. */
    void neutralVsActive48k (benchmark::State& state)
    {
        // Each setting has its own strip, because a strip carries state from block to block: a
        // shared one would be switched between neutral and active at every block.
        ChannelStrip neutralStrip, activeStrip;
        neutralStrip.prepare (48000.0);
        activeStrip.prepare (48000.0);
        const auto quiet = neutral();
        const auto busy = everythingActive();
        renderPaired (state, 48000.0,
                      [&] (double* const* channels, size_t) { neutralStrip.process (channels, 2, kBlockSize, quiet); },
                      [&] (double* const* channels, size_t) { activeStrip.process (channels, 2, kBlockSize, busy); });
    }

    /** The console output, plus a closing table of the figures that matter, from this run.
        With repetitions, the medians are used. */
    class SummaryReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);
            for (const auto& run : runs)
            {
                // Plain runs and medians are stored under the same function name, and the library
                // reports the aggregates after the repetitions, so the median overwrites the
                // single results. Other aggregates, such as the mean, are left out.
                if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                    continue;
                auto& counters = figures[run.run_name.function_name];
                // Rates have already been divided by CPU time when they get here, so the value can
                // be printed as it stands.
                for (const auto& [name, counter] : run.counters)
                    counters[name] = counter.value;
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();

            // NaN marks a benchmark that did not run, for instance because a filter excluded it,
            // and the loops below skip its row. Looking up with find avoids adding empty entries
            // to the map.
            const auto get = [this] (const std::string& benchmark, const std::string& counter)
            {
                const auto found = figures.find (benchmark);
                if (found == figures.end() || found->second.count (counter) == 0)
                    return std::nan ("");
                return found->second.at (counter);
            };

            std::printf ("\nReal-time factors (seconds of stereo audio per CPU second):\n");
            for (const auto* name : { "neutralStrip", "gateAndCompressor", "fourBandsGliding", "everythingActive48k",
                                      "everythingActive96k", "referenceChain48k", "referenceChain96k" })
                if (! std::isnan (get (name, "realtime")))
                    std::printf ("  %-22s %7.1fx\n", name, get (name, "realtime"));

            std::printf ("\nPaired, alternating block by block (strip / other):\n");
            // Medians are taken for each counter separately, so with repetitions the ratio may
            // differ slightly from the quotient of the two factors beside it.
            for (const auto* name : { "activeVsStock48k", "activeVsStock96k", "neutralVsActive48k" })
                if (! std::isnan (get (name, "cost_ratio")))
                    std::printf ("  %-22s %7.1fx vs %7.1fx   cost ratio %.3f\n", name,
                                 get (name, "first_realtime"), get (name, "second_realtime"), get (name, "cost_ratio"));
        }

    private:
        std::map<std::string, std::map<std::string, double>> figures;
    };
} // namespace

// Each function's name becomes the benchmark's name, which Finalize looks up as a string. After a
// rename here, the summary drops that row without an error until its list is changed too.
BENCHMARK (neutralStrip);
BENCHMARK (gateAndCompressor);
BENCHMARK (fourBandsGliding);
BENCHMARK (everythingActive48k);
BENCHMARK (everythingActive96k);
BENCHMARK (referenceChain48k);
BENCHMARK (referenceChain96k);
BENCHMARK (activeVsStock48k);
BENCHMARK (activeVsStock96k);
BENCHMARK (neutralVsActive48k);

} // namespace cvn

int main (int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so whatever remains is a mistake and ends
    // the run.
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    cvn::SummaryReporter reporter;
    // The given reporter takes the place of the library's own display reporter, and its Finalize
    // prints the summary once the last benchmark is done.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
