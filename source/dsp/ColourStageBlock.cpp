// The colour stage in passes over a block: the per-sample amounts, the interpolation of every
// sample at once, the memoryless colour over the whole block, the recursions (saturation
// filters, DC blocker, decimator history) sample by sample in order, and the decimation of
// every sample at once. Each pass only reads what earlier passes finished, so the outputs are
// those of the per-sample formulas.

#include "ColourStage.h"
#include "ColourKernelTable.h"
#include "ColourKernelsSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cvn
{

#if defined(CVN_HAVE_AVX2_PATH)
namespace colourAvx2
{
    // ColourKernelsAvx2.cpp: the kernels that run in four lanes only.
    void dcAhead (DcAheadBlock* work, int channels, int factor, bool* done) noexcept;
    void saturate (SaturationBlock& work) noexcept;
} // namespace colourAvx2
#endif

#if defined(CVN_HAVE_AVX2_PATH)
const ColourKernelTable& ColourStage::vectorKernels() const noexcept
{
    return eightLaneKernels ? colourKernelsAvx512() : colourKernelsAvx2();
}
#endif

void ColourStage::process (double* const* block, int numChannels, const double* depth, int count) noexcept
{
    if (passBlockAtRest (block, numChannels, depth, count))
        return;

    blockAmounts (depth, count);
    auto& b = blockState;

    if (numChannels <= 0)
        return;

    const auto n = std::min (numChannels, 2);

    if (! b.anyActive && atRest)
    {
        inputToRing();
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < count; ++j)
                block[k][j] = passThrough (channels[k], block[k][j]);
        return;
    }

    const auto channelCount = static_cast<size_t> (n);
    for (size_t c = 0; c < channelCount; ++c)
        interpolateAndColour (c, block[c], count);

    // Both channels' recursions in one loop, so that they overlap.
    if (b.anySaturation)
    {
        saturateBlock (n, count);
    }
    else
    {
        for (size_t c = 0; c < channelCount; ++c)
        {
            clearSaturation (channels[c]);
            b.saturationSilent[c].fill (true);
        }
    }

    blockDcAndPush (n, count);
    for (size_t c = 0; c < channelCount; ++c)
        decimateAndDelay (c, block[c], count);

    // While the stage is working, as nearly always, no sample finds it at rest: each output is
    // its clean sample plus the decimated difference, over the whole block.
    const auto samples = static_cast<size_t> (count);
    const auto& firstRest = b.restAfter[0];
    if (! atRest && std::find (firstRest.begin(), firstRest.begin() + samples, true) == firstRest.begin() + samples)
    {
        for (size_t c = 0; c < channelCount; ++c)
            for (size_t j = 0; j < samples; ++j)
                block[c][j] = b.clean[c][j] + b.out[c][j];
        return;
    }

    // A sample that finds the stage at rest and is not active takes the pass-through path,
    // which hands over the clean sample itself (its sign of zero included).
    const auto otherSilent = n == 2 || silent (channels[1]);
    auto restBefore = atRest;
    for (size_t j = 0; j < samples; ++j)
    {
        const auto passesThrough = b.active[j] == 0.0 && restBefore;
        for (size_t c = 0; c < static_cast<size_t> (n); ++c)
            block[c][j] = passesThrough ? b.clean[c][j] : b.clean[c][j] + b.out[c][j];
        restBefore = b.restAfter[0][j] && (n == 2 ? b.restAfter[1][j] : otherSilent);
    }
    atRest = restBefore;
}

