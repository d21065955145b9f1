// Every parameter's value text under attack. The first byte picks the parameter, the next four
// a normalised value, the rest is typed text.
//   text -> value: a normalised value in [0, 1], never NaN.
//   value -> text -> value: back within one step of what the text shows.

#include "FuzzTarget.h"
#include "NumberReading.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
/** Typed text as a host passes it, always valid Unicode: the bytes read as UTF-8, each byte that
    starts no valid sequence becoming U+FFFD. */
juce::String typed (const std::uint8_t* data, size_t size)
{
    juce::String result;
    for (size_t i = 0; i < size;)
    {
        const auto lead = data[i];
        const auto length = lead < 0x80 ? 1u : lead >= 0xc2 && lead < 0xe0 ? 2u : lead >= 0xe0 && lead < 0xf0 ? 3u : lead >= 0xf0 && lead < 0xf5 ? 4u : 0u;
        auto code = static_cast<juce::juce_wchar> (length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07);
        auto valid = length > 0 && i + length <= size;

        for (size_t k = 1; valid && k < length; ++k)
        {
            valid = (data[i + k] & 0xc0) == 0x80;
            code = (code << 6) | static_cast<juce::juce_wchar> (data[i + k] & 0x3f);
        }

        const auto shortest = length == 3 ? code >= 0x800 : length == 4 ? code >= 0x10000 : true;
        valid = valid && shortest && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) && code != 0;
        result += juce::String::charToString (valid ? code : 0xfffd);
        i += valid ? length : 1;
    }
    return result;
}

/** The value a displayed text stands for may differ from the value shown by this much: one unit
    of its last decimal, in the parameter's own units (kHz and s scale it). */
double displayStep (const juce::String& shown)
{
    const auto text = shown.trim().toStdString();
    const auto reading = cvn::text::readLeadingNumber (text);
    if (! reading.has_value())
        return 0.0;

    const auto number = text.substr (0, reading->length);
    const auto point = number.find ('.');
    const auto decimals = point == std::string::npos ? 0 : static_cast<int> (number.size() - point - 1);
    const auto unit = shown.contains ("kHz") || shown.endsWith (" s") ? 1000.0 : 1.0;
    return std::pow (10.0, -decimals) * unit;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    struct Fixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        cvn::CorvaneProcessor processor;
    };
    // Never destroyed: at exit the framework's shutdown would run after statics it uses are gone.
    static auto& processor = (new Fixture)->processor;

    if (size < 5 || size > 4096)
        return 0;

    const auto& parameters = processor.getParameters();
    auto& parameter = *static_cast<juce::RangedAudioParameter*> (parameters[data[0] % parameters.size()]);

    // Text to value.
    const auto fromText = parameter.getValueForText (typed (data + 5, size - 5));
    CVN_FUZZ_CHECK (fromText >= 0.0f && fromText <= 1.0f);

    // Value to text to value, from any float the bytes make, folded into [0, 1].
    float raw = 0.0f;
    std::memcpy (&raw, data + 1, sizeof raw);
    const auto proportion = std::isfinite (raw) ? std::fabs (std::fmod (raw, 1.0f)) : 0.5f;
    const auto value = parameter.convertFrom0to1 (proportion);
    CVN_FUZZ_CHECK (std::isfinite (value));

    const auto shown = parameter.getText (proportion, 0);
    const auto readBack = parameter.getValueForText (shown);
    CVN_FUZZ_CHECK (readBack >= 0.0f && readBack <= 1.0f);
    const auto valueBack = parameter.convertFrom0to1 (readBack);

    // An on/off parameter is on from half way up, as its text says; the range's own snap rounds
    // in float and may turn just under a half into on.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        CVN_FUZZ_CHECK ((proportion >= 0.5f) == (readBack >= 0.5f));
    else if (shown == "-inf dB")
        CVN_FUZZ_CHECK (value <= -89.95f && valueBack == parameter.convertFrom0to1 (0.0f));
    else
        CVN_FUZZ_CHECK (std::abs (static_cast<double> (valueBack) - value)
                        <= displayStep (shown) + 1.0e-6 * std::abs (static_cast<double> (value)));

    return 0;
}
