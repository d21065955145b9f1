#include "DemoSignal.h"

#include <array>
#include <cmath>
#include <limits>

namespace cvn::render
{
namespace
{
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kBeat = 0.5; // 120 beats per minute

    // One bass note per beat, in hertz: a two-bar figure in A minor.
    constexpr std::array<double, 8> kBass { 55.0, 55.0, 65.41, 73.42, 49.0, 49.0, 61.74, 82.41 };
    // A minor seventh, with a slightly different tuning per side for width.
    constexpr std::array<double, 4> kChord { 220.0, 261.63, 329.63, 392.0 };

    constexpr int kChunk = 4096;

    double envelope (double t, double decayPerSecond) { return t < 0.0 ? 0.0 : std::exp (-t * decayPerSecond); }
} // namespace

DemoSignal::DemoSignal (double sampleRate, double lengthSeconds)
    : rate (sampleRate),
      frames (juce::jmax<juce::int64> (1, std::llround (sampleRate * lengthSeconds))),
      fade (juce::jmin<juce::int64> (frames / 2, static_cast<juce::int64> (sampleRate * 0.005))),
      musicEnd (juce::jmax (kBeat, lengthSeconds - 1.0)), // then a second of ring-out
      lastBeat (juce::jmax (0, static_cast<int> (std::ceil (musicEnd / kBeat)) - 1))
{
    rewind();
}

void DemoSignal::findGain()
{
    // A first pass finds the peak, so that the second can scale to -3 dBFS as it goes.
    rewind();
    std::array<float, kChunk> left {}, right {};
    float* both[] = { left.data(), right.data() };
    double peak = 0.0;
    for (auto done = juce::int64 { 0 }; done < frames; done += kChunk)
    {
        const auto n = static_cast<int> (juce::jmin<juce::int64> (kChunk, frames - done));
        generateUnscaled (both, n, peak);
    }
    gain = peak > 0.0 ? std::pow (10.0, -3.0 / 20.0) / peak : 1.0;
    gainFound = true;
    rewind();
}

void DemoSignal::rewind()
{
    position = 0;
    random.setSeed (1);
    previousNoise = 0.0;
}

void DemoSignal::generate (float* const* channels, int n)
{
    if (! gainFound)
        findGain();
    double unused = 0.0;
    generateUnscaled (channels, n, unused);
}

void DemoSignal::generateUnscaled (float* const* channels, int n, double& peak)
{
    for (int i = 0; i < n; ++i)
    {
        double left = 0.0, right = 0.0;
        next (left, right);
        // Short fades at both ends.
        const auto fromEnd = frames - position;
        const auto ramp = position < fade ? static_cast<double> (position) / static_cast<double> (fade)
                        : fromEnd <= fade ? static_cast<double> (fromEnd) / static_cast<double> (fade)
                                          : 1.0;
        ++position;
        left *= ramp;
        right *= ramp;
        peak = juce::jmax (peak, std::abs (left), std::abs (right));
        channels[0][i] = static_cast<float> (left * gain);
        channels[1][i] = static_cast<float> (right * gain);
    }
}

void DemoSignal::next (double& left, double& right)
{
    const auto t = static_cast<double> (position) / rate;
    const auto playing = t < musicEnd;
    // After the music stops, the last beat's hits ring out.
    const auto beatIndex = playing ? static_cast<int> (t / kBeat) : lastBeat;
    const auto hitTime = t - beatIndex * kBeat;
    const auto noise = random.nextDouble() * 2.0 - 1.0;
    const auto hiss = noise - previousNoise; // first difference: a bright, hat-like noise
    previousNoise = noise;

    // Kick on every beat: a falling sine with a fast decay.
    const auto kickPhase = kTwoPi * (45.0 * hitTime + (120.0 - 45.0) / 30.0 * (1.0 - std::exp (-30.0 * hitTime)));
    const auto kick = 0.55 * envelope (hitTime, 9.0) * std::sin (kickPhase);

    // Snare on beats two and four: noise over a short tone.
    const auto snareTime = beatIndex % 2 == 1 ? hitTime : -1.0;
    const auto snare = envelope (snareTime, 22.0) * (0.22 * noise + 0.12 * std::sin (kTwoPi * 190.0 * snareTime));

    // Hats on every eighth note, leaning right.
    const auto hatTime = playing ? std::fmod (t, kBeat * 0.5) : -1.0;
    const auto hat = 0.06 * envelope (hatTime, 70.0) * hiss;

    // Bass: a plucked tone with three harmonics, one note per beat.
    const auto note = kBass[static_cast<size_t> (beatIndex) % kBass.size()];
    double bass = 0.0;
    for (int h = 1; h <= 3; ++h)
        bass += std::sin (kTwoPi * note * h * hitTime) / h;
    bass *= 0.22 * envelope (hitTime, 3.0) * std::min (1.0, hitTime * 200.0);

    // Chord from the second bar: slow swell, then held until the music stops.
    const auto chordTime = t - 4.0 * kBeat;
    const auto swell = chordTime < 0.0 ? 0.0 : std::min (1.0, chordTime / 0.6);
    const auto release = playing ? 1.0 : envelope (t - musicEnd, 10.0);
    double chordLeft = 0.0, chordRight = 0.0;
    for (const auto f : kChord)
    {
        chordLeft += std::sin (kTwoPi * f * 0.999 * t);
        chordRight += std::sin (kTwoPi * f * 1.001 * t + 0.5);
    }
    const auto chordGain = 0.035 * swell * release;

    const auto floor = 0.0005 * noise; // about -66 dBFS of room noise
    left = release * (kick + 0.9 * snare + 0.6 * hat + bass) + chordGain * chordLeft + floor;
    right = release * (kick + snare + hat + bass) + chordGain * chordRight - floor;
}

juce::AudioBuffer<float> demoSignal (double sampleRate, double seconds)
{
    DemoSignal demo (sampleRate, seconds);
    jassert (demo.length() <= std::numeric_limits<int>::max());
    juce::AudioBuffer<float> out (2, static_cast<int> (demo.length()));
    demo.generate (out.getArrayOfWritePointers(), out.getNumSamples());
    return out;
}

} // namespace cvn::render
