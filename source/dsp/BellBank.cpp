#include "BellBank.h"

#include "BellKernels.h"

#include <algorithm>
#include <cmath>

namespace cvn
{

#if defined(CVN_HAVE_AVX2_PATH)
namespace bellAvx2
{
    // BellBankAvx2.cpp: the same kernels, four lanes, built for AVX2.
    void design (const double* frequency, const double* gain, const double* q, int count, double sampleRate,
                 BiquadCoeffs* const* out) noexcept;
    void filter (BellBankLanes& lanes, const BellBankLanes::Redesign* redesigns, int redesignCount, double* left,
                 double* right, int count) noexcept;
} // namespace bellAvx2
#endif

namespace
{
    void setLanes (double (&coeffs)[BellBankLanes::kCoefficients][BellBankLanes::kLanes], int band, const BiquadCoeffs& c) noexcept
    {
        const double values[] = { c.b0, c.b1, c.b2, c.a1, c.a2 };
        for (size_t k = 0; k < BellBankLanes::kCoefficients; ++k)
            coeffs[k][2 * band] = coeffs[k][2 * band + 1] = values[k];
    }
} // namespace

bool BellBank::vectorAvailable() noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

void BellBank::prepare (double newSampleRate, int32_t glideSamples) noexcept
{
    sampleRate = newSampleRate;
    for (auto& b : bands)
        b.setLength (glideSamples);
    reset();
}

void BellBank::reset() noexcept
{
    for (auto& b : bands)
        b.reset();
    lanes = {};
    for (int b = 0; b < kBands; ++b)
        setLanes (lanes.coeffs, b, {});
    counter = 0;
}

void BellBank::setTargets (const std::array<EqBand, kBands>& settings, bool snap) noexcept
{
    for (size_t b = 0; b < bands.size(); ++b)
        bands[b].setTargets (settings[b], snap);
}

void BellBank::design (const double* frequency, const double* gain, const double* q, int count, BiquadCoeffs* const* out) const noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        return bellAvx2::design (frequency, gain, q, count, sampleRate, out);
#endif
    bellKernels::design (frequency, gain, q, count, sampleRate, out);
}

void BellBank::redesign() noexcept
{
    double frequency[kBands], gain[kBands], q[kBands];
    BiquadCoeffs* designed[kBands];
    BellBankLanes::Redesign r;
    const auto count = gatherMoved (r, frequency, gain, q, designed);
    design (frequency, gain, q, count, designed);
    for (int b = 0; b < kBands; ++b)
    {
        if (! r.changed[b])
            continue;
        bands[static_cast<size_t> (b)].coeffs = r.coeffs[b];
        setLanes (lanes.coeffs, b, r.coeffs[b]);
        if (r.rests[b])
            for (auto* z : { lanes.z1, lanes.z2 })
                z[2 * b] = z[2 * b + 1] = 0.0;
    }
}

int BellBank::gatherMoved (BellBankLanes::Redesign& redesign, double* frequency, double* gain, double* q, BiquadCoeffs** designed) noexcept
{
    int count = 0;
    for (int b = 0; b < kBands; ++b)
    {
        auto& band = bands[static_cast<size_t> (b)];
        const auto moved = band.moved();
        redesign.changed[b] = moved;
        redesign.rests[b] = false;
        if (! moved)
            continue;
        band.markDesigned();
        frequency[count] = knownFrequency[static_cast<size_t> (b)].of (band.designedLogFrequency);
        gain[count] = band.designedGain;
        q[count] = knownQ[static_cast<size_t> (b)].of (band.designedLogQ);
        redesign.rests[b] = ! band.active;
        designed[count++] = &redesign.coeffs[b];
    }
    return count;
}

void BellBank::process (double* left, double* right, int count, int channels) noexcept
{
    count = std::clamp (count, 0, kMaxBlock);

    // All four bands off and holding still, as in a strip whose EQ is flat: nothing to glide,
    // redesign or filter, only the redesign count to keep.
    if (std::none_of (bands.begin(), bands.end(), [] (const BellBand& b)
                      { return b.active || b.moved() || b.logFrequency.isGliding() || b.gain.isGliding() || b.logQ.isGliding(); }))
    {
        counter = (counter + count) % BellBankLanes::kRedesignInterval;
        return;
    }

    // The glides advance every sample, and every 16th sample, counted across blocks, redesigns
    // the bands that moved. The designs only need the glided values, so they are gathered first
    // and designed all at once, each into its redesign.
    constexpr auto interval = BellBankLanes::kRedesignInterval;
    double frequency[BellBankLanes::kMaxDesigns], gain[BellBankLanes::kMaxDesigns], q[BellBankLanes::kMaxDesigns];
    BiquadCoeffs* designed[BellBankLanes::kMaxDesigns];
    const BiquadCoeffs* last[kBands] {}; // each band's last design in this block
    int designs = 0, redesignCount = 0, advanced = 0;
    LinearRamp* const ramps[] { &bands[0].logFrequency, &bands[0].gain, &bands[0].logQ, &bands[1].logFrequency,
                                &bands[1].gain,         &bands[1].logQ, &bands[2].logFrequency, &bands[2].gain,
                                &bands[2].logQ,         &bands[3].logFrequency, &bands[3].gain, &bands[3].logQ };
    for (int t = (interval - counter) % interval; t < count; t += interval)
    {
        LinearRamp::advance (ramps, t + 1 - advanced);
        advanced = t + 1;

        // A band's rest is as of this point, not of the block's last.
        auto& redesign = redesigns[static_cast<size_t> (redesignCount)];
        const auto moved = gatherMoved (redesign, frequency + designs, gain + designs, q + designs, designed + designs);
        if (moved == 0)
            continue;
        for (int b = 0; b < kBands; ++b)
            if (redesign.changed[b])
                last[b] = &redesign.coeffs[b];
        designs += moved;
        redesign.sample = t;
        ++redesignCount;
    }
    LinearRamp::advance (ramps, count - advanced);
    counter = (counter + count) % interval;

    if (designs > 0)
    {
        design (frequency, gain, q, designs, designed);
        for (int b = 0; b < kBands; ++b)
            if (last[b] != nullptr)
                bands[static_cast<size_t> (b)].coeffs = *last[b];
    }

    // Bands at 0 dB are skipped, so with all of them there and none changing the block passes as it is.
    if (redesignCount == 0 && std::none_of (bands.begin(), bands.end(), [] (const BellBand& b) { return b.active; }))
        return;

    // One channel runs beside silence; the second channel's states wait as they are, but a
    // band switched off rests in both channels.
    const auto mono = channels < 2;
    double waiting[2][kBands] {};
    if (mono)
    {
        std::fill (spare.begin(), spare.end(), 0.0);
        right = spare.data();
        for (int b = 0; b < kBands; ++b)
        {
            waiting[0][b] = lanes.z1[2 * b + 1];
            waiting[1][b] = lanes.z2[2 * b + 1];
        }
        for (int r = 0; r < redesignCount; ++r)
            for (int b = 0; b < kBands; ++b)
                if (redesigns[static_cast<size_t> (r)].rests[b])
                    waiting[0][b] = waiting[1][b] = 0.0;
    }

#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        bellAvx2::filter (lanes, redesigns.data(), redesignCount, left, right, count);
    else
#endif
        bellKernels::filter<2> (lanes, redesigns.data(), redesignCount, left, right, count);

    if (mono)
        for (int b = 0; b < kBands; ++b)
        {
            lanes.z1[2 * b + 1] = waiting[0][b];
            lanes.z2[2 * b + 1] = waiting[1][b];
        }
}

} // namespace cvn
