#include "HostedPlugin.h"

#include <cstring>
#include <vector>

namespace cvn
{

TEST (StateThroughVst3, ASavedStateRestoresEveryValueInAnotherInstance)
{
    test::HostedPlugin first, second;
    ASSERT_NE (first.instance, nullptr) << first.error;
    ASSERT_NE (second.instance, nullptr) << second.error;

    const auto& params = first->getParameters();
    const auto& others = second->getParameters();
    ASSERT_EQ (params.size(), others.size());

    // A distinct position for every parameter, none of them a default.
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (params[i] == first->getBypassParameter() ? 1.0f : 0.03f * static_cast<float> (i + 1));

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Positions pass through each side's value mapping, so they agree to float rounding;
    // the texts, which is what a user sees, agree exactly.
    for (int i = 0; i < params.size(); ++i)
    {
        const auto name = params[i]->getName (128);
        EXPECT_NEAR (others[i]->getValue(), params[i]->getValue(), 1.0e-6f) << name;
        EXPECT_EQ (others[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << name;
    }
}

namespace
{
    /** `text` as the module's own state block, inside the framework host's wrapper for it. */
    juce::MemoryBlock hostStateHolding (const char* text)
    {
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt (static_cast<int> (std::strlen (text)));
            out.write (text, std::strlen (text));
            out.writeByte (0);
        }

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (head, wrapped);
        return wrapped;
    }

    std::vector<juce::String> texts (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::String> result;
        for (auto* parameter : plugin.getParameters())
            result.push_back (parameter->getCurrentValueAsText());
        return result;
    }
} // namespace

// A state that the instance would accept but then save in a form every later restore refuses
// loses the project; such a state is refused as a whole.
TEST (StateThroughVst3, AStateThatWouldMakeTheNextSaveUnloadableIsRefused)
{
    test::HostedPlugin plugin, other;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    ASSERT_NE (other.instance, nullptr) << other.error;

    // The module applies a plain state sent this way.
    const auto accepted = hostStateHolding ("<CorvaneZorav><PARAM id=\"gate.range\" value=\"12\"/></CorvaneZorav>");
    plugin->setStateInformation (accepted.getData(), static_cast<int> (accepted.getSize()));
    ASSERT_EQ (plugin.parameterNamed ("Gate Range")->getCurrentValueAsText(), "12.0 dB");

    const char* const hostile[] = {
        "<CorvaneZorav><PARAM id=\"gate.range\" value=\"5\" value=\"abc\"/></CorvaneZorav>",
        "<CorvaneZorav><PARAM id=\"gate.range\" id=\"colour.future\" value=\"abc\"/></CorvaneZorav>",
        "<CorvaneZorav><PARAM id=\"colour.future\" id=\"gate.range\" value=\"abc\"/></CorvaneZorav>",
    };

    for (const auto* text : hostile)
    {
        const auto before = texts (*plugin);
        const auto block = hostStateHolding (text);
        plugin->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (texts (*plugin), before) << text;

        // Whatever happened, the next save loads in another instance.
        other.parameterNamed ("Gate Range")->setValueNotifyingHost (0.9f);
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (texts (*other), texts (*plugin)) << text;
    }
}

TEST (StateThroughVst3, TheHostReadsTheValueTextOfEveryKind)
{
    test::HostedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    // Each entry goes through the module's text-to-value function, the result back through
    // its value-to-text function, both across the VST3 boundary.
    struct Case
    {
        const char* parameter;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        { "Gate Threshold", "-40", "-40.0 dB" },
        { "Comp Knee", "-3 ks", "0.0 dB" },
        { "Gate Attack", "0.1", "0.10 ms" },
        { "Comp Attack", "20 ms", "20.0 ms" },
        { "Comp Release", "523.4567", "523.457 ms" },
        { "Gate Release", "1.5 s", "1.50 s" },
        { "Comp Ratio", "1", "1.00:1" },
        { "Comp Ratio", "4:1", "4.0:1" },
        { "Comp Makeup", "6", "+6.0 dB" },
        { "Low Mid Gain", "0.04", "0.0 dB" },
        { "High Gain", "-3", "-3.0 dB" },
        { "Low Freq", "20", "20.0 Hz" },
        { "Low Mid Freq", "440", "440 Hz" },
        { "High Mid Freq", "2.5k", "2.50 kHz" },
        { "High Freq", "20 kHz", "20.00 kHz" },
        { "Low Q", "0.7", "0.70" },
        { "Harmonics Even", "50.5", "50 %" },
        { "Sat Mix", "51.5", "52 %" },
        { "Master", "off", "-inf dB" },
        { "Master", "-6", "-6.0 dB" },
        { "Master", "12", "+12.0 dB" },
        { "Bypass", "on", "On" },
        { "Bypass", "off", "Off" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = plugin.parameterNamed (c.parameter);
        ASSERT_NE (parameter, nullptr) << c.parameter;
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 128), c.shown)
            << c.parameter << " (" << c.typed << ")";
    }
}

} // namespace cvn
