#include "State.h"

#include "ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace cvn
{
namespace
{
    const juce::Identifier kId { "id" };
    const juce::Identifier kValue { "value" };
    const juce::Identifier kStateVersion { "stateVersion" };
    const juce::Identifier kParam { "PARAM" };
    constexpr int kCurrentStateVersion = 1;

    /** The stored value text as a number, or nothing when it is not one a parameter can hold. */
    std::optional<double> readStoredNumber (const juce::String& text)
    {
        if (! text.containsOnly ("0123456789.eE+-"))
            return {};

        // The classic locale keeps a host's regional settings from changing what a project means.
        std::istringstream stream (text.toStdString());
        stream.imbue (std::locale::classic());
        double number = 0.0;
        stream >> std::noskipws >> number;

        if (stream.fail() || ! stream.eof() || ! std::isfinite (number)
            || std::abs (number) > static_cast<double> (std::numeric_limits<float>::max()))
            return {};

        // The stream reads a text below the double range as 0 without complaint, so a non-zero
        // digit before the exponent is what tells an underflow from a written zero.
        const auto writtenAsZero = ! text.upToFirstOccurrenceOf ("e", false, true).containsAnyOf ("123456789");

        if (static_cast<float> (number) == 0.0f && ! writtenAsZero)
            return {};

        return number;
    }

    /** Turns every known parameter's value text into a number in place; false when any is unusable. */
    bool validateValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto child : tree)
        {
            if (parameters.getParameter (child.getProperty (kId).toString()) == nullptr || ! child.hasProperty (kValue))
                continue;

            const auto& value = child.getProperty (kValue);

            if (! value.isString())
                return false;

            const auto number = readStoredNumber (value.toString());

            if (! number.has_value())
                return false;

            child.setProperty (kValue, *number, nullptr);
        }

        return true;
    }

    bool hasChildFor (const juce::ValueTree& tree, const char* id)
    {
        for (const auto& child : tree)
            if (child.getProperty (kId).toString() == id)
                return true;

        return false;
    }

    /** Orders parameter children as the layout lists them, ahead of children carried along. */
    struct LayoutOrder
    {
        static int indexOf (const juce::ValueTree& child)
        {
            const auto id = child.getProperty (kId).toString();
            const auto found = std::find_if (kParameterIds.begin(), kParameterIds.end(), [&] (const char* p) { return id == p; });
            return static_cast<int> (std::distance (kParameterIds.begin(), found));
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            return indexOf (a) - indexOf (b);
        }
    };
} // namespace

void writeState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    auto copy = parameters.copyState();

    // A child restored without a value gets one from the framework only once its parameter
    // moves; the stored state names every value all the same.
    for (auto child : copy)
        if (auto* value = parameters.getRawParameterValue (child.getProperty (kId).toString()))
            if (! child.hasProperty (kValue))
                child.setProperty (kValue, static_cast<double> (value->load()), nullptr);

    // The framework builds its tree in identifier order; a stored state reads better in the
    // order hosts list the parameters. Children with the same identifier keep their order,
    // so the one the framework follows stays the last.
    LayoutOrder order;
    copy.sort (order, nullptr, true);

    copy.setProperty (kStateVersion, kCurrentStateVersion, nullptr);

    if (const auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    const auto type = parameters.state.getType();

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return false;

    auto restored = juce::ValueTree::fromXml (*xml);

    if (! validateValues (restored, parameters))
        return false;

    // The framework gives a parameter without a child a fresh one and then resets it to its
    // default; with its current value in that child it keeps the value instead.
    for (const auto* id : kParameterIds)
        if (! hasChildFor (restored, id))
        {
            const auto current = static_cast<double> (parameters.getRawParameterValue (id)->load());
            restored.appendChild (juce::ValueTree (kParam, { { kId, id }, { kValue, current } }), nullptr);
        }

    // Under the live tree's own type, so the next save writes the root name other readers expect.
    juce::ValueTree state (type);
    state.copyPropertiesAndChildrenFrom (restored, nullptr);
    parameters.replaceState (state);
    return true;
}

} // namespace cvn
