/*
 * Checks what a host can see of the plugin when it is loaded as a VST3: identity, parameter list,
 * latency, accepted layouts and sample-exact output. The fixture gives every test its own hosted
 * instance and stops the test early if loading failed, so the bodies use the instance without
 * checking it. The parameter test walks the host's list and a fixed table with one shared index,
 * so a parameter that is added, removed or moved needs the same change in the table. The audio
 * test relies on the default settings passing the signal unchanged except for the delay.
 */
#include "HostedPlugin.h"

#include <array>

namespace cvn
{
namespace
{
    // Identifiers and names in the order hosts list them; each range as its two ends read in
    // the host, and each default as its text and its place on the travel (which also tells
    // linear, logarithmic, skewed and fader mappings apart).
    struct ExpectedParameter
    {
        // Never compared as text: the host sees only the number that `vst3ParameterNumber` makes
        // of it.
        const char* id;
        const char* name;
        const char* lowest;
        const char* highest;
        const char* defaultText;
        // Gate Attack shows why the text alone is not enough: 1 ms between 0.1 and 100 ms lies at
        // log 10 / log 1000 = 1/3 of a logarithmic travel, but near 0.009 of a linear one.
        float defaultProportion;
    };

    const std::array<ExpectedParameter, 30> kExpectedParameters { {
        { "gate.threshold", "Gate Threshold", "-60.0 dB", "0.0 dB", "-40.0 dB", 1.0f / 3.0f },
        { "gate.range", "Gate Range", "0.0 dB", "60.0 dB", "0.0 dB", 0.0f },
        { "gate.attack", "Gate Attack", "0.10 ms", "100 ms", "1.00 ms", 1.0f / 3.0f },
        { "gate.release", "Gate Release", "10.0 ms", "2.00 s", "150 ms", 0.511113f },
        { "compressor.threshold", "Comp Threshold", "-60.0 dB", "0.0 dB", "-18.0 dB", 0.7f },
        { "compressor.ratio", "Comp Ratio", "1.00:1", "10.0:1", "1.00:1", 0.0f },
        { "compressor.attack", "Comp Attack", "0.10 ms", "100 ms", "10.0 ms", 2.0f / 3.0f },
        { "compressor.release", "Comp Release", "10.0 ms", "2.00 s", "150 ms", 0.511113f },
        { "compressor.knee", "Comp Knee", "0.0 dB", "12.0 dB", "6.0 dB", 0.5f },
        { "compressor.makeup", "Comp Makeup", "0.0 dB", "+24.0 dB", "0.0 dB", 0.0f },
        { "eq.low.freq", "Low Freq", "20.0 Hz", "250 Hz", "80.0 Hz", 0.548871f },
        { "eq.low.gain", "Low Gain", "-18.0 dB", "+18.0 dB", "0.0 dB", 0.5f },
        { "eq.low.q", "Low Q", "0.30", "10.00", "0.70", 0.241632f },
        { "eq.low_mid.freq", "Low Mid Freq", "250 Hz", "1.20 kHz", "500 Hz", 0.441884f },
        { "eq.low_mid.gain", "Low Mid Gain", "-18.0 dB", "+18.0 dB", "0.0 dB", 0.5f },
        { "eq.low_mid.q", "Low Mid Q", "0.30", "10.00", "0.70", 0.241632f },
        { "eq.high_mid.freq", "High Mid Freq", "1.20 kHz", "6.00 kHz", "2.50 kHz", 0.456038f },
        { "eq.high_mid.gain", "High Mid Gain", "-18.0 dB", "+18.0 dB", "0.0 dB", 0.5f },
        { "eq.high_mid.q", "High Mid Q", "0.30", "10.00", "0.70", 0.241632f },
        { "eq.high.freq", "High Freq", "6.00 kHz", "20.00 kHz", "10.00 kHz", 0.424283f },
        { "eq.high.gain", "High Gain", "-18.0 dB", "+18.0 dB", "0.0 dB", 0.5f },
        { "eq.high.q", "High Q", "0.30", "10.00", "0.70", 0.241632f },
        { "harmonics.even", "Harmonics Even", "0 %", "100 %", "50 %", 0.5f },
        { "harmonics.odd", "Harmonics Odd", "0 %", "100 %", "25 %", 0.25f },
        { "harmonics.mix", "Harmonics Mix", "0 %", "100 %", "0 %", 0.0f },
        { "saturation.drive", "Sat Drive", "0.0 dB", "+24.0 dB", "+6.0 dB", 0.25f },
        { "saturation.tone", "Sat Tone", "100 Hz", "10.00 kHz", "1.00 kHz", 0.5f },
        { "saturation.mix", "Sat Mix", "0 %", "100 %", "0 %", 0.0f },
        { "master.level", "Master", "-inf dB", "+12.0 dB", "0.0 dB", (850.0f - 459.0f) / 583.0f },
        { "bypass", "Bypass", "Off", "On", "Off", 0.0f },
    } };

