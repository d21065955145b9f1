#include "Lettering.h"

#include <LetteringData.h>

namespace cvn
{

juce::Typeface::Ptr serifTypeface()
{
    // Created once: the framework's font list then knows it, and every Font shares one face.
    static const auto face = []
    {
        int size = 0;
        const auto* data = LetteringData::getNamedResource (LetteringData::namedResourceList[0], size);
        return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    }();

    return face;
}

} // namespace cvn
