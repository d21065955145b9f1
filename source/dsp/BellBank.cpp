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
                 BiquadCoeffs* out) noexcept;
    void filter (BellBankLanes& lanes, const BellBankLanes::Redesign* redesigns, int redesignCount, double* left,
                 double* right, int count) noexcept;
} // namespace bellAvx2
#endif

namespace
{
    constexpr int kCoefficientValues = BellBankLanes::kCoefficients * BellBankLanes::kLanes;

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
    std::copy_n (&lanes.coeffs[0][0], kCoefficientValues, &latest[0][0]);
    counter = 0;
}

void BellBank::setTargets (const std::array<EqBand, kBands>& settings, bool snap) noexcept
{
    for (size_t b = 0; b < bands.size(); ++b)
        bands[b].setTargets (settings[b], snap);
}

bool BellBank::designMoved (BellBankLanes::Redesign& r) noexcept
{
    double frequency[kBands], gain[kBands], q[kBands];
    int moved[kBands];
    int count = 0;
    for (int b = 0; b < kBands; ++b)
    {
        const auto& band = bands[static_cast<size_t> (b)];
        if (! band.moved())
            continue;
        frequency[count] = std::exp (band.logFrequency.value());
        gain[count] = band.gain.value();
        q[count] = std::exp (band.logQ.value());
        moved[count++] = b;
    }
    if (count == 0)
        return false;

    BiquadCoeffs designs[kBands];
#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        bellAvx2::design (frequency, gain, q, count, sampleRate, designs);
    else
#endif
        bellKernels::design<2> (frequency, gain, q, count, sampleRate, designs);

    std::copy_n (&latest[0][0], kCoefficientValues, &r.coeffs[0][0]);
    std::fill_n (r.rests, kBands, false);
    for (int i = 0; i < count; ++i)
    {
        auto& band = bands[static_cast<size_t> (moved[i])];
        band.takeDesign (designs[i]);
        setLanes (r.coeffs, moved[i], band.coeffs);
        r.rests[moved[i]] = ! band.active;
    }
    std::copy_n (&r.coeffs[0][0], kCoefficientValues, &latest[0][0]);
    return true;
}

void BellBank::redesign() noexcept
{
    BellBankLanes::Redesign r;
    if (! designMoved (r))
        return;
    std::copy_n (&r.coeffs[0][0], kCoefficientValues, &lanes.coeffs[0][0]);
    for (int b = 0; b < kBands; ++b)
        if (r.rests[b])
            for (auto* z : { lanes.z1, lanes.z2 })
                z[2 * b] = z[2 * b + 1] = 0.0;
}

void BellBank::process (double* left, double* right, int count) noexcept
{
    count = std::clamp (count, 0, kMaxBlock);

    // The glides advance every sample, and every 16th sample redesigns the bands that moved,
    // counted across blocks; the designs only need the glided values, so they come first.
    int redesignCount = 0;
    int advanced = 0;
    const auto interval = static_cast<int> (kRedesignInterval);
    for (int t = (interval - static_cast<int> (counter)) % interval; t < count; t += interval)
    {
        for (auto& b : bands)
            b.advanceBy (t + 1 - advanced);
        advanced = t + 1;

        auto& r = redesigns[static_cast<size_t> (redesignCount)];
        if (designMoved (r))
        {
            r.sample = t;
            ++redesignCount;
        }
    }
    for (auto& b : bands)
        b.advanceBy (count - advanced);
    counter = (counter + static_cast<uint32_t> (count)) % kRedesignInterval;

#if defined(CVN_HAVE_AVX2_PATH)
    if (vectorised)
        return bellAvx2::filter (lanes, redesigns.data(), redesignCount, left, right, count);
#endif
    bellKernels::filter<2> (lanes, redesigns.data(), redesignCount, left, right, count);
}

} // namespace cvn
