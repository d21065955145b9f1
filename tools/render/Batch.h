#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace cvn::render
{

/** The WAV and AIFF files directly in `folder`, by name; hidden files left out. */
std::vector<juce::File> audioFilesIn (const juce::File& folder);

/** Cores this process may run on. */
int availableCores();

/** Runs `work (i)` for every i below `count` on `jobs` threads, each taking the next index as
    it becomes free, and returns when all are done. */
void runInParallel (size_t count, int jobs, const std::function<void (size_t)>& work);

} // namespace cvn::render
