#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvn
{

/** The faceplate's palette, shared by every painter of the editor. */
inline const juce::Colour kCream { 0xfff0e2c0 };
inline const juce::Colour kBrassLight { 0xffd9b778 };
inline const juce::Colour kBrass { 0xffa98249 };
inline const juce::Colour kBrassDark { 0xff4a3418 };
inline const juce::Colour kInk { 0xff17100a };
inline const juce::Colour kEnamel { 0xff113f3c };
inline const juce::Colour kAmber { 0xffffd27a };
inline const juce::Colour kFace { 0xfff0e4c4 };
inline const juce::Colour kRed { 0xffb3261b };

/** The platform's default serif face; every text the editor draws asks for it bold. */
inline juce::Font serif (float height, bool bold)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultSerifFontName(), height,
                                          bold ? juce::Font::bold : juce::Font::plain));
}

} // namespace cvn
