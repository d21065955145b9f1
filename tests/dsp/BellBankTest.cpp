// The four bands as one bank (designs side by side, sections in vector lanes) against four
// bands stepped one sample at a time, on the AVX2 path and the baseline one: equal outputs,
// over gliding and jumping settings, bad input, every block length, mono and stereo, and rates;
// and the bank's designs against the one-band design, bit for bit.

#include "Agreement.h"
#include "BellBank.h"
#include "LinearRamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace cvn
{
namespace
{
    /** Four bands driven as the strip once drove them: every sample advance all, redesign all
        on every 16th, then filter through the active ones. */
    struct PerSampleBands
    {
        std::array<BellBand, 4> bands {};
        double fs;
        int counter = 0;

        PerSampleBands (double sampleRate) : fs (sampleRate)
        {
            for (auto& b : bands)
            {
                b.setLength (rampLength (fs, 30.0));
                b.reset();
            }
        }

        void setTargets (const std::array<EqBand, 4>& settings, bool snap)
        {
            for (size_t b = 0; b < 4; ++b)
                bands[b].setTargets (settings[b], snap);
        }

        void process (double* left, double* right, int count, int channels)
        {
            for (int i = 0; i < count; ++i)
            {
                for (auto& b : bands)
                    b.advance();
                if (counter == 0)
                    for (auto& b : bands)
                        b.update (fs);
                counter = (counter + 1) % 16;

                double x[2] { left[i], right[i] };
                for (auto& b : bands)
                    if (b.active)
                        b.process (x, channels);
                left[i] = x[0];
                right[i] = x[1];
            }
        }
    };

    /** What the strip hands the bands: finite, within +-64. */
    double sanitised (double x) { return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0; }

    struct Scenario
    {
        const char* name;
        std::array<EqBand, 4> (*settings) (std::mt19937& rng, size_t block);
    };

    const std::vector<Scenario>& scenarios()
    {
        static const std::vector<Scenario> list {
            { "random glides", [] (std::mt19937& rng, size_t block)
              {
                  std::uniform_real_distribution<double> f (std::log (20.0), std::log (20000.0)), g (-18.0, 18.0), q (std::log (0.3), std::log (10.0));
                  std::array<EqBand, 4> s;
                  for (auto& b : s)
                      b = { std::exp (f (rng)), block % 9 == 4 ? 0.0 : g (rng), std::exp (q (rng)) };
                  if (block % 5 == 2)
                      s[1].gain = 0.0; // one band gliding to rest and back
                  return s;
              } },
            { "low narrow bands flipping", [] (std::mt19937&, size_t block)
              {
                  const auto flip = (block / 3) % 2 == 1;
                  return std::array<EqBand, 4> { EqBand { 20.0, flip ? -18.0 : 18.0, 10.0 }, EqBand { flip ? 25.0 : 40.0, 18.0, 10.0 },
                                                 EqBand { 20000.0, flip ? 18.0 : -18.0, 0.3 }, EqBand { 60.0, flip ? 0.0 : -12.0, 7.0 } };
              } },
            { "one band changing at a time, each in its own values", [] (std::mt19937&, size_t change)
              {
                  // Band b takes new settings on every fourth change, so the glides overlap and
                  // a redesign point finds one, two, three or four bands moving: band 0 moves its
                  // frequency only, band 1 its gain (through 0 dB), band 2 its Q, band 3 all three.
                  std::array<EqBand, 4> s;
                  for (size_t b = 0; b < 4; ++b)
                  {
                      const auto n = static_cast<double> ((change + 4 - b) / 4 % 5);
                      s[b] = { b == 1 || b == 2 ? 300.0 * static_cast<double> (b + 1) : 40.0 * std::pow (3.1, n),
                               b == 0 || b == 2 ? 6.0 - 1.5 * static_cast<double> (b) : 9.0 - 4.5 * n,
                               b == 0 || b == 1 ? 1.2 : 0.4 + 1.7 * n };
                  }
                  return s;
              } },
            { "steady, some bands at rest", [] (std::mt19937&, size_t)
              {
                  return std::array<EqBand, 4> { EqBand { 120.0, 6.0, 0.7 }, EqBand { 800.0, 0.0, 1.5 }, EqBand { 4000.0, 3.0, 2.0 },
                                                 EqBand { 14000.0, 0.0, 0.5 } };
              } },
            { "all at rest between glides", [] (std::mt19937& rng, size_t change)
              {
                  // Every other change puts all four bands at rest; from the longer waits they stay
                  // there (off, holding still) for blocks before the next glide away.
                  std::uniform_real_distribution<double> g (-12.0, 12.0);
                  std::array<EqBand, 4> s { EqBand { 90.0, 0.0, 0.8 }, EqBand { 700.0, 0.0, 1.1 }, EqBand { 3000.0, 0.0, 2.5 },
                                            EqBand { 11000.0, 0.0, 0.6 } };
                  if (change % 2 == 1)
                      for (auto& b : s)
                          b.gain = g (rng);
                  return s;
              } },
            { "all at rest", [] (std::mt19937&, size_t)
              {
                  return std::array<EqBand, 4> { EqBand { 120.0, 0.0, 0.7 }, EqBand { 800.0, 0.0, 1.5 }, EqBand { 4000.0, 0.0, 2.0 },
                                                 EqBand { 14000.0, 0.0, 0.5 } };
              } },
        };
        return list;
    }
} // namespace

TEST (BellBank, EqualsTheBandsSteppedOneSampleAtATimeOnEveryPath)
{
    size_t compared = 0;
    test::Agreement agreement;
    for (const auto vectorised : { false, true })
        for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const auto layout : { 1, 2, 0 }) // mono, stereo, and switching between them
                for (const auto& scenario : scenarios())
                    for (const auto& signal : test::hardSignals())
                    {
                        BellBank bank;
                        bank.setVectorised (vectorised);
                        bank.prepare (fs, rampLength (fs, 30.0));
                        PerSampleBands reference (fs);
                        std::mt19937 rng (7);

                        // New settings now within a glide, now after it has landed (it lasts 30 ms).
                        size_t position = 0, nextChange = 0, changes = 0;
                        std::vector<double> a (2 * 64), b (2 * 64);
                        for (size_t block = 0; block < 1000; ++block)
                        {
                            // Every length from 1 to 64, in an order that moves the redesign points around.
                            const auto count = static_cast<int> (1 + (block * 37) % 64);
                            const auto channels = layout != 0 ? layout : (block / 50) % 2 == 0 ? 2 : 1;
                            if (position >= nextChange)
                            {
                                const auto settings = scenario.settings (rng, changes);
                                const auto snap = changes % 7 == 0;
                                bank.setTargets (settings, snap);
                                reference.setTargets (settings, snap);
                                nextChange = position + static_cast<size_t> ((changes % 3 == 1 ? 0.01 : 0.04) * fs);
                                ++changes;
                            }
                            if (block == 500)
                            {
                                // A redesign between blocks takes effect from the next sample.
                                bank.redesign();
                                for (auto& band : reference.bands)
                                    band.update (fs);
                            }

                            for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                            {
                                a[i] = sanitised (signal.sample (position + i, 0));
                                a[64 + i] = channels == 2 ? sanitised (signal.sample (position + i, 1)) : 0.0;
                            }
                            position += static_cast<size_t> (count);
                            b = a;

                            reference.process (a.data(), a.data() + 64, count, channels);
                            bank.process (b.data(), b.data() + 64, count, channels);

                            for (int c = 0; c < channels; ++c)
                                for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                                {
                                    const auto k = static_cast<size_t> (c) * 64 + i;
                                    ++compared;
                                    agreement.agrees (a[k], b[k]);
                                    ASSERT_EQ (a[k], b[k]) << scenario.name << ", " << signal.name << ", " << fs << " Hz, " << channels
                                                           << " channel(s) of layout " << layout << ", " << (vectorised ? "vector" : "baseline") << " path, block "
                                                           << block << ", sample " << i << " of " << count << ", channel " << c;
                                }
                            if (channels == 1)
                            {
                                for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                                    ASSERT_EQ (b[64 + i], a[64 + i]) << "a mono strip's second channel is not touched";
                            }
                        }
                        for (int band = 0; band < 4; ++band)
                            EXPECT_EQ (bank.band (band).active, reference.bands[static_cast<size_t> (band)].active);
                    }
    std::printf ("[          ] %zu values compared; largest difference %.3g\n", compared, agreement.worstAbsolute);
}

