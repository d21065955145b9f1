#include "EditorHarness.h"

#include "ValueText.h"

#include <cmath>

namespace cvn
{
namespace
{
    using test::WindowHarness;
    using test::openMenuWindow;
    using juce::KeyPress;

    const KeyPress returnKey { KeyPress::returnKey };
    const KeyPress escapeKey { KeyPress::escapeKey };

    /** Focuses the control and opens its field with Return, as a user does. */
    void openEntry (WindowHarness& w, const char* id)
    {
        auto& control = w.control (id);
        // The window hands key presses to whichever component holds the focus, so without this the
        // Return below could go to another control.
        control.grabKeyboardFocus();
        w.key (returnKey);
        ASSERT_NE (w.editor->entry, nullptr) << id;
        ASSERT_EQ (w.editor->entrySlider, &control) << id;
    }

    // Sends the text one key press at a time, so it meets the same character handling as a user's
    // typing, and then runs the loop so that a close posted by the last key has been carried out
    // on return.
    void typeAndPress (WindowHarness& w, const juce::String& text, const KeyPress& key)
    {
        w.type (text);
        w.key (key);
        w.pump();
    }

    /** The items of a menu, top level only, as (text, is separator). */
    std::vector<std::pair<juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, bool>> items;

        // The iterator stays on the top level by default: a submenu counts as one item under its
        // own name, and a separator comes out as an empty text with true.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.emplace_back (it.getItem().text, it.getItem().isSeparator);

        return items;
    }

    // Runs the action of the first item with this text, without any menu window. Submenus are not
    // searched, so to pick from one pass the submenu itself. The return leaves before FAIL, which
    // is reached only when no item with an action matched.
    void choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                return it.getItem().action();

        FAIL() << "no item " << text;
    }

    /** A host that offers its own items for every parameter, as a VST3 host's context menu does. */
    struct HostContext final : juce::AudioProcessorEditorHostContext
    {
        struct Menu final : juce::HostProvidedContextMenu
        {
            juce::PopupMenu items;
            // Returned by value: the caller gets its own copy of the items, which stays usable
            // after this object has been deleted.
            juce::PopupMenu getEquivalentPopupMenu() const override { return items; }
            void showNativeMenu (juce::Point<int>) const override {}
        };

        // Mutable, like the counter below, because the framework's callback is const and still has
        // to record what happened.
        mutable std::vector<const juce::AudioProcessorParameter*> askedFor;
        // "Show automation" adds 1 and "Learn" adds 10, so the sum tells which actions ran: 11
        // means one of each.
        mutable int chosen = 0;
        bool offersItems = true;

        std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
        {
            askedFor.push_back (p);
            auto menu = std::make_unique<Menu>();

            // Without items the host still returns a menu object, only an empty one, so the editor
            // has to look at the contents and not just for null.
            if (offersItems)
            {
                // The actions capture the host context, not the menu object, so they work after
                // that object is gone but need the context to be alive.
                menu->items.addItem ("Show automation", [this] { ++chosen; });
                juce::PopupMenu sub;
                sub.addItem ("Learn", [this] { chosen += 10; });
                menu->items.addSubMenu ("MIDI", sub);
            }

            return menu;
        }
    };


    /** How a user picks "Type a value..." from an open menu. */
    enum class Pick
    {
        keys,            // Down to the first item, Return
        mouse,           // a click on the item in the menu's own window
        windowLosesFocus // the keys, while the menu's window takes the focus from the editor's and gives it back
    };

    /** Opens the control's menu with a right-click and picks "Type a value..." through window events. */
    void typeAValueFromTheMenu (WindowHarness& w, const char* id, Pick pick)
    {
        w.click (WindowHarness::centreOf (w.control (id)), juce::ModifierKeys::rightButtonModifier);
        w.pump (100);
        auto* menu = openMenuWindow();
        ASSERT_NE (menu, nullptr) << id;

        // Reported once the menu is up and before the pick, so the editor has to open its field
        // while its window counts as having no focus.
        if (pick == Pick::windowLosesFocus)
            w.peer->handleFocusLoss();

        if (pick == Pick::mouse)
        {
            // "Type a value..." is the first item, hence the first child of the menu's window.
            auto* item = menu->getChildComponent (0);
            ASSERT_NE (item, nullptr);
            auto* menuPeer = menu->getPeer();
            // The event enters through the menu's own peer, so the position must be in that
            // window's coordinates. The harness's send would convert it from faceplate pixels to
            // the editor's window instead.
            const auto at = menu->getLocalArea (item, item->getLocalBounds()).getCentre().toFloat();
            const auto send = [&] (juce::ModifierKeys buttons, int later)
            {
                // Advances the harness's clock rather than a separate one, so event times keep
                // rising across both windows.
                w.time += later;
                juce::ModifierKeys::currentModifiers = buttons;
                menuPeer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, w.time);
            };
            // A menu ignores a click in its first quarter second.
            w.pump (300);
            // The pointer arrives with no button down first, so that the press that follows begins
            // on the item.
            send ({}, 20);
            send (juce::ModifierKeys::leftButtonModifier, 20);
            send ({}, 80);
        }
        else
        {
            // These keys enter through the editor's peer, but the framework passes them on to the
            // open menu because it is modal.
            w.key (KeyPress (KeyPress::downKey));
            w.key (returnKey);
        }

        w.pump (100);

        if (pick == Pick::windowLosesFocus)
        {
            // The focus comes back only after the pick has been handled. The loop then runs again,
            // so that whatever this sets off is finished before the caller checks who has the
            // focus.
            w.peer->handleFocusGain();
            w.pump (100);
        }
    }
} // namespace

