#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The field a value is typed into: one line, centred, only the characters a value can hold.
    It remembers whether it was ever told that it lost the keyboard focus, so that the editor can
    tell a user moving on (which closes the field) from a window handing the focus elsewhere
    without telling it (which must not leave the field deaf). */
class ValueField final : public juce::TextEditor
{
public:
    ValueField();
    ~ValueField() override;

    void focusLost (FocusChangeType) override;

    bool hasLostFocus() const noexcept { return lostFocus; }

private:
    bool lostFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueField)
};

} // namespace cvn
