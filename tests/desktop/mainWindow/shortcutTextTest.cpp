/*
 * Checks both directions between a key chord and its text: formatShortcutText writes a Shortcut,
 * and parseShortcutText reads one or gives an empty optional for text it refuses. Two tables pin
 * each direction alone, a round trip then joins them, and the last test sets the stored text
 * beside the display text of Shortcut::toString. Writing has one spelling for a chord, while
 * reading takes several spellings of a modifier and either case.
 */
#include "desktop/mainWindow/shortcutText.h"
#include "tests/desktop/mainWindow/chords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;
using vantor::desktop::formatShortcutText;
using vantor::desktop::parseShortcutText;

using namespace vantor::test::chords;

TEST(ShortcutText, WritesModifiersInStoredOrderAndKeysByStoredName)
{
    struct Case {
        Shortcut chord;
        std::string text;
    };
    const Case cases[] = {
        { { Key::Character, Ctrl | Shift, "o" }, "Ctrl+Shift+o" },
        { { Key::PageDown, Ctrl | Alt | Meta | Shift, {} }, "Ctrl+Alt+Meta+Shift+PageDown" },
        { { Key::Character, Ctrl, "K" }, "Ctrl+k" }, // the text is lower-cased
        { { Key::Character, Ctrl, "," }, "Ctrl+," },
        { { Key::F2, KeyModifier::None, {} }, "F2" },
        { { Key::Return, Alt, {} }, "Alt+Return" },   // not the display name "Enter"
        { { Key::Escape, KeyModifier::None, {} }, "Escape" },
        { {}, "" },                                   // unset
        { { Key::Shift, Ctrl, {} }, "" },             // a key without a stored name: unbound, modifiers dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatShortcutText(c.chord), c.text);
    }
}

TEST(ShortcutText, ReadsAnyCaseAndTheUsualModifierSpellings)
{
    struct Case {
        std::string text;
        std::optional<Shortcut> chord;
    };
    // A letter comes back in lower case, so "Ctrl+Shift+O" gives "o" with Shift kept as a
    // modifier. An empty piece is refused except at the end, where it means the plus key: "Ctrl+"
    // and "Ctrl++" read alike, but "Ctrl++k" does not read.
    const Case cases[] = {
        { "control+pagedown", Shortcut { Key::PageDown, Ctrl, {} } },
        { "CTRL+PAGEDOWN", Shortcut { Key::PageDown, Ctrl, {} } },
        { "ctrl+PageDown", Shortcut { Key::PageDown, Ctrl, {} } },
        { "Ctrl+Shift+O", Shortcut { Key::Character, Ctrl | Shift, "o" } },
        { "cmd+,", Shortcut { Key::Character, Meta, "," } },
        { "opt+super+x", Shortcut { Key::Character, Alt | Meta, "x" } },
        { "F12", Shortcut { Key::F12, KeyModifier::None, {} } },
        { "Ctrl+", Shortcut { Key::Character, Ctrl, "+" } },  // a trailing "+" is the plus key
        { "Ctrl++", Shortcut { Key::Character, Ctrl, "+" } },
        { "+", Shortcut { Key::Character, KeyModifier::None, "+" } },
        { "Shift++", Shortcut { Key::Character, Shift, "+" } },
        { "Ctrl+Enter", std::nullopt },      // display names are not stored names
        { "Ctrl+Page Down", std::nullopt },
        { "Shift", std::nullopt },           // a modifier alone
        { "Ctrl+Kay", std::nullopt },
        { "Hyper+k", std::nullopt },         // unknown modifier
        { "Ctrl++k", std::nullopt },         // empty piece
        { "Bogus++", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseShortcutText(c.text), c.chord);
    }
}

TEST(ShortcutText, EveryStoredChordReadsBackAsItself)
{
    // Each value from 1 to 25 must be a key with a stored name. A key without one is written as
    // "", which parses to nothing, so the comparison below would fail for it.
    for (int value = 1; value <= 25; ++value) {
        for (KeyModifier modifiers : { KeyModifier::None, Ctrl | Shift, Alt | Meta }) {
            const Shortcut chord { static_cast<Key>(value), modifiers, {} };
            SCOPED_TRACE(formatShortcutText(chord));
            EXPECT_EQ(parseShortcutText(formatShortcutText(chord)), chord);
        }
    }
    // "+" is the hard one here, being both key and separator: it is written as "Ctrl+Alt++" and
    // must still read back as the plus key.
    for (char c : std::string("az09,.;/+-=[]")) {
        const Shortcut chord { Key::Character, Ctrl | Alt, std::string(1, c) };
        SCOPED_TRACE(formatShortcutText(chord));
        EXPECT_EQ(parseShortcutText(formatShortcutText(chord)), chord);
    }
}

TEST(ShortcutText, DisplayTextFollowsDesktopHabitsWhereStoredTextDoesNot)
{
    const Shortcut cloneChord { Key::Character, Ctrl | Shift, "o" };
    EXPECT_EQ(cloneChord.toString(), "Ctrl+Shift+O");
    EXPECT_EQ(formatShortcutText(cloneChord), "Ctrl+Shift+o");
}
