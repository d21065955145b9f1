#include "HostedPlugin.h"

#include <array>

namespace cvn
{
namespace
{
    // Identifiers and names in the order hosts list them.
    const std::array<std::pair<const char*, const char*>, 30> kExpectedParameters { {
        { "gate.threshold", "Gate Threshold" }, { "gate.range", "Gate Range" },
        { "gate.attack", "Gate Attack" }, { "gate.release", "Gate Release" },
        { "compressor.threshold", "Comp Threshold" }, { "compressor.ratio", "Comp Ratio" },
        { "compressor.attack", "Comp Attack" }, { "compressor.release", "Comp Release" },
        { "compressor.knee", "Comp Knee" }, { "compressor.makeup", "Comp Makeup" },
        { "eq.low.freq", "Low Freq" }, { "eq.low.gain", "Low Gain" }, { "eq.low.q", "Low Q" },
        { "eq.low_mid.freq", "Low Mid Freq" }, { "eq.low_mid.gain", "Low Mid Gain" }, { "eq.low_mid.q", "Low Mid Q" },
        { "eq.high_mid.freq", "High Mid Freq" }, { "eq.high_mid.gain", "High Mid Gain" }, { "eq.high_mid.q", "High Mid Q" },
        { "eq.high.freq", "High Freq" }, { "eq.high.gain", "High Gain" }, { "eq.high.q", "High Q" },
        { "harmonics.even", "Harmonics Even" }, { "harmonics.odd", "Harmonics Odd" }, { "harmonics.mix", "Harmonics Mix" },
        { "saturation.drive", "Sat Drive" }, { "saturation.tone", "Sat Tone" }, { "saturation.mix", "Sat Mix" },
        { "master.level", "Master" }, { "bypass", "Bypass" },
    } };

    // The VST3 client turns each identifier into a 31-bit parameter number.
    juce::String vst3ParameterNumber (const char* identifier)
    {
        return juce::String (static_cast<juce::uint32> (juce::String (identifier).hashCode()) & 0x7fffffffu);
    }

    juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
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

    void SetUp() override { ASSERT_NE (plugin.instance, nullptr) << plugin.error; }
};

TEST_F (ModuleTest, IdentityMatchesTheFactory)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Ivrik's Corvane Rezav");
    EXPECT_EQ (description.manufacturerName, "Ostrelle");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.category, "Fx|Channel Strip");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

TEST_F (ModuleTest, ListsThirtyParametersWithTheirIdentifiersAndNamesInOrder)
{
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 30);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& [id, name] = kExpectedParameters[static_cast<size_t> (i)];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3ParameterNumber (id)) << id;
        EXPECT_EQ (params[i]->getName (128), name) << id;
    }

    EXPECT_EQ (plugin->getBypassParameter(), params.getLast()) << "the host bypass is the bypass parameter";
}

TEST_F (ModuleTest, ReportsLatencyAndSupportsDoublePrecision)
{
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
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
}

TEST_F (ModuleTest, ProcessesAudioInBothPrecisionsWithTheReportedDelay)
{
    for (const bool doublePrecision : { false, true })
    {
        plugin->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                        : juce::AudioProcessor::singlePrecision);
        plugin->setPlayConfigDetails (2, 2, 48000.0, 256);
        plugin->prepareToPlay (48000.0, 256);

        juce::MidiBuffer midi;
        auto check = [&] (auto& buffer)
        {
            buffer.clear();
            buffer.setSample (0, 10, 0.5f);
            buffer.setSample (1, 20, -0.25f);
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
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
