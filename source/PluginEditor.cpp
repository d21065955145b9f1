#include "PluginEditor.h"

#include "ParameterLayout.h"
#include "ValueText.h"
#include "editor/FaceLayout.h"
#include "editor/MeterScale.h"
#include "editor/PixelCache.h"
#include "editor/Palette.h"
#include "editor/ScaleText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cvn
{
namespace
{
    constexpr int kDefaultWidth = 1152;
    constexpr int kMinWidth = 768;
    constexpr int kMaxWidth = 2304;
    constexpr const char* kTooltipSuffix = " Double-click resets, right-click to type, Cmd/Ctrl-drag for fine.";
    const auto kMasterReadoutBounds = layout::kMasterReadout;
    constexpr int kTickHz = 30;
    constexpr double kTickSeconds = 1.0 / kTickHz;
    // How often a resting editor looks for audio. Every wake costs the host a message and two
    // thread switches, more than a tick's work; at this rate the meters start moving at most a
    // fifth of a second after audio does, about as long as a needle takes to rise.
    constexpr int kRestHz = 5;

    /** The width stored in the state, made usable: a value that is not a number gives the
        default, anything else is clamped before it becomes an int. */
    int storedWidth (const juce::var& value)
    {
        const auto w = value.isVoid() ? static_cast<double> (kDefaultWidth) : static_cast<double> (value);
        return std::isnan (w) ? kDefaultWidth
                              : static_cast<int> (juce::jlimit (static_cast<double> (kMinWidth), static_cast<double> (kMaxWidth), w));
    }

    /** What a knob's readout shows while the knob is idle, and the knob's tooltip. The
        equaliser's readouts name their parameter's range instead of a caption. */
    struct Words
    {
        const char* caption; // nullptr: the range, its ends joined by `rangeSeparator`
        const char* tooltip;
        const char* rangeSeparator = nullptr;
        bool shareUnit = true;
    };

    Words knobWords (const juce::String& parameterId)
    {
        struct Entry
        {
            const char* parameterId;
            Words words;
        };

        static const Entry entries[] = {
            { "gate.threshold", { "THRESHOLD", "Level the signal must reach to open the gate." } },
            { "gate.range", { "RANGE", "How far the closed gate turns down. 0 dB switches the gate off." } },
            { "gate.attack", { "ATTACK", "How fast the gate opens." } },
            { "gate.release", { "RELEASE", "How fast the gate closes." } },
            { "compressor.threshold", { "THRESHOLD", "Level where compression starts." } },
            { "compressor.ratio", { "RATIO", "1:1 leaves the signal untouched." } },
            { "compressor.attack", { "ATTACK", "How fast gain comes down." } },
            { "compressor.release", { "RELEASE", "Recovery after single hits. Sustained compression recovers more slowly (patina)." } },
            { "compressor.knee", { "KNEE", "0 dB is a hard knee." } },
            { "compressor.makeup", { "MAKEUP", "Gain after compression." } },
            { "eq.low.freq", { nullptr, "Bell centre frequency.", " - ", false } },
            { ".freq", { nullptr, "Bell centre frequency.", " - " } },
            { ".gain", { nullptr, "Bell gain.", "  /  " } },
            { ".q", { nullptr, "Bell width: higher is narrower.", "  /  " } },
            { "harmonics.even", { "EVEN", "Second-harmonic warmth. Heard according to Mix." } },
            { "harmonics.odd", { "ODD", "Third-harmonic edge. Heard according to Mix." } },
            { "harmonics.mix", { "MIX", "Amount of generated harmonics." } },
            { "saturation.drive", { "DRIVE", "How hard the iron and valve stage is hit. Level matched." } },
            { "saturation.tone", { "TONE", "Frequency region where the saturation concentrates." } },
            { "saturation.mix", { "MIX", "Blend of saturated signal. Phase aligned." } },
        };

        // The bands share their words, which match by the identifier's end; the first match counts.
        for (const auto& entry : entries)
            if (parameterId == entry.parameterId || (entry.parameterId[0] == '.' && parameterId.endsWith (entry.parameterId)))
                return entry.words;

        jassertfalse;
        return { "", "" };
    }

    juce::String captionOf (const ParameterInfo& parameter, const Words& words)
    {
        return words.caption != nullptr ? juce::String (words.caption)
                                        : scale::rangeText (parameter, words.rangeSeparator, words.shareUnit);
    }

    bool admitsSilenceWords (const juce::String& parameterId)
    {
        const auto* parameter = findParameter (parameterId.toStdString());
        return parameter != nullptr && parameter->text == TextKind::master;
    }
} // namespace

CorvaneEditor::CorvaneEditor (CorvaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      corvaneProcessor (p),
      tooltips (*this, look, 900)
{
    setLookAndFeel (&look);

    canvas.setBounds (0, 0, kFaceWidth, kFaceHeight);
    canvas.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // A focus container hands a click on itself to its first focusable child (the bypass
    // button); a click on bare faceplate, a caption or a knob's corner must do nothing.
    canvas.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (canvas);

    backplate = std::make_unique<Backplate>();
    backplate->setInterceptsMouseClicks (false, false);
    backplate->setOpaque (true);
    backplate->setCachedComponentImage (new PixelCache (*backplate));
    backplate->setBounds (0, 0, kFaceWidth, kFaceHeight);
    canvas.addAndMakeVisible (*backplate);

    auto addKnob = [this] (const ParameterInfo& parameter)
    {
        const auto& place = layout::knobPlace (parameter.id.c_str());
        const auto words = knobWords (parameter.id.c_str());
        const auto area = layout::readoutArea (place);
        auto* readout = readouts.add (new Readout (captionOf (parameter, words), place.caption == layout::Caption::above ? 15.0f : 14.0f, false));
        // A click on a caption reaches nothing.
        readout->setInterceptsMouseClicks (false, false);
        readout->setBounds (area);
        canvas.addAndMakeVisible (readout);

        auto* knob = knobs.add (new Knob());
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setMouseDragSensitivity (280);
        knob->setSize (layout::kKnobSize, layout::kKnobSize);
        knob->setCentrePosition (place.centre);
        knob->setTooltip (juce::String (words.tooltip) + kTooltipSuffix);
        canvas.addAndMakeVisible (knob);

        bind (*knob, parameter.id.c_str(), *readout, area);
    };

    auto addFader = [this] (const ParameterInfo& parameter)
    {
        fader = std::make_unique<Fader>();
        fader->setBounds (layout::kFader);
        auto* masterReadout = readouts.add (new Readout ({}, 18.0f, true));
        masterReadout->setInterceptsMouseClicks (true, false);
        masterReadout->setBounds (kMasterReadoutBounds);
        canvas.addAndMakeVisible (*fader);
        canvas.addAndMakeVisible (masterReadout);
        bind (*fader, parameter.id.c_str(), *masterReadout, kMasterReadoutBounds);
        masterReadout->onClick = [this] { beginTextEntry (*fader, kMasterReadoutBounds); };
    };

    auto addBypassButton = [this] (const ParameterInfo& parameter)
    {
        bypassButton = std::make_unique<BypassButton>();
        bypassButton->setClickingTogglesState (true);
        bypassButton->setWantsKeyboardFocus (true);
        bypassButton->setBounds (layout::kBypass);
        bypassButton->setTitle (parameter.name.c_str());
        bypassButton->setTooltip ("Compare with the untouched, time-aligned input.");
        canvas.addAndMakeVisible (*bypassButton);
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (corvaneProcessor.apvts, parameter.id.c_str(),
                                                                                                   *bypassButton);
    };

    // One control per parameter, in the order hosts list them (which is also the focus order):
    // a knob for each ranged value, the fader for the master level, the button for the bypass.
    for (const auto& parameter : kParameters)
    {
        switch (parameter.mapping)
        {
            case Mapping::fader: addFader (parameter); break;
            case Mapping::toggle: addBypassButton (parameter); break;
            case Mapping::linear:
            case Mapping::logarithmic:
            case Mapping::skewed: addKnob (parameter); break;
        }
    }

    inputVu = std::make_unique<VuMeter> (-148.0f);
    reductionVu = std::make_unique<VuMeter> (-145.0f);
    inputVu->setBounds (layout::kInputMeter);
    reductionVu->setBounds (layout::kReductionMeter);
    canvas.addAndMakeVisible (*inputVu);
    canvas.addAndMakeVisible (*reductionVu);

    levelMeters = std::make_unique<LevelMeters>();
    levelMeters->setBounds (layout::kLevelMeters);
    canvas.addAndMakeVisible (*levelMeters);

    gateLamp = std::make_unique<GateLamp>();
    gateLamp->setBounds (layout::kGateLamp);
    canvas.addAndMakeVisible (*gateLamp);

    const auto width = storedWidth (corvaneProcessor.storedEditorWidth());
    // The framework's own corner keeps one size at every scale; this one grows with the window.
    setResizable (true, false);
    setResizeLimits (kMinWidth, kMinWidth * 2 / 3, kMaxWidth, kMaxWidth * 2 / 3);
    getConstrainer()->setFixedAspectRatio (1.5);
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, getConstrainer());
    resizer->setAlwaysOnTop (true);
    addAndMakeVisible (*resizer);
    sizeRestored = true;
    setSize (width, juce::roundToInt (width * static_cast<double> (kFaceHeight) / kFaceWidth));
    // setSize does not call resized when the limits above already gave the window this size,
    // and opening the window must always write the clamped width back.
    saveWidth();

    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimerHz (kTickHz);
}

CorvaneEditor::~CorvaneEditor()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (entry != nullptr)
    {
        // Its destruction takes the focus away; nothing may be posted or committed for it.
        entry->onFocusLost = nullptr;
        entry.reset();
    }

    // Attachments go while every slider they watch still exists.
    attachments.clear();
    setLookAndFeel (nullptr);
}

void CorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (kInk);
}

void CorvaneEditor::resized()
{
    if (getWidth() > 0)
    {
        look.scale = static_cast<float> (getWidth()) / static_cast<float> (kFaceWidth);
        canvas.setTransform (juce::AffineTransform::scale (look.scale));
    }

    if (resizer != nullptr)
    {
        const auto side = look.resizerSize();
        resizer->setBounds (getWidth() - side, getHeight() - side, side, side);
    }

    if (sizeRestored)
        saveWidth();
}

void CorvaneEditor::saveWidth()
{
    corvaneProcessor.storeEditorWidth (getWidth());
}

void CorvaneEditor::timerCallback()
{
    // A fixed step: the ballistics are defined per tick, whatever time really passed. Only a
    // resting editor slows down, so no ballistic ever runs slow.
    const auto moving = refreshMeters (kTickSeconds);

    // What the tick changed is painted now rather than on the window's next frame: a wake of
    // the message thread saved for every tick.
    if (auto* peer = getPeer(); peer != nullptr && moving)
        peer->performAnyPendingRepaintsNow();

    const auto hz = moving ? kTickHz : kRestHz;

    if (getTimerInterval() != 1000 / hz)
        startTimerHz (hz);
}

void CorvaneEditor::bind (ControlSlider& slider, const juce::String& parameterId, Readout& readout,
                          juce::Rectangle<int> area)
{
    auto* parameter = corvaneProcessor.apvts.getParameter (parameterId);
    slider.setComponentID (parameterId);
    slider.setName (parameter->getName (64));
    slider.setTitle (parameter->getName (64));
    slider.readout = &readout;
    readout.slider = &slider;
    attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (corvaneProcessor.apvts, parameterId, slider));
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    slider.onTextEntry = [this, &slider, area] { beginTextEntry (slider, area); };
    slider.onContextMenu = [this, &slider, parameterId, area] { showContextMenu (slider, parameterId, area); };
}