TEST (ValueEntry, TypedValuesGoThroughTheParametersOwnParser)
{
    WindowHarness w;

    struct Case
    {
        const char* id;
        const char* typed;
        float expected;
    };

    // The words for silence give -90 on the master. The threshold ends at -60 and 0, so -99 and
    // 1e12 land on those ends. A unit can scale the number: "1.5 s" becomes 1500 and "2.5k"
    // becomes 2500.
    const Case cases[] = {
        { "compressor.threshold", "-12", -12.0f },
        { "compressor.threshold", "  -6.5 dB  ", -6.5f },
        { "compressor.threshold", "-99", -60.0f },        // the range clamps
        { "compressor.threshold", "1e12", 0.0f },
        { "gate.release", "1.5 s", 1500.0f },
        { "eq.high_mid.freq", "2.5k", 2500.0f },
        { "compressor.ratio", "4:1", 4.0f },
        { "master.level", "-6", -6.0f },
        { "master.level", "off", -90.0f },
        { "master.level", "MUTE", -90.0f },
        { "master.level", "-inf", -90.0f },
    };

    for (const auto& c : cases)
    {
        // Moves the parameter to the middle of its normalised range before each case. Otherwise
        // "MUTE" would pass without doing anything, since "off" just before it has already left
        // -90.
        w.parameter (c.id).setValueNotifyingHost (0.5f);
        w.pump();
        openEntry (w, c.id);
        typeAndPress (w, c.typed, returnKey);
        EXPECT_EQ (w.editor->entry, nullptr) << c.id << " " << c.typed;
        EXPECT_NEAR (w.value (c.id), c.expected, 1.0e-3f) << c.id << " " << c.typed;
    }
}

