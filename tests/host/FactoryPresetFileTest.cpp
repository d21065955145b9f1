// The factory preset files as a host reads them: through the framework's VST3 hosting.

#include "FactoryPresets.h"
#include "HostedParameters.h"
#include "HostedPlugin.h"

namespace cvn
{

// Each preset gets two hosted instances, one restored from its file and one set by typing the
// source's texts, and the two are then compared parameter by parameter.
TEST (FactoryPresetFiles, EachLoadsThroughVst3HostingWithTheValuesItsSourceNames)
{
    const juce::File folder (CVN_PRESET_DIR);
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE (presets::factory().empty());

    for (const auto& preset : presets::factory())
    {
        SCOPED_TRACE (preset.name.toStdString());
        juce::MemoryBlock data;
        const auto file = folder.getChildFile (presets::vst3FileName (preset));
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        // This size check must stay ahead of the next line, which reads four bytes straight from
        // the block.
        ASSERT_GT (data.getSize(), 48u);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), 4), "VST3") << "preset container magic";

        // Loaded anew for each preset, so no value carries over from the one before.
        test::HostedPlugin loaded;
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
        ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (loaded.instance.get(), data));
        JUCE_END_IGNORE_DEPRECATION_WARNINGS

        // What the source names, typed into a fresh instance's parameters; everything else at its default.
        test::HostedPlugin expected;
        ASSERT_NE (expected.instance, nullptr) << expected.error;
        for (const auto& [id, text] : preset.settings)
        {
            auto* parameter = presets::hostedParameter (*expected, id);
            ASSERT_NE (parameter, nullptr) << id;
            // The parameter's own text parsing turns the source's text into the normalised value
            // the setter takes.
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        const auto& want = expected->getParameters();
        const auto& got = loaded->getParameters();
        // The loop indexes both lists with one counter, so unequal sizes must stop the test here.
        ASSERT_EQ (want.size(), got.size());
        int changed = 0;
        for (int i = 0; i < want.size(); ++i)
        {
            // Counted against the loaded instance's own defaults, independently of the expected
            // instance.
            changed += got[i]->getValue() != got[i]->getDefaultValue() ? 1 : 0;
            EXPECT_EQ (got[i]->getCurrentValueAsText(), want[i]->getCurrentValueAsText()) << want[i]->getName (64);
            EXPECT_NEAR (got[i]->getValue(), want[i]->getValue(), 1e-6f) << want[i]->getName (64);
        }
        EXPECT_GE (changed, 5) << "the file left the instance at its defaults";
    }
}

} // namespace cvn
