// The factory presets as the render tool applies them, and what they do to the demo.

#include "FactoryPresets.h"
#include "Scratch.h"

namespace cvn::test
{

// Drives the render tool as a separate process and judges it by its exit code, its printed output
// and the WAV files it leaves. GoogleTest builds a new fixture for each test, so no test sees
// another's files. The tests also read presets::factory() in their own process and hold the tool
// to that list.
class FactoryPresets : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    Scratch scratch;

    // Relative file names given to the tool land in the scratch folder, where the tests read them
    // back as scratch / name.
    ProcessResult tool (juce::StringArray args) const
    {
        args.insert (0, CVN_RENDER_TOOL);
        return runProcess (args, scratch.folder);
    }
};

TEST_F (FactoryPresets, CoverTheUsualSourcesWithDistinctNames)
{
    juce::StringArray names;
    for (const auto& preset : presets::factory())
        names.add (preset.name);
    for (const auto* expected : { "Lead Vocal", "Spoken Voice", "Kick", "Snare", "Drum Bus", "Bass DI", "Acoustic Guitar",
                                  "Piano", "Mix Bus Glue", "Gentle Warmth" })
        EXPECT_TRUE (names.contains (expected)) << expected;

    auto unique = names;
    // The argument true ignores case, so "Kick" and "kick" would count as one name here.
    unique.removeDuplicates (true);
    EXPECT_EQ (unique.size(), names.size());
}

TEST_F (FactoryPresets, EachRendersTheDemoFiniteAndBelowFullScale)
{
    for (const auto& preset : presets::factory())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto name = preset.stem + ".wav";
        const auto run = tool ({ "--preset", preset.name, "--out", name });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wav = readWav (scratch / name);
        ASSERT_TRUE (wav.has_value());
        float peak = 0.0f;
        for (int c = 0; c < wav->samples.getNumChannels(); ++c)
            for (int i = 0; i < wav->samples.getNumSamples(); ++i)
            {
                const auto x = wav->samples.getSample (c, i);
                // This has to come before the peak: std::max (peak, NaN) keeps peak, so a NaN
                // would otherwise go unnoticed.
                ASSERT_TRUE (std::isfinite (x)) << "sample " << i;
                peak = std::max (peak, std::abs (x));
            }
        EXPECT_LT (peak, 1.0f) << "peak " << juce::Decibels::gainToDecibels (peak) << " dBFS";
        // 0.1 is -20 dBFS.
        EXPECT_GT (peak, 0.1f) << "a preset should not silence the demo";
    }
}

TEST_F (FactoryPresets, SettingsApplyOnTopOfAPreset)
{
    // Kick's master is -2 dB; -20 dB on top scales the same render by exactly 18 dB.
    ASSERT_EQ (tool ({ "--preset", "kick", "--seconds", "2", "--out", "a.wav" }).exitCode, 0);
    // --set replaces the preset's value instead of adding to it: -20 - (-2) = -18 dB, a factor of
    // about 0.126. Adding would give -22 dB and a factor of 0.1. The other spelling, "kick" above,
    // must find the same preset.
    ASSERT_EQ (tool ({ "--preset", "Kick", "--seconds", "2", "--set", "master.level=-20", "--out", "b.wav" }).exitCode, 0);
    const auto a = readWav (scratch / "a.wav");
    const auto b = readWav (scratch / "b.wav");
    ASSERT_TRUE (a && b);
    EXPECT_LT (maxDifference (a->samples, b->samples, std::pow (10.0, -18.0 / 20.0)), 1e-6);
}

TEST_F (FactoryPresets, ListingAndRefusals)
{
    const auto list = tool ({ "--list-presets" });
    EXPECT_EQ (list.exitCode, 0);
    for (const auto& preset : presets::factory())
        EXPECT_TRUE (list.output.contains (preset.name)) << preset.name;

    const auto unknown = tool ({ "--preset", "Tuba", "--out", "x.wav" });
    EXPECT_EQ (unknown.exitCode, 2);
    // The refusal has to print the valid names, with Lead Vocal standing for the list.
    EXPECT_TRUE (unknown.output.contains ("Lead Vocal")) << unknown.output;

    const auto both = tool ({ "--preset", "Kick", "--state", "s.state", "--out", "x.wav" });
    EXPECT_EQ (both.exitCode, 2) << both.output;
    // Both refused runs name x.wav, so this covers the unknown preset too.
    EXPECT_FALSE ((scratch / "x.wav").exists());
}

} // namespace cvn::test
