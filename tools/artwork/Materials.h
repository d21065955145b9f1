#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

// The drawing vocabulary of the artwork painters: noise, metals, enamel, lettering and
// hardware. Everything is seeded, so an image comes out the same on every run.
namespace cvn::artwork
{
// ---------------------------------------------------------------------------------------
// Noise from integer hashes (no global random state).

// White noise in [0, 1) for a lattice point.
float lattice (int x, int y, std::uint32_t seed);
// Smooth value noise in [0, 1].
float smoothNoise (float x, float y, std::uint32_t seed);
// Octaves of value noise, normalised to [0, 1].
float fractal (float x, float y, std::uint32_t seed, int octaves);
float smoothStep (float edge0, float edge1, float x);

// Random draws, one per statement: the order in which function arguments are evaluated is
// left open by the language, and would make the images depend on the compiler.
juce::Point<float> randomPointIn (juce::Random& random, juce::Rectangle<float> area);
float randomSign (juce::Random& random);

// ---------------------------------------------------------------------------------------
// Colour arithmetic on 0..1 floats.
struct Rgb
{
    float r = 0, g = 0, b = 0;
};

Rgb rgb (std::uint32_t hex);
Rgb mix (Rgb a, Rgb b, float t);
Rgb operator* (Rgb c, float k);
Rgb operator* (Rgb a, Rgb b);
Rgb operator+ (Rgb a, Rgb b);
juce::Colour colour (Rgb c, float alpha = 1.0f);
Rgb rgbOf (juce::Colour c);

// ---------------------------------------------------------------------------------------
// Images and pixels. Painters work in design units (faceplate pixels); an image painted at
// `scale` has scale x scale pixels per unit. All images are ARGB so they are written as RGBA.

// An empty image of width x height units.
juce::Image blankImage (int width, int height, int scale);
// A context on an image painted at `scale` that takes design units.
void useDesignUnits (juce::Graphics& g, int scale);
// Shaders and filters get the position of each pixel's centre in design units.
using Shader = std::function<juce::Colour (float x, float y)>;
using Filter = std::function<juce::Colour (float x, float y, juce::Colour current)>;
void shadePixels (juce::Image& image, int scale, const Shader& shader);
void filterPixels (juce::Image& image, int scale, const Filter& filter);
// Like shadePixels with n x n samples per pixel, for small round parts drawn per pixel.
using SmoothShader = Shader;
void shadeSmooth (juce::Image& image, int scale, const SmoothShader& shader, int samples = 4);
// Monochrome film grain of the given amplitude (in 8-bit steps), alpha untouched.
void addGrain (juce::Image& image, float amplitude, std::uint32_t seed);

// Signed distance to a rounded rectangle, positive inside.
float insideRoundedRect (juce::Rectangle<float> r, float corner, float x, float y);
// The way the surface of a raised edge `width` wide, just inside a rounded rectangle's
// outline, faces at (x, y): a direction in screen coordinates whose length is the slope.
// A bead is half round (up, then down again); otherwise the edge only rises, to a flat top.
juce::Point<float> edgeTilt (juce::Rectangle<float> outline, float corner, float x, float y, float width, bool bead);
// Diffuse light on a tilted surface, -1 to +1, lit from `from` (screen direction, unit length).
float lightOn (juce::Point<float> tilt, juce::Point<float> from);
// Light from straight above has no sideways part, so a mirrored end still matches.
inline const juce::Point<float> kFromAbove { 0.0f, -1.0f };
inline const juce::Point<float> kFromTopLeft { -0.42f, -0.91f };

// ---------------------------------------------------------------------------------------
// Materials.

// Brushed, tarnished brass; `light` from -1 (facing away) to +1 (facing the light).
Rgb brass (float x, float y, float light, std::uint32_t seed);
// Copper with verdigris.
Rgb copper (float x, float y, float light, std::uint32_t seed);
// Aged blue-green enamel, with mottling and grime.
Rgb enamel (float x, float y, std::uint32_t seed);
// Stove-enamelled black of the nameplates.
Rgb blackPlate (float x, float y, float height, std::uint32_t seed);

// ---------------------------------------------------------------------------------------
// Lettering.

enum class Face
{
    serif,
    serifItalic
};

// True when DejaVu Serif, which the committed images were painted with, was found;
// otherwise the platform's default serif stands in and the lettering differs.
bool haveReferenceFonts();

// The outline of one line of text with the given cap height; the baseline lies at y = 0
// and the text starts at x = 0. `tracking` is extra letter spacing as a fraction of the
// font height.
juce::Path lettering (const juce::String& text, Face face, float capHeight, float tracking = 0.0f);
// Moves a line of lettering so that its ink is centred on x and its caps on y; squeezes
// it horizontally if it is wider than maxWidth.
juce::Path centredOn (juce::Path text, float capHeight, juce::Point<float> centre, float maxWidth = 1.0e6f);

// Letters cut into metal: a lit lower wall, then the dark cut.
void engrave (juce::Graphics& g, const juce::Path& text, juce::Colour cut, juce::Colour lip);
// Raised letters: a cast shadow, then the face filled with the given gradient.
void emboss (juce::Graphics& g, const juce::Path& text, const juce::ColourGradient& face, float shadowAlpha);

// ---------------------------------------------------------------------------------------
// Hardware.

// A domed brass screw head with its slot turned by `angle` radians.
void slottedScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
// A small domed rivet.
void rivet (juce::Graphics& g, juce::Point<float> centre, float radius);
// Soft shadow of a shape.
void shadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius, juce::Point<int> offset);
} // namespace cvn::artwork
