#include "PinkBursts.h"

#include <cmath>
#include <random>

namespace cvn::bench
{
namespace
{
    /** White noise through a sum of first-order low-passes spread over the audio band:
        within about 0.05 dB of a -3 dB/octave slope above 10 Hz. */
    class PinkFilter
    {
    public:
        double next (double white) noexcept
        {
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const auto pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            return pink;
        }

    private:
        double b[7] {};
    };

    void makeChannel (std::vector<double>& samples, std::mt19937& rng, size_t passage)
    {
        std::normal_distribution<double> white (0.0, 1.0);
        PinkFilter filter;
        for (auto& s : samples)
            s = filter.next (white (rng));

        // Each passage scaled to its exact RMS, so every burst is equally loud.
        for (size_t start = 0; start < samples.size(); start += passage)
        {
            const auto loud = (start / passage) % 2 == 0;
            const auto target = std::pow (10.0, (loud ? -12.0 : -60.0) / 20.0);
            double sum = 0.0;
            for (size_t i = start; i < start + passage; ++i)
                sum += samples[i] * samples[i];
            const auto gain = target / std::sqrt (sum / static_cast<double> (passage));
            for (size_t i = start; i < start + passage; ++i)
                samples[i] *= gain;
        }
    }
} // namespace

PinkBursts::PinkBursts (size_t numBlocks, size_t size, size_t blocksPerPassage)
    : blockSize (size), blocks (numBlocks), left (numBlocks * size), right (numBlocks * size)
{
    std::mt19937 rng (1);
    makeChannel (left, rng, blocksPerPassage * size);
    makeChannel (right, rng, blocksPerPassage * size);
}

} // namespace cvn::bench
