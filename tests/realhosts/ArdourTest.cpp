// The built module and LV2 bundle in Ardour 7: its plug-in scanner, and headless sessions
// (ardour7-lua on the "None (Dummy)" backend) that render a known signal through the plug-in
// on a stereo track. Every test has its own home folder and LV2 path, so neither the user's
// ~/.vst3 or ~/.lv2 nor Ardour's settings or caches play a part.

#include "OfflineRender.h"
#include "Scratch.h"

#include <cstdlib>
#include <optional>

namespace cvn::test
{
namespace
{
    constexpr const char* kUid = "ABCDEF019182FAEB4F73747243766E78";
    constexpr const char* kArdourLibs = "/usr/lib/ardour7";
    constexpr double kRate = 48000.0;  // the Dummy backend's rate in ardour7-lua
    constexpr int kBlock = 1024;       // and its block size
    constexpr juce::int64 kTicksPerSample = 282240000 / 48000; // Ardour's superclock

    // A user export preset naming Ardour's shipped 32-bit float WAV format, at the session rate.
    constexpr const char* kPresetId = "6c0d3a52-3e55-4b8e-9d7a-2f6a1c9e0b41";
    constexpr const char* kPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6c0d3a52-3e55-4b8e-9d7a-2f6a1c9e0b41" name="corvane float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)";

    /** Ardour's own home for one test: the bundles linked where Ardour looks for VST3 modules
        and LV2 plug-ins, the export preset, and nothing else. */
    struct ArdourHome
    {
        juce::File home, bundle;

        explicit ArdourHome (const juce::File& folder) : home (folder)
        {
            const juce::File built (CVN_VST3_BUNDLE);
            bundle = home.getChildFile (".vst3").getChildFile (built.getFileName());
            bundle.getParentDirectory().createDirectory();
            EXPECT_TRUE (built.createSymbolicLink (bundle, true)) << bundle.getFullPathName();

            const juce::File lv2 (CVN_LV2_BUNDLE);
            const auto lv2Folder = home.getChildFile (".lv2");
            lv2Folder.createDirectory();
            EXPECT_TRUE (lv2.createSymbolicLink (lv2Folder.getChildFile (lv2.getFileName()), true));
            setenv ("LV2_PATH", lv2Folder.getFullPathName().toRawUTF8(), 1);

            const auto config = home.getChildFile (".config");
            config.getChildFile ("ardour7/export").createDirectory();
            EXPECT_TRUE (config.getChildFile ("ardour7/export/corvane-float.preset").replaceWithText (kPreset));

            for (const auto& [name, path] : { std::pair { "HOME", home }, { "XDG_CONFIG_HOME", config },
                                              { "XDG_CACHE_HOME", home.getChildFile (".cache") },
                                              { "XDG_DATA_HOME", home.getChildFile (".local/share") } })
                setenv (name, path.getFullPathName().toRawUTF8(), 1);

            // Without DISPLAY the plug-in's framework tries display :0, where another program's
            // X server may come and go; sessions are headless, so point it at one that is never there.
            setenv ("DISPLAY", ":32767", 1);
        }

        /** Runs the scanner on the bundle; ardour7-lua only loads modules the scanner has cached. */
        ProcessResult scan() const
        {
            return runProcess ({ "env", juce::String ("LD_LIBRARY_PATH=") + kArdourLibs, juce::String (kArdourLibs) + "/ardour-vst3-scanner",
                          "-f", "-v", bundle.getFullPathName() },
                        home, 60);
        }
    };

    struct SessionRun
    {
        ProcessResult run;
        std::map<int, double> parameters; // Ardour's index -> normalised value, as the session reports it
        std::map<juce::String, int> indexByName;
        int latency = -1;
    };

    /** How session.lua finds the plug-in: Ardour's plug-in type and the format's own id. */
    struct Format
    {
        const char* type;
        const char* id;
    };

    const Format kVst3 { "VST3", kUid };
    const Format kLv2 { "LV2", CVN_LV2_URI };

