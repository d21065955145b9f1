// The built LV2 bundle as LV2 hosts read and run it: Debian's lv2info lists the plug-in with its
// ports and latency, and the processor's 30 parameters as control ports with their names, ranges
// and defaults; lilv, the library hosts read bundles with, finds the same as LV2 parameters; and
// hosted through lilv with its parameters set by message, and through lv2apply with its controls
// set, it reports 64 samples of latency and gives the processor's own samples, delayed by them.
// Each test has its own LV2 path and home folder, so the user's ~/.lv2 plays no part.

#include "Lv2Host.h"
#include "OfflineRender.h"
#include "PluginProcessor.h"
#include "Scratch.h"

#include <lilv/lilv.h>

#include <cstdlib>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

namespace cvn::test
{
namespace
{
    /** An LV2 path holding only the built bundle. */
    struct Lv2Path
    {
        Scratch scratch;
        juce::File folder = scratch / "lv2";

        Lv2Path()
        {
            const juce::File built (CVN_LV2_BUNDLE);
            folder.createDirectory();
            EXPECT_TRUE (built.createSymbolicLink (folder.getChildFile (built.getFileName()), true));
            setenv ("LV2_PATH", folder.getFullPathName().toRawUTF8(), 1);
            setenv ("HOME", scratch.folder.getFullPathName().toRawUTF8(), 1);
        }
    };

    /** The value of `key` on a line of lv2info's output, such as "Symbol:" or "Has latency:". */
    juce::StringArray valuesOf (const juce::String& output, const juce::String& key)
    {
        juce::StringArray values;
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.trim().startsWith (key))
                values.add (line.trim().substring (key.length()).trim());
        return values;
    }

    /** A parameter's LV2 symbol: its identifier, dots written as underscores. */
    juce::String portSymbol (const juce::AudioProcessorParameter& parameter)
    {
        return dynamic_cast<const juce::AudioProcessorParameterWithID&> (parameter).getParameterID().replaceCharacter ('.', '_');
    }

    /** One port as lv2info prints it. */
    struct InfoPort
    {
        juce::StringArray types, properties;
        juce::String name;
        double minimum = std::nan (""), maximum = std::nan (""), defaultValue = std::nan ("");
    };

    /** The ports in lv2info's output by symbol; a key's continuation lines add to its list. */
    std::map<juce::String, InfoPort> portsOf (const juce::String& output)
    {
        std::map<juce::String, InfoPort> ports;
        InfoPort port;
        juce::String symbol, key;
        const auto finish = [&]
        {
            if (symbol.isNotEmpty())
                ports[symbol] = port;
            port = {};
            symbol = {};
        };
        for (const auto& raw : juce::StringArray::fromLines (output))
        {
            const auto line = raw.trim();
            if (line.isEmpty())
                continue;
            if (line.startsWith ("Port ") && line.endsWith (":"))
            {
                finish();
                continue;
            }
            if (line.containsChar (':') && ! line.startsWith ("http"))
                key = line.upToFirstOccurrenceOf (":", false, false);
            const auto value = line.startsWith ("http") ? line : line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key == "Type")
                port.types.add (value);
            else if (key == "Properties")
                port.properties.add (value);
            else if (key == "Symbol")
                symbol = value;
            else if (key == "Name")
                port.name = value;
            else if (key == "Minimum")
                port.minimum = value.getDoubleValue();
            else if (key == "Maximum")
                port.maximum = value.getDoubleValue();
            else if (key == "Default")
                port.defaultValue = value.getDoubleValue();
        }
        finish();
        return ports;
    }

    /** A lilv world that has read the LV2 path, freed after every node made from it. */
    struct World
    {
        LilvWorld* world = lilv_world_new();
        World() { lilv_world_load_all (world); }
        ~World() { lilv_world_free (world); }
    };

    /** Frees a lilv node on scope exit. */
    struct Node
    {
        LilvNode* node;
        ~Node() { lilv_node_free (node); }
    };
} // namespace

