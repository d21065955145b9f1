// The strip against the open-source strips a Linux user would pick instead, on one thread in
// one process: for each piece of work the strip and a peer chain take the same 512-sample
// blocks of pink-noise bursts in turn, block by block, each timed on the thread's CPU clock,
// so a busy machine slows both alike. Prints each ratio of speeds (strip ÷ peer, >1 = strip
// faster). Before timing, every peer in a chain must change its input and give finite output,
// so no ratio is taken against a peer that silently does nothing.
//
// Usage: cvn_peer_bench [--seconds S] [--only TEXT]
//   S seconds of audio per row (default 60); only the rows whose work or peer contains TEXT,
//   for a profile of one row.

#include "ChannelStrip.h"
#include "LadspaPeer.h"
#include "Lv2Host.h"
#include "PinkBursts.h"
#include "StripSettings.h"
#include "ThreadClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvn::bench
{
using lv2host::Lv2Host;

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    constexpr size_t kBlocksPerPassage = 16; // about 170 ms loud, then as long quiet
    constexpr size_t kSourceBlocks = 16 * kBlocksPerPassage;

    float gainFromDb (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }

    /** A bell's bandwidth in octaves for its Q, as the strip's bands define Q. */
    float octavesFromQ (double q) { return static_cast<float> (2.0 / std::log (2.0) * std::asinh (0.5 / q)); }

    // ---- The peers' settings, each next to the strip's setting it matches ----------------------------

    const std::string kLspGate = "http://lsp-plug.in/plugins/lv2/gate_stereo";
    const std::string kLspCompressor = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
    const std::string kLspEqualiser = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";
    const std::string kFil4 = "http://gareus.org/oss/lv2/fil4#stereo";
    const std::string kCalfSaturator = "http://calf.sourceforge.net/plugins/Saturator";

    /** The strip's gate in `dynamicsWorking`: threshold -30 dB, range 40 dB, attack 1 ms, release 150 ms,
        opening on the louder channel's peak, closing 4 dB below the threshold. (The strip also holds
        30 ms; this gate has no hold. Its transition zone keeps the plug-in's default.) */
    PortSettings lspGate (const Parameters& p)
    {
        return { { "scm", 0.0f },                           // sidechain: peak
                 { "scs", 5.0f },                           // sidechain source: max of left and right
                 { "gt", gainFromDb (p.gateThreshold) },    // threshold
                 { "gh", 1.0f },                            // hysteresis on ...
                 { "ht", gainFromDb (-4.0) },               // ... 4 dB below the threshold
                 { "gr", gainFromDb (-p.gateRange) },       // reduction (range)
                 { "at", static_cast<float> (p.gateAttack) },
                 { "rt", static_cast<float> (p.gateRelease) },
                 { "mk", 1.0f } };                          // no makeup
    }

    /** The strip's compressor in `dynamicsWorking`: downward, feed-forward, threshold -24 dB, 4:1,
        attack 10 ms, release 150 ms, 6 dB knee, 6 dB makeup, linked on the louder channel.
        The strip's detector is half peak, half RMS; this one is set to peak. */
    PortSettings lspCompressor (const Parameters& p)
    {
        return { { "sct", 0.0f },                           // feed-forward
                 { "scm", 0.0f },                           // sidechain: peak
                 { "scs", 5.0f },                           // sidechain source: max of left and right
                 { "cm", 0.0f },                            // downward
                 { "al", gainFromDb (p.compThreshold) },    // threshold
                 { "cr", static_cast<float> (p.compRatio) },
                 { "at", static_cast<float> (p.compAttack) },
                 { "rt", static_cast<float> (p.compRelease) },
                 { "kn", gainFromDb (-p.compKnee) },        // knee width as a gain below the threshold
                 { "mk", gainFromDb (p.compMakeup) } };
    }

    /** The strip's four bands as bells 0-3 of the 16 (IIR, bilinear RLC design, single slope);
        bands 4-15 stay off. Gains are linear here. */
    PortSettings lspEqualiser (const Parameters& p)
    {
        PortSettings s { { "mode", 0.0f } }; // IIR
        for (size_t band = 0; band < 4; ++band)
        {
            const auto n = std::to_string (band);
            s.insert (s.end(), { { "ft_" + n, 1.0f },       // bell
                                 { "fm_" + n, 0.0f },       // RLC, bilinear transform
                                 { "s_" + n, 0.0f },        // x1 slope
                                 { "f_" + n, static_cast<float> (p.eq[band].frequency) },
                                 { "g_" + n, gainFromDb (p.eq[band].gain) },
                                 { "q_" + n, static_cast<float> (p.eq[band].q) } });
        }
        return s;
    }

    /** The strip's four bands as fil4's four parametric sections (bandwidth in octaves from Q);
        its shelves and high- and low-pass are off. */
    PortSettings fil4 (const Parameters& p)
    {
        PortSettings s { { "gain", 0.0f }, { "HighPass", 0.0f }, { "LowPass", 0.0f }, { "LSsec", 0.0f }, { "HSsec", 0.0f } };
        for (size_t band = 0; band < 4; ++band)
        {
            const auto n = std::to_string (band + 1);
            s.insert (s.end(), { { "sec" + n, 1.0f },
                                 { "freq" + n, static_cast<float> (p.eq[band].frequency) },
                                 { "q" + n, octavesFromQ (p.eq[band].q) },
                                 { "gain" + n, static_cast<float> (p.eq[band].gain) } });
        }
        return s;
    }

    /** The strip's saturation drive (+12 dB in `everythingActive`) into CAPS' 8x oversampled tanh. */
    PortSettings capsSaturate (const Parameters& p)
    {
        return { { "mode", 10.0f },                         // tanh
                 { "gain (dB)", static_cast<float> (p.satDrive) },
                 { "bias", 0.0f } };
    }

    /** The strip's saturation drive as Calf's saturation amount, fully wet, its filters off. */
    PortSettings calfSaturator (const Parameters& p)
    {
        return { { "drive", gainFromDb (p.satDrive) },
                 { "mix", 1.0f },
                 { "level_in", 1.0f },
                 { "level_out", 1.0f },
                 { "pre", 0.0f },
                 { "post", 0.0f } };
    }

    // ---- Running a chain -----------------------------------------------------------------------------

    /** Peers in series, each writing into its own stereo buffer. */
    class PeerChain
    {
    public:
        void add (std::unique_ptr<HostedPlugin> peer)
        {
            if (peers.size() == kMaxStages)
                throw std::logic_error ("too many peers in one chain");
            peers.push_back (std::move (peer));
            buffers.emplace_back (2 * static_cast<size_t> (kBlockSize), 0.0f);
        }

        /** Returns the last peer's output. */
        const float* const* process (const float* const* in, int frames)
        {
            const float* const* stageIn = in;
            for (size_t i = 0; i < peers.size(); ++i)
            {
                peers[i]->run (stageIn, outputs (i), frames);
                stageIn = outputs (i);
            }
            return stageIn;
        }

        float* const* outputs (size_t stage)
        {
            pointers[stage][0] = buffers[stage].data();
            pointers[stage][1] = buffers[stage].data() + kBlockSize;
            return pointers[stage];
        }

        std::vector<std::unique_ptr<HostedPlugin>> peers;

    private:
        static constexpr size_t kMaxStages = 8;
        std::vector<std::vector<float>> buffers;
        float* pointers[kMaxStages][2] {};
    };

    struct Row
    {
        std::string work, peerName;
        std::function<Parameters (size_t block)> strip;
        std::function<void (Lv2Host&, PeerChain&)> build;
        std::function<void (PeerChain&, size_t block)> automate; // before each block, untimed
    };

    struct Source
    {
        PinkBursts pink { kSourceBlocks, kBlockSize, kBlocksPerPassage };
        std::vector<float> left = toFloat (pink.left), right = toFloat (pink.right);

        static std::vector<float> toFloat (const std::vector<double>& x) { return { x.begin(), x.end() }; }

        size_t offset (size_t block) const { return (block % kSourceBlocks) * kBlockSize; }
    };

    /** One pass over the whole source, stage by stage: every peer must change what it is given
        and give finite, audible output. */
    void checkPeersProcess (const Row& row, PeerChain& chain, const Source& source)
    {
        const auto stages = chain.peers.size();
        std::vector<double> largestChange (stages, 0.0), peak (stages, 0.0);
        std::vector<bool> finite (stages, true);

        for (size_t block = 0; block < kSourceBlocks; ++block)
        {
            if (row.automate)
                row.automate (chain, block);
            const float* in[2] = { source.left.data() + source.offset (block), source.right.data() + source.offset (block) };
            const float* const* stageIn = in;
            for (size_t s = 0; s < stages; ++s)
            {
                auto* const* out = chain.outputs (s);
                chain.peers[s]->run (stageIn, out, kBlockSize);
                for (size_t c = 0; c < 2; ++c)
                    for (size_t i = 0; i < static_cast<size_t> (kBlockSize); ++i)
                    {
                        const double y = out[c][i];
                        finite[s] = finite[s] && std::isfinite (y);
                        largestChange[s] = std::max (largestChange[s], std::abs (y - static_cast<double> (stageIn[c][i])));
                        peak[s] = std::max (peak[s], std::abs (y));
                    }
                stageIn = out;
            }
        }

        for (size_t s = 0; s < stages; ++s)
            if (! finite[s] || largestChange[s] < 1e-4 || peak[s] < 1e-2)
                throw std::runtime_error (row.peerName + ": " + chain.peers[s]->name()
                                          + " does not process (largest change " + std::to_string (largestChange[s])
                                          + ", peak " + std::to_string (peak[s]) + (finite[s] ? "" : ", non-finite output") + ")");
    }

    struct Figures
    {
        double stripRealtime, peerRealtime, ratio;
    };

    Figures runPaired (const Row& row, Lv2Host& host, const Source& source, size_t blocks)
    {
        PeerChain chain;
        if (row.build)
            row.build (host, chain);
        if (! chain.peers.empty())
            checkPeersProcess (row, chain, source);

        ChannelStrip strip;
        strip.prepare (kSampleRate);
        std::vector<double> left (kBlockSize), right (kBlockSize);
        double* channels[2] = { left.data(), right.data() };
        double stripSeconds = 0.0, peerSeconds = 0.0;
        volatile float sink = 0.0f;

        // Reading the thread's CPU clock is a system call costing about a microsecond, a fifth of a
        // neutral block: an unpaired row is timed as one interval (its input copies included).
        if (chain.peers.empty())
        {
            const auto start = threadSeconds();
            for (size_t block = 0; block < blocks; ++block)
            {
                const auto offset = static_cast<std::ptrdiff_t> (source.offset (block));
                std::copy_n (source.pink.left.begin() + offset, kBlockSize, left.begin());
                std::copy_n (source.pink.right.begin() + offset, kBlockSize, right.begin());
                strip.process (channels, 2, kBlockSize, row.strip (block));
                sink = sink + static_cast<float> (left[0]);
            }
            stripSeconds = threadSeconds() - start;
        }

        for (size_t block = 0; block < (chain.peers.empty() ? 0 : blocks); ++block)
        {
            const auto offset = static_cast<std::ptrdiff_t> (source.offset (block));
            std::copy_n (source.pink.left.begin() + offset, kBlockSize, left.begin());
            std::copy_n (source.pink.right.begin() + offset, kBlockSize, right.begin());
            const auto parameters = row.strip (block);

            auto start = threadSeconds();
            strip.process (channels, 2, kBlockSize, parameters);
            stripSeconds += threadSeconds() - start;
            sink = sink + static_cast<float> (left[0]);

            if (row.automate)
                row.automate (chain, block);
            const float* in[2] = { source.left.data() + offset, source.right.data() + offset };
            start = threadSeconds();
            const auto* const* out = chain.process (in, kBlockSize);
            peerSeconds += threadSeconds() - start;
            sink = sink + out[0][0];
        }

        const auto audioSeconds = static_cast<double> (blocks) * kBlockSize / kSampleRate;
        return { audioSeconds / stripSeconds, peerSeconds > 0.0 ? audioSeconds / peerSeconds : 0.0,
                 peerSeconds / stripSeconds };
    }

    std::vector<Row> rows()
    {
        const auto dynamics = dynamicsWorking();
        const auto active = everythingActive();
        const auto lspDynamics = [dynamics] (Lv2Host& host, PeerChain& chain, const Parameters& eq)
        {
            chain.add (host.load (kLspGate, lspGate (dynamics)));
            chain.add (host.load (kLspCompressor, lspCompressor (dynamics)));
            chain.add (host.load (kLspEqualiser, lspEqualiser (eq)));
        };
        // The peers' bands move to the strip's new targets at the same blocks as the strip's.
        const auto flipBands = [] (std::function<PortSettings (const Parameters&)> settings)
        {
            return [settings] (PeerChain& chain, size_t block)
            {
                if (block % 4 == 0)
                    for (const auto& [port, value] : settings (bandsGliding (bandsFlipped (block))))
                        chain.peers.front()->set (port, value);
            };
        };

        return {
            { "neutral strip", "", [] (size_t) { return neutral(); }, {}, {} },
            { "gate + 4:1 compressor", "LSP gate_stereo -> compressor_stereo (peak)",
              [dynamics] (size_t) { return dynamics; },
              [dynamics] (Lv2Host& host, PeerChain& chain)
              {
                  chain.add (host.load (kLspGate, lspGate (dynamics)));
                  chain.add (host.load (kLspCompressor, lspCompressor (dynamics)));
              },
              {} },
            { "four bands gliding", "LSP para_equalizer_x16_stereo (4 bells, IIR)",
              [] (size_t block) { return bandsGliding (bandsFlipped (block)); },
              [] (Lv2Host& host, PeerChain& chain) { chain.add (host.load (kLspEqualiser, lspEqualiser (bandsGliding (false)))); },
              flipBands (lspEqualiser) },
            { "four bands gliding", "x42 fil4 (4 sections)",
              [] (size_t block) { return bandsGliding (bandsFlipped (block)); },
              [] (Lv2Host& host, PeerChain& chain) { chain.add (host.load (kFil4, fil4 (bandsGliding (false)))); },
              flipBands (fil4) },
            { "everything active", "LSP gate -> compressor -> EQ -> CAPS Saturate (8x tanh)",
              [active] (size_t) { return active; },
              [active, lspDynamics] (Lv2Host& host, PeerChain& chain)
              {
                  lspDynamics (host, chain, active);
                  chain.add (loadLadspaMono ("caps.so", "Saturate", kSampleRate, capsSaturate (active)));
              },
              {} },
            { "everything active", "LSP gate -> compressor -> EQ -> Calf Saturator (2x)",
              [active] (size_t) { return active; },
              [active, lspDynamics] (Lv2Host& host, PeerChain& chain)
              {
                  lspDynamics (host, chain, active);
                  chain.add (host.load (kCalfSaturator, calfSaturator (active)));
              },
              {} },
        };
    }
} // namespace
} // namespace cvn::bench

