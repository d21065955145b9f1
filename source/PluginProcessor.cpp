/*
 * Connects the host to the channel strip. Audio blocks, float or double, normal or bypassed, all
 * pass through run(), which takes one parameter snapshot and hands it to the strip with the
 * samples. The constructor caches a pointer to each parameter's atomic value, and readParameters()
 * depends on that having happened. Saves, restores and the editor's width share the state tree
 * under stateLock, which the audio path does not take.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "State.h"

namespace cvn
{
namespace
{
    // Becomes the root element name of saved states, which a restore checks, so changing it makes
    // existing saves unreadable.
    constexpr const char* kStateType = "CorvaneZorav";
    const juce::Identifier kEditorWidth { "editorWidth" };

    // Pulls a value a rounding step away from neutral onto it exactly: 0.00005 becomes 0.0, while
    // 0.001 passes unchanged.
    double snapToZero (double v) noexcept { return std::abs (v) < 0.0001 ? 0.0 : v; }
    double snapToOne (double v) noexcept { return std::abs (v - 1.0) < 0.0001 ? 1.0 : v; }

} // namespace

CorvaneProcessor::CorvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, kStateType, createLayout())
{
    // Same order as kParameters: value<Index>() pairs rawValues[Index] with kParameters[Index].
    // The atomics belong to apvts, so the pointers last as long as the processor.
    for (size_t i = 0; i < kParameters.size(); ++i)
    {
        rawValues[i] = apvts.getRawParameterValue (kParameters[i].id.c_str());
        // The lookup gives null for an id the layout lacks, and the audio path dereferences these
        // pointers unchecked, so table and layout must agree.
        jassert (rawValues[i] != nullptr);
    }

    bypassParameter = apvts.getParameter (kParameters[kBypass].id.c_str());
}

CorvaneProcessor::~CorvaneProcessor() = default;

const juce::String CorvaneProcessor::getName() const { return JucePlugin_Name; }

void CorvaneProcessor::prepareToPlay (double sampleRate, int)
{
    strip.prepare (sampleRate);
    setLatencySamples (ChannelStrip::kLatency);
}

void CorvaneProcessor::releaseResources() {}

void CorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { run (buffer, false); }
void CorvaneProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { run (buffer, false); }
// Host bypass still runs the strip, with the bypass flag forced on, so the engine and the block
// counter keep going.
void CorvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { run (buffer, true); }
void CorvaneProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { run (buffer, true); }

template <typename Sample>
void CorvaneProcessor::run (juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto c = juce::jmin (n, 2);

    // Channels without processed input may hold stale data. With one input and a two-channel
    // buffer, c is 1 and channel 1 is silenced. This comes before the early return so that a
    // buffer without inputs is silenced too.
    for (auto ch = c; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (n < 1 || buffer.getNumSamples() < 1)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    // Read once per block: a parameter moved during the block takes effect in the next one.
    const auto params = readParameters (bypassed);
    strip.process (channels, c, buffer.getNumSamples(), params);
    // Counts only blocks the strip has processed; empty ones returned earlier.
    blockCounter.fetch_add (1);
}

bool CorvaneProcessor::supportsDoublePrecisionProcessing() const { return true; }
double CorvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool CorvaneProcessor::acceptsMidi() const { return false; }
bool CorvaneProcessor::producesMidi() const { return false; }
void CorvaneProcessor::reset() { strip.reset(); }
juce::AudioProcessorParameter* CorvaneProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* CorvaneProcessor::createEditor() { return new CorvaneEditor (*this); }
bool CorvaneProcessor::hasEditor() const { return true; }

int CorvaneProcessor::getNumPrograms() { return 1; }
int CorvaneProcessor::getCurrentProgram() { return 0; }
void CorvaneProcessor::setCurrentProgram (int) {}
const juce::String CorvaneProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void CorvaneProcessor::changeProgramName (int, const juce::String&) {}

// Accepts mono to mono and stereo to stereo. Mono to stereo fails the equality test, and a
// disabled main pair is equal but matches neither set.
bool CorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

template <size_t Index>
double CorvaneProcessor::value() const noexcept
{
    return static_cast<double> (rawValues[Index]->load()) * kParameters[Index].engineScale();
}

// Takes no lock. Each value is loaded on its own, so a change arriving midway can show in later
// fields and not in earlier ones.
Parameters CorvaneProcessor::readParameters (bool bypassed) const noexcept
{
    Parameters p;
    p.gateThreshold = value<parameterIndex ("gate.threshold")>();
    p.gateRange = snapToZero (value<parameterIndex ("gate.range")>());
    p.gateAttack = value<parameterIndex ("gate.attack")>();
    p.gateRelease = value<parameterIndex ("gate.release")>();
    p.compThreshold = value<parameterIndex ("compressor.threshold")>();
    p.compRatio = snapToOne (value<parameterIndex ("compressor.ratio")>());
    p.compAttack = value<parameterIndex ("compressor.attack")>();
    p.compRelease = value<parameterIndex ("compressor.release")>();
    p.compKnee = value<parameterIndex ("compressor.knee")>();
    p.compMakeup = snapToZero (value<parameterIndex ("compressor.makeup")>());

    // Unlike value(), this applies no engineScale(), and its index may be computed at run time.
    auto raw = [this] (size_t index) { return static_cast<double> (rawValues[index]->load()); };

    for (size_t band = 0; band < p.eq.size(); ++band)
    {
        // Each band owns three consecutive parameters, so band 2 starts at kFirstEqParameter + 6.
        // Reordering the table would feed bands the wrong values.
        const auto first = kFirstEqParameter + band * 3;
        p.eq[band] = { raw (first), snapToZero (raw (first + 1)), raw (first + 2) };
    }

    p.harmonicsEven = value<parameterIndex ("harmonics.even")>();
    p.harmonicsOdd = value<parameterIndex ("harmonics.odd")>();
    p.harmonicsMix = snapToZero (value<parameterIndex ("harmonics.mix")>());
    p.satDrive = value<parameterIndex ("saturation.drive")>();
    p.satTone = value<parameterIndex ("saturation.tone")>();
    p.satMix = snapToZero (value<parameterIndex ("saturation.mix")>());
    p.masterLevel = snapToZero (value<parameterIndex ("master.level")>());
    // Either source is enough: the host's bypassed callback or the parameter itself, a switch held
    // as a float and split at 0.5.
    p.bypassed = bypassed || rawValues[kBypass]->load() >= 0.5f;
    return p;
}

void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    writeState (apvts, destData);
}

void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The lock is re-entrant, so a host that asks for the state on this same thread while the
    // restore notifies it does not deadlock. The result is dropped, as this callback has no way to
    // report it.
    const juce::ScopedLock lock (stateLock);
    restoreState (apvts, data, sizeInBytes);
}

juce::var CorvaneProcessor::storedEditorWidth() const
{
    const juce::ScopedLock lock (stateLock);
    // Void when no width has been stored. An int after storeEditorWidth(), but text after a
    // restore, since XML attributes come back as strings.
    return apvts.state.getProperty (kEditorWidth);
}

void CorvaneProcessor::storeEditorWidth (int width)
{
    const juce::ScopedLock lock (stateLock);
    apvts.state.setProperty (kEditorWidth, width, nullptr);
}

} // namespace cvn

// The plug-in wrapper calls this by name, so it must stay outside the namespace. The caller owns
// the new processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new cvn::CorvaneProcessor();
}