    /** One headless session folder driven through session.lua. */
    struct Session
    {
        juce::File folder;
        Format format = kVst3;
        bool deactivated = false; // "render" switches the plug-in off in Ardour first

        SessionRun lua (const juce::String& action, const juce::String& params = {}, const juce::String& exportName = {}) const
        {
            setenv ("CVN_SESSION", folder.getFullPathName().toRawUTF8(), 1);
            setenv ("CVN_ACTION", action.toRawUTF8(), 1);
            setenv ("CVN_PARAMS", params.toRawUTF8(), 1);
            setenv ("CVN_PRESET", kPresetId, 1);
            setenv ("CVN_EXPORT", exportName.toRawUTF8(), 1);
            setenv ("CVN_PLUGIN_TYPE", format.type, 1);
            setenv ("CVN_PLUGIN_ID", format.id, 1);
            setenv ("CVN_DEACTIVATE", deactivated ? "1" : "0", 1);

            SessionRun result;
            result.run = runArdour();
            // Starved of CPU by parallel tests, Ardour's Dummy backend now and then exports pure
            // silence (the track's audio never reached the export). Such a run says nothing about
            // the plug-in, so it runs once more; a plug-in that silences the track fails both.
            if (exportName.isNotEmpty() && result.run.exitCode == 0 && isSilent (exportName))
                result.run = runArdour();
            for (const auto& line : juce::StringArray::fromLines (result.run.output))
            {
                auto words = juce::StringArray::fromTokens (line, " ", "");
                if (words[0] == "param" && words.size() >= 4)
                {
                    result.parameters[words[1].getIntValue()] = words[2].getDoubleValue();
                    words.removeRange (0, 3);
                    result.indexByName[words.joinIntoString (" ")] = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
                }
                else if (words[0] == "latency")
                {
                    result.latency = words[1].getIntValue();
                }
            }
            return result;
        }

        /** One ardour7-lua run; sessions of parallel tests take turns, so that no two Ardour
            engines compete for the processor. */
        ProcessResult runArdour() const
        {
            return runProcess ({ "flock", "/tmp/cvn-ardour-session.lock", "timeout", "-k", "10", "180", "ardour7-lua", CVN_ARDOUR_SCRIPT },
                               folder.getParentDirectory(), 900);
        }

        bool isSilent (const juce::String& exportName) const
        {
            const auto wav = readWav (folder.getChildFile ("export").getChildFile (exportName + ".wav"));
            return wav && wav->samples.getMagnitude (0, wav->samples.getNumSamples()) == 0.0f;
        }

        /** Puts `audio` on the track from the session's start, by editing the saved session:
            one mono source file per channel, a whole-file region, the same region on the
            track's playlist, and the session range around it. Region fades are off. */
        void addAudio (const juce::AudioBuffer<float>& audio) const
        {
            const auto name = folder.getFileName();
            const auto audioFiles = folder.getChildFile ("interchange").getChildFile (name).getChildFile ("audiofiles");
            const auto sessionFile = folder.getChildFile (name + ".ardour");
            auto root = juce::XmlDocument::parse (sessionFile);
            ASSERT_NE (root, nullptr);

            const auto length = "a" + juce::String (audio.getNumSamples() * kTicksPerSample);
            constexpr int firstId = 900000;
            root->setAttribute ("id-counter", juce::jmax (root->getIntAttribute ("id-counter"), firstId + 100));

            auto* sources = root->getChildByName ("Sources");
            ASSERT_NE (sources, nullptr);
            auto region = std::make_unique<juce::XmlElement> ("Region");
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                const auto file = "input-" + juce::String (c + 1) + ".wav";
                juce::AudioBuffer<float> mono (1, audio.getNumSamples());
                mono.copyFrom (0, 0, audio, c, 0, audio.getNumSamples());
                writeWav (audioFiles.getChildFile (file), mono, kRate);

                auto* source = sources->createNewChildElement ("Source");
                for (const auto& [key, value] : { std::pair<const char*, juce::String> { "name", file }, { "type", "audio" }, { "flags", "" },
                                                  { "id", juce::String (firstId + 1 + c) }, { "natural-position", "a0" },
                                                  { "captured-for", "" }, { "channel", "0" }, { "origin", file }, { "gain", "1" } })
                    source->setAttribute (key, value);
                region->setAttribute ("source-" + juce::String (c), firstId + 1 + c);
                region->setAttribute ("master-source-" + juce::String (c), firstId + 1 + c);
            }
            for (const auto& [key, value] : { std::pair<const char*, juce::String> { "muted", "0" }, { "opaque", "1" }, { "locked", "0" },
                                              { "automatic", "0" }, { "import", "0" }, { "external", "0" }, { "hidden", "0" },
                                              { "start", "a0" }, { "length", length + "@a0" }, { "sync-position", "a0" },
                                              { "ancestral-start", "a0" }, { "ancestral-length", "a0@a0" }, { "stretch", "1" },
                                              { "shift", "1" }, { "layering-index", "0" }, { "envelope-active", "0" },
                                              { "default-fade-in", "0" }, { "default-fade-out", "0" }, { "fade-in-active", "0" },
                                              { "fade-out-active", "0" }, { "scale-amplitude", "1" }, { "type", "audio" },
                                              { "channels", juce::String (audio.getNumChannels()) } })
                region->setAttribute (key, value);

