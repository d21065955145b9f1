#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** The static faceplate under every control; buffered to an image by the editor. */
class Backplate final : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

} // namespace cvn
