#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvn
{

/** A component's whole picture kept at the window's pixel size, for a component that never
    changes while the window is shown (the faceplate under every control).

    It paints like the framework's own buffered image, with two differences that matter for a
    window repainted many times a second in small pieces: only the part of the picture inside
    the area being painted is copied (the renderer clips a copy line by line, so the whole
    picture through a small clip costs in proportion to its height), and an opaque component's
    picture is copied rather than blended. */
class PixelCache final : public juce::CachedComponentImage
{
public:
    explicit PixelCache (juce::Component& owner);
    ~PixelCache() override;

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** How many times the picture was painted afresh. */
    int renders = 0;

private:
    /** Picture pixels per component unit, across and down. */
    float xPixels() const;
    float yPixels() const;

    juce::Component& owner;
    juce::Image image;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelCache)
};

} // namespace cvn
