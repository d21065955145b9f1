/*
 * Tests the processor directly, without a host around it, and the value mappings behind its
 * parameters. The fixture owns JUCE's initialiser, a processor and a MIDI buffer, and a test that
 * renders audio has to prepare the processor first. Some tests store raw values straight into the
 * parameter atomics and then check the snapshot that `readParameters` builds from them. The tests
 * at the end need no fixture and check the fader, logarithmic and ratio curves against worked
 * numbers.
 */
#include "FaderScale.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cvn
{
namespace
{
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    void setRaw (CorvaneProcessor& p, const char* id, float value)
    {
        // Stores past the parameter object, so nothing clamps or snaps the value and the host is
        // not told. That is how a makeup of -0.00009, below the range's lower end, can reach
        // `readParameters`. The identifier must exist: the lookup returns null for an unknown one,
        // and the result is used unchecked.
        p.apvts.getRawParameterValue (id)->store (value);
    }
} // namespace

class ProcessorTest : public ::testing::Test
{
protected:
    // Declared before the processor, so it is built first and destroyed last; the processor's
    // parameter state needs JUCE's message manager while it lives.
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor processor;
    juce::MidiBuffer midi;

    void prepare (double rate = 48000.0, int block = 256)
    {
        // Sets two channels each way as well as the rate and block size, so a test that wants
        // another layout cannot prepare through this helper.
        processor.setPlayConfigDetails (2, 2, rate, block);
        processor.prepareToPlay (rate, block);
    }
};

TEST_F (ProcessorTest, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // LCR, quadraphonic and disabled match on both sides, so they are refused for their channel
    // count alone.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST_F (ProcessorTest, IdentityAndPrograms)
{
    EXPECT_EQ (processor.getName(), "Ivrik's Corvane Rezav");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (3), "");
    // An index that does not exist is ignored, and the only program stays current.
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getBypassParameter(), processor.apvts.getParameter ("bypass"));
    EXPECT_EQ (processor.getParameters().size(), 30);
}

TEST_F (ProcessorTest, ReportsSixtyFourSamplesOfLatencyAtEveryRate)
{
    for (const double rate : { 44100.0, 192000.0 })
    {
        prepare (rate);
        EXPECT_EQ (processor.getLatencySamples(), 64) << rate;
    }
}

TEST_F (ProcessorTest, ZeroSampleBlocksRenderNothing)
{
    prepare();
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    // The counter moves only for blocks that hold samples, so the empty block leaves it at 0 and
    // the next one brings it to 1.
    EXPECT_EQ (processor.blockCounter.load(), 0);

    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.blockCounter.load(), 1);
}

TEST_F (ProcessorTest, SurplusChannelsAreClearedAndTheRestProcessed)
{
    prepare();
    // Four channels go to a processor prepared for two, as double samples.
    juce::AudioBuffer<double> buffer (4, 128);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, 0.25);

    processor.processBlock (buffer, midi);
    for (int c = 0; c < 4; ++c)
    {
        // Sample 10 still lies inside the 64-sample delay, so it is zero everywhere. Sample 100
        // carries input sample 36, which is 0.25 on the two processed channels, while the surplus
        // ones must be cleared and not passed through.
        EXPECT_EQ (buffer.getSample (c, 10), 0.0) << c;
        EXPECT_EQ (buffer.getSample (c, 100), c < 2 ? 0.25 : 0.0) << c;
    }

    // A mono layout renders one channel and clears the other.
    ASSERT_TRUE (processor.setBusesLayout (layout (Set::mono(), Set::mono())));
    // Called directly, because the fixture's `prepare` would set the layout back to two channels.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> stereo (2, 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            stereo.setSample (c, i, 0.5f);
    processor.processBlock (stereo, midi);
    EXPECT_EQ (stereo.getSample (0, 100), 0.5f);
    EXPECT_EQ (stereo.getSample (1, 100), 0.0f);
}

