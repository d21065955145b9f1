/*
 * Computes procedural textures and draws small relief parts for the image painters. Integer hashes
 * feed smooth and layered noise, and the materials turn that noise, a position and a light value
 * into an Rgb, which becomes an 8-bit colour in one last clamped step. The pixel loops call a
 * shader or filter with positions in design units, so a painter can combine edge distance, tilt,
 * light and material for each pixel. Lettering and hardware are vector shapes drawn through a
 * Graphics context, where later fills cover earlier ones. The only state kept between calls is the
 * pair of typefaces, loaded on first use.
 */
#include "Materials.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cvn::artwork
{
namespace
{
// Every step can be undone (a shift-xor or a multiplication by an odd number), so different inputs
// never give the same output. Zero maps to zero.
std::uint32_t scramble (std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }

// Clamps before rounding, so sums that leave 0..1 saturate instead of wrapping: 1.2 gives 255, and
// 0.5 gives 127.5, rounded to 128.
juce::uint8 toByte (float v) { return static_cast<juce::uint8> (std::lround (clamp01 (v) * 255.0f)); }
} // namespace

float lattice (int x, int y, std::uint32_t seed)
{
    // Negative coordinates wrap to large unsigned values, which is well defined. The constant
    // added to the seed keeps seed 0 from hashing to zero and dropping out of the mix.
    const auto h = scramble (static_cast<std::uint32_t> (x) * 0x8da6b343u
                             ^ static_cast<std::uint32_t> (y) * 0xd8163841u
                             ^ scramble (seed + 0x9e3779b9u));
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1.0 is
    // never reached.
    return static_cast<float> (h >> 8) * (1.0f / 16777216.0f);
}

float smoothNoise (float x, float y, std::uint32_t seed)
{
    // Floor rather than a plain cast, so that tx and ty also run upwards from 0 at negative
    // positions: -0.25 lies in cell -1 at 0.75.
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = static_cast<int> (fx), iy = static_cast<int> (fy);
    const float tx = x - fx, ty = y - fy;
    // Eases the blend so its slope is zero at the lattice points, which hides the grid: tx = 0.25
    // becomes 0.0625 * 2.5 = 0.156.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float top = lattice (ix, iy, seed) + (lattice (ix + 1, iy, seed) - lattice (ix, iy, seed)) * sx;
    const float bottom = lattice (ix, iy + 1, seed) + (lattice (ix + 1, iy + 1, seed) - lattice (ix, iy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// Needs at least one octave, otherwise the final division is 0 / 0. With three octaves the weights
// are 1, 0.5 and 0.25, and the sum is divided by 1.75.
float fractal (float x, float y, std::uint32_t seed, int octaves)
{
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f, frequency = 1.0f;

    for (int i = 0; i < octaves; ++i)
    {
        // Each octave gets its own seed. The step of 101 is wider than the small offsets the
        // materials add for their layers, so octaves of one layer do not reuse the noise of
        // another.
        sum += amplitude * smoothNoise (x * frequency, y * frequency, seed + static_cast<std::uint32_t> (i) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
        // Not exactly 2, so the lattice lines of successive octaves do not fall on top of each
        // other.
        frequency *= 2.03f;
    }

    return sum / weight;
}

// The edges must differ, as their distance is the divisor. Outside them the result stays at 0 or
// 1; with edges 0.42 and 0.74, x = 0.58 gives 0.5.
float smoothStep (float edge0, float edge1, float x)
{
    const float t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Takes two draws, x first. Adding, dropping or swapping a draw changes what later calls on the
// same generator return.
juce::Point<float> randomPointIn (juce::Random& random, juce::Rectangle<float> area)
{
    const float x = area.getX() + random.nextFloat() * area.getWidth();
    const float y = area.getY() + random.nextFloat() * area.getHeight();
    return { x, y };
}

float randomSign (juce::Random& random) { return random.nextBool() ? 1.0f : -1.0f; }

// ---------------------------------------------------------------------------------------

Rgb rgb (std::uint32_t hex)
{
    // Reads 0xRRGGBB and ignores higher bits: 0xb08a48 gives 176, 138 and 72 over 255, about 0.69,
    // 0.54 and 0.28.
    return { static_cast<float> ((hex >> 16) & 0xffu) / 255.0f,
             static_cast<float> ((hex >> 8) & 0xffu) / 255.0f,
             static_cast<float> (hex & 0xffu) / 255.0f };
}

// t is not clamped, here or in the operators below; values outside 0..1 survive until colour()
// cuts them off.
Rgb mix (Rgb a, Rgb b, float t) { return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t }; }
Rgb operator* (Rgb c, float k) { return { c.r * k, c.g * k, c.b * k }; }
Rgb operator* (Rgb a, Rgb b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
Rgb operator+ (Rgb a, Rgb b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }

juce::Colour colour (Rgb c, float alpha)
{
    return juce::Colour (toByte (c.r), toByte (c.g), toByte (c.b), toByte (alpha));
}

// Drops the alpha, so a caller that needs it must carry it separately.
Rgb rgbOf (juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }; }

// ---------------------------------------------------------------------------------------

juce::Image blankImage (int width, int height, int scale)
{
    // The pixels are cleared to transparent. The software image type keeps them in plain memory
    // instead of a platform-specific image.
    return juce::Image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
}

void useDesignUnits (juce::Graphics& g, int scale)
{
    // The scale adds to whatever transform the context already has, so call this once, before
    // drawing; a second call would scale twice.
    if (scale != 1)
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
}

namespace
{
// The centre of pixel `i` in design units.
float unitsAt (int i, int scale) { return (static_cast<float> (i) + 0.5f) / static_cast<float> (scale); }
} // namespace

// Replaces every pixel, so it belongs before any drawing on the image. At scale 2 the first two
// pixels of a row are asked for at 0.25 and 0.75 units.
void shadePixels (juce::Image& image, int scale, const Shader& shader)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.setPixelColour (x, y, shader (unitsAt (x, scale), unitsAt (y, scale)));
}

void filterPixels (juce::Image& image, int scale, const Filter& filter)
{
    // Opened for reading too, since the filter is handed the present colour. Each pixel is read
    // just before it is replaced, so a filter sees no neighbour's result.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.setPixelColour (x, y, filter (unitsAt (x, scale), unitsAt (y, scale), pixels.getPixelColour (x, y)));
}

// Splits each pixel into a regular grid of samples; four per side lie at 0.125, 0.375, 0.625 and
// 0.875 of the pixel. The cost grows with the square of `samples`, which must be at least 1.
void shadeSmooth (juce::Image& image, int scale, const SmoothShader& shader, int samples)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const float step = 1.0f / static_cast<float> (samples);
    const float units = 1.0f / static_cast<float> (scale);
    const float count = static_cast<float> (samples * samples);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            // Average premultiplied, so transparent samples do not darken the edge.
            float r = 0, g = 0, b = 0, a = 0;

            for (int j = 0; j < samples; ++j)
            {
                for (int i = 0; i < samples; ++i)
                {
                    const auto c = shader ((static_cast<float> (x) + (static_cast<float> (i) + 0.5f) * step) * units,
                                           (static_cast<float> (y) + (static_cast<float> (j) + 0.5f) * step) * units);
                    const float alpha = c.getFloatAlpha();
                    r += c.getFloatRed() * alpha;
                    g += c.getFloatGreen() * alpha;
                    b += c.getFloatBlue() * alpha;
                    a += alpha;
                }
            }

            // Colour is divided by the summed alpha, but alpha by the sample count. If 4 of 16
            // samples are opaque red, the red stays 1.0 and the alpha is 0.25. The test for zero
            // avoids 0 / 0 where no sample hit the shape.
            pixels.setPixelColour (x, y, a <= 0.0f ? juce::Colours::transparentBlack
                                                   : juce::Colour (toByte (r / a), toByte (g / a), toByte (b / a), toByte (a / count)));
        }
    }
}

void addGrain (juce::Image& image, float amplitude, std::uint32_t seed)
{
    // Grain is a property of the picture, not of the plate: one grain per pixel at any scale.
    filterPixels (image, 1, [amplitude, seed] (float fx, float fy, juce::Colour c) {
        // At scale 1 the positions are pixel centres such as 7.5, so the cast gives back the pixel
        // index.
        const auto x = static_cast<int> (fx), y = static_cast<int> (fy);
        if (c.getAlpha() == 0)
            return c;

        // Two draws added and shifted by one lie in -1 to 1 and cluster around zero, so strong
        // grains are rare. The same n goes to all three channels, which keeps the hue. Seed + 1 is
        // used up here as well.
        const float n = (lattice (x, y, seed) + lattice (x, y, seed + 1u) - 1.0f) * amplitude / 255.0f;
        return juce::Colour (toByte (c.getFloatRed() + n), toByte (c.getFloatGreen() + n),
                             toByte (c.getFloatBlue() + n), c.getAlpha());
    });
}

float insideRoundedRect (juce::Rectangle<float> r, float corner, float x, float y)
{
    // A corner larger than half the shorter side would turn the inner box below inside out.
    corner = std::min ({ corner, r.getWidth() * 0.5f, r.getHeight() * 0.5f });
    // Measures from the box left when the corner radius is taken off each side. In a 100 x 40
    // rectangle at the origin with corner 10, the point (50, 5) gives qx = -40 and qy = 5, so
    // outside is 5 and the result 10 - 5 = 5, its depth below the top edge.
    const float qx = std::abs (x - r.getCentreX()) - (r.getWidth() * 0.5f - corner);
    const float qy = std::abs (y - r.getCentreY()) - (r.getHeight() * 0.5f - corner);
    const float outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f);
    return corner - outside;
}