TEST (BellBank, DesignsBitForBitAsTheOneBandDesignOnEveryPath)
{
    // Over and beyond the bands' ranges, so that the clamped centre and Q, over- and underdamped
    // poles, boosts, cuts and 0 dB all occur, four bands at a time.
    std::vector<double> frequencies, gains, qs;
    for (double f = 2.0; f < 120000.0; f *= 1.13)
        frequencies.push_back (f);
    for (double g = -30.0; g <= 30.0; g += 0.75)
        gains.push_back (g);
    for (double q = 0.02; q < 40.0; q *= 1.31)
        qs.push_back (q);

    size_t compared = 0;
    for (const auto vectorised : { false, true })
        for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            BellBank bank;
            bank.setVectorised (vectorised);
            bank.prepare (fs, rampLength (fs, 30.0));
            std::array<EqBand, 4> settings {};
            for (size_t i = 0; i < frequencies.size(); ++i)
                for (size_t j = 0; j < gains.size(); ++j)
                {
                    // Some bands keep their settings, so that one, two, three or four are designed together.
                    for (size_t b = 0; b < 4; ++b)
                        if ((i + j + b) % 3 != 0)
                            settings[b] = { frequencies[(i + 7 * b) % frequencies.size()], gains[(j + 13 * b) % gains.size()],
                                            qs[(i + j + 3 * b) % qs.size()] };
                    bank.setTargets (settings, true);
                    bank.redesign();
                    for (int b = 0; b < 4; ++b)
                    {
                        const auto& band = bank.band (b);
                        const auto expected = matchedBell (std::exp (band.designedLogFrequency), band.designedGain,
                                                           std::exp (band.designedLogQ), fs);
                        const double got[] { band.coeffs.b0, band.coeffs.b1, band.coeffs.b2, band.coeffs.a1, band.coeffs.a2 };
                        const double want[] { expected.b0, expected.b1, expected.b2, expected.a1, expected.a2 };
                        for (size_t k = 0; k < 5; ++k)
                            ASSERT_EQ (got[k], want[k]) << "coefficient " << k << " of " << std::exp (band.designedLogFrequency) << " Hz, "
                                                        << band.designedGain << " dB, Q " << std::exp (band.designedLogQ) << " at " << fs
                                                        << " Hz, " << (vectorised ? "vector" : "baseline") << " path";
                        ++compared;
                    }
                }
        }
    std::printf ("[          ] %zu designs compared\n", compared);
}

TEST (BellBank, BaselinePathIsChosenWhenAsked)
{
    BellBank bank;
    bank.setVectorised (false);
    EXPECT_FALSE (bank.isVectorised());
    bank.setVectorised (true);
    EXPECT_EQ (bank.isVectorised(), BellBank::vectorAvailable());
}

} // namespace cvn
