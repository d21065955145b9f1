#include "PluginEditor.h"

#include "ParameterLayout.h"
#include "ValueText.h"
#include "editor/MeterScale.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace cvn
{
namespace
{
    constexpr const char* kWidthProperty = "editorWidth";
    constexpr int kDefaultWidth = 1152;
    constexpr int kMinWidth = 768;
    constexpr int kMaxWidth = 2304;
    constexpr const char* kMasterId = "master.level";
    constexpr const char* kTooltipSuffix = " Double-click resets, right-click to type, Cmd/Ctrl-drag for fine.";
    const juce::Rectangle<int> kMasterReadoutBounds { 1374, 898, 110, 28 };
    constexpr double kTickSeconds = 1.0 / 30.0;

    /** The width stored in the state, made usable: a value that is not a number gives the
        default, anything else is clamped before it becomes an int. */
    int storedWidth (const juce::var& value)
    {
        const auto w = value.isVoid() ? static_cast<double> (kDefaultWidth) : static_cast<double> (value);
        return std::isnan (w) ? kDefaultWidth
                              : static_cast<int> (juce::jlimit (static_cast<double> (kMinWidth), static_cast<double> (kMaxWidth), w));
    }
} // namespace

CorvaneEditor::CorvaneEditor (CorvaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltips (this, 900)
{
    canvas.setBounds (0, 0, kFaceWidth, kFaceHeight);
    canvas.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // A focus container hands a click on itself to its first focusable child (the bypass
    // button); a click on bare faceplate, a caption or a knob's corner must do nothing.
    canvas.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (canvas);

    backplate = std::make_unique<Backplate>();
    backplate->setInterceptsMouseClicks (false, false);
    backplate->setBufferedToImage (true);
    backplate->setBounds (0, 0, kFaceWidth, kFaceHeight);
    canvas.addAndMakeVisible (*backplate);

    struct Spec
    {
        const char* parameterId;
        juce::Point<int> centre;
        juce::Rectangle<int> readoutBounds;
        const char* caption;
        float fontHeight;
        const char* tooltip;
    };

    // Readouts of the gate, compressor and colour rows sit 62 pixels above the knob's centre.
    auto above = [] (const char* id, int x, int y, const char* caption, const char* tooltip) {
        return Spec { id, { x, y }, { x - 52, y - 62, 104, 20 }, caption, 15.0f, tooltip };
    };

    std::vector<Spec> specs {
        above ("gate.threshold", 113, 395, "THRESHOLD", "Level the signal must reach to open the gate."),
        above ("gate.range", 235, 395, "RANGE", "How far the closed gate turns down. 0 dB switches the gate off."),
        above ("gate.attack", 358, 395, "ATTACK", "How fast the gate opens."),
        above ("gate.release", 482, 395, "RELEASE", "How fast the gate closes."),
        above ("compressor.threshold", 620, 396, "THRESHOLD", "Level where compression starts."),
        above ("compressor.ratio", 738, 396, "RATIO", "1:1 leaves the signal untouched."),
        above ("compressor.attack", 839, 396, "ATTACK", "How fast gain comes down."),
        above ("compressor.release", 942, 396, "RELEASE",
               "Recovery after single hits. Sustained compression recovers more slowly (patina)."),
        above ("compressor.knee", 1043, 396, "KNEE", "0 dB is a hard knee."),
        above ("compressor.makeup", 1146, 396, "MAKEUP", "Gain after compression."),
    };

    static const char* const eqIds[] = {
        "eq.low.freq", "eq.low.gain", "eq.low.q",
        "eq.low_mid.freq", "eq.low_mid.gain", "eq.low_mid.q",
        "eq.high_mid.freq", "eq.high_mid.gain", "eq.high_mid.q",
        "eq.high.freq", "eq.high.gain", "eq.high.q",
    };
    static const char* const ranges[] = { "20 Hz - 250 Hz", "250 Hz - 1.2 kHz", "1.2 - 6.0 kHz", "6.0 - 20 kHz" };
    static const int columns[] = { 169, 450, 735, 1019 };

    // Equaliser readouts stand right of the knob, vertically centred on it.
    for (size_t b = 0; b < 4; ++b)
    {
        const auto x = columns[b];
        specs.push_back ({ eqIds[3 * b], { x, 601 }, { x + 42, 590, 122, 22 }, ranges[b], 14.0f, "Bell centre frequency." });
        specs.push_back ({ eqIds[3 * b + 1], { x, 674 }, { x + 42, 663, 122, 22 }, "-18  /  +18 dB", 14.0f, "Bell gain." });
        specs.push_back ({ eqIds[3 * b + 2], { x, 746 }, { x + 42, 735, 122, 22 }, "0.3  /  10", 14.0f,
                           "Bell width: higher is narrower." });
    }

    specs.push_back (above ("harmonics.even", 175, 925, "EVEN", "Second-harmonic warmth. Heard according to Mix."));
    specs.push_back (above ("harmonics.odd", 307, 925, "ODD", "Third-harmonic edge. Heard according to Mix."));
    specs.push_back (above ("harmonics.mix", 441, 925, "MIX", "Amount of generated harmonics."));
    specs.push_back (above ("saturation.drive", 779, 925, "DRIVE", "How hard the iron and valve stage is hit. Level matched."));
    specs.push_back (above ("saturation.tone", 921, 925, "TONE", "Frequency region where the saturation concentrates."));
    specs.push_back (above ("saturation.mix", 1064, 925, "MIX", "Blend of saturated signal. Phase aligned."));

    for (const auto& spec : specs)
    {
        auto* readout = readouts.add (new Readout (spec.caption, spec.fontHeight, false));
        // A click on a caption reaches nothing.
        readout->setInterceptsMouseClicks (false, false);
        readout->setBounds (spec.readoutBounds);
        canvas.addAndMakeVisible (readout);

        auto* knob = knobs.add (new Knob());
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setMouseDragSensitivity (280);
        knob->setSize (72, 72);
        knob->setCentrePosition (spec.centre);
        knob->setTooltip (juce::String (spec.tooltip) + kTooltipSuffix);
        canvas.addAndMakeVisible (knob);

        bind (*knob, spec.parameterId, *readout, spec.readoutBounds);
    }

    fader = std::make_unique<Fader>();
    fader->setBounds (1362, 236, 83, 645);
    auto* masterReadout = readouts.add (new Readout ({}, 18.0f, true));
    masterReadout->setInterceptsMouseClicks (true, false);
    masterReadout->setBounds (kMasterReadoutBounds);
    canvas.addAndMakeVisible (*fader);
    canvas.addAndMakeVisible (masterReadout);
    bind (*fader, kMasterId, *masterReadout, kMasterReadoutBounds);
    masterReadout->onClick = [this] { beginTextEntry (*fader, kMasterReadoutBounds); };

    bypassButton = std::make_unique<BypassButton>();
    bypassButton->setClickingTogglesState (true);
    bypassButton->setWantsKeyboardFocus (true);
    bypassButton->setBounds (1285, 7, 222, 65);
    bypassButton->setTitle ("Bypass");
    bypassButton->setTooltip ("Compare with the untouched, time-aligned input.");
    canvas.addAndMakeVisible (*bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.apvts, "bypass",
                                                                                               *bypassButton);

    inputVu = std::make_unique<VuMeter> (-148.0f);
    reductionVu = std::make_unique<VuMeter> (-145.0f);
    inputVu->setBounds (192, 75, 420, 192);
    reductionVu->setBounds (700, 75, 420, 192);
    canvas.addAndMakeVisible (*inputVu);
    canvas.addAndMakeVisible (*reductionVu);

    levelMeters = std::make_unique<LevelMeters>();
    levelMeters->setBounds (1214, 215, 130, 745);
    canvas.addAndMakeVisible (*levelMeters);

    gateLamp = std::make_unique<GateLamp>();
    gateLamp->setBounds (420, 280, 42, 38);
    canvas.addAndMakeVisible (*gateLamp);

    const auto width = storedWidth (processor.apvts.state.getProperty (kWidthProperty));
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinWidth * 2 / 3, kMaxWidth, kMaxWidth * 2 / 3);
    getConstrainer()->setFixedAspectRatio (1.5);
    sizeRestored = true;
    setSize (width, juce::roundToInt (width * static_cast<double> (kFaceHeight) / kFaceWidth));
    // setSize does not call resized when the limits above already gave the window this size,
    // and opening the window must always write the clamped width back.
    saveWidth();

    startTimerHz (30);
}

CorvaneEditor::~CorvaneEditor()
{
    stopTimer();

    if (entry != nullptr)
    {
        // Its destruction takes the focus away; nothing may be posted or committed for it.
        entry->onFocusLost = nullptr;
        entry.reset();
    }

    // Attachments go while every slider they watch still exists.
    attachments.clear();
}

void CorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (kInk);
}

