#include "ValueField.h"

#include "Palette.h"
#include "ValueText.h"

namespace cvn
{

ValueField::ValueField() : juce::TextEditor (juce::String(), static_cast<juce::juce_wchar> (0))
{
    // Anything else cannot be part of a value, and some of it (random scripts, controls) sends
    // the framework's text shaping where it should never go.
    setInputRestrictions (0, text::kEntryCharacters);
    setFont (serif (18.0f, true));
    setJustification (juce::Justification::centred);
    setSelectAllWhenFocused (true);
}

ValueField::~ValueField() = default;

void ValueField::focusLost (FocusChangeType cause)
{
    lostFocus = true;
    juce::TextEditor::focusLost (cause);
}

} // namespace cvn