TEST (ValueEntry, TextThatIsNoValueChangesNothing)
{
    WindowHarness w;

    struct Case
    {
        const char* id;
        juce::String typed;
    };

    // Blank text must not be read as zero, and the words for silence count only where the
    // parameter knows them: "off" is refused here for the threshold but accepted by the master in
    // the test above.
    const Case cases[] = {
        { "compressor.threshold", "abc" },
        { "compressor.threshold", "" },
        { "compressor.threshold", "   " },
        { "compressor.threshold", "off" },
        { "compressor.threshold", "mute" },
        { "gate.attack", "-inf" },
        { "eq.low.q", juce::String::charToString (0x263a) + "\xc3\xa9t\xc3\xa9" },
        { "master.level", "loud" },
    };

    for (const auto& c : cases)
    {
        w.parameter (c.id).setValueNotifyingHost (0.5f);
        w.pump();
        const auto before = w.value (c.id);
        openEntry (w, c.id);
        // Select all and delete first, so that an empty text is really empty.
        w.key (KeyPress (KeyPress::backspaceKey));
        typeAndPress (w, c.typed, returnKey);
        EXPECT_EQ (w.editor->entry, nullptr) << c.id << " " << c.typed;
        // Compared exactly, without a tolerance: refused text must leave the very same value, not
        // one read back from the rounded text the field had shown.
        EXPECT_EQ (w.value (c.id), before) << c.id << " " << c.typed;
    }
}

TEST (ValueEntry, AnyTextOfAnyLengthIsSafe)
{
    WindowHarness w;
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    juce::Random random (1234);

    for (const auto length : { 1, 7, 64, 1000, 4000 })
    {
        juce::String text;

        for (int i = 0; i < length; ++i)
            text << juce::String::charToString (static_cast<juce::juce_wchar> (random.nextInt ({ 32, 0x2fff })));

        w.parameter ("eq.high.gain").setValueNotifyingHost (0.5f);
        w.pump();
        openEntry (w, "eq.high.gain");
        // Set as a whole instead of typed, so the test does not depend on which characters the
        // field accepts from the keyboard.
        w.editor->entry->setText (text);
        w.key (returnKey);
        w.pump();

        // Random text may happen to be a number, a lone "7" for instance, so the outcome is not
        // fixed. Only a finite value within -18 to 18 is required.
        const auto value = w.value ("eq.high.gain");
        EXPECT_TRUE (std::isfinite (value)) << length;
        EXPECT_GE (value, -18.0f);
        EXPECT_LE (value, 18.0f);
        EXPECT_EQ (w.editor->entry, nullptr);
    }
}

TEST (ValueEntry, TypeAValueFromTheMenuOpensTheFieldWithTheFocus)
{
    for (const auto pick : { Pick::keys, Pick::mouse, Pick::windowLosesFocus })
    {
        // A new processor and window for each way of picking, so the threshold starts from its
        // default of -18, which the check after the Up key relies on.
        WindowHarness w;
        auto& knob = w.control ("compressor.threshold");
        typeAValueFromTheMenu (w, "compressor.threshold", pick);

        ASSERT_NE (w.editor->entry, nullptr) << static_cast<int> (pick);
        EXPECT_EQ (w.editor->entrySlider, &knob);
        EXPECT_TRUE (w.editor->entry->hasKeyboardFocus (false)) << static_cast<int> (pick);

        // The keys go to the field, not to the knob under it.
        w.key (KeyPress (KeyPress::upKey));
        // Had the Up key reached the knob, the value would have risen, as it does in the next test
        // once the field is closed.
        EXPECT_EQ (w.value ("compressor.threshold"), -18.0f) << static_cast<int> (pick);
        typeAndPress (w, "-12", returnKey);
        EXPECT_EQ (w.editor->entry, nullptr);
        EXPECT_EQ (w.value ("compressor.threshold"), -12.0f) << static_cast<int> (pick);
    }
}