//==============================================================================
void CorvaneEditor::beginTextEntry (juce::Slider& slider, juce::Rectangle<int> area)
{
    endTextEntry (false);
    entrySlider = &slider;
    entry = std::make_unique<ValueField>();

    const auto w = std::max (area.getWidth(), 96);
    entry->setBounds (area.getX() + (area.getWidth() - w) / 2, area.getY() + (area.getHeight() - 28) / 2, w, 28);
    entry->setText (slider.getTextFromValue (slider.getValue()), false);

    // The field is never closed inside one of its own callbacks: each posts the close. Return
    // and Escape hand the keys back to the control; a focus that moved on stays where it went.
    auto& field = *entry;
    field.onReturnKey = [this, &field] { postEndTextEntry (field, true, true); };
    field.onEscapeKey = [this, &field] { postEndTextEntry (field, false, true); };
    field.onFocusLost = [this, &field] { postEndTextEntry (field, true, false); };

    canvas.addAndMakeVisible (*entry);
    entry->grabKeyboardFocus();
}

void CorvaneEditor::globalFocusChanged (juce::Component*)
{
    // A window may hand the focus back to the component it remembers (a menu closing, the host
    // giving the window the focus again) without telling the field it lost it. A field that was
    // never told keeps the keys until the user moves on.
    if (entry != nullptr && ! entry->hasLostFocus() && ! entry->hasKeyboardFocus (false) && entry->isShowing())
        entry->grabKeyboardFocus();
}

