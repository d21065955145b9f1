#pragma once

#include "PluginProcessor.h"
#include "editor/Backplate.h"
#include "editor/BypassButton.h"
#include "editor/FaceLayout.h"
#include "editor/ControlSlider.h"
#include "editor/EditorLook.h"
#include "editor/LevelMeters.h"
#include "editor/Readout.h"
#include "editor/Tooltips.h"
#include "editor/ValueField.h"
#include "editor/VuMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace cvn
{

/** The plug-in window: one 1536 x 1024 faceplate laid out once and scaled as a whole to the window.

    The children are public so that tests can reach them; everything else goes through the
    parameters and the processor's published meter values. */
class CorvaneEditor final : public juce::AudioProcessorEditor,
                            public juce::Timer,
                            private juce::FocusChangeListener
{
public:
    explicit CorvaneEditor (CorvaneProcessor&);
    ~CorvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Opens the value-entry field for `slider` over `area` (faceplate pixels), closing any open one unapplied. */
    void beginTextEntry (juce::Slider& slider, juce::Rectangle<int> area);

    /** Closes the open field, first applying its text when `commit` is set and the text is acceptable. */
    void endTextEntry (bool commit);

    /** Builds and shows the control's context menu at the control. */
    void showContextMenu (juce::Slider& slider, const juce::String& parameterId, juce::Rectangle<int> area);

    /** The menu that showContextMenu shows: the two own items, then the host's items for the parameter. */
    juce::PopupMenu createContextMenu (juce::Slider& slider, const juce::String& parameterId, juce::Rectangle<int> area);

    /** One meter tick of `dt` seconds. Returns false once the meters rest: no audio arriving,
        nothing moved, nothing lit. */
    bool refreshMeters (double dt);

    static constexpr int kFaceWidth = layout::kWidth;
    static constexpr int kFaceHeight = layout::kHeight;

    // First in, last out: every child below draws with it.
    EditorLook look;
    CorvaneProcessor& corvaneProcessor; // the base class keeps it as a plain AudioProcessor
    juce::Component canvas;
    std::unique_ptr<Backplate> backplate;
    juce::OwnedArray<Readout> readouts;
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    std::unique_ptr<Fader> fader;
    std::unique_ptr<BypassButton> bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<VuMeter> inputVu;
    std::unique_ptr<VuMeter> reductionVu;
    std::unique_ptr<LevelMeters> levelMeters;
    std::unique_ptr<GateLamp> gateLamp;
    std::unique_ptr<ValueField> entry;
    juce::Slider* entrySlider = nullptr;
    Tooltips tooltips;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    int lastBlockCount = 0;
    double staleSeconds = 0.0;
    float reductionHeld = 0.0f;
    bool sizeRestored = false;

private:
    void bind (ControlSlider& slider, const juce::String& parameterId, Readout& readout, juce::Rectangle<int> area);
    void postEndTextEntry (juce::TextEditor& field, bool commit, bool refocus);
    void closeTextEntry (bool commit, bool refocus);
    void globalFocusChanged (juce::Component* focused) override;
    void saveWidth();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
};

} // namespace cvn
