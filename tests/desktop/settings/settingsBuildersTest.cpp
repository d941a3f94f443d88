// The heights the settings builders hand the page, the keycaps of a chord and
// the conflict search of the key bindings, on the offscreen backend.

#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/palette.h"
#include "desktop/mainWindow/shortcutText.h"
#include "desktop/settings/keyBindingsSettingsSection.h"
#include "desktop/settings/settingsCards.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/widget.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;
using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;

namespace {

// Turns plain heights into the rows a card builder takes. Each row is an empty widget, so a card's
// height can depend only on the numbers given here, not on any content.
std::vector<SettingsItem> rowsOf(std::initializer_list<int> heights)
{
    std::vector<SettingsItem> rows;
    // Rows are built in place, because a unique_ptr cannot be copied out of a braced list.
    for (int height : heights)
        rows.emplace_back(std::make_unique<glimra::ui::Widget>(), height);
    return rows;
}

} // namespace

TEST(SettingsCards, ReserveTheRowsPlusHeaderPaddingAndGaps)
{
    // Declared before any widget, so it is destroyed after them.
    glimra::ui::offscreen::OffscreenApplication app;
    const Palette& palette = currentPalette();
    struct Case {
        // The list only points at its numbers. They live as long as `cases` because each Case is
        // brace-initialized in place; a Case copied elsewhere must not outlive the array.
        std::initializer_list<int> rows;
        int height;
    };
    // The heights follow 62 for a card without rows, plus the rows, plus 8 between neighbours: {
    // 64, 64, 44 } gives 62 + 172 + 2 * 8 = 250.
    const Case cases[] = {
        { {}, 62 },
        { { 64 }, 126 },
        { { 64, 64 }, 198 },
        { { 64, 64, 44 }, 250 }, // two installations and the picker
        { { 78 }, 140 },         // the identity card
        { { 44, 44 }, 158 },     // the appearance cards
    };
    for (const auto& c : cases) {
        // rowsOf runs again for each builder, since the rows own their widgets and cannot be
        // shared between two cards.
        EXPECT_EQ(buildCard("T", "d", "$ c", rowsOf(c.rows), palette).second, c.height);
        EXPECT_EQ(buildBadgeCard("T", "d", nullptr, rowsOf(c.rows), palette).second, c.height);
    }
}

TEST(SettingsCards, PillsAreTheirLabelPlusPadding)
{
    glimra::ui::offscreen::OffscreenApplication app;
    const Palette& palette = currentPalette();
    auto short_ = makeTagPill(palette[5], palette[12], "v2");
    auto long_ = makeTagPill(palette[5], palette[12], "v2.45.1.windows.1");
    // Compared with each other rather than with exact widths, so the test does not depend on the
    // font's metrics.
    EXPECT_GT(long_->preferredSize().width, short_->preferredSize().width);
    EXPECT_EQ(short_->preferredSize().height, long_->preferredSize().height);
    EXPECT_GT(short_->preferredSize().width, 12);
}

TEST(ShortcutKeycaps, ModifiersInDisplayOrderThenTheKey)
{
    struct Case {
        Shortcut chord;
        std::vector<std::string> keys;
    };
    // Modifiers are combined as flags, which carry no order: Meta | Alt still has to come out as
    // Alt, Meta.
    const Case cases[] = {
        { {}, {} },
        { { Key::F5 }, { "F5" } },
        { { Key::Character, KeyModifier::Control | KeyModifier::Shift, "p" }, { "Ctrl", "Shift", "P" } },
        { { Key::Character, KeyModifier::Meta | KeyModifier::Alt, "," }, { "Alt", "Meta", "," } },
        { { Key::Escape, KeyModifier::Control }, { "Ctrl", "Esc" } },
        { { Key::PageDown }, { "Page Down" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord.toString());
        EXPECT_EQ(shortcutKeycaps(c.chord), c.keys);
    }
}

TEST(KeyBindingConflicts, CompareStoredTextsAndSkipTheEditedCommand)
{
    // No chord belongs to two commands, so the expected answer does not depend on the map's
    // unspecified iteration order.
    const std::unordered_map<std::string, std::vector<Shortcut>> bindings = {
        { "file.open", { { Key::Character, KeyModifier::Control, "o" } } },
        { "view.refresh", { { Key::F5 }, { Key::Character, KeyModifier::Control, "r" } } }, // the second chord counts
        { "edit.redo", { { Key::Character, KeyModifier::Shift | KeyModifier::Control, "z" } } },
        { "help.unbound", {} },
    };
    struct Case {
        Shortcut chord;
        std::string editing;
        std::optional<std::string> conflict;
    };
    // "x" names no command in the map, so those cases skip nothing; editing "file.open" leaves out
    // the only holder of Ctrl+O and finds no conflict.
    const Case cases[] = {
        { { Key::Character, KeyModifier::Control, "O" }, "x", "file.open" },          // case does not matter
        { { Key::Character, KeyModifier::Control, "o" }, "file.open", std::nullopt }, // its own chord again
        { { Key::Character, KeyModifier::Control, "r" }, "x", "view.refresh" },
        { { Key::Character, KeyModifier::Control | KeyModifier::Shift, "Z" }, "x", "edit.redo" },
        { { Key::Character, KeyModifier::Control | KeyModifier::Alt, "o" }, "x", std::nullopt }, // more modifiers
        { { Key::F6 }, "x", std::nullopt },
        { {}, "x", std::nullopt }, // nothing storable finds nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formatShortcutText(c.chord) + " editing " + c.editing);
        // Static and given its bindings as an argument, so this test needs neither a page nor an
        // application.
        EXPECT_EQ(KeyBindingsSettingsSection::findConflictingCommand(bindings, c.chord, c.editing), c.conflict);
    }
}