void ColourStage::blockAmounts (const double* depth, int count) noexcept
{
    auto& b = blockState;
    const auto samples = static_cast<size_t> (count);

    size_t designs = 0;
    const auto steady = glideRemaining == 0 && (toneCounter == 0 || toneSettled());
    if (steady)
    {
        // Nothing glides and at most the first tone update redesigns: one update and one
        // design stand for the block's.
        skipToneUpdates (count);
        b.designs[designs++] = { toneBell, inverseToneBell, driveGain, levelMatchGain };

        // While nothing glides the settings' arrays keep their values: filled whole, once.
        const std::array<double, 4> settings { harmonicsRamp.value(), oddRamp.value(), evenRamp.value(), saturationRamp.value() };
        if (! b.steadyFilled || std::memcmp (settings.data(), b.steadySettings.data(), sizeof settings) != 0)
        {
            b.design.fill (0);
            b.harmonics.fill (settings[0]);
            b.odd.fill (settings[1]);
            b.even.fill (settings[2]);
            b.saturation.fill (settings[3]);
            b.steadySettings = settings;
            b.steadyFilled = true;
        }
    }
    else
    {
        b.steadyFilled = false;
        auto seen = designCount;
        for (size_t j = 0; j < samples; ++j)
        {
            const auto a = nextSettings();
            if (j == 0 || designCount != seen)
            {
                seen = designCount;
                b.designs[designs++] = { toneBell, inverseToneBell, driveGain, levelMatchGain };
            }
            b.design[j] = static_cast<uint8_t> (designs - 1);
            b.harmonics[j] = a.harmonics;
            b.odd[j] = a.odd;
            b.even[j] = a.even;
            b.saturation[j] = a.saturation;
        }
    }

    // The compression amounts and the rest as passes over the block.
    readReductionDelay (depth, b.delayed.data(), count);
    advanceReductionDelay (depth, count);
    auto anyCompression = false, anyHarmonics = false, anySaturation = false;
    {
        using namespace pairLanes;
        PairMask any {};
        size_t j = 0;
        for (; j + 2 <= samples; j += 2)
        {
            const auto amount = compressionAmount (Pair { b.delayed[j], b.delayed[j + 1] });
            b.compression[j] = amount[0];
            b.compression[j + 1] = amount[1];
            any |= amount > both (0.0);
        }
        anyCompression = (any[0] | any[1]) != 0;
        for (; j < samples; ++j)
        {
            b.compression[j] = compressionAmount (b.delayed[j]);
            anyCompression |= b.compression[j] > 0.0;
        }
    }
    if (steady)
    {
        // The settings hold for the whole block: no need to look through their arrays.
        const auto steadyHarmonics = b.steadySettings[0], steadySaturation = b.steadySettings[3];
        anyHarmonics = steadyHarmonics > 0.0;
        anySaturation = steadySaturation > 0.0;
        for (size_t j = 0; j < samples; ++j)
            b.active[j] = isActive (steadyHarmonics, steadySaturation, b.compression[j]) ? 1.0 : 0.0;
    }
    else
    {
        for (size_t j = 0; j < samples; ++j)
            b.active[j] = isActive (b.harmonics[j], b.saturation[j], b.compression[j]) ? 1.0 : 0.0;
        for (size_t j = 0; j < samples; ++j)
        {
            anyHarmonics |= b.harmonics[j] > 0.0;
            anySaturation |= b.saturation[j] > 0.0;
        }
    }
    if (count > 0)
        compression = b.compression[samples - 1];
    b.anyCompression = anyCompression;
    b.anyHarmonics = anyHarmonics;
    b.anySaturation = anySaturation;
    // A sample is active where any of the three is on.
    b.anyActive = b.anyCompression || b.anyHarmonics || b.anySaturation;
}

void ColourStage::interpolateAndColour (size_t c, const double* x, int count) noexcept
{
    constexpr int history = colourKernels::kHistory;
    auto& b = blockState;
    auto& ch = channels[c];
    const auto factor = kernel.factor;
    const auto samples = static_cast<size_t> (count);
    auto* input = b.input[c];
    auto& u = b.u[c];
    auto& v = b.v[c];
    auto* t = b.t;
    auto* t3 = b.t3;

    // The older inputs, oldest first, from the history (newest first) unless the previous block
    // left them there, then the block.
    if (! b.inputInLine[c])
    {
        const double* newestInput = ch.interpolator.values + ch.interpolator.index;
        for (int m = 0; m < history; ++m)
            input[history - 1 - m] = newestInput[m];
        b.inputInLine[c] = true;
    }
    std::copy_n (x, samples, input + history);

    if (! b.anyActive)
        return;

#if defined(CVN_HAVE_AVX2_PATH)
    if (math.vectorised)
        vectorKernels().interpolate (kernel.taps, factor, kernel.length, input, count, u);
    else
#endif
        colourKernels::interpolate<2, false> (kernel.taps, factor, kernel.length, input, count, u);

    // Each colour computed for every sample and kept where its amount is on, so the loops run
    // in vector lanes.
    for (int p = 0; p < factor; ++p)
    {
#if defined(CVN_HAVE_AVX2_PATH)
        if (math.vectorised)
        {
            if (b.anyCompression)
                vectorKernels().compressionColoursOfTanh (u[p], t, b.compression.data(), v[p], count);
            else
                std::copy_n (u[p], samples, v[p]);
            if (b.anyHarmonics)
                vectorKernels().harmonicsColoursOfTanh (t, t3, b.harmonics.data(), b.odd.data(), b.even.data(), v[p], count);
            continue;
        }
#endif
        if (b.anyCompression)
        {
            math.tanh (u[p], t, count);
            colourKernels::compressionColours<2> (u[p], t, b.compression.data(), v[p], count);
        }
        else
        {
            std::copy_n (u[p], samples, v[p]);
        }

        if (b.anyHarmonics)
        {
            for (size_t j = 0; j < samples; ++j)
                t3[j] = colourFormulas::kOddDrive * v[p][j];
            math.tanh (v[p], t, count);
            math.tanh (t3, t3, count);
            colourKernels::harmonicsColours<2> (t, t3, b.harmonics.data(), b.odd.data(), b.even.data(), v[p], count);
        }
    }
}