void CorvaneEditor::resized()
{
    if (getWidth() > 0)
        canvas.setTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (kFaceWidth)));

    if (sizeRestored)
        saveWidth();
}

void CorvaneEditor::saveWidth()
{
    processor.apvts.state.setProperty (kWidthProperty, getWidth(), nullptr);
}

void CorvaneEditor::timerCallback()
{
    // A fixed step: the ballistics are defined per tick, whatever time really passed.
    refreshMeters (kTickSeconds);
}

void CorvaneEditor::bind (ControlSlider& slider, const juce::String& parameterId, Readout& readout,
                          juce::Rectangle<int> area)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    slider.setComponentID (parameterId);
    slider.setName (parameter->getName (64));
    slider.setTitle (parameter->getName (64));
    slider.readout = &readout;
    readout.slider = &slider;
    attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processor.apvts, parameterId, slider));
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    slider.onTextEntry = [this, &slider, area] { beginTextEntry (slider, area); };
    slider.onContextMenu = [this, &slider, parameterId, area] { showContextMenu (slider, parameterId, area); };
}

//==============================================================================
void CorvaneEditor::beginTextEntry (juce::Slider& slider, juce::Rectangle<int> area)
{
    endTextEntry (false);
    entrySlider = &slider;
    entry = std::make_unique<juce::TextEditor> (juce::String(), static_cast<juce::juce_wchar> (0));

    const auto w = std::max (area.getWidth(), 96);
    entry->setBounds (area.getX() + (area.getWidth() - w) / 2, area.getY() + (area.getHeight() - 28) / 2, w, 28);
    entry->setFont (serif (18.0f, true));
    entry->setJustification (juce::Justification::centred);
    entry->setColour (juce::TextEditor::backgroundColourId, kInk);
    entry->setColour (juce::TextEditor::textColourId, kAmber);
    entry->setColour (juce::TextEditor::outlineColourId, kBrass);
    entry->setText (slider.getTextFromValue (slider.getValue()), false);
    entry->setSelectAllWhenFocused (true);

    // The field is never closed inside one of its own callbacks: each posts the close.
    auto& field = *entry;
    field.onReturnKey = [this, &field] { postEndTextEntry (field, true); };
    field.onEscapeKey = [this, &field] { postEndTextEntry (field, false); };
    field.onFocusLost = [this, &field] { postEndTextEntry (field, true); };

    canvas.addAndMakeVisible (*entry);
    entry->grabKeyboardFocus();
}

