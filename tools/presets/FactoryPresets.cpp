/*
 * Turns the preset texts compiled into the program into Preset values and looks them up by name.
 * factory() reads the embedded sources once, on first use, sorts them by stem and passes each
 * through parse(); find() searches that list. The list lives until the program ends, so the
 * pointers and references handed out stay valid.
 */
#include "FactoryPresets.h"

#include "PresetSources.h"

#include <algorithm>

namespace cvn::presets
{

std::optional<Preset> parse (const juce::String& text, const juce::String& stem, juce::String& error)
{
    Preset preset;
    preset.stem = stem;
    int lineNumber = 0;

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        ++lineNumber;
        const auto line = rawLine.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        const auto equals = line.indexOfChar ('=');
        const auto key = line.substring (0, equals).trim();
        const auto value = line.substring (equals + 1).trim();
        // With no '=' the index is -1, and with nothing before it 0; both are refused here, as is
        // an empty value. Only the first '=' splits, so a value may contain more.
        if (equals <= 0 || value.isEmpty())
        {
            error = stem + ", line " + juce::String (lineNumber) + ": expected \"identifier = value\"";
            return std::nullopt;
        }

        // A second name line replaces the first, while repeated identifiers are all kept in order.
        if (key == "name")
            preset.name = value;
        else
            preset.settings.emplace_back (key, value);
    }

    if (preset.name.isEmpty())
    {
        error = stem + ": no \"name = ...\" line";
        return std::nullopt;
    }
    return preset;
}

const std::vector<Preset>& factory()
{
    static const auto presets = []
    {
        std::vector<std::pair<juce::String, juce::String>> sources; // stem, text
        for (int i = 0; i < PresetSources::namedResourceListSize; ++i)
        {
            int size = 0;
            const auto* data = PresetSources::getNamedResource (PresetSources::namedResourceList[i], size);
            const juce::String file (PresetSources::originalFilenames[i]);
            sources.emplace_back (file.upToLastOccurrenceOf (".", false, false), juce::String::fromUTF8 (data, size));
        }
        std::sort (sources.begin(), sources.end());

        std::vector<Preset> result;
        for (const auto& [stem, text] : sources)
        {
            juce::String error;
            auto preset = parse (text, stem, error);
            // The sources are checked by the tests; a broken one is a build fault, not user input.
            jassert (preset.has_value());
            // Where assertions are compiled out, a source that fails to parse is left out.
            if (preset)
                result.push_back (std::move (*preset));
        }
        return result;
    }();
    return presets;
}

const Preset* find (const juce::String& name)
{
    // The first match in stem order wins, whether by name or by stem.
    for (const auto& preset : factory())
        if (preset.name.equalsIgnoreCase (name.trim()) || preset.stem.equalsIgnoreCase (name.trim()))
            return &preset;
    return nullptr;
}

juce::String vst3FileName (const Preset& preset) { return preset.name + ".vstpreset"; }

} // namespace cvn::presets