int main (int argc, char** argv)
{
    using namespace cvn::bench;

    double seconds = 60.0;
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
        {
            std::fprintf (stderr, "usage: cvn_peer_bench [--seconds S] [--only TEXT]   (S seconds of audio per row, default 60;\n"
                                  "       only the rows whose work or peer contains TEXT)\n");
            return 2;
        }
    }
    const auto blocks = static_cast<size_t> (std::max (1.0, seconds * kSampleRate / kBlockSize));

    try
    {
        Lv2Host host (kSampleRate, kBlockSize);
        const Source source;

        std::printf ("Paired block by block on one thread, 48 kHz stereo, %d-sample blocks, %.0f s of audio per row.\n",
                     kBlockSize, static_cast<double> (blocks) * kBlockSize / kSampleRate);
        std::printf ("%-22s %-56s %10s %10s %8s\n", "work", "peer", "strip RT", "peer RT", "ratio");
        for (const auto& row : rows())
        {
            if (row.work.find (only) == std::string::npos && row.peerName.find (only) == std::string::npos)
                continue;
            const auto f = runPaired (row, host, source, blocks);
            if (row.peerName.empty())
                std::printf ("%-22s %-56s %9.1fx\n", row.work.c_str(), "(alone)", f.stripRealtime);
            else
                std::printf ("%-22s %-56s %9.1fx %9.1fx %8.2f\n", row.work.c_str(), row.peerName.c_str(),
                             f.stripRealtime, f.peerRealtime, f.ratio);
            std::fflush (stdout);
        }
        std::printf ("RT: seconds of audio per CPU second; ratio: strip speed / peer speed (>1 = strip faster).\n");
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "cvn_peer_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
