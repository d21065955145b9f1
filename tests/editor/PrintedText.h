#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cvn::test
{

/** A software renderer that keeps, for every run of glyphs it draws, the font and the pixels
    the run changed: the ink as painted, shadows and all. */
struct TextRecorder final : juce::LowLevelGraphicsSoftwareRenderer
{
    struct Run
    {
        juce::Font font;
        std::vector<juce::uint16> glyphs;
        std::vector<int> ink; // pixel indices y * width + x, ascending
        juce::Rectangle<int> bounds;
    };

    explicit TextRecorder (const juce::Image& target) : LowLevelGraphicsSoftwareRenderer (target), image (target) {}

    void drawGlyphs (juce::Span<const juce::uint16> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override
    {
        const auto before = image.createCopy();
        LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphs, positions, transform);

        Run run { getFont(), { glyphs.begin(), glyphs.end() }, {}, {} };
        const juce::Image::BitmapData was (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData now (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < now.height; ++y)
        {
            if (std::memcmp (was.getLinePointer (y), now.getLinePointer (y), static_cast<size_t> (now.lineStride)) == 0)
                continue;

            for (int x = 0; x < now.width; ++x)
            {
                if (std::memcmp (was.getPixelPointer (x, y), now.getPixelPointer (x, y), static_cast<size_t> (now.pixelStride)) != 0)
                {
                    run.ink.push_back (y * now.width + x);
                    run.bounds = run.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                      : run.bounds.getUnion ({ x, y, 1, 1 });
                }
            }
        }

        runs.push_back (std::move (run));
    }

    juce::Image image;
    std::vector<Run> runs;
};

/** One printed label: a run of glyphs together with the shadow drawn just before it (the same
    glyphs again), as one patch of ink. */
struct Label
{
    juce::String text;
    std::vector<int> ink;
    juce::Rectangle<int> bounds;
};

/** The text of `glyphs` in `font`, for messages; glyphs of other characters show as '?'. */
inline juce::String textOf (const juce::Font& font, const std::vector<juce::uint16>& glyphs)
{
    juce::String text;
    const auto typeface = font.getTypefacePtr();

    for (const auto glyph : glyphs)
    {
        juce::juce_wchar found = '?';

        for (juce::juce_wchar c = 32; c < 127 && typeface != nullptr; ++c)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (font.getMetricsKind(), juce::String::charToString (c), numbers, offsets);

            if (numbers.size() == 1 && numbers[0] == glyph)
            {
                found = c;
                break;
            }
        }

        text += juce::String::charToString (found);
    }

    return text;
}

inline std::vector<Label> labelsOf (const std::vector<TextRecorder::Run>& runs)
{
    std::vector<Label> labels;

    for (size_t i = 0; i < runs.size(); ++i)
    {
        Label label { textOf (runs[i].font, runs[i].glyphs), runs[i].ink, runs[i].bounds };

        if (i + 1 < runs.size() && runs[i + 1].glyphs == runs[i].glyphs)
        {
            ++i;
            std::vector<int> both;
            std::set_union (label.ink.begin(), label.ink.end(), runs[i].ink.begin(), runs[i].ink.end(), std::back_inserter (both));
            label.ink = std::move (both);
            label.bounds = label.bounds.getUnion (runs[i].bounds);
        }

        labels.push_back (std::move (label));
    }

    return labels;
}

/** Whether any pixel of `a` lies within `clearance` pixels (horizontally and vertically) of a
    pixel of `b` in an image `width` pixels wide; a clearance of 0 asks whether they share one. */
inline bool closerThan (const Label& a, const Label& b, int clearance, int width)
{
    if (! a.bounds.expanded (clearance).intersects (b.bounds))
        return false;

    for (const auto index : a.ink)
    {
        const auto x = index % width, y = index / width;

        for (int dy = -clearance; dy <= clearance; ++dy)
            for (int dx = -clearance; dx <= clearance; ++dx)
                if (x + dx >= 0 && x + dx < width && std::binary_search (b.ink.begin(), b.ink.end(), (y + dy) * width + x + dx))
                    return true;
    }

    return false;
}

} // namespace cvn::test