    // The VST3 client turns each identifier into a 31-bit parameter number.
    juce::String vst3ParameterNumber (const char* identifier)
    {
        // The hash is a signed int, so it goes to unsigned before the mask clears the top bit: a
        // hash of -1 becomes 0x7fffffff and the text "2147483647". The decimal text is the form in
        // which the host reports the parameter's ID. Changing an identifier changes this number,
        // and with it what saved automation points to.
        return juce::String (static_cast<juce::uint32> (juce::String (identifier).hashCode()) & 0x7fffffffu);
    }

    juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        // A new layout holds no buses, so the result has exactly one in each direction.
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
} // namespace

class ModuleTest : public ::testing::Test
{
protected:
    test::HostedPlugin plugin;

    // A fatal failure in SetUp keeps the test body from running, so no body goes through a null
    // instance.
    void SetUp() override { ASSERT_NE (plugin.instance, nullptr) << plugin.error; }
};

TEST_F (ModuleTest, IdentityMatchesTheFactory)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Ivrik's Corvane Rezav");
    EXPECT_EQ (description.manufacturerName, "Ostrelle");
    // This literal has to move together with the version the plugin is built with.
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.category, "Fx|Channel Strip");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_F (ModuleTest, ListsThirtyParametersWithTheirIdentifiersNamesRangesAndDefaultsInOrder)
{
    const auto& params = plugin->getParameters();
    // Fatal on purpose: the loop indexes the 30-row table by the host's index, and a longer list
    // would read past its end.
    ASSERT_EQ (params.size(), 30);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = kExpectedParameters[static_cast<size_t> (i)];
        const auto* id = expected.id;
        // The list hands out base-class pointers, and the parameter ID is only available on the
        // hosted type.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3ParameterNumber (id)) << id;
        EXPECT_EQ (params[i]->getName (128), expected.name) << id;
        // `getText` takes a position on the travel, not a value in dB or Hz, so 0 and 1 give the
        // two ends of the range.
        EXPECT_EQ (params[i]->getText (0.0f, 128), expected.lowest) << id;
        EXPECT_EQ (params[i]->getText (1.0f, 128), expected.highest) << id;
        EXPECT_EQ (params[i]->getText (params[i]->getDefaultValue(), 128), expected.defaultText) << id;
        // The tolerance leaves room for the six-digit proportions in the table and for float
        // rounding in the mapping.
        EXPECT_NEAR (params[i]->getDefaultValue(), expected.defaultProportion, 1e-5f) << id;
    }

    EXPECT_EQ (plugin->getBypassParameter(), params.getLast()) << "the host bypass is the bypass parameter";
}

TEST_F (ModuleTest, ReportsLatencyAndSupportsDoublePrecision)
{
    // The latency is fixed in samples, not in time: 64 samples are about 1.45 ms at 44.1 kHz and
    // 0.33 ms at 192 kHz.
    for (const double rate : { 44100.0, 192000.0 })
    {
        plugin->prepareToPlay (rate, 256);
        EXPECT_EQ (plugin->getLatencySamples(), 64) << rate;
        plugin->releaseResources();
    }
    EXPECT_TRUE (plugin->supportsDoublePrecisionProcessing());
}

TEST_F (ModuleTest, AcceptsMonoAndStereoOnly)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (stereo, mono)));
    // Input and output match here, so the refusal is about the number of channels and not about a
    // mismatch.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
}

TEST_F (ModuleTest, ProcessesAudioInBothPrecisionsWithTheReportedDelay)
{
    for (const bool doublePrecision : { false, true })
    {
        // The precision has to be chosen before prepareToPlay, which sets the module up for it.
        // The release at the end of each pass lets the second pass switch the same instance over.
        plugin->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                        : juce::AudioProcessor::singlePrecision);
        plugin->setPlayConfigDetails (2, 2, 48000.0, 256);
        plugin->prepareToPlay (48000.0, 256);

        juce::MidiBuffer midi;
        // Generic so that one body serves float and double buffers. Both impulse values are exact
        // in binary, so neither precision rounds them.
        auto check = [&] (auto& buffer)
        {
            buffer.clear();
            // Position, size and sign differ between the channels, so swapped or mixed channels
            // would show.
            buffer.setSample (0, 10, 0.5f);
            buffer.setSample (1, 20, -0.25f);
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
                // The impulse at 10 must come out at 10 + 64 = 74, the one at 20 at 84, and every
                // other sample must be zero. Both fit in one block of 256, so a single call is
                // enough. A default that altered the sound would break this check.
                EXPECT_FLOAT_EQ (static_cast<float> (buffer.getSample (0, i)), i == 74 ? 0.5f : 0.0f) << i;
                EXPECT_FLOAT_EQ (static_cast<float> (buffer.getSample (1, i)), i == 84 ? -0.25f : 0.0f) << i;
            }
        };

        if (doublePrecision)
        {
            juce::AudioBuffer<double> buffer (2, 256);
            check (buffer);
        }
        else
        {
            juce::AudioBuffer<float> buffer (2, 256);
            check (buffer);
        }
        plugin->releaseResources();
    }
}

} // namespace cvn