            auto whole = std::make_unique<juce::XmlElement> (*region);
            whole->setAttribute ("name", "input");
            whole->setAttribute ("whole-file", 1);
            whole->setAttribute ("id", firstId + 10);
            root->getChildByName ("Regions")->addChildElement (whole.release());

            auto* playlists = root->getChildByName ("Playlists");
            ASSERT_NE (playlists, nullptr);
            auto* playlist = playlists->getChildByAttribute ("name", "strip");
            ASSERT_NE (playlist, nullptr);
            region->setAttribute ("name", "input.1");
            region->setAttribute ("whole-file", 0);
            region->setAttribute ("id", firstId + 11);
            playlist->addChildElement (region.release());

            auto* range = root->getChildByName ("Locations")->createNewChildElement ("Location");
            for (const auto& [key, value] : { std::pair<const char*, juce::String> { "id", juce::String (firstId + 20) }, { "name", "session" },
                                              { "start", "a0" }, { "end", length }, { "flags", "IsSessionRange" },
                                              { "locked", "0" }, { "timestamp", "0" }, { "cue", "0" } })
                range->setAttribute (key, value);

            ASSERT_TRUE (root->writeTo (sessionFile));
        }

        /** Replaces the plug-in state that Ardour saved for the LV2 plug-in, the processor's own
            state block in the text form the LV2 bundle stores, with `state`. */
        void setLv2State (const juce::MemoryBlock& state) const
        {
            const auto files = folder.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl");
            ASSERT_EQ (files.size(), 1) << "one saved LV2 state expected";
            const auto text = files[0].loadFileAsString();
            const juce::String key = "<" CVN_LV2_URI ":StateString> \"";
            ASSERT_TRUE (text.contains (key)) << text;
            const auto before = text.upToFirstOccurrenceOf (key, true, false);
            const auto after = text.fromFirstOccurrenceOf (key, false, false).fromFirstOccurrenceOf ("\"", true, false);
            ASSERT_TRUE (files[0].replaceWithText (before + state.toBase64Encoding() + after));
        }

        Wav exported (const juce::String& exportName) const
        {
            auto wav = readWav (folder.getChildFile ("export").getChildFile (exportName + ".wav"));
            if (! wav)
                ADD_FAILURE() << "no export named " << exportName;
            return wav.value_or (Wav {});
        }
    };

    std::map<juce::String, juce::String> attributes (const juce::String& line)
    {
        std::map<juce::String, juce::String> result;
        auto rest = line;
        while (rest.contains ("=\""))
        {
            const auto key = rest.upToFirstOccurrenceOf ("=\"", false, false).fromLastOccurrenceOf (" ", false, false);
            rest = rest.fromFirstOccurrenceOf ("=\"", false, false);
            result[key] = rest.upToFirstOccurrenceOf ("\"", false, false);
            rest = rest.fromFirstOccurrenceOf ("\"", false, false);
        }
        return result;
    }
} // namespace

