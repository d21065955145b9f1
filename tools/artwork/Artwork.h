#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

// The editor's artwork, painted procedurally. The tool corvane-artwork writes these images
// into resources/, from where they are compiled into the plug-in.
namespace cvn::artwork
{
struct Resource
{
    std::string fileName;
    int width; // in pixels
    int height;
    std::function<juce::Image()> paint;
};

// The images in file-name order, which is also the order of the compiled-in tables.
const std::vector<Resource>& resources();

// An image as an 8-bit-per-channel RGBA PNG.
juce::MemoryBlock encodePng (const juce::Image& image);
} // namespace cvn::artwork