TEST (ValueEntry, ReturnAndEscapeGiveTheFocusBackToTheControl)
{
    struct Case
    {
        const char* id;
        bool fromMenu;
        KeyPress closing;
        float expected;
    };

    // Return keeps the typed -12, while Escape leaves the defaults, -18 and -40. Both ways of
    // opening the field are covered because the menu takes the focus in between.
    const Case cases[] = {
        { "compressor.threshold", false, returnKey, -12.0f },
        { "compressor.threshold", false, escapeKey, -18.0f },
        { "compressor.threshold", true, returnKey, -12.0f },
        { "gate.threshold", true, escapeKey, -40.0f },
    };

    for (const auto& c : cases)
    {
        WindowHarness w;
        auto& control = w.control (c.id);

        if (c.fromMenu)
            typeAValueFromTheMenu (w, c.id, Pick::keys);
        else
            openEntry (w, c.id);

        // A failed assertion inside a helper ends only that helper, so the test checks for itself
        // before it types into the field.
        ASSERT_NE (w.editor->entry, nullptr) << c.id;
        typeAndPress (w, "-12", c.closing);
        EXPECT_EQ (w.editor->entry, nullptr);
        EXPECT_EQ (w.value (c.id), c.expected) << c.id;
        EXPECT_TRUE (control.hasKeyboardFocus (false)) << c.id << " " << c.fromMenu;

        // The next arrow key moves the control again.
        const auto before = control.getValue();
        // The result says only that some component used the key; the value below shows that it was
        // this control.
        EXPECT_TRUE (w.key (KeyPress (KeyPress::upKey)));
        EXPECT_GT (control.getValue(), before) << c.id;
    }
}

TEST (ValueEntry, TypedCharactersAreOnlyThoseAValueCanHold)
{
    WindowHarness w;
    juce::Random random (77);
    // Taken from the program's own constant, so the test follows when that set changes.
    const juce::String allowed (text::kEntryCharacters);

    for (int round = 0; round < 20; ++round)
    {
        w.parameter ("eq.high.gain").setValueNotifyingHost (0.5f);
        w.pump (10);
        openEntry (w, "eq.high.gain");
        w.key (KeyPress (KeyPress::backspaceKey));

        // Any code point a keyboard or an input method could deliver, printable or not.
        for (int i = 0; i < 200; ++i)
        {
            // One character in three is printable ASCII. Drawn evenly from the whole code range,
            // digits and letters would hardly ever turn up and the field would stay almost empty.
            auto c = static_cast<juce::juce_wchar> (random.nextInt (3) == 0 ? random.nextInt ({ 32, 127 })
                                                                           : random.nextInt ({ 128, 0x10ffff }));

            // Moves 0xd800 to 0xdfff down to 0xc800 to 0xcfff, which are ordinary characters.
            if (c >= 0xd800 && c <= 0xdfff) // halves of a pair, no characters of their own
                c -= 0x1000;

            // Key code 0 leaves only the character, so none of these presses can be taken for
            // Return, Escape or an arrow.
            w.key (KeyPress (0, {}, c));
        }

        // Read before Return, since the field is gone once the commit has been delivered.
        const auto typed = w.editor->entry->getText();
        EXPECT_TRUE (typed.containsOnly (allowed)) << round;
        w.key (returnKey);
        w.pump (20);

        const auto value = w.value ("eq.high.gain");
        EXPECT_TRUE (std::isfinite (value)) << round;
        EXPECT_GE (value, -18.0f);
        EXPECT_LE (value, 18.0f);
    }

    // Every character of every value text still goes in.
    openEntry (w, "master.level");
    w.key (KeyPress (KeyPress::backspaceKey));
    w.type ("-inf MUTE off +1.5e1 dB 2.5 kHz 100 ms 1.5 s 4:1 50 %");
    // Equal text means no character was dropped. This text is not committed: the field is still
    // open when the harness closes the editor.
    EXPECT_EQ (w.editor->entry->getText(), "-inf MUTE off +1.5e1 dB 2.5 kHz 100 ms 1.5 s 4:1 50 %");
}

TEST (ValueEntry, EscapeDiscards)
{
    WindowHarness w;
    openEntry (w, "compressor.threshold");
    EXPECT_EQ (w.editor->entry->getText(), "-18.0 dB");
    // The whole text starts out selected, so the first typed character replaces it. The other
    // tests rely on this: typing "-30" gives "-30" and not "-18.0 dB-30".
    EXPECT_EQ (w.editor->entry->getHighlightedText(), "-18.0 dB");
    typeAndPress (w, "-30", escapeKey);
    EXPECT_EQ (w.editor->entry, nullptr);
    EXPECT_EQ (w.value ("compressor.threshold"), -18.0f);
}