TEST (ArdourScanner, ReportsTheModuleIdentity)
{
    Scratch scratch;
    const ArdourHome home (scratch.folder);
    const auto scan = home.scan();
    ASSERT_EQ (scan.exitCode, 0) << scan.output;

    juce::String info;
    for (const auto& line : juce::StringArray::fromLines (scan.output))
        if (line.trim().startsWith ("<VST3Info "))
            info = line.trim();
    ASSERT_TRUE (info.isNotEmpty()) << scan.output;
    std::cout << info << std::endl;

    const std::pair<const char*, const char*> expected[] = {
        { "uid", kUid }, { "name", "Ivrik's Corvane Rezav" }, { "vendor", "Ostrelle" },
        { "category", "Fx|Channel Strip" }, { "version", "1.0.2" },
        { "n_inputs", "2" }, { "n_outputs", "2" }, { "n_aux_inputs", "0" }, { "n_aux_outputs", "0" },
        { "n_midi_inputs", "0" }, { "n_midi_outputs", "0" },
    };
    const auto found = attributes (info);
    for (const auto& [key, value] : expected)
    {
        ASSERT_EQ (found.count (key), 1u) << key;
        EXPECT_EQ (found.at (key), juce::String (value)) << key;
    }
}

struct SessionCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings; // identifier, value text
    double gain; // expected export = gain * input; 0: as the processor renders it offline
};

void PrintTo (const SessionCase& c, std::ostream* os) { *os << c.name; }

class ArdourSession : public ::testing::TestWithParam<SessionCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    Scratch scratch;
    const juce::AudioBuffer<float> input = testSignal (2, kRate, 2.0);
    std::optional<ArdourHome> home;
    Session session;
    SessionRun created; // what the new session reported

    /** Ardour's home, then a new session for `format` in it with `input` on its track. A module
        is scanned first: ardour7-lua only loads modules the scanner has cached. */
    void createSession (const Format& format)
    {
        home.emplace (scratch / "home");
        if (format.type == kVst3.type)
        {
            const auto scan = home->scan();
            ASSERT_TRUE (scan.output.contains (juce::String ("uid=\"") + kUid)) << scan.output;
        }

        session = Session { scratch / "corvane", format };
        created = session.lua ("create");
        ASSERT_EQ (created.run.exitCode, 0) << created.run.output;
        session.addAudio (input);
    }

    /** Sets the case's values through Ardour's scripting as a user's automation would, renders,
        then reopens the saved session and renders again. VST3 parameters take normalised values,
        LV2 control ports the parameter's own units; both from each parameter's own text parser. */
    void rendersAlignedAndComesBackTheSame (const Format& format)
    {
        const auto& c = GetParam();
        ASSERT_NO_FATAL_FAILURE (createSession (format));
        EXPECT_EQ (created.latency, 64);

        CorvaneProcessor reference;
        juce::StringArray params;
        std::map<int, double> sent;
        for (const auto& [id, text] : c.settings)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (reference.apvts.getParameter (id));
            ASSERT_NE (parameter, nullptr) << id;
            const auto value = parameter->getValueForText (text);
            parameter->setValueNotifyingHost (value);
            ASSERT_EQ (created.indexByName.count (parameter->getName (128)), 1u) << id << created.run.output;
            const auto index = created.indexByName.at (parameter->getName (128));
            sent[index] = format.type == kLv2.type ? parameter->convertFrom0to1 (value) : value;
            params.add (juce::String (index) + "=" + juce::String (sent[index], 9));
        }

        const auto first = session.lua ("render", params.joinIntoString (","), "first");
        ASSERT_EQ (first.run.exitCode, 0) << first.run.output;
        EXPECT_EQ (first.latency, 64) << first.run.output;
        for (const auto& [index, value] : sent)
            EXPECT_NEAR (first.parameters.at (index), value, 1e-7) << "parameter " << index;

        const auto out = session.exported ("first");
        EXPECT_EQ (out.sampleRate, kRate);
        EXPECT_TRUE (out.isFloat);
        if (c.gain > 0.0)
        {
            EXPECT_LE (maxDifference (input, out.samples, c.gain), c.gain == 1.0 ? 0.0 : 1e-6);
        }
        else
        {
            // The same processor run offline on the same values: the host adds nothing, sample for
            // sample, so the two builds give the same samples as each other too.
            const std::atomic<bool> never { false };
            const auto offline = render::renderOffline (reference, input, kRate, kBlock, false, {}, never);
            EXPECT_EQ (maxDifference (offline.output, out.samples), 0.0);
            EXPECT_GT (maxDifference (input, out.samples), 0.01);
        }

        // Saved on closing; opened again it must hold the same values and render the same.
        const auto reopened = session.lua ("render", {}, "reopened");
        ASSERT_EQ (reopened.run.exitCode, 0) << reopened.run.output;
        EXPECT_EQ (reopened.parameters, first.parameters);
        EXPECT_EQ (maxDifference (out.samples, session.exported ("reopened").samples), 0.0);
    }
};

