/*
 * Turns the figures measured during a render, together with the facts about its format, into a
 * block of aligned text lines. Levels arrive as linear gains and pass through one decibel
 * formatter, so input and output read alike. Nothing is printed here; the caller receives the
 * string.
 */
#include "Report.h"

namespace cvn::render
{
namespace
{
    juce::String dbfs (double linear)
    {
        // Written as a negated comparison so that NaN takes this branch along with zero and
        // negative values.
        if (! (linear > 0.0))
            return "-inf dBFS";
        // The floor of -1000 dB replaces JUCE's default of -100, so very quiet levels keep their
        // real figure; 0.5 gives -6.0 dBFS.
        return juce::String (juce::Decibels::gainToDecibels (linear, -1000.0), 1) + " dBFS";
    }

    juce::String levels (const Levels& l) { return "peak " + dbfs (l.peak) + ", RMS " + dbfs (l.rms()); }
} // namespace

juce::String reportText (const RenderStats& stats, const ReportFacts& facts)
{
    const auto seconds = static_cast<double> (facts.frames) / facts.sampleRate;
    const auto channels = facts.channels == 1 ? "mono" : "stereo";
    const auto format = facts.bits == 32 ? juce::String ("32-bit float") : juce::String (facts.bits) + "-bit";
    const auto alignment = facts.keepLatency ? "latency of " + juce::String (stats.latencySamples) + " samples kept"
                                             : juce::String ("aligned with the input");
    // Audio time over processing time: 10 s rendered in 0.05 s is 200x. Zero stands in when no
    // time was measured, avoiding a division by zero.
    const auto rtf = stats.processingSeconds > 0.0 ? seconds / stats.processingSeconds : 0.0;

    juce::String text;
    text << "  audio           " << juce::String (seconds, 3) << " s, " << channels << ", " << juce::String (facts.sampleRate, 0)
         << " Hz, " << format << ", " << alignment << "\n"
         << "  input           " << levels (stats.input) << "\n"
         << "  output          " << levels (stats.output) << "\n"
         << "  gain reduction  " << juce::String (stats.deepestReductionDb, 1) << " dB at the deepest\n"
         << "  gate closed     " << juce::String (stats.gateClosedSeconds, 2) << " s"
         << (facts.gateRangeDb > 0.0f ? "" : " (gate range 0 dB: nothing attenuated)") << "\n"
         << "  speed           " << juce::String (std::llround (rtf)) << "x real time ("
         << juce::String (stats.processingSeconds, 3) << " s)\n";
    return text;
}

} // namespace cvn::render
