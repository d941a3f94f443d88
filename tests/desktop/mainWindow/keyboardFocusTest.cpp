// Where the keyboard goes in the real main window on the offscreen backend:
// the Tab order through the toolbar's search field, the sidebar and the shown
// page, and the keys after a dialog or a message box has closed. Keys typed
// "on the keyboard" reach the window the platform gave the input focus, as on
// an X display without a window manager.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/searchBox.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/sidebar/sidebarController.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class KeyboardFocusTest : public MainWindowFixture {
protected:
    fs::path makeProject()
    {
        const fs::path repo = sandbox.makeRepo("project");
        sandbox.commitFile(repo, "README.md", "# project\n", "first");
        sandbox.branch(repo, "topic");
        sandbox.commitFile(repo, "src/app.cpp", "int main() { return 0; }\n", "app");
        sandbox.writeFile(repo, "README.md", "# changed\n");
        sandbox.git(repo, { "add", "README.md" });
        sandbox.writeFile(repo, "notes.txt", "draft\n");
        return repo;
    }

    void openAndWaitForHistory(const fs::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] {
            auto* page = window->pages().historyPage;
            return page->commitPager() && page->commitPager()->isStreamComplete() && page->historyTable()
                && page->historyTable()->currentRow() && !window->sidebarController()->treeView()->roots().empty();
        }));
    }

    /** Types on the keyboard: the keys reach whichever window has the input focus. */
    void typeOnKeyboard(const std::string& text)
    {
        for (char c : text)
            app.offscreen().pressKey(Key::Character, KeyModifier::None, std::string(1, c));
    }
    /** Clicks the button of the topmost other window, the dialog over the main window. */
    void clickInDialog(const std::string& button)
    {
        glimra::ui::Window* dialog = app.windows().back();
        ASSERT_NE(dialog, window.get());
        glimra::ui::Button* found = findButton(*dialog, button);
        ASSERT_NE(found, nullptr) << button;
        clickIn(*dialog, *found);
    }
    /** After the dialog: keys typed reach the search field that had the focus, and Ctrl+O the window's command. */
    void expectTheKeyboardBackOnTheSearchField()
    {
        EXPECT_EQ(app.offscreen().inputFocus(), &native());
        EXPECT_TRUE(searchField()->hasFocus());
        typeOnKeyboard("fix");
        EXPECT_EQ(window->searchBox()->textField()->text(), "fix");
        app.offscreen().pressKey(Key::Character, KeyModifier::Control, "o");
        EXPECT_TRUE(window->pages().openRepositoryPage->isVisible()) << "Ctrl+O opened the open page";
    }

    glimra::ui::Widget* searchField() { return window->searchBox()->textField(); }
    glimra::ui::Widget* selector() { return window->sidebarController()->repositorySelect(); }
    glimra::ui::Widget* refTree() { return window->sidebarController()->treeView(); }

    /** The page's own Tab order: its shown focusable widgets in tree order. */
    static std::vector<glimra::ui::Widget*> controlsOf(glimra::ui::Widget& page)
    {
        std::vector<glimra::ui::Widget*> chain;
        page.collectFocusChain(chain);
        return chain;
    }

    /** The widgets Tab (or Shift+Tab) focuses, one press each, starting from `start`. */
    std::vector<glimra::ui::Widget*> tabFrom(glimra::ui::Widget* start, std::size_t presses, KeyModifier modifiers)
    {
        start->setFocus(true);
        std::vector<glimra::ui::Widget*> visited;
        for (std::size_t i = 0; i < presses; ++i) {
            key(Key::Tab, modifiers);
            visited.push_back(window->focusWidget());
        }
        return visited;
    }
};

TEST_F(KeyboardFocusTest, TabRunsFromTheSearchFieldThroughTheSidebarIntoTheShownPageAndBack)
{
    openAndWaitForHistory(makeProject());
    struct Tab {
        const char* name;
        std::size_t index;
        glimra::ui::Widget* page;
    };
    const Tab tabs[] = { { "History", 0, window->pages().historyPage }, { "Changes", 1, window->pages().changesPage } };
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.name);
        clickTab(tab.index);
        ASSERT_EQ(window->tabView()->currentPage(), tab.page);
        if (auto* changes = dynamic_cast<vantor::desktop::ChangesPage*>(tab.page)) {
            ASSERT_TRUE(runUntil([&] { return changes->hasLineCounts() && !changes->isBusy(); }));
        }
        const auto controls = controlsOf(*tab.page);
        ASSERT_FALSE(controls.empty());

        // Forwards: search field, selector, ref tree, the page's controls, and round to the search field.
        std::vector<glimra::ui::Widget*> forwards = { selector(), refTree() };
        forwards.insert(forwards.end(), controls.begin(), controls.end());
        forwards.push_back(searchField());
        EXPECT_EQ(tabFrom(searchField(), forwards.size(), KeyModifier::None), forwards);

        // Shift+Tab walks the same ring the other way.
        std::vector<glimra::ui::Widget*> backwards(controls.rbegin(), controls.rend());
        backwards.insert(backwards.begin(), searchField());
        backwards.insert(backwards.end(), { refTree(), selector(), searchField() });
        EXPECT_EQ(tabFrom(selector(), backwards.size(), KeyModifier::Shift), backwards);
    }
}

TEST_F(KeyboardFocusTest, KeysReachTheWindowAgainAfterTheStashDialogCloses)
{
    const fs::path repo = makeProject();
    openAndWaitForHistory(repo);
    click(centreOf(*searchField()));
    ASSERT_TRUE(searchField()->hasFocus());

    bool dialogHadTheKeyboard = false;
    app.post([&] {
        glimra::ui::Window* dialog = app.windows().back();
        dialogHadTheKeyboard = app.offscreen().inputFocus() == &glimra::ui::offscreen::OffscreenApplication::windowOf(*dialog);
        clickInDialog("Stash Changes");
    });
    menuItem("Repository", "Stash Changes...")->trigger();
    EXPECT_TRUE(dialogHadTheKeyboard);
    ASSERT_TRUE(runUntil([&] { return sandbox.git(repo, { "stash", "list" }) != ""; })) << "the stash was made";
    expectTheKeyboardBackOnTheSearchField();
}

TEST_F(KeyboardFocusTest, KeysReachTheWindowAgainAfterTheCouldNotOpenRepositoryBox)
{
    click(centreOf(*searchField()));
    ASSERT_TRUE(searchField()->hasFocus());
    std::string asked;
    app.post([&] {
        asked = app.windows().back()->title();
        clickInDialog("No");
    });
    window->tryOpenRepository(sandbox.path("moved away"));
    EXPECT_EQ(asked, "Could Not Open Repository");
    expectTheKeyboardBackOnTheSearchField();
}

} // namespace
} // namespace vantor::test
