#include "State.h"

#include "NumberReading.h"
#include "ParameterLayout.h"
#include "StateXml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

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

        const auto utf8 = text.toStdString();
        const auto reading = text::readLeadingNumber (utf8);

        if (! reading.has_value() || reading->length != utf8.size() || reading->outOfRange
            || std::abs (reading->value) > static_cast<double> (std::numeric_limits<float>::max()))
            return {};

        // A text below the float range would restore as 0: a non-zero digit before the exponent
        // is what tells such an underflow from a written zero.
        const auto writtenAsZero = ! text.upToFirstOccurrenceOf ("e", false, true).containsAnyOf ("123456789");

        if (static_cast<float> (reading->value) == 0.0f && ! writtenAsZero)
            return {};

        return reading->value;
    }

    /** Turns every known parameter's value text into a number in place; false when any is
        unusable or when two children name the same parameter, which the framework would resolve
        silently in favour of the last. */
    bool validateValues (juce::ValueTree& tree)
    {
        std::array<bool, kNumParameters> named {};

        for (auto child : tree)
        {
            const auto id = child.getProperty (kId).toString();
            const auto known = std::find_if (kParameterIds.begin(), kParameterIds.end(), [&] (const char* p) { return id == p; });

            if (known == kParameterIds.end())
                continue;

            auto& seen = named[static_cast<size_t> (std::distance (kParameterIds.begin(), known))];
            if (std::exchange (seen, true))
                return false;

            if (! child.hasProperty (kValue))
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

    /** The parameter a child holds the value of. On a restore the framework adopts the child
        naming a parameter whatever its element name, so a damaged name still steers it. */
    juce::RangedAudioParameter* parameterFor (const juce::ValueTree& child, juce::AudioProcessorValueTreeState& parameters)
    {
        return parameters.getParameter (child.getProperty (kId).toString());
    }

    /** The value a restored child gives its parameter: a child without one resets it to the default. */
    float storedValue (const juce::ValueTree& child, const juce::RangedAudioParameter& parameter)
    {
        return static_cast<float> (child.getProperty (kValue, parameter.convertFrom0to1 (parameter.getDefaultValue())));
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

    /** A value as stored: the framework's own text for a double where it reads back as the same
        float, the shortest text that does otherwise (the framework writes tiny values as 0.0). */
    juce::String valueText (float value)
    {
        const auto usual = juce::var (static_cast<double> (value)).toString();
        const auto usualUtf8 = usual.toStdString();
        const auto reading = text::readLeadingNumber (usualUtf8);

        if (reading.has_value() && reading->length == usualUtf8.size() && static_cast<float> (reading->value) == value)
            return usual;

        char buffer[32] {};
        const auto written = std::to_chars (std::begin (buffer), std::end (buffer), value);
        return juce::String (buffer, static_cast<size_t> (written.ptr - buffer));
    }

    /** Every known parameter child's value as the parameter holds it, or will hold it once restored. */
    void writeHeldValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters, bool fromTree)
    {
        for (auto child : tree)
            if (const auto* parameter = parameterFor (child, parameters))
            {
                const auto held = fromTree ? parameter->convertFrom0to1 (parameter->convertTo0to1 (storedValue (child, *parameter)))
                                           : parameter->convertFrom0to1 (parameter->getValue());
                child.setProperty (kValue, valueText (held), nullptr);
            }
    }

    void writeTree (juce::ValueTree tree, juce::MemoryBlock& destination)
    {
        // The framework builds its tree in identifier order; a stored state reads better in the
        // order hosts list the parameters.
        LayoutOrder order;
        tree.sort (order, nullptr, true);

        tree.setProperty (kStateVersion, kCurrentStateVersion, nullptr);

        if (const auto xml = tree.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    /** The tree a block would restore, under the live tree's own type, with a child for every
        parameter; nothing when the block is refused. */
    std::optional<juce::ValueTree> readTree (juce::AudioProcessorValueTreeState& parameters, const void* data, size_t sizeInBytes)
    {
        const auto type = parameters.state.getType();
        const auto xml = readStateXml (data, sizeInBytes, type.toString().toRawUTF8());

        if (xml == nullptr)
            return {};

        auto restored = juce::ValueTree::fromXml (*xml);

        if (! restored.isValid() || ! validateValues (restored))
            return {};

        // The framework gives a parameter without a child a fresh one and then resets it to its
        // default; with its current value in that child it keeps the value instead.
        for (const auto* id : kParameterIds)
            if (! hasChildFor (restored, id))
            {
                const auto* parameter = parameters.getParameter (id);
                const auto current = static_cast<double> (parameter->convertFrom0to1 (parameter->getValue()));
                restored.appendChild (juce::ValueTree (kParam, { { kId, id }, { kValue, current } }), nullptr);
            }

        // Under the live tree's own type, so the next save writes the root name other readers expect.
        juce::ValueTree state (type);
        state.copyPropertiesAndChildrenFrom (restored, nullptr);
        return state;
    }
} // namespace

void writeState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    // As the parameters hold them: a child restored without a value gets one from the framework
    // only once its parameter moves, and the framework's copy may lag a float step behind.
    auto copy = parameters.copyState();
    writeHeldValues (copy, parameters, false);
    writeTree (copy, destination);
}

bool restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return false;

    const auto state = readTree (parameters, data, static_cast<size_t> (sizeInBytes));

    if (! state.has_value())
        return false;

    // A state is accepted only if the state it leads to would be accepted when saved next;
    // otherwise one restore could make every later save of the project unloadable.
    auto next = state->createCopy();
    writeHeldValues (next, parameters, true);
    juce::MemoryBlock nextBlock;
    writeTree (next, nextBlock);

    if (! readTree (parameters, nextBlock.getData(), nextBlock.getSize()).has_value())
        return false;

    parameters.replaceState (*state);

    // The framework leaves a parameter alone when the stored value is within a float step or two
    // of its current one; stored values must come back exactly.
    for (const auto& child : *state)
        if (auto* parameter = parameterFor (child, parameters))
        {
            const auto target = parameter->convertTo0to1 (storedValue (child, *parameter));

            if (parameter->getValue() != target)
                parameter->setValueNotifyingHost (target);
        }

    return true;
}

} // namespace cvn