// Gives a zero tilt, meaning flat, outside the outline and deeper than `width`, which must be
// above zero.
juce::Point<float> edgeTilt (juce::Rectangle<float> outline, float corner, float x, float y, float width, bool bead)
{
    const float d = insideRoundedRect (outline, corner, x, y);

    if (d < 0.0f || d > width)
        return {};

    // The distance grows fastest straight inwards, so its differences across one unit give that
    // direction, with length 1 along straight sides.
    const juce::Point<float> inward (insideRoundedRect (outline, corner, x + 0.5f, y) - insideRoundedRect (outline, corner, x - 0.5f, y),
                                     insideRoundedRect (outline, corner, x, y + 0.5f) - insideRoundedRect (outline, corner, x, y - 0.5f));
    const float t = d / width;
    // A bead's slope runs from 1 at the outline through 0 at its crest to -1 at the inner side, so
    // the two sides are lit oppositely. The plain edge goes from 1 to 0 and meets the flat top
    // without a crease.
    const float slope = bead ? std::cos (t * juce::MathConstants<float>::pi)
                             : std::cos (t * juce::MathConstants<float>::halfPi);
    // Where the height grows inwards the surface faces outwards.
    return inward * -slope;
}

float lightOn (juce::Point<float> tilt, juce::Point<float> from)
{
    // The gain of 1.2 makes slopes beyond about 0.83 towards the light reach full brightness. A
    // flat surface gives 0, the middle tone of brass and copper.
    return std::clamp ((tilt.x * from.x + tilt.y * from.y) * 1.2f, -1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------

Rgb brass (float x, float y, float light, std::uint32_t seed)
{
    const Rgb shade = rgb (0x3a2910), mid = rgb (0xb08a48), bright = rgb (0xfae6ac);
    // `light` must stay within -1 to 1, because mix would run past the end colours.
    Rgb c = light >= 0.0f ? mix (mid, bright, light) : mix (mid, shade, -light);

    // Brushing: hair-thin lines along x, each row a little brighter or darker.
    const float hair = smoothNoise (x * 0.004f, y * 1.9f, seed) - 0.5f;
    // Both noises are stretched along x: a cell of the finer one is 250 units long but only about
    // half a unit high. Together they change the brightness by at most 8 percent.
    const float sweep = smoothNoise (x * 0.03f, y * 0.6f, seed + 1u) - 0.5f;
    c = c * (1.0f + 0.11f * hair + 0.05f * sweep);

    // Tarnish: soft brown clouds where the metal has not been rubbed.
    const float cloud = fractal (x / 110.0f, y / 45.0f, seed + 2u, 5);
    // Clouds below 0.42 leave the metal bare and those above 0.74 cover it by 70 percent; 0.58
    // gives 35 percent.
    c = mix (c, c * rgb (0xa08868) * 0.72f, smoothStep (0.42f, 0.74f, cloud) * 0.7f);

    // A few dark pits.
    if (lattice (static_cast<int> (x), static_cast<int> (y), seed + 3u) > 0.996f)
        c = c * 0.6f;

    return c;
}

Rgb copper (float x, float y, float light, std::uint32_t seed)
{
    const Rgb dark = rgb (0x4a2211), mid = rgb (0xa6562f), bright = rgb (0xf4b088);
    Rgb c = light >= 0.0f ? mix (mid, bright, light) : mix (mid, dark, -light);
    c = c * (1.0f + 0.12f * (smoothNoise (x * 0.05f, y * 0.05f, seed) - 0.5f));

    // Verdigris gathers in blotches and stays dull.
    const float v = fractal (x / 40.0f, y / 40.0f, seed + 5u, 5);
    // Light moves the verdigris only between 0.5 and 1.0 of its colour, far less than the bare
    // metal under it.
    c = mix (c, rgb (0x4f8f78) * (0.75f + 0.25f * light), smoothStep (0.62f, 0.8f, v) * 0.6f);
    // Dark oxide.
    c = c * (1.0f - 0.25f * smoothStep (0.5f, 0.8f, fractal (x / 9.0f, y / 9.0f, seed + 6u, 3)));
    return c;
}

Rgb enamel (float x, float y, std::uint32_t seed)
{
    const Rgb deep = rgb (0x0f3b37), base = rgb (0x164c46), pale = rgb (0x226559);
    const float m = fractal (x / 300.0f, y / 230.0f, seed, 7);
    const float tone = smoothStep (0.22f, 0.78f, m);
    // Two ramps that meet at `base` when tone is 0.5; a tone of 0.75 is halfway from base to pale.
    Rgb c = tone < 0.5f ? mix (deep, base, tone * 2.0f) : mix (base, pale, (tone - 0.5f) * 2.0f);

    // Colour drift: some areas lean blue, some green.
    const float hue = fractal (x / 420.0f, y / 420.0f, seed + 1u, 3) - 0.5f;
    // hue lies within -0.5 to 0.5. At 0.5 red falls by 6 percent and blue rises by 8; negative
    // values do the reverse.
    c = c * Rgb { 1.0f - 0.12f * hue, 1.0f + 0.03f * hue, 1.0f + 0.16f * hue };

    // Small cloudy mottles of the firing.
    c = c * (1.0f + 0.09f * (fractal (x / 18.0f, y / 18.0f, seed + 5u, 3) - 0.5f));

    // Grime and yellowed varnish in patches.
    const float grime = fractal (x / 90.0f, y / 70.0f, seed + 2u, 5);
    c = mix (c, rgb (0x2c3324), smoothStep (0.6f, 0.82f, grime) * 0.4f);

    // Orange-peel: the fine waviness of fired enamel, catching the light from the top left.
    const auto peel = [seed] (float px, float py) {
        return smoothNoise (px / 3.5f, py / 3.5f, seed + 3u) * 0.6f + smoothNoise (px / 9.0f, py / 9.0f, seed + 6u) * 0.4f;
    };
    // Differences of the height across one unit give its slope. Where the height rises towards the
    // light the surface faces away from it, hence the minus sign in the shading.
    const float slopeX = peel (x + 0.5f, y) - peel (x - 0.5f, y);
    const float slopeY = peel (x, y + 0.5f) - peel (x, y - 0.5f);
    c = c * (1.0f - 0.25f * (slopeX * kFromTopLeft.x + slopeY * kFromTopLeft.y));
    // Dull scuffs, mostly sideways.
    const float scuff = fractal (x / 30.0f, y / 7.0f, seed + 4u, 3);
    c = mix (c, rgb (0x3a6a60), smoothStep (0.74f, 0.9f, scuff) * 0.25f);
    return c;
}

Rgb blackPlate (float x, float y, float height, std::uint32_t seed)
{
    // Its sheen varies only down the plate, so a mirrored end shows no seam.
    const float t = clamp01 (y / height);
    // `height` must be above zero. The square root spends most of the fade near the top: a quarter
    // of the way down, the colour is already halfway to the darker one.
    Rgb c = mix (rgb (0x2a2622), rgb (0x0b0a09), std::sqrt (t));
    // Sampling at a fixed x of 0 gives a whole row the same brightness.
    c = c * (1.0f + 0.18f * (smoothNoise (0.0f, y * 0.9f, seed) - 0.5f));
    c = c * (1.0f + 0.18f * (lattice (static_cast<int> (x), static_cast<int> (y), seed + 1u) - 0.5f));
    return c;
}

// ---------------------------------------------------------------------------------------

namespace
{
struct Faces
{
    std::array<juce::Typeface::Ptr, 2> faces;
    bool complete = true;
};

const Faces& loadedFaces()
{
    // Runs once, on the first call; fonts installed later in the same run are not noticed.
    static const Faces loaded = [] {
        // Loaded from their files, so that no other installed font can stand in for them.
        const char* files[] = { "DejaVuSerif-Bold.ttf", "DejaVuSerif-BoldItalic.ttf" };
        const juce::File folder ("/usr/share/fonts/truetype/dejavu");
        Faces result;

        for (size_t i = 0; i < result.faces.size(); ++i)
        {
            juce::MemoryBlock data;

            if (folder.getChildFile (files[i]).loadFileAsData (data))
                result.faces[i] = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

            // One missing or unreadable file makes the set incomplete, but a face that did load is
            // still used.
            result.complete = result.complete && result.faces[i] != nullptr;
        }

        return result;
    }();
    return loaded;
}

juce::FontOptions fontOptions (Face face)
{
    const auto& typeface = loadedFaces().faces[static_cast<size_t> (face)];

    if (typeface != nullptr)
        return juce::FontOptions (typeface);

    // The height of 10 is only a placeholder; both callers set their own.
    const int style = face == Face::serifItalic ? juce::Font::bold | juce::Font::italic : juce::Font::bold;
    return juce::FontOptions (juce::Font::getDefaultSerifFontName(), 10.0f, style);
}

// Cap height of a face as a fraction of its font height.
float capRatio (Face face)
{
    juce::GlyphArrangement glyphs;
    // Measures the ink of an H, whose flat top and bottom mark the cap height without the
    // overshoot of round letters.
    glyphs.addLineOfText (juce::Font (fontOptions (face).withHeight (100.0f)), "H", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getHeight() / 100.0f;
}
} // namespace

bool haveReferenceFonts() { return loadedFaces().complete; }

juce::Path lettering (const juce::String& text, Face face, float capHeight, float tracking)
{
    // If capitals fill 0.7 of the font height, a cap height of 14 needs a font height of 20.
    const juce::Font font (fontOptions (face).withHeight (capHeight / capRatio (face)).withKerningFactor (tracking));
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Expects a path from lettering(), with its baseline at y = 0.
juce::Path centredOn (juce::Path text, float capHeight, juce::Point<float> centre, float maxWidth)
{
    const auto bounds = text.getBounds();
    // Never widens. An empty path has width 0, and the infinite quotient then leaves the factor at
    // 1.
    const float squeeze = std::min (1.0f, maxWidth / bounds.getWidth());
    // The text is centred on x = 0 before the squeeze, so it shrinks evenly from both sides.
    // Vertically the cap height counts, not the ink, so descenders do not lift a line: with caps
    // of 14 and a centre at 50, the baseline goes to 57.
    text.applyTransform (juce::AffineTransform::translation (-bounds.getCentreX(), 0.0f)
                             .scaled (squeeze, 1.0f)
                             .translated (centre.x, centre.y + capHeight * 0.5f));
    return text;
}

void engrave (juce::Graphics& g, const juce::Path& text, juce::Colour cut, juce::Colour lip)
{
    // The order matters: the cut is filled last and leaves just a thin lip below and a soft dark
    // fringe above.
    g.setColour (lip);
    g.fillPath (text, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (cut.withMultipliedAlpha (0.35f));
    g.fillPath (text, juce::AffineTransform::translation (0.0f, -0.5f));
    g.setColour (cut);
    g.fillPath (text);
}

void emboss (juce::Graphics& g, const juce::Path& text, const juce::ColourGradient& face, float shadowAlpha)
{
    // The fainter, farther shadow goes first and the closer, darker one over it, which imitates a
    // soft edge without a blur.
    g.setColour (juce::Colours::black.withAlpha (shadowAlpha * 0.5f));
    g.fillPath (text, juce::AffineTransform::translation (1.2f, 2.0f));
    g.setColour (juce::Colours::black.withAlpha (shadowAlpha));
    g.fillPath (text, juce::AffineTransform::translation (0.6f, 1.1f));
    g.setGradientFill (face);
    g.fillPath (text);
}

// ---------------------------------------------------------------------------------------

void shadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius, juce::Point<int> offset)
{
    // Call this before filling the shape itself, or the shadow darkens it.
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
}

void slottedScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    juce::Path disc;
    disc.addEllipse (head);

    // The countersink: a dark ring the head sits in, then the head's own shadow.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (head.expanded (1.4f));
    shadow (g, disc, 0.6f, 3, { 1, 2 });

    // A radial gradient centred up and to the left of the middle, so the head looks domed and lit
    // from there.
    juce::ColourGradient dome (juce::Colour (0xfff8e6b0), centre.x - radius * 0.4f, centre.y - radius * 0.45f,
                               juce::Colour (0xff3e2b12), centre.x + radius * 0.7f, centre.y + radius * 0.9f, true);
    dome.addColour (0.35, juce::Colour (0xffc9a262));
    dome.addColour (0.7, juce::Colour (0xff7d5d2c));
    g.setGradientFill (dome);
    g.fillEllipse (head);

    // Worn patina on the head.
    g.setColour (juce::Colour (0xff5a4a2a).withAlpha (0.25f));
    g.fillEllipse (head.reduced (radius * 0.15f).translated (radius * 0.2f, radius * 0.1f));

    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.fillEllipse (juce::Rectangle<float> (radius * 0.55f, radius * 0.35f)
                       .withCentre (centre.translated (-radius * 0.4f, -radius * 0.52f)));

    // The slot is built around the origin, then turned, then moved to the centre; turning it after
    // the move would swing it around the origin instead.
    const auto turn = juce::AffineTransform::rotation (angle).translated (centre);
    juce::Path slot;
    slot.addRoundedRectangle (-radius * 0.78f, -radius * 0.13f, radius * 1.56f, radius * 0.26f, radius * 0.08f);
    g.setColour (juce::Colour (0xffe6c98a).withAlpha (0.7f));
    // The shift follows the rotation, so the lit edge lies below the slot at every angle.
    g.fillPath (slot, turn.translated (0.0f, 0.7f));
    g.setColour (juce::Colour (0xff150d05));
    g.fillPath (slot, turn);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (head, 0.8f);
}

void rivet (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (head.expanded (0.8f).translated (0.3f, 0.9f));

    // The gradient starts 0.55 radius above the centre and spans 1.65 radii, so the bottom rim,
    // 1.55 radii away, is almost at the darkest colour.
    juce::ColourGradient dome (juce::Colour (0xfffff0c4), centre.x, centre.y - radius * 0.55f,
                               juce::Colour (0xff3a2810), centre.x, centre.y + radius * 1.1f, true);
    dome.addColour (0.45, juce::Colour (0xffb58d4e));
    g.setGradientFill (dome);
    g.fillEllipse (head);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawEllipse (head, 0.6f);
}
} // namespace cvn::artwork