TEST (ValueEntry, LosingTheFocusCommits)
{
    WindowHarness w;
    openEntry (w, "compressor.threshold");
    w.type ("-30");
    w.click (WindowHarness::centreOf (w.control ("gate.range")));
    w.pump (100);
    EXPECT_EQ (w.editor->entry, nullptr);
    EXPECT_EQ (w.value ("compressor.threshold"), -30.0f);
    // Unlike Return and Escape, a commit caused by losing the focus must not pull it back to the
    // edited control: it stays where the user clicked.
    EXPECT_TRUE (w.control ("gate.range").hasKeyboardFocus (false));
}

TEST (ValueEntry, OpeningASecondFieldDiscardsTheFirst)
{
    WindowHarness w;
    openEntry (w, "compressor.threshold");
    w.type ("-30");

    // The master readout opens the master's field.
    w.click (WindowHarness::centreOf (*w.editor->fader->readout));
    w.pump (100);
    ASSERT_NE (w.editor->entry, nullptr);
    EXPECT_EQ (w.editor->entrySlider, w.editor->fader.get());
    EXPECT_EQ (w.editor->entry->getBounds(), juce::Rectangle<int> (1374, 898, 110, 28));
    EXPECT_EQ (w.editor->entry->getText(), "0.0 dB");
    // This click takes the focus from the first field as well, but because it opens another field
    // the typed -30 is dropped, not committed as in the test above.
    EXPECT_EQ (w.value ("compressor.threshold"), -18.0f);

    typeAndPress (w, "-3", returnKey);
    EXPECT_EQ (w.value ("master.level"), -3.0f);
    // Checked again after the second field closes, so that a late commit of the first would show.
    EXPECT_EQ (w.value ("compressor.threshold"), -18.0f);
}

TEST (ValueEntry, ACloseMessageForAFieldThatHasGoneClosesNothingElse)
{
    WindowHarness w;
    openEntry (w, "compressor.threshold");
    w.type ("-30");
    // Return posts the commit, but before it arrives another field opens.
    w.key (returnKey);
    // Called directly, with no run of the loop since Return, so the first field's close message is
    // still queued. When it arrives it must neither close the fader's field nor write -30 to
    // either parameter.
    w.editor->beginTextEntry (*w.editor->fader, { 1374, 898, 110, 28 });
    w.pump (100);

    ASSERT_NE (w.editor->entry, nullptr);
    EXPECT_EQ (w.editor->entrySlider, w.editor->fader.get());
    EXPECT_EQ (w.value ("compressor.threshold"), -18.0f);
    EXPECT_EQ (w.value ("master.level"), 0.0f);
}

TEST (ValueEntry, ClosingTheWindowWithAFieldOpenKeepsTheValue)
{
    WindowHarness w;
    openEntry (w, "gate.threshold");
    w.type ("-10");
    // Deleting the editor counts as discarding: the field goes away with its -10 uncommitted. The
    // harness's peer pointer dies with the window, so no event may be sent until a new one is
    // fetched.
    w.editor.reset();
    w.pump (100);
    EXPECT_EQ (w.value ("gate.threshold"), -40.0f);

    // The same with the close already posted when the window goes.
    w.open();
    // Opening the editor again does not give it a window, so the harness constructor's steps are
    // repeated here. The peer exists only after the editor is on the desktop.
    w.editor->addToDesktop (0);
    w.editor->setVisible (true);
    w.peer = w.editor->getPeer();
    openEntry (w, "gate.threshold");
    w.type ("-10");
    w.key (returnKey);
    // The close message is still queued at this point and is delivered by the pump below, when
    // neither field nor editor exists any more.
    w.editor.reset();
    w.pump (100);
    EXPECT_EQ (w.value ("gate.threshold"), -40.0f);
}