TEST_P (ArdourSession, RendersAlignedAndComesBackTheSameAfterReopening)
{
    rendersAlignedAndComesBackTheSame (kVst3);
}

const auto kSessionCases = ::testing::Values (SessionCase { "Neutral", {}, 1.0 },
                                             SessionCase { "MasterMinus6dB", { { "master.level", "-6 dB" } }, std::pow (10.0, -6.0 / 20.0) },
                                             SessionCase { "MasterAndBell", { { "master.level", "-6 dB" }, { "eq.high_mid.gain", "+6 dB" } }, 0.0 },
                                             SessionCase { "Bypassed", { { "master.level", "-20 dB" }, { "bypass", "on" } }, 1.0 });

const auto kCaseName = [] (const auto& testInfo) { return std::string (testInfo.param.name); };

INSTANTIATE_TEST_SUITE_P (Settings, ArdourSession, kSessionCases, kCaseName);

/** The LV2 bundle on the same track, its parameters set as control ports, the bypass too. */
class ArdourLv2Session : public ArdourSession
{
};

TEST_P (ArdourLv2Session, RendersAlignedLikeTheModuleAndComesBackTheSameAfterReopening)
{
    rendersAlignedAndComesBackTheSame (kLv2);
}

/** Settings held only in the plug-in's saved state, not in the control values Ardour saved
    beside it (as when they were set in the editor): the restored state stands. */
TEST_F (ArdourLv2Session, RestoresItsSavedStateOverTheControlValuesArdourKept)
{
    ASSERT_NO_FATAL_FAILURE (createSession (kLv2));

    CorvaneProcessor reference;
    for (const auto& [id, text] : { std::pair { "master.level", "-6 dB" }, { "eq.high_mid.gain", "+6 dB" } })
    {
        auto* parameter = reference.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    juce::MemoryBlock state;
    reference.getStateInformation (state);
    session.setLv2State (state);

    const auto first = session.lua ("render", {}, "first");
    ASSERT_EQ (first.run.exitCode, 0) << first.run.output;
    const std::atomic<bool> never { false };
    const auto offline = render::renderOffline (reference, input, kRate, kBlock, false, {}, never);
    EXPECT_EQ (maxDifference (offline.output, session.exported ("first").samples), 0.0);
}

/** Ardour switching the plug-in off passes the input through, aligned. */
TEST_F (ArdourLv2Session, SwitchedOffInArdourPassesTheInputAligned)
{
    ASSERT_NO_FATAL_FAILURE (createSession (kLv2));

    session.deactivated = true;
    const auto off = session.lua ("render", {}, "off");
    ASSERT_EQ (off.run.exitCode, 0) << off.run.output;
    EXPECT_EQ (maxDifference (input, session.exported ("off").samples), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Settings, ArdourLv2Session, kSessionCases, kCaseName);

} // namespace cvn::test