void ColourStage::saturateBlock (int n, int count) noexcept
{
    auto& b = blockState;
    auto& s = b.saturationWork;
    const auto stereo = n == 2;

    s.count = count;
    s.factor = kernel.factor;
    s.emphasisShelf = &emphasisShelf;
    s.inverseShelf = &inverseShelf;
    s.designs = b.designs.data();
    s.design = b.design.data();
    s.mix = b.saturation.data();
    s.bias = kShaperBias;
    s.offset = shaperConstants().offset;
    s.slope = shaperConstants().slope;
    s.math = &math;
    s.phaseStride = BlockState::kLine;
    for (size_t c = 0; c < 2; ++c)
    {
        s.signal[c] = b.v[c][0];
        s.silent[c] = b.saturationSilent[c].data();
    }

    // Both channels' states side by side; a mono block leaves channel 2 alone.
    using Section = double (ColourChannel::*)[2];
    const Section sections[2][2] = { { &ColourChannel::shelf, &ColourChannel::bell }, { &ColourChannel::inverseBell, &ColourChannel::inverseShelf } };
    for (size_t pair = 0; pair < 2; ++pair)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto c = lane % 2;
            const auto section = sections[pair][lane / 2];
            for (size_t k = 0; k < 2; ++k)
                s.states[pair][k][lane] = c == 0 || stereo ? (channels[c].*section)[k] : 0.0;
        }

#if defined(CVN_HAVE_AVX2_PATH)
    if (math.vectorised)
        colourAvx2::saturate (s);
    else
#endif
        colourKernels::saturate<2> (s);

    for (size_t pair = 0; pair < 2; ++pair)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto c = lane % 2;
            if (c == 1 && ! stereo)
                continue;
            const auto section = sections[pair][lane / 2];
            for (size_t k = 0; k < 2; ++k)
                (channels[c].*section)[k] = s.states[pair][k][lane];
        }
}

void ColourStage::blockDcAndPush (int n, int count) noexcept
{
    constexpr int history = colourKernels::kHistory;
    auto& b = blockState;
    const auto factor = kernel.factor;
    const auto channelCount = static_cast<size_t> (n);

    bool inOrder[2] {};
    for (size_t c = 0; c < channelCount; ++c)
    {
        // The older oversampled values by phase, oldest first, from the history (newest first),
        // unless the previous block left them there.
        const auto& decimator = channels[c].decimator;
        if (! b.historyInStreams[c])
        {
            const double* newestOutput = decimator.values + decimator.index;
            for (int s = 0; s < history; ++s)
                for (int q = 0; q < factor; ++q)
                    b.streams[c][q][history - 1 - s] = newestOutput[s * factor + factor - 1 - q];
            b.historyInStreams[c] = true;
        }
        b.decimatorWasSilent[c] = decimator.zeroRun == 0;
        b.anyOutput[c] = false;
        inOrder[c] = true;
    }
    if (math.vectorised)
        blockDcAhead (n, count, inOrder);
    if (! inOrder[0] && ! inOrder[1]) // every channel done ahead of order
        return;

    // The DC blocker and the decimator's history, in order; both channels in one loop, so
    // that their recursions overlap.
    for (size_t j = 0; j < static_cast<size_t> (count); ++j)
    {
        const auto active = b.active[j] != 0.0;
        for (size_t c = 0; c < channelCount; ++c)
        {
            if (! inOrder[c])
                continue;
            auto& ch = channels[c];
            for (int p = 0; p < factor; ++p)
            {
                const auto y = blockDc (ch, active ? b.v[c][p][j] - b.u[c][p][j] : 0.0);
                b.streams[c][p][history + static_cast<int> (j)] = y;
                b.anyOutput[c] = b.anyOutput[c] || y != 0.0;
                OversamplerKernel::countZeros (ch.decimator, y);
            }
            b.restAfter[c][j] = b.saturationSilent[c][j] && ch.dcIn == 0.0 && ch.dcOut == 0.0 && ch.decimator.zeroRun == 0;
        }
    }
}