TEST_F (ProcessorTest, BypassedPathForcesTheBypassWhateverTheParameterSays)
{
    setRaw (processor, "master.level", -90.0f); // the processed path is silent
    // The bypass parameter is off by default, so only the argument can turn the flag on.
    EXPECT_TRUE (processor.readParameters (true).bypassed);
    EXPECT_FALSE (processor.readParameters (false).bypassed);

    prepare();
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.75f), buffer.setSample (1, i, -0.75f);
    processor.processBlockBypassed (buffer, midi);
    // With the master at its lowest end, 0.75 can only come from the dry path. That path has the
    // same 64-sample delay, so input sample 0 appears at 64, at full level from the start.
    EXPECT_EQ (buffer.getSample (0, 63), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 64), 0.75f);
    EXPECT_EQ (buffer.getSample (1, 200), -0.75f);
}

TEST_F (ProcessorTest, SnapshotSnapsNearNeutralValues)
{
    struct Case
    {
        const char* id;
        float raw;
        // A pointer to member lets one loop check a different snapshot field in each row.
        double Parameters::*field;
        // Compared exactly, so a row built on a float widens that same float: 1.0002f as a double
        // is not the literal 1.0002.
        double expected;
    };
    // Ratio 1.00005 snaps to 1 but 1.0002 is kept. Percentages become fractions, and a mix of
    // 0.005 % snaps to 0 while the same figure for the even harmonics stays 0.00005.
    const Case cases[] = {
        { "compressor.ratio", 1.00005f, &Parameters::compRatio, 1.0 },
        { "compressor.ratio", 1.0002f, &Parameters::compRatio, static_cast<double> (1.0002f) },
        { "gate.range", 0.00009f, &Parameters::gateRange, 0.0 },
        { "compressor.makeup", -0.00009f, &Parameters::compMakeup, 0.0 },
        { "harmonics.mix", 0.005f, &Parameters::harmonicsMix, 0.0 },
        { "harmonics.even", 0.005f, &Parameters::harmonicsEven, static_cast<double> (0.005f) * 0.01 },
        { "saturation.mix", 50.0f, &Parameters::satMix, 0.5 },
        { "master.level", 0.00005f, &Parameters::masterLevel, 0.0 },
        { "master.level", -90.0f, &Parameters::masterLevel, -90.0 },
    };
    for (const auto& c : cases)
    {
        // Put back after the row, so that every row starts from the same values.
        const auto before = processor.apvts.getRawParameterValue (c.id)->load();
        setRaw (processor, c.id, c.raw);
        EXPECT_EQ (processor.readParameters (false).*c.field, c.expected) << c.id << " = " << c.raw;
        setRaw (processor, c.id, before);
    }

    setRaw (processor, "eq.low_mid.gain", -0.00009f);
    setRaw (processor, "eq.high.freq", 12345.0f);
    const auto p = processor.readParameters (false);
    // The bands sit in an array from low to high: index 1 is low mid and 3 is high. Index 0 was
    // not touched and still shows its default Q.
    EXPECT_EQ (p.eq[1].gain, 0.0);
    EXPECT_EQ (p.eq[3].frequency, 12345.0);
    EXPECT_EQ (p.eq[0].q, static_cast<double> (0.7f));

    // The switch point is half way and belongs to "on".
    for (const auto& [raw, expected] : { std::pair { 0.4f, false }, std::pair { 0.5f, true } })
    {
        setRaw (processor, "bypass", raw);
        EXPECT_EQ (processor.readParameters (false).bypassed, expected) << raw;
    }
}

