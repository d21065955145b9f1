#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn
{

/** The bold serif face that every text of the editor is set in. It is compiled into the module,
    so the lettering is the same whatever fonts the machine has installed. */
juce::Typeface::Ptr serifTypeface();

} // namespace cvn