void ColourStage::blockDcAhead (int n, int count, bool* inOrder) noexcept
{
#if defined(CVN_HAVE_AVX2_PATH)
    constexpr int history = colourKernels::kHistory;
    auto& b = blockState;
    const auto factor = kernel.factor;
    const auto channelCount = static_cast<size_t> (n);

    DcAheadBlock work[2];
    for (size_t c = 0; c < channelCount; ++c)
    {
        auto& w = work[c];
        w.count = count;
        w.coefficient = dcCoefficient;
        // A factor of two from the thresholds, many times the rounding.
        w.threshold = 2.0 * kDcSnap;
        w.in = channels[c].dcIn;
        w.out = channels[c].dcOut;
        w.active = b.active.data();
        for (int p = 0; p < factor; ++p)
        {
            w.coloured[p] = b.v[c][p];
            w.clean[p] = b.u[c][p];
            w.outputs[p] = b.streams[c][p] + history;
        }
    }
    bool done[2] {};
    colourAvx2::dcAhead (work, n, factor, done);

    for (size_t c = 0; c < channelCount; ++c)
    {
        inOrder[c] = ! done[c];
        if (! done[c])
            continue;

        // Every value is non-zero, so nothing rests and the zero run restarts with each push.
        auto& ch = channels[c];
        ch.dcIn = work[c].in;
        ch.dcOut = work[c].out;
        b.anyOutput[c] = true;
        b.restAfter[c].fill (false);
        ch.decimator.zeroRun = DecimatorHistory::kSize;
    }
#else
    static_cast<void> (n);
    static_cast<void> (count);
    static_cast<void> (inOrder);
#endif
}

void ColourStage::historyToRing() noexcept
{
    // Newest first, mirrored; the ring's oldest value is never read before it is replaced.
    constexpr int history = colourKernels::kHistory;
    constexpr auto size = DecimatorHistory::kSize;
    const auto factor = kernel.factor;
    auto& b = blockState;
    for (size_t c = 0; c < 2; ++c)
    {
        if (! b.historyInStreams[c])
            continue;
        auto& decimator = channels[c].decimator;
        for (int i = 0; i < size; ++i)
        {
            const auto value = i < history * factor ? b.streams[c][factor - 1 - i % factor][history - 1 - i / factor] : 0.0;
            decimator.values[i] = value;
            decimator.values[i + size] = value;
        }
        decimator.index = 0;
        b.historyInStreams[c] = false;
    }
}

void ColourStage::decimateAndDelay (size_t c, const double* x, int count) noexcept
{
    auto& b = blockState;
    auto& ch = channels[c];
    const auto samples = static_cast<size_t> (count);

    auto* out = b.out[c];
    if (b.decimatorWasSilent[c] && ! b.anyOutput[c])
    {
        std::fill_n (out, samples, 0.0);
    }
    else
    {
#if defined(CVN_HAVE_AVX2_PATH)
        if (math.vectorised)
            vectorKernels().decimate (kernel.taps, kernel.factor, kernel.length, b.streams[c], count, out);
        else
#endif
            colourKernels::decimate<2, false> (kernel.taps, kernel.factor, kernel.length, b.streams[c], count, out);
    }

    // The block's newest values become the older ones of the next.
    constexpr int history = colourKernels::kHistory;
    for (int q = 0; q < kernel.factor; ++q)
        std::copy_n (b.streams[c][q] + count, history, b.streams[c][q]);

    std::copy_n (x, samples, b.clean[c].begin());
    ch.clean.passInPlace (b.clean[c].data(), static_cast<size_t> (count));
    std::copy_n (b.input[c] + count, history, b.input[c]);
}

void ColourStage::inputToRing() noexcept
{
    // The ring newest first, one place in, as the next push expects it; the place the push
    // takes holds nothing it reads.
    constexpr int history = colourKernels::kHistory;
    constexpr auto size = InterpolatorHistory::kSize;
    static_assert (history + 1 == size);
    auto& b = blockState;
    for (size_t c = 0; c < 2; ++c)
    {
        if (! b.inputInLine[c])
            continue;
        auto& ring = channels[c].interpolator;
        ring.values[0] = ring.values[size] = 0.0;
        for (int m = 0; m < history; ++m)
            ring.values[1 + m] = ring.values[1 + m + size] = b.input[c][history - 1 - m];
        ring.index = 1;
        b.inputInLine[c] = false;
    }
}

} // namespace cvn
