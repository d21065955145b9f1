/*
 * Draws a one-line progress bar that is redrawn in place: update prints it at most ten times a
 * second, and finish blanks it so that later messages start on an empty line.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace cvn::render
{

/** A bar on standard error, only on a terminal and only once a render has taken a second. */
class ProgressBar
{
public:
    void update (double fraction)
    {
        if (! enabled)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - started < std::chrono::seconds (1) || now - lastDrawn < std::chrono::milliseconds (100))
            return;
        lastDrawn = now;
        // `fraction` is expected in 0..1: 0.5 gives 20 marks and 20 dots.
        const auto filled = static_cast<int> (fraction * kWidth);
        std::fprintf (stderr, "\rrendering [%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                      juce::String::repeatedString (".", kWidth - filled).toRawUTF8(), static_cast<int> (fraction * 100.0));
        std::fflush (stderr);
        drawn = true;
    }

    void finish()
    {
        // The bar's line is 57 characters wide (11 + 40 + 2 + 4), so 60 spaces cover it.
        if (drawn)
            std::fprintf (stderr, "\r%s\r", juce::String::repeatedString (" ", kWidth + 20).toRawUTF8());
        drawn = false;
    }

private:
    static constexpr int kWidth = 40;
    bool enabled = isatty (STDERR_FILENO) != 0;
    bool drawn = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn {};
};

} // namespace cvn::render