TEST (Lv2Info, ListsThePluginWithItsPortsAndLatency)
{
    const Lv2Path path;
    const auto info = runProcess ({ "lv2info", CVN_LV2_URI }, path.scratch.folder, 60);
    ASSERT_EQ (info.exitCode, 0) << info.output;

    EXPECT_EQ (valuesOf (info.output, "Name:")[0], "Ivrik's Corvane Rezav") << info.output;
    EXPECT_EQ (valuesOf (info.output, "Author:"), juce::StringArray { "Ostrelle" });
    EXPECT_EQ (valuesOf (info.output, "Has latency:"), juce::StringArray { "yes, reported by port 6" }) << info.output;

    // The host's ports, then one control port per parameter in the processor's order.
    juce::StringArray symbols { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency", "freeWheeling", "enabled" };
    const CorvaneProcessor processor;
    for (auto* parameter : processor.getParameters())
        symbols.add (portSymbol (*parameter));
    EXPECT_EQ (valuesOf (info.output, "Symbol:"), symbols) << info.output;
}

TEST (Lv2Info, ListsEveryParameterAsAControlPortWithItsNameRangeAndDefault)
{
    const Lv2Path path;
    const auto info = runProcess ({ "lv2info", CVN_LV2_URI }, path.scratch.folder, 60);
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto ports = portsOf (info.output);

    const CorvaneProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 30);
    for (auto* each : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each);
        ASSERT_NE (parameter, nullptr);
        const auto symbol = portSymbol (*parameter);
        ASSERT_EQ (ports.count (symbol), 1u) << symbol << "\n" << info.output;
        const auto& port = ports.at (symbol);

        EXPECT_TRUE (port.types.contains (LILV_NS_LV2 "ControlPort")) << symbol;
        EXPECT_TRUE (port.types.contains (LILV_NS_LV2 "InputPort")) << symbol;
        EXPECT_EQ (port.name, parameter->getName (128)) << symbol;

        // lv2info prints six decimals
        const auto& range = parameter->getNormalisableRange();
        EXPECT_NEAR (port.minimum, range.start, 1.0e-6) << symbol;
        EXPECT_NEAR (port.maximum, range.end, 1.0e-6) << symbol;
        EXPECT_NEAR (port.defaultValue, range.convertFrom0to1 (parameter->getDefaultValue()), 1.0e-6) << symbol;
        EXPECT_EQ (port.properties.contains (LILV_NS_LV2 "toggled"), parameter->isBoolean()) << symbol;
    }
}

TEST (Lv2Bundle, HasTheProcessorsParametersWithTheirNamesRangesAndDefaults)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const Lv2Path path;
    const World lilv;
    auto* world = lilv.world;

    const Node uri { lilv_new_uri (world, CVN_LV2_URI) };
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.node);
    ASSERT_NE (plugin, nullptr);
    const Node pluginName { lilv_plugin_get_name (plugin) };
    EXPECT_EQ (juce::String (lilv_node_as_string (pluginName.node)), "Ivrik's Corvane Rezav");

    const Node writable { lilv_new_uri (world, "http://lv2plug.in/ns/ext/patch#writable") };
    const Node label { lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label") };
    const Node minimum { lilv_new_uri (world, LILV_NS_LV2 "minimum") };
    const Node maximum { lilv_new_uri (world, LILV_NS_LV2 "maximum") };
    const Node defaultValue { lilv_new_uri (world, LILV_NS_LV2 "default") };

    // Named after the processor's identifiers, dots written as underscores; RDF keeps no order.
    std::set<juce::String> found;
    auto* parameters = lilv_world_find_nodes (world, uri.node, writable.node, nullptr);
    LILV_FOREACH (nodes, i, parameters)
        found.insert (lilv_node_as_uri (lilv_nodes_get (parameters, i)));

    CorvaneProcessor processor;
    const auto& expected = processor.getParameters();
    ASSERT_EQ (found.size(), 30u);
    ASSERT_EQ (found.size(), static_cast<size_t> (expected.size()));

    for (auto* each : expected)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each);
        ASSERT_NE (parameter, nullptr);
        const auto id = parameter->getParameterID();
        const auto parameterUri = CVN_LV2_URI ":" + id.replaceCharacter ('.', '_');
        EXPECT_EQ (found.count (parameterUri), 1u) << id;

        const Node subject { lilv_new_uri (world, parameterUri.toRawUTF8()) };
        const auto get = [&] (const Node& property)
        {
            auto* value = lilv_world_get (world, subject.node, property.node, nullptr);
            const auto number = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
            lilv_node_free (value);
            return number;
        };
        auto* name = lilv_world_get (world, subject.node, label.node, nullptr);
        ASSERT_NE (name, nullptr) << id;
        EXPECT_EQ (juce::String (lilv_node_as_string (name)), parameter->getName (128)) << id;
        lilv_node_free (name);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (get (minimum), range.start) << id;
        EXPECT_FLOAT_EQ (get (maximum), range.end) << id;
        EXPECT_FLOAT_EQ (get (defaultValue), range.convertFrom0to1 (parameter->getDefaultValue())) << id;
    }

    lilv_nodes_free (parameters);
}

struct Lv2RenderCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings; // identifier, value text
};