void CorvaneEditor::postEndTextEntry (juce::TextEditor& field, bool commit)
{
    // The message names its field: one that arrives after its field has gone (closed, or
    // replaced by a newer one) must not close whatever field happens to be open by then.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<CorvaneEditor> (this),
                                      safeField = juce::Component::SafePointer<juce::TextEditor> (&field), commit]
    {
        if (editor != nullptr && safeField != nullptr && editor->entry.get() == safeField.getComponent())
            editor->endTextEntry (commit);
    });
}

void CorvaneEditor::endTextEntry (bool commit)
{
    if (entry == nullptr)
        return;

    auto field = std::move (entry);
    auto* slider = std::exchange (entrySlider, nullptr);
    field->onFocusLost = nullptr;

    const auto typed = field->getText().trim();

    if (commit && slider != nullptr && text::isEntry (typed, slider->getComponentID() == kMasterId))
        slider->setValue (slider->getValueFromText (typed), juce::sendNotificationSync);

    field.reset();
}

//==============================================================================
juce::PopupMenu CorvaneEditor::createContextMenu (juce::Slider& slider, const juce::String& parameterId,
                                                  juce::Rectangle<int> area)
{
    juce::PopupMenu menu;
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
        if (auto hostMenu = context->getContextMenuForParameter (processor.apvts.getParameter (parameterId)))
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
void CorvaneEditor::refreshMeters (double dt)
{
    auto& strip = processor.strip;

    // Liveness: the counter is only ever compared, so wrapping does not matter.
    const auto count = processor.blockCounter.load();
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

    const auto inputAngle = vuNeedleAngle (live ? strip.inputVuDb.load() : -60.0f);

    if (std::abs (inputAngle - inputVu->needleAngle) > 0.05f)
    {
        inputVu->needleAngle = inputAngle;
        inputVu->repaint();
    }

    // Every maximum the engine raised since the last tick is taken exactly once.
    auto reduction = strip.gainReductionDb.exchange (0.0f);

    if (! live)
        reduction = 0.0f;

    reductionHeld = std::max (static_cast<float> (std::exp (-dt / 0.08)) * reductionHeld, reduction);
    const auto reductionAngle = reductionNeedleAngle (reductionHeld);

    if (std::abs (reductionAngle - reductionVu->needleAngle) > 0.05f)
    {
        reductionVu->needleAngle = reductionAngle;
        reductionVu->repaint();
    }

    const auto peakLeft = strip.peakLeft.exchange (0.0f);
    const auto peakRight = strip.peakRight.exchange (0.0f);
    levelMeters->update (peakLeft, peakRight, dt);

    const auto open = live && strip.gateOpen.load();

    if (open != gateLamp->isOpen)
    {
        gateLamp->isOpen = open;
        gateLamp->repaint();
    }
}

} // namespace cvn
