#include "DemoSignal.h"

#include <array>
#include <cmath>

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

    double envelope (double t, double decayPerSecond) { return t < 0.0 ? 0.0 : std::exp (-t * decayPerSecond); }
} // namespace

juce::AudioBuffer<float> demoSignal (double sampleRate, double seconds)
{
    const auto length = juce::jmax (1, static_cast<int> (std::lround (sampleRate * seconds)));
    juce::AudioBuffer<double> mix (2, length);
    mix.clear();

    juce::Random random (1);
    double previousNoise = 0.0;
    const auto musicEnd = juce::jmax (kBeat, seconds - 1.0); // then a second of ring-out
    const auto lastBeat = juce::jmax (0, static_cast<int> (std::ceil (musicEnd / kBeat)) - 1);

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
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
        double left = 0.0, right = 0.0;
        for (const auto f : kChord)
        {
            left += std::sin (kTwoPi * f * 0.999 * t);
            right += std::sin (kTwoPi * f * 1.001 * t + 0.5);
        }
        const auto chordGain = 0.035 * swell * release;

        const auto floor = 0.0005 * noise; // about -66 dBFS of room noise
        mix.setSample (0, i, release * (kick + 0.9 * snare + 0.6 * hat + bass) + chordGain * left + floor);
        mix.setSample (1, i, release * (kick + snare + hat + bass) + chordGain * right - floor);
    }

    // Short fades at both ends, then a -3 dBFS peak.
    const auto fade = juce::jmin (length / 2, static_cast<int> (sampleRate * 0.005));
    for (int c = 0; c < 2; ++c)
    {
        mix.applyGainRamp (c, 0, fade, 0.0, 1.0);
        mix.applyGainRamp (c, length - fade, fade, 1.0, 0.0);
    }
    const auto peak = mix.getMagnitude (0, length);
    if (peak > 0.0)
        mix.applyGain (std::pow (10.0, -3.0 / 20.0) / peak);

    juce::AudioBuffer<float> out (2, length);
    out.makeCopyOf (mix);
    return out;
}

} // namespace cvn::render
