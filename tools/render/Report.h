#pragma once

#include "OfflineRender.h"

namespace cvn::render
{

/** What --report prints about one render, a line per fact, each indented by two spaces. */
struct ReportFacts
{
    juce::int64 frames = 0;
    int channels = 2;
    double sampleRate = 48000.0;
    int bits = 32;
    bool keepLatency = false;
    float gateRangeDb = 0.0f;
};

juce::String reportText (const RenderStats& stats, const ReportFacts& facts);

} // namespace cvn::render
