// The history page before any repository and without a loader.

#include "desktop/historyPage/historyLabels.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/historyPage/selectableTextField.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/application.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/font.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/textField.h"
#include "tests/glimra/widgets/widgetFixture.h"

using vantor::desktop::HistoryPage;

namespace {

// Checks the history page and two of its helpers in states where little can happen. The first test
// builds a page through the fixture and drives it with no repository, then with a path but no
// loader, watching its message, load generation and snapshot signal. The other two need no page:
// one feeds directories to the shortening function, the other works a read-only text field through
// its menu, the mouse and the keyboard.
class HistoryPageStates : public vantor::test::WidgetFixture {
protected:
    HistoryPage* make()
    {
        // Both executors are empty, the path is blank and the loader is null, so the page has
        // nothing to run work on or load with.
        auto page = std::make_unique<HistoryPage>([] { return boost::asio::any_io_executor(); },
            boost::asio::any_io_executor(), std::filesystem::path(), nullptr);
        HistoryPage* plain = add(std::move(page));
        plain->setGeometry({ 0, 0, 800, 600 });
        return plain;
    }
};

} // namespace

TEST_F(HistoryPageStates, WithoutARepositoryOrALoaderNothingLoadsAndEveryActionIsANoOp)
{
    HistoryPage* page = make();
    EXPECT_EQ(page->message(), "No repository open");
    int snapshots = 0;
    // Connected before the first action and counted up to the last check, so a snapshot sent by
    // any call below, setRepository included, fails the test.
    glimra::ui::ScopedConnection connection = page->snapshotChanged.connect([&] { ++snapshots; });
    page->refreshEssentials();
    page->goToHead();
    page->nextCommit();
    page->toggleDetailsPanel();
    page->rebaseFromSelectedCommit();
    EXPECT_FALSE(page->hasSelectedCommit());
    EXPECT_FALSE(page->canGoToNext());
    // Starts empty to tell a callback that never ran from one that ran with no results; only the
    // latter equals 0.
    std::optional<std::size_t> found;
    page->searchRefs("main", [&](auto results) { found = results.size(); });
    EXPECT_EQ(found, 0u) << "answered at once: nothing to search";

    page->setRepository("/somewhere/project/");
    EXPECT_EQ(page->message(), "Error: git loader not available");
    EXPECT_EQ(page->loadGeneration(), 0u);
    EXPECT_EQ(page->historyTable(), nullptr);
    EXPECT_EQ(snapshots, 0);
}

TEST_F(HistoryPageStates, LongDirectoriesKeepTheirLastBytesAndWholeCharacters)
{
    struct Case {
        std::string directory;
        std::string shown;
    };
    // The limit counts bytes, and the three of the ellipsis come on top. In the last case 28 bytes
    // would be cut at byte 4, the second byte of "é", so the cut moves to byte 5 and 23 bytes
    // remain.
    const Case cases[] = {
        { "", "" },
        { "src/desktop/historyPage/", "src/desktop/historyPage/" },                  // 24 bytes: whole
        { "app/src/desktop/historyPage/", "\xE2\x80\xA6" "src/desktop/historyPage/" }, // 28: the last 24
        // The cut would fall inside "é": it moves to the next character.
        { "caf\xC3\xA9/abcdefghijklmnopqrstu/", "\xE2\x80\xA6" "/abcdefghijklmnopqrstu/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(vantor::desktop::shortenDirectory(c.directory), c.shown);
    }
}

TEST_F(HistoryPageStates, ASelectableFieldIsReadOnlyOutOfTheTabChainAndCopiesItsText)
{
    auto made = vantor::desktop::makeSelectableTextField("2d10729 full id", 0xFF202020, vantor::desktop::monospaceFont(12));
    glimra::ui::TextField* field = add(std::move(made));
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_FALSE(field->isFocusable());
    EXPECT_EQ(field->preferredSize(), vantor::desktop::measureTextSize("2d10729 full id", vantor::desktop::monospaceFont(12)));
    glimra::ui::Menu* menu = field->contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->itemCount(), 3u);
    EXPECT_EQ(menu->itemAt(0)->text(), "Select All");
    EXPECT_EQ(menu->itemAt(2)->text(), "Copy");
    // Selecting comes first, as Copy takes the selection.
    menu->itemAt(0)->trigger();
    menu->itemAt(2)->trigger();
    EXPECT_EQ(glimra::ui::Application::instance()->clipboard()->text(), "2d10729 full id");

    // Nothing is typed into it, so undo and redo have nothing to take back.
    field->setGeometry({ 10, 10, field->preferredSize().width, field->preferredSize().height });
    click({ 12, 15 });
    ASSERT_TRUE(field->hasFocus()) << "a click focuses it";
    key(glimra::ui::Key::Character, glimra::ui::KeyModifier::None, "x");
    key(glimra::ui::Key::Character, glimra::ui::KeyModifier::Control, "a");
    key(glimra::ui::Key::Character, glimra::ui::KeyModifier::Control, "z");
    // The selection made by Control+A must also survive the undo and redo keys.
    key(glimra::ui::Key::Character, glimra::ui::KeyModifier::Control, "y");
    EXPECT_EQ(field->text(), "2d10729 full id");
    EXPECT_EQ(field->selectedText(), "2d10729 full id");
}