void CorvaneEditor::postEndTextEntry (juce::TextEditor& field, bool commit, bool refocus)
{
    // The message names its field: one that arrives after its field has gone (closed, or
    // replaced by a newer one) must not close whatever field happens to be open by then.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<CorvaneEditor> (this),
                                      safeField = juce::Component::SafePointer<juce::TextEditor> (&field), commit, refocus]
    {
        if (editor != nullptr && safeField != nullptr && editor->entry.get() == safeField.getComponent())
            editor->closeTextEntry (commit, refocus);
    });
}

void CorvaneEditor::endTextEntry (bool commit)
{
    closeTextEntry (commit, false);
}

void CorvaneEditor::closeTextEntry (bool commit, bool refocus)
{
    if (entry == nullptr)
        return;

    auto field = std::move (entry);
    auto* slider = std::exchange (entrySlider, nullptr);
    field->onFocusLost = nullptr;

    const auto typed = field->getText().trim();

    if (commit && slider != nullptr && text::isEntry (typed, admitsSilenceWords (slider->getComponentID())))
        slider->setValue (slider->getValueFromText (typed), juce::sendNotificationSync);

    // Before the field goes, so that the focus passes straight to the control.
    if (refocus && slider != nullptr && field->hasKeyboardFocus (false))
        slider->grabKeyboardFocus();

    field.reset();
}

//==============================================================================
juce::PopupMenu CorvaneEditor::createContextMenu (juce::Slider& slider, const juce::String& parameterId,
                                                  juce::Rectangle<int> area)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    juce::Component::SafePointer<juce::Slider> safeSlider (&slider);
    juce::Component::SafePointer<CorvaneEditor> safeEditor (this);

    menu.addItem ("Type a value...", [safeEditor, safeSlider, area]
    {
        if (safeEditor != nullptr && safeSlider != nullptr)
            safeEditor->beginTextEntry (*safeSlider, area);
    });

    menu.addItem ("Reset to default", [safeSlider]
    {
        if (safeSlider != nullptr)
            safeSlider->setValue (safeSlider->getDoubleClickReturnValue(), juce::sendNotificationSync);
    });

    if (auto* context = getHostContext())
    {
        if (auto hostMenu = context->getContextMenuForParameter (corvaneProcessor.apvts.getParameter (parameterId)))
        {
            const auto items = hostMenu->getEquivalentPopupMenu();

            // A host that offers nothing for the parameter leaves no dangling separator.
            if (items.getNumItems() > 0)
            {
                menu.addSeparator();

                for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
                    menu.addItem (it.getItem());
            }
        }
    }

    return menu;
}

void CorvaneEditor::showContextMenu (juce::Slider& slider, const juce::String& parameterId, juce::Rectangle<int> area)
{
    createContextMenu (slider, parameterId, area)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&slider));
}

//==============================================================================
bool CorvaneEditor::refreshMeters (double dt)
{
    auto& strip = corvaneProcessor.strip;

    // Liveness: the counter is only ever compared, so wrapping does not matter.
    const auto count = corvaneProcessor.blockCounter.load();
    bool live = true;

    if (count == lastBlockCount)
    {
        staleSeconds += dt;
        live = staleSeconds < 0.25;
    }
    else
    {
        staleSeconds = 0.0;
        lastBlockCount = count;
    }

    auto changed = false;
    const auto inputAngle = vuNeedleAngle (live ? strip.inputVuDb.load() : -60.0f);

    if (std::abs (inputAngle - inputVu->needleAngle) > 0.05f)
    {
        inputVu->moveNeedle (inputAngle);
        changed = true;
    }

    // Every maximum the engine raised since the last tick is taken exactly once.
    auto reduction = strip.gainReductionDb.exchange (0.0f);

    if (! live)
        reduction = 0.0f;

    reductionHeld = std::max (static_cast<float> (std::exp (-dt / 0.08)) * reductionHeld, reduction);
    const auto reductionAngle = reductionNeedleAngle (reductionHeld);

    if (std::abs (reductionAngle - reductionVu->needleAngle) > 0.05f)
    {
        reductionVu->moveNeedle (reductionAngle);
        changed = true;
    }

    const auto peakLeft = strip.peakLeft.exchange (0.0f);
    const auto peakRight = strip.peakRight.exchange (0.0f);
    changed = levelMeters->update (peakLeft, peakRight, dt) || changed;

    const auto open = live && strip.gateOpen.load();

    if (open != gateLamp->isOpen)
    {
        gateLamp->isOpen = open;
        gateLamp->repaint();
        changed = true;
    }

    // At rest: no audio, nothing moved, and no bar lit that could still fall or be held.
    return live || changed || ! levelMeters->isDark();
}

} // namespace cvn
