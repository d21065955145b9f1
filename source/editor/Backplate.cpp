#include "Backplate.h"

#include "Palette.h"

namespace cvn
{

void Backplate::paint (juce::Graphics& g)
{
    g.fillAll (kEnamel.darker (0.4f));

    // The meter faces, so the needles have something to sit on.
    g.setColour (kFace.brighter (0.1f));
    g.fillRoundedRectangle ({ 206.0f, 86.0f, 392.0f, 172.0f }, 60.0f);
    g.fillRoundedRectangle ({ 714.0f, 86.0f, 392.0f, 172.0f }, 60.0f);

    // The fader slot and the peak meter well.
    g.setColour (kInk);
    g.fillRoundedRectangle ({ 1398.0f, 262.0f, 10.0f, 594.0f }, 4.0f);
    g.fillRoundedRectangle ({ 1250.0f, 215.0f, 80.0f, 690.0f }, 6.0f);
}

} // namespace cvn