TEST (ContextMenu, OffersTypingAndResetWithoutAHostMenu)
{
    WindowHarness w;
    auto& knob = w.control ("eq.low.freq");
    const auto menu = w.editor->createContextMenu (knob, "eq.low.freq", knob.readout->getBounds());

    const std::vector<std::pair<juce::String, bool>> expected { { "Type a value...", false }, { "Reset to default", false } };
    EXPECT_EQ (itemsOf (menu), expected);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }

    // Moved away from the default after the menu was built, so the reset has something to undo and
    // must act on the parameter as it is when the item is chosen.
    w.parameter ("eq.low.freq").setValueNotifyingHost (0.9f);
    w.pump();
    choose (menu, "Reset to default");
    EXPECT_NEAR (w.value ("eq.low.freq"), 80.0f, 1.0e-3f);

    choose (menu, "Type a value...");
    ASSERT_NE (w.editor->entry, nullptr);
    EXPECT_EQ (w.editor->entrySlider, &knob);
    EXPECT_EQ (w.editor->entry->getBounds(), juce::Rectangle<int> (211, 587, 122, 28));
    EXPECT_EQ (w.editor->entry->getText(), "80.0 Hz");
}

TEST (ContextMenu, AppendsTheHostsItemsForTheParameter)
{
    WindowHarness w;
    HostContext host;
    w.editor->setHostContext (&host);
    auto& knob = w.control ("saturation.tone");

    const auto menu = w.editor->createContextMenu (knob, "saturation.tone", knob.readout->getBounds());
    // The host's part follows a separator, whose text is empty, and its submenu shows up as the
    // single entry "MIDI".
    const std::vector<std::pair<juce::String, bool>> expected {
        { "Type a value...", false }, { "Reset to default", false }, { {}, true }, { "Show automation", false }, { "MIDI", false }
    };
    EXPECT_EQ (itemsOf (menu), expected);
    ASSERT_EQ (host.askedFor.size(), 1u);
    EXPECT_EQ (host.askedFor.front(), &w.parameter ("saturation.tone"));

    // The host's items keep their own actions, and submenus come whole.
    choose (menu, "Show automation");
    EXPECT_EQ (host.chosen, 1);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "MIDI")
        {
            ASSERT_NE (it.getItem().subMenu, nullptr);
            choose (*it.getItem().subMenu, "Learn");
        }

    EXPECT_EQ (host.chosen, 11);

    // A host with nothing to offer leaves just the two own items, without a separator.
    host.offersItems = false;
    EXPECT_EQ (itemsOf (w.editor->createContextMenu (knob, "saturation.tone", {})).size(), 2u);
    // The host context is declared after the harness and so destroyed before it. Without this the
    // editor would keep a pointer to a dead object until the harness closes it.
    w.editor->setHostContext (nullptr);
}

TEST (ContextMenu, ItemsChosenAfterTheWindowHasGoneDoNothing)
{
    WindowHarness w;
    auto& knob = w.control ("compressor.knee");
    const auto menu = w.editor->createContextMenu (knob, "compressor.knee", knob.readout->getBounds());
    // Without this move, a reset that still got through would put back the value already there and
    // go unnoticed.
    w.parameter ("compressor.knee").setValueNotifyingHost (0.9f);
    w.pump();
    const auto before = w.value ("compressor.knee");

    w.editor.reset();
    // The menu is a copy that outlives the editor, so its actions have to find out for themselves
    // that the editor and the knob are gone.
    choose (menu, "Reset to default");
    choose (menu, "Type a value...");
    w.pump();
    EXPECT_EQ (w.value ("compressor.knee"), before);
}

TEST (ContextMenu, ARightClickShowsTheMenuAtTheControlAndAHostThatClosesTheWindowIsSafe)
{
    WindowHarness w;
    const auto before = w.value ("harmonics.odd");
    // Counted before the click, so the menu's window shows up as exactly one more.
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    w.click (WindowHarness::centreOf (w.control ("harmonics.odd")), juce::ModifierKeys::rightButtonModifier);
    w.pump();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows + 1);

    // The host closes the window while the menu is up.
    w.editor.reset();
    w.pump (100);
    juce::PopupMenu::dismissAllActiveMenus();
    w.pump (50);
    EXPECT_EQ (w.value ("harmonics.odd"), before);
}

} // namespace cvn