void PrintTo (const Lv2RenderCase& c, std::ostream* os) { *os << c.name; }

class Lv2Render : public ::testing::TestWithParam<Lv2RenderCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_P (Lv2Render, GivesTheProcessorsSamplesDelayedByTheLatencyItReports)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const Lv2Path path;
    lv2host::Lv2Host host (rate, block);
    const auto plugin = host.load (CVN_LV2_URI);

    // The same values through the processor and, as LV2 hosts send them, as parameter messages
    // in the parameter's own units; the bypass belongs to the host's enable port.
    CorvaneProcessor reference;
    for (const auto& [id, text] : GetParam().settings)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (reference.apvts.getParameter (id));
        ASSERT_NE (parameter, nullptr) << id;
        const auto value = parameter->getValueForText (text);
        parameter->setValueNotifyingHost (value);
        if (parameter == reference.getBypassParameter())
            plugin->set ("enabled", value >= 0.5f ? 0.0f : 1.0f);
        else
            plugin->setProperty (CVN_LV2_URI ":" + juce::String (id).replaceCharacter ('.', '_').toStdString(),
                                 parameter->convertFrom0to1 (value));
    }

    const auto input = testSignal (2, rate, 1.0);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        const auto n = std::min (block, input.getNumSamples() - start);
        const float* in[2] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        float* out[2] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        plugin->run (in, out, n);
    }
    EXPECT_EQ (plugin->output ("latency"), 64.0f);

    const std::atomic<bool> never { false };
    const auto expected = render::renderOffline (reference, input, rate, block, true, {}, never);
    ASSERT_EQ (expected.latencySamples, 64);
    EXPECT_EQ (maxDifference (expected.output, output), 0.0);
    EXPECT_GT (std::abs (output.getSample (0, 64)), 0.0f); // the first input sample, 64 samples on
}

TEST_P (Lv2Render, ThroughLv2applyWithControlValuesGivesTheProcessorsSamples)
{
    constexpr double rate = 48000.0;
    const Lv2Path path;

    // The same values through the processor and as lv2apply's control values, in the
    // parameter's own units, written so that they read back as the same float.
    CorvaneProcessor reference;
    juce::StringArray command { "lv2apply" };
    for (const auto& [id, text] : GetParam().settings)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (reference.apvts.getParameter (id));
        ASSERT_NE (parameter, nullptr) << id;
        const auto value = parameter->getValueForText (text);
        parameter->setValueNotifyingHost (value);
        std::ostringstream plain;
        plain << std::setprecision (9) << parameter->convertFrom0to1 (value);
        command.addArray ({ "-c", portSymbol (*parameter), plain.str() });
    }

    const auto input = testSignal (2, rate, 1.0);
    writeWav (path.scratch / "in.wav", input, rate);
    command.addArray ({ "-i", "in.wav", "-o", "out.wav", CVN_LV2_URI });
    const auto run = runProcess (command, path.scratch.folder, 120);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto output = readWav (path.scratch / "out.wav");
    ASSERT_TRUE (output.has_value());
    EXPECT_TRUE (output->isFloat);
    EXPECT_EQ (output->sampleRate, rate);

    // lv2apply keeps the input's length and leaves the reported latency in the samples.
    const std::atomic<bool> never { false };
    const auto expected = render::renderOffline (reference, input, rate, 512, true, {}, never);
    ASSERT_EQ (expected.latencySamples, 64);
    EXPECT_EQ (maxDifference (expected.output, output->samples), 0.0);
    EXPECT_GT (std::abs (output->samples.getSample (0, 64)), 0.0f); // the first input sample, 64 samples on
}

INSTANTIATE_TEST_SUITE_P (Settings, Lv2Render,
                          ::testing::Values (Lv2RenderCase { "Neutral", {} },
                                             Lv2RenderCase { "MasterAndBell", { { "master.level", "-6 dB" }, { "eq.high_mid.gain", "+6 dB" } } },
                                             Lv2RenderCase { "EverythingAtWork",
                                                             { { "gate.threshold", "-30 dB" }, { "gate.range", "40 dB" },
                                                               { "compressor.threshold", "-24 dB" }, { "compressor.ratio", "4:1" },
                                                               { "compressor.makeup", "+6 dB" }, { "eq.low.gain", "+4 dB" },
                                                               { "eq.high.gain", "-3 dB" }, { "harmonics.mix", "50%" },
                                                               { "saturation.drive", "+12 dB" }, { "saturation.mix", "60%" } } },
                                             Lv2RenderCase { "Bypassed", { { "master.level", "-20 dB" }, { "bypass", "on" } } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace cvn::test
