/*
 * Finds the audio files of a folder and spreads numbered pieces of work over threads.
 */
#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>

namespace cvn::render
{

std::vector<juce::File> audioFilesIn (const juce::File& folder)
{
    // Extensions in capitals too, as recorders often write them.
    const juce::StringArray extensions { ".wav", ".wave", ".aif", ".aiff" };
    std::vector<juce::File> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*",
                                                juce::File::FollowSymlinks::yes))
        if (extensions.contains (f.getFileExtension().toLowerCase()))
            files.push_back (f);
    std::sort (files.begin(), files.end(), [] (const auto& x, const auto& y) { return x.getFileName() < y.getFileName(); });
    return files;
}

int availableCores()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        return juce::jmax (1, CPU_COUNT (&set));
    // Reached when the affinity call fails; hardware_concurrency may return 0 when it cannot tell,
    // hence the floor of 1.
    return juce::jmax (1, static_cast<int> (std::thread::hardware_concurrency()));
}

void runInParallel (size_t count, int jobs, const std::function<void (size_t)>& work)
{
    std::atomic<size_t> next { 0 };
    const auto worker = [&]
    {
        // Each index is claimed atomically, so none runs twice; the counter ends beyond `count`,
        // which stops every worker.
        for (auto i = next++; i < count; i = next++)
            work (i);
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 8 jobs for 3 items start 2 threads.
    for (int t = 1; t < jobs && static_cast<size_t> (t) < count; ++t)
        threads.emplace_back (worker);
    worker();
    for (auto& t : threads)
        t.join();
}

} // namespace cvn::render
