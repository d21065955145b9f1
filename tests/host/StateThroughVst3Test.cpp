#include "HostedPlugin.h"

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
