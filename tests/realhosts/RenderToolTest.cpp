// corvane-render run as a user runs it, each result checked on the samples it wrote.

#include "DemoSignal.h"
#include "Scratch.h"

namespace cvn::test
{
namespace
{
    constexpr int kLatency = 64;

    juce::AudioBuffer<float> sine (int channels, double rate, double seconds, double hz, double amplitude)
    {
        juce::AudioBuffer<float> audio (channels, static_cast<int> (std::lround (rate * seconds)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
        return audio;
    }
} // namespace

class RenderTool : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    Scratch scratch;

    /** Runs the tool with `args`, and with `environment` (NAME=VALUE) added to this process's. */
    ProcessResult tool (juce::StringArray args, const juce::StringArray& environment = {}) const
    {
        juce::StringArray command { "env" };
        command.addArray (environment);
        command.add (CVN_RENDER_TOOL);
        command.addArray (args);
        return runProcess (command, scratch.folder);
    }

    Wav rendered (const juce::String& name) const
    {
        auto wav = readWav (scratch / name);
        if (! wav)
            ADD_FAILURE() << name << " is missing or not a WAV file";
        return wav.value_or (Wav {});
    }
};

TEST_F (RenderTool, OutputLinesUpWithTheInputAtItsOwnRateAndChannelCount)
{
    struct Case
    {
        int channels;
        double rate;
        juce::StringArray args;
        double gain; // expected output = gain * input
    };
    const Case cases[] = {
        { 2, 48000.0, {}, 1.0 },
        { 1, 48000.0, {}, 1.0 },
        { 2, 96000.0, {}, 1.0 },
        { 1, 44100.0, { "--block", "7" }, 1.0 },
        { 2, 48000.0, { "--set", "master.level=-6" }, std::pow (10.0, -6.0 / 20.0) },
        { 2, 96000.0, { "--set", "master.level=-6 dB", "--block", "4096" }, std::pow (10.0, -6.0 / 20.0) },
        { 2, 48000.0, { "--bypass", "--set", "master.level=-20" }, 1.0 },
        { 1, 48000.0, { "--set", "bypass=on", "--set", "eq.low.gain=+12dB" }, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels at " + juce::String (c.rate) + " Hz " + c.args.joinIntoString (" "));
        const auto input = testSignal (c.channels, c.rate, 1.5);
        writeWav (scratch / "in.wav", input, c.rate);

        auto args = c.args;
        args.addArray (juce::StringArray { "--in", "in.wav", "--out", "out.wav" });
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ((scratch / "out.wav").getFullPathName())) << result.output;

        const auto out = rendered ("out.wav");
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_TRUE (out.isFloat);
        EXPECT_EQ (out.bits, 32);
        EXPECT_LE (maxDifference (input, out.samples, c.gain), c.gain == 1.0 ? 0.0 : 1e-6);
    }
}

TEST_F (RenderTool, ParameterTextsInTheirOwnUnitsChangeTheLevelAsExpected)
{
    struct Case
    {
        juce::StringArray settings;
        double hz, amplitude;
        double changeDb, toleranceDb;
    };
    const Case cases[] = {
        // A bell at its own centre frequency.
        { { "eq.high_mid.freq=2.5k", "eq.high_mid.gain=+6dB" }, 2500.0, 0.1, 6.0, 0.25 },
        { { "eq.low_mid.freq=500 Hz", "eq.low_mid.gain=-9 dB", "eq.low_mid.q=2" }, 500.0, 0.1, -9.0, 0.25 },
        // 4:1 above -30 dB with a hard knee: the detector (mean of peak and RMS) reads the
        // 0.5 sine at -7.4 dB, so three quarters of the 22.6 dB above threshold come off.
        { { "compressor.threshold=-30", "compressor.ratio=4:1", "compressor.knee=0 dB" }, 1000.0, 0.5, -16.95, 0.3 },
        // A sine below the gate's threshold is turned down by the range once the gate closes.
        { { "gate.threshold=-20", "gate.range=40dB", "gate.release=50ms" }, 1000.0, 0.03, -40.0, 0.3 },
        { { "master.level=-inf" }, 1000.0, 0.5, -300.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        const auto input = sine (2, 48000.0, 2.0, c.hz, c.amplitude);
        writeWav (scratch / "in.wav", input, 48000.0);

        juce::StringArray args { "--in", "in.wav", "--out", "out.wav" };
        for (const auto& s : c.settings)
            args.addArray (juce::StringArray { "--set", s });
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // The settled last half second.
        const auto out = rendered ("out.wav");
        const auto n = input.getNumSamples();
        const auto change = rmsDb (out.samples, n * 3 / 4, n) - rmsDb (input, n * 3 / 4, n);
        if (c.toleranceDb == 0.0)
            EXPECT_EQ (out.samples.getMagnitude (0, n), 0.0f);
        else
            EXPECT_NEAR (change, c.changeDb, c.toleranceDb);
    }
}

TEST_F (RenderTool, KeepLatencyDelaysTheOutputAsAHostHearsIt)
{
    const auto input = testSignal (2, 48000.0, 1.0);
    writeWav (scratch / "in.wav", input, 48000.0);
    const auto result = tool ({ "--in", "in.wav", "--out", "out.wav", "--keep-latency" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = rendered ("out.wav");
    ASSERT_EQ (out.samples.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (out.samples.getMagnitude (0, kLatency), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = kLatency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.samples.getSample (c, i), input.getSample (c, i - kLatency)) << "channel " << c << ", sample " << i;
}

TEST_F (RenderTool, WritesIntegerFormatsOnRequest)
{
    const auto input = testSignal (2, 48000.0, 0.5);
    writeWav (scratch / "in.wav", input, 48000.0);
    for (const auto bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const auto result = tool ({ "--in", "in.wav", "--out", "out.wav", "--bits", juce::String (bits) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto out = rendered ("out.wav");
        EXPECT_EQ (out.bits, bits);
        EXPECT_FALSE (out.isFloat);
        EXPECT_LE (maxDifference (input, out.samples), std::ldexp (1.0, 1 - bits)); // within one step
    }
}

TEST_F (RenderTool, SavedStateRendersTheSameAgain)
{
    const auto input = testSignal (2, 48000.0, 1.0);
    writeWav (scratch / "in.wav", input, 48000.0);

    auto first = tool ({ "--in", "in.wav", "--out", "first.wav", "--save-state", "strip.state",
                         "--set", "compressor.threshold=-30", "--set", "compressor.ratio=4:1",
                         "--set", "eq.low.gain=+4dB", "--set", "saturation.mix=40%", "--set", "master.level=-2" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    auto again = tool ({ "--in", "in.wav", "--out", "again.wav", "--state", "strip.state" });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    auto changed = tool ({ "--in", "in.wav", "--out", "changed.wav", "--state", "strip.state", "--set", "compressor.ratio=1:1" });
    ASSERT_EQ (changed.exitCode, 0) << changed.output;

    const auto a = rendered ("first.wav"), b = rendered ("again.wav"), c = rendered ("changed.wav");
    EXPECT_GT (maxDifference (input, a.samples), 0.05);
    EXPECT_EQ (maxDifference (a.samples, b.samples), 0.0);
    EXPECT_GT (maxDifference (a.samples, c.samples), 0.05); // --set applies on top of the state
}

TEST_F (RenderTool, RendersTheBuiltInDemoWithNothingElse)
{
    struct Case
    {
        juce::StringArray args;
        double rate, seconds;
    };
    const Case cases[] = {
        { { "--seconds", "3" }, 48000.0, 3.0 },
        { { "--rate", "44100", "--seconds", "2.5" }, 44100.0, 2.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        args.add ("--report");
        const auto result = tool (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // Neutral settings: the output is the demo itself, aligned.
        const auto out = rendered ("demo-corvane.wav");
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_EQ (maxDifference (render::demoSignal (c.rate, c.seconds), out.samples), 0.0);

        for (const auto* line : { "input           peak -3.0 dBFS", "output          peak -3.0 dBFS", "gain reduction  0.0 dB",
                                  "gate closed", "x real time" })
            EXPECT_TRUE (result.output.contains (line)) << line << " missing from:\n" << result.output;
        EXPECT_FALSE (result.output.containsChar ('\r')) << "a progress bar without a terminal";
    }
}

TEST_F (RenderTool, SnapshotShowsTheFaceplateWithLiveMetersAtTheAskedWidth)
{
    // Faceplate pixels: the centres of a segment in each meter column, and the step between segments.
    const auto segmentCentre = [] (int column, int segment) { return juce::Point<int> (1267 + 43 * column, 889 - 17 * segment); };
    const auto near = [] (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    };
    const juce::Colour enamel { 0xff113f3c }, unlit { 0xff28211b };

    for (const auto width : { 768, 2304 })
    {
        SCOPED_TRACE (width);
        const auto result = tool ({ "--snapshot", "editor.png", "--width", juce::String (width), "--seconds", "4" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (scratch.listing(), juce::StringArray { "editor.png" }) << "a picture alone writes no audio";

        const auto image = juce::ImageFileFormat::loadFrom (scratch / "editor.png");
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), width * 2 / 3);

        const auto scale = width / 1536.0;
        const auto at = [&] (juce::Point<int> face) { return image.getPixelAt (juce::roundToInt (face.x * scale), juce::roundToInt (face.y * scale)); };

        // The demo peaks at -3 dBFS: each column lit from the floor up through the mixing range, never the top.
        for (int column = 0; column < 2; ++column)
        {
            int lit = 0;
            while (lit < 40 && ! near (at (segmentCentre (column, lit)), unlit, 24))
                ++lit;
            EXPECT_GE (lit, 24) << "column " << column;
            EXPECT_TRUE (near (at (segmentCentre (column, 39)), unlit, 24)) << "column " << column;
        }

        int enamelPixels = 0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                enamelPixels += near (image.getPixelAt (x, y), enamel, 16) ? 1 : 0;
        EXPECT_GT (enamelPixels, image.getWidth() * image.getHeight() / 16 / 10) << "under a tenth of the faceplate is enamel";
    }
}

TEST_F (RenderTool, SnapshotLetteringIsTheSameWhateverFontsTheMachineHas)
{
    // The framework looks for fonts where JUCE_FONT_PATH says, so one machine can play one with
    // no fonts at all and one with every font it has (on a machine set up by scripts/setup,
    // DejaVu and Liberation among them).
    const auto none = scratch / "no-fonts";
    ASSERT_TRUE (none.createDirectory());

    for (const auto& [fonts, picture] : { std::pair { none.getFullPathName(), "bare.png" }, std::pair { juce::String ("/usr/share/fonts"), "all.png" } })
    {
        const auto result = tool ({ "--snapshot", picture, "--width", "1152", "--seconds", "2" }, { "JUCE_FONT_PATH=" + fonts });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    juce::MemoryBlock bare, all;
    ASSERT_TRUE ((scratch / "bare.png").loadFileAsData (bare));
    ASSERT_TRUE ((scratch / "all.png").loadFileAsData (all));
    EXPECT_TRUE (bare == all) << "the editor's picture depends on the fonts installed";
}

TEST_F (RenderTool, RefusesBadRequestsAndWritesNothing)
{
    const auto input = testSignal (2, 48000.0, 0.5);
    writeWav (scratch / "in.wav", input, 48000.0);
    writeWav (scratch / "quad.wav", testSignal (4, 48000.0, 0.1), 48000.0);
    (scratch / "notes.wav").replaceWithText ("not audio");
    (scratch / "junk.state").replaceWithText ("not a state");
    (scratch / "out.wav").replaceWithText ("an earlier result");
    const auto before = scratch.listing();

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::StringArray mentions;
    };
    const Case cases[] = {
        { { "--in", "in.wav", "--out", "out.wav", "--set", "compressor.rate=4:1" }, 2, { "compressor.rate", "compressor.ratio", "master.level", "bypass" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "compressor.ratio=fast" }, 2, { "\"fast\"", "compressor.ratio" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "master.level=loud" }, 2, { "\"loud\"", "master.level" } },
        { { "--in", "in.wav", "--out", "out.wav", "--set", "bypass=maybe" }, 2, { "\"maybe\"", "bypass" } },
        { { "--in", "missing.wav", "--out", "out.wav" }, 1, { "missing.wav" } },
        { { "--in", "in.wav", "--out", "./in.wav" }, 2, { "overwrite", "in.wav" } },
        { { "--in", "notes.wav", "--out", "out.wav" }, 1, { "notes.wav" } },
        { { "--in", "quad.wav", "--out", "out.wav" }, 1, { "4 channels", "quad.wav" } },
        { { "--in", "in.wav", "--out", "no/such/folder/out.wav" }, 1, { "no/such/folder" } },
        { { "--in", "in.wav", "--out", "out.wav", "--state", "junk.state" }, 1, { "junk.state" } },
        { { "--in", "in.wav", "--out", "out.wav", "--bits", "20" }, 2, { "--bits" } },
        { { "--in", "in.wav", "--out", "out.wav", "--rate", "96000" }, 2, { "--rate" } },
        { { "--in", "in.wav", "--out", "out.wav", "--gain", "3" }, 2, { "--gain" } },
        { { "--snapshot", "editor.png", "--width", "767" }, 2, { "--width", "768", "2304" } },
        { { "--snapshot", "editor.png", "--width", "2305" }, 2, { "--width" } },
        { { "--in", "in.wav", "--out", "out.wav", "--width", "1152" }, 2, { "--snapshot" } },
        { { "--in", "in.wav", "--snapshot", "in.wav" }, 2, { "in.wav" } },
        { { "--in", "in.wav", "--snapshot", "no/such/folder/editor.png" }, 1, { "no/such/folder" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = tool (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        for (const auto& m : c.mentions)
            EXPECT_TRUE (result.output.contains (m)) << m << " missing from: " << result.output;

        EXPECT_EQ (scratch.listing(), before);
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), "an earlier result");
        EXPECT_EQ (maxDifference (input, rendered ("in.wav").samples), 0.0);
    }
}

} // namespace cvn::test
