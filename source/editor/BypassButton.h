#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The bypass toggle. All interaction is the framework's button behaviour as the editor sets it up. */
class BypassButton final : public juce::Button
{
public:
    BypassButton();
    ~BypassButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButton)
};

} // namespace cvn
