#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce::detail
{
// The framework's own dispatcher for one pending message (what its dispatch loops call).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace cvn::test
{

/** Runs the message loop for about `milliseconds`, so that posted messages, timers and
    asynchronous updates are delivered. */
inline void pump (int milliseconds = 30)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** A processor and its editor, created the way a host does it. */
struct EditorHarness
{
    juce::ScopedJuceInitialiser_GUI gui;
    CorvaneProcessor processor;
    std::unique_ptr<CorvaneEditor> editor;

    EditorHarness() = default;

    explicit EditorHarness (const juce::var& storedWidth)
    {
        processor.apvts.state.setProperty ("editorWidth", storedWidth, nullptr);
    }

    ~EditorHarness()
    {
        editor.reset();
        pump (10);
    }

    CorvaneEditor& open()
    {
        editor.reset (dynamic_cast<CorvaneEditor*> (processor.createEditorIfNeeded()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    void pump (int milliseconds = 30) const { test::pump (milliseconds); }

    juce::var storedWidth() const { return processor.apvts.state.getProperty ("editorWidth"); }

    juce::RangedAudioParameter& parameter (const juce::String& id) const { return *processor.apvts.getParameter (id); }

    float value (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    /** The control bound to `id`. */
    ControlSlider& control (const juce::String& id) const
    {
        for (auto* child : editor->canvas.getChildren())
            if (auto* slider = dynamic_cast<ControlSlider*> (child); slider != nullptr && slider->getComponentID() == id)
                return *slider;

        throw std::runtime_error ("no control for " + id.toStdString());
    }
};

/** An editor in a real window, fed mouse and key events through its window peer, which is
    where the framework's own event handling starts: hit tests, hover, focus, double-clicks
    and the modifier keys all work as they would for a user. Positions are faceplate pixels. */
struct WindowHarness : EditorHarness
{
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();

    WindowHarness()
    {
        // Keep the real pointer off the window so that it sends no events of its own. It moves
        // before the window opens: a window opened under it (where a new display puts it)
        // would hear of its entry and exit late, in the middle of a test's own events.
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 1919.0f, 1199.0f });
        open();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        peer = editor->getPeer();
        pump (50);
    }

    ~WindowHarness()
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
    }

    juce::Point<float> onWindow (juce::Point<float> face) const { return editor->getLocalPoint (&editor->canvas, face); }

    void send (juce::Point<float> face, juce::ModifierKeys buttons, juce::ModifierKeys keys, int millisecondsLater)
    {
        time += millisecondsLater;
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, onWindow (face),
                                juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    void move (juce::Point<float> face) { send (face, {}, {}, 20); }

    void press (juce::Point<float> face, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys keys = {})
    {
        send (face, {}, keys, 20);
        send (face, button, keys, 20);
    }

    void dragTo (juce::Point<float> face, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier,
                 juce::ModifierKeys keys = {})
    {
        send (face, button, keys, 20);
    }

    void release (juce::Point<float> face, juce::ModifierKeys keys = {}) { send (face, {}, keys, 20); }

    /** A click that can never pair with an earlier one into a double-click. */
    void click (juce::Point<float> face, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier,
                juce::ModifierKeys keys = {})
    {
        time += 2000;
        press (face, button, keys);
        release (face, keys);
    }

    bool key (const juce::KeyPress& k) { return peer->handleKeyPress (k); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            key (juce::KeyPress (static_cast<int> (c), {}, c));
    }

    /** Gives `c` the keyboard focus and waits until the window has it: the framework shows tips
        only in the application that has the focus. */
    void focus (juce::Component& c)
    {
        c.grabKeyboardFocus();

        for (int i = 0; i < 40 && ! juce::Process::isForegroundProcess(); ++i)
            pump (50);

        pump();
    }

    /** The editor's tip window once it shows a tip (at most two seconds after the pointer came
        to rest), or null. */
    juce::TooltipWindow* waitForTip()
    {
        for (int i = 0; i < 40; ++i)
        {
            if (auto* window = editor->tooltips.window(); window != nullptr && window->isVisible())
                return window;

            pump (50);
        }

        return nullptr;
    }

    static juce::Point<float> centreOf (juce::Component& c)
    {
        return c.getBounds().getCentre().toFloat();
    }
};

/** The open context menu's window, or null. */
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
            return window;

    return nullptr;
}

} // namespace cvn::test