TEST (FaderMapping, FollowsThePrintedScaleBothWays)
{
    const auto range = faderRange();
    struct Case
    {
        float proportion;
        float db;
    };
    // Proportions come from positions on the drawn scale, (850 - y) / 583, with y falling from 850
    // at the bottom to 267 at the top. The 0 dB mark at 459 gives 391 / 583, about 0.671.
    const Case cases[] = {
        { 1.0f, 12.0f },
        { 0.0f, -90.0f },
        { (850.0f - 459.0f) / 583.0f, 0.0f },
        { (850.0f - 803.0f) / 583.0f, -36.0f },
        { (850.0f - 706.0f) / 583.0f, -18.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (range.convertFrom0to1 (c.proportion), c.db, 1e-4f) << c.proportion;
        EXPECT_NEAR (range.convertTo0to1 (c.db), c.proportion, 1e-6f) << c.db;
    }

    // Half way is y = 558.5, between the -3 and -6 dB marks.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), -3.0f + (558.5f - 511.0f) * -3.0f / 49.0f, 1e-4f);
    // The same point as a plain number: 47.5 of the 49 units from -3 to -6 dB give -3 - 2.91 =
    // -5.91. It guards against a slip in the formula above.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), -5.91f, 0.01f);

    EXPECT_EQ (range.convertFrom0to1 (1.5f), 12.0f);
    EXPECT_EQ (range.convertFrom0to1 (-0.5f), -90.0f);
    // Comparisons with NaN are false, so clamping by comparison alone could let it through. It
    // must land on the lowest end in both directions.
    EXPECT_EQ (range.convertFrom0to1 (std::nanf ("")), -90.0f);
    EXPECT_EQ (range.convertTo0to1 (std::nanf ("")), 0.0f);
    EXPECT_EQ (range.convertTo0to1 (40.0f), 1.0f);
    EXPECT_EQ (range.convertTo0to1 (-200.0f), 0.0f);
    EXPECT_EQ (range.snapToLegalValue (-120.0f), -90.0f);
    EXPECT_EQ (range.snapToLegalValue (13.0f), 12.0f);

    // Every point of the scale round-trips.
    for (size_t i = 0; i < fader::kDb.size(); ++i)
        EXPECT_NEAR (range.convertFrom0to1 (range.convertTo0to1 (fader::kDb[i])), fader::kDb[i], 1e-4f);
}

TEST (LogRange, MapsGeometricallyAndClampsOutsideItsEnds)
{
    const auto range = logRange (0.1f, 100.0f);
    EXPECT_NEAR (range.convertTo0to1 (1.0f), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (range.convertTo0to1 (10.0f), 2.0f / 3.0f, 1e-6f);
    // Half way is the geometric mean of the ends, sqrt (0.1 * 100), about 3.16, not the arithmetic
    // 50.05.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), std::sqrt (10.0f), 1e-5f);
    EXPECT_EQ (range.convertTo0to1 (0.01f), 0.0f);
    EXPECT_EQ (range.convertTo0to1 (1000.0f), 1.0f);
    EXPECT_EQ (range.snapToLegalValue (0.05f), 0.1f);
    EXPECT_EQ (range.snapToLegalValue (150.0f), 100.0f);

    // log (150 / 10) / log (2000 / 10) = 2.708 / 5.298, about 0.511.
    EXPECT_NEAR (logRange (10.0f, 2000.0f).convertTo0to1 (150.0f), 0.511f, 0.001f);
    EXPECT_NEAR (logRange (0.3f, 10.0f).convertTo0to1 (0.7f), 0.242f, 0.001f);
    EXPECT_NEAR (logRange (100.0f, 10000.0f).convertTo0to1 (1000.0f), 0.5f, 1e-6f);
}

TEST (ParameterLayout, RatioPutsTwoToOneAtMidTravel)
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    CorvaneProcessor processor;
    auto* ratio = processor.apvts.getParameter ("compressor.ratio");
    ASSERT_NE (ratio, nullptr);
    // A straight line from 1 to 10 would give 5.5 here and a logarithmic one about 3.16, so the
    // ratio has a skew of its own.
    EXPECT_NEAR (ratio->convertFrom0to1 (0.5f), 2.0f, 1e-4f);
    // Exact, because a default even slightly above 1 would no longer be a neutral ratio.
    EXPECT_EQ (ratio->convertFrom0to1 (ratio->getDefaultValue()), 1.0f);
}

} // namespace cvn
