// Where the keyboard goes in the real main window on the offscreen backend:
// the Tab order through the toolbar's search field, the sidebar and the shown
// page, every stop shown and marked, and the keys after a dialog or a message
// box has closed or another program took the keyboard. Keys typed "on the
// keyboard" reach the window the platform gave the input focus, as on an X
// display without a window manager.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/searchBox.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/cloneRepositoryPage.h"
#include "desktop/startPages/openRepositoryPage.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/dialogKeys.h"
#include "tests/glimra/widgets/colorContrast.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <typeinfo>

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

    /** Clicks the button of the topmost other window, the dialog over the main window. */
    void clickInDialog(const std::string& button)
    {
        glimra::ui::Window* dialog = app.windows().back();
        ASSERT_NE(dialog, window.get());
        glimra::ui::Button* found = findButton(*dialog, button);
        ASSERT_NE(found, nullptr) << button;
        clickIn(*dialog, *found);
    }
    /** Opens the repository on the history page and clicks into the search field, which takes the keyboard. */
    void openWithTheKeyboardOnTheSearchField(const fs::path& repo)
    {
        openAndWaitForHistory(repo);
        click(centreOf(*searchField()));
        ASSERT_TRUE(searchField()->hasFocus());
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

    /** The part of the widget the window shows: its rectangle cut by every ancestor's and the window's. */
    static glimra::ui::Rect shownArea(const glimra::ui::Widget& widget)
    {
        glimra::ui::Rect area = glimra::ui::Rect::fromPointSize(widget.windowPosition(), widget.size());
        for (const glimra::ui::Widget* w = &widget; w; w = w->parent()) {
            if (!w->isVisible())
                return {};
            area = area.intersected(glimra::ui::Rect::fromPointSize(w->windowPosition(), w->size()));
        }
        return area;
    }

    glimra::gfx::Bitmap frame()
    {
        app.offscreen().processPending();
        return frozen(native().picture());
    }

    /**
     * Tabs once round the whole ring from the search field, Shift+Tab when
     * `modifiers` says so; each stop must be shown and look clearly different
     * with the focus than without it. `reached` (when given) gets the stops in
     * the order Tab reached them, the search field first.
     */
    void expectEveryTabStopShownAndMarked(std::vector<glimra::ui::Widget*>* reached = nullptr,
                                          KeyModifier modifiers = KeyModifier::None)
    {
        const KeyModifier back = modifiers == KeyModifier::Shift ? KeyModifier::None : KeyModifier::Shift;
        searchField()->setFocus(true);
        key(Key::Tab, back);
        key(Key::Tab, modifiers); // on the search field by the keys
        ASSERT_EQ(window->focusWidget(), searchField());
        if (reached)
            reached->clear();
        std::size_t stops = 0;
        std::string previous = "the search field";
        do {
            // Painted without running posted work, all round the ring: a load
            // that ends meanwhile must not rebuild a stop while Tab is on it.
            native().paintPending();
            glimra::ui::Widget* stop = window->focusWidget();
            ASSERT_NE(stop, nullptr) << "stop " << stops << ", after " << previous;
            const std::string name = typeid(*stop).name();
            const glimra::ui::Rect area = shownArea(*stop);
            EXPECT_TRUE(area.width() >= 8 && area.height() >= 8) << "stop " << stops << ", a " << name << " at "
                                                                  << area.left << "," << area.top << " "
                                                                  << area.width() << "x" << area.height() << " is not shown";
            const glimra::gfx::Bitmap focused = frozen(native().picture());
            stop->setFocus(false);
            native().paintPending();
            const glimra::gfx::Bitmap unfocused = frozen(native().picture());
            ASSERT_FALSE(findWidgets<glimra::ui::Widget>(*window, [&](glimra::ui::Widget& w) { return &w == stop; }).empty())
                << "stop " << stops << " went while it was pictured";
            stop->setFocus(true);
            // A ring two pixels wide round even a small control changes more than this.
            const glimra::ui::Rect withRing { area.left - 2, area.top - 2, area.right + 2, area.bottom + 2 };
            EXPECT_GE(visiblyChanged(unfocused, focused, withRing.intersected(window->localRect())), 40)
                << "stop " << stops << ", a " << name << ", shows no focus";
            if (reached)
                reached->push_back(stop);
            previous = name;
            key(Key::Tab, modifiers);
            ASSERT_LT(++stops, 60u) << "Tab never came back to the search field";
        } while (window->focusWidget() != searchField());
    }

    /**
     * Until the details panel shows HEAD with the status and git's version:
     * each of those loads rebuilds the panel, and a stop rebuilt away while
     * Tab is on it takes the focus with it.
     */
    void waitForTheHistoryDetails()
    {
        auto* history = window->pages().historyPage;
        ASSERT_TRUE(runUntil([&] {
            const auto& snapshot = history->snapshot();
            return !snapshot.headHash.empty() && snapshot.detail.hash == snapshot.headHash && snapshot.statusKnown
                && !snapshot.gitVersion.empty();
        }));
        app.offscreen().processPending();
    }

    /**
     * Tab and Shift+Tab both reach the toolbar's three tabs, each shown and
     * marked, between the shown page and the search field.
     */
    void expectEveryTabStopAndTheToolbarTabs()
    {
        const std::vector<glimra::ui::Widget*> tabs = { window->tabStrip()->tabStop(0), window->tabStrip()->tabStop(1),
                                                        window->tabStrip()->tabStop(2) };
        std::vector<glimra::ui::Widget*> forwards;
        std::vector<glimra::ui::Widget*> backwards;
        expectEveryTabStopShownAndMarked(&forwards);
        expectEveryTabStopShownAndMarked(&backwards, KeyModifier::Shift);
        ASSERT_GE(forwards.size(), 4u);
        ASSERT_GE(backwards.size(), 4u);
        EXPECT_EQ(std::vector<glimra::ui::Widget*>(forwards.end() - 3, forwards.end()), tabs) << "the last stops before the search field";
        EXPECT_EQ(std::vector<glimra::ui::Widget*>(backwards.begin() + 1, backwards.begin() + 4),
                  std::vector<glimra::ui::Widget*>(tabs.rbegin(), tabs.rend()));
        EXPECT_EQ(forwards.size(), backwards.size()) << "one ring, walked both ways";
    }

    /** Tab and Shift+Tab both reach "Browse…" on the page, shown and marked. */
    void expectEveryTabStopAndBrowse(glimra::ui::TextField* pathField)
    {
        auto* adornment = dynamic_cast<vantor::desktop::InputAdornment*>(pathField->parent());
        ASSERT_NE(adornment, nullptr);
        glimra::ui::Widget* browse = adornment->suffix();
        ASSERT_NE(browse, nullptr);
        for (KeyModifier modifiers : { KeyModifier::None, KeyModifier::Shift }) {
            std::vector<glimra::ui::Widget*> reached;
            expectEveryTabStopShownAndMarked(&reached, modifiers);
            EXPECT_EQ(std::ranges::count(reached, browse), 1) << (modifiers == KeyModifier::Shift ? "Shift+Tab" : "Tab");
            // Next to its field: after it going forwards, before it going back.
            const auto at = std::ranges::find(reached, browse);
            ASSERT_NE(at, reached.end());
            EXPECT_EQ(modifiers == KeyModifier::Shift ? *std::next(at) : *std::prev(at), pathField);
        }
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

        // Forwards: search field, selector, ref tree, the page's controls, the
        // toolbar's tabs, and round to the search field.
        glimra::ui::Widget* tabs[] = { window->tabStrip()->tabStop(0), window->tabStrip()->tabStop(1),
                                       window->tabStrip()->tabStop(2) };
        std::vector<glimra::ui::Widget*> forwards = { selector(), refTree() };
        forwards.insert(forwards.end(), controls.begin(), controls.end());
        forwards.insert(forwards.end(), std::begin(tabs), std::end(tabs));
        forwards.push_back(searchField());
        EXPECT_EQ(tabFrom(searchField(), forwards.size(), KeyModifier::None), forwards);

        // Shift+Tab walks the same ring the other way.
        std::vector<glimra::ui::Widget*> backwards = { searchField(), tabs[2], tabs[1], tabs[0] };
        backwards.insert(backwards.end(), controls.rbegin(), controls.rend());
        backwards.insert(backwards.end(), { refTree(), selector(), searchField() });
        EXPECT_EQ(tabFrom(selector(), backwards.size(), KeyModifier::Shift), backwards);
    }
}

class TabStopsTest : public KeyboardFocusTest, public ::testing::WithParamInterface<bool> {
};

// Each page's ring is its own test: a walk paints the window twice a stop,
// some hundred paints a page, which on a loaded machine adds up.
TEST_P(TabStopsTest, EveryStopOfTheHistoryIsShownAndMarkedWithItsDetailsPanelShownCollapsedAndShownAgain)
{
    makeWindowInTheme(GetParam());
    openAndWaitForHistory(makeProject());
    waitForTheHistoryDetails();
    auto* history = window->pages().historyPage;
    {
        SCOPED_TRACE("History");
        expectEveryTabStopAndTheToolbarTabs();
    }
    {
        SCOPED_TRACE("History with the details panel collapsed");
        ASSERT_TRUE(window->commandRegistry().invoke("navigate.toggleDetailsPanel"));
        app.offscreen().processPending();
        ASSERT_TRUE(history->isDetailsPanelCollapsed());
        expectEveryTabStopAndTheToolbarTabs();
    }
    {
        SCOPED_TRACE("History with the details panel shown again");
        ASSERT_TRUE(window->commandRegistry().invoke("navigate.toggleDetailsPanel"));
        ASSERT_TRUE(runUntil([&] { return !history->isDetailsPanelCollapsed(); }));
        waitForTheHistoryDetails();
        expectEveryTabStopAndTheToolbarTabs();
    }
}

TEST_P(TabStopsTest, EveryStopOfTheChangesPageIsShownAndMarked)
{
    makeWindowInTheme(GetParam());
    openAndWaitForHistory(makeProject());
    waitForTheHistoryDetails();
    clickTab(1);
    auto* changes = dynamic_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage);
    ASSERT_NE(changes, nullptr);
    ASSERT_TRUE(runUntil([&] { return changes->hasLineCounts() && !changes->isBusy(); }));
    expectEveryTabStopAndTheToolbarTabs();
}

TEST_P(TabStopsTest, EveryStopOfTheOpenAndClonePagesIsShownAndMarked)
{
    makeWindowInTheme(GetParam());
    openAndWaitForHistory(makeProject());
    waitForTheHistoryDetails();
    // Tall enough for the whole clone form: Tab does not scroll a page to a control below its fold.
    window->setGeometry({ 0, 0, 1200, 1300 });
    {
        SCOPED_TRACE("Open page");
        window->showOpenRepositoryPage();
        app.offscreen().processPending();
        expectEveryTabStopAndBrowse(static_cast<vantor::desktop::OpenRepositoryPage*>(window->pages().openRepositoryPage)->pathField());
    }
    {
        SCOPED_TRACE("Clone page");
        window->showCloneRepositoryPage();
        app.offscreen().processPending();
        auto* clone = static_cast<vantor::desktop::CloneRepositoryPage*>(window->pages().cloneRepositoryPage);
        expectEveryTabStopAndBrowse(clone->destination().parentField());
    }
}

// Space or Return on a focused tab switches to it as a click does; the tab's
// page catches up with the open repository.
TEST_F(KeyboardFocusTest, SpaceOrReturnOnAFocusedTabShowsItsPage)
{
    openAndWaitForHistory(makeProject());
    struct Press {
        std::size_t tab;
        Key key;
        const char* text;
        glimra::ui::Widget* page;
    };
    const Press presses[] = {
        { 1, Key::Character, " ", window->pages().changesPage },
        { 2, Key::Return, "", window->pages().stashesPage },
        { 0, Key::Character, " ", window->pages().historyPage },
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.tab);
        glimra::ui::Widget* stop = window->tabStrip()->tabStop(static_cast<int>(press.tab));
        ASSERT_NE(stop, nullptr);
        stop->setFocus(true);
        key(press.key, KeyModifier::None, press.text);
        EXPECT_EQ(window->tabView()->currentPage(), press.page);
        EXPECT_EQ(window->tabStrip()->currentIndex(), static_cast<int>(press.tab));
        EXPECT_TRUE(stop->hasFocus()) << "the focus stays on the tab";
    }
    auto* changes = dynamic_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage);
    ASSERT_NE(changes, nullptr);
    EXPECT_FALSE(changes->repoPath().empty()) << "the Changes tab was loaded as by a click";

    // Without a repository shown the tabs are no stops.
    window->closeRepository();
    app.offscreen().processPending();
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_FALSE(window->tabStrip()->tabStop(tab)->isVisible()) << tab;
}

TEST_P(TabStopsTest, WritesPicturesOfTheFocusedRefTreeHistoryTableTabAndBrowse)
{
    makeWindowInTheme(GetParam());
    openAndWaitForHistory(makeProject());
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    const std::string theme = GetParam() ? "dark" : "light";
    auto* openPage = static_cast<vantor::desktop::OpenRepositoryPage*>(window->pages().openRepositoryPage);
    struct Stop {
        const char* name;
        glimra::ui::Widget* widget;
        bool onOpenPage = false;
    };
    const Stop stops[] = {
        { "ref-tree", refTree() },
        { "history-table", window->pages().historyPage->historyTable() },
        { "changes-tab", window->tabStrip()->tabStop(1) },
        { "browse", dynamic_cast<vantor::desktop::InputAdornment&>(*openPage->pathField()->parent()).suffix(), true },
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        if (stop.onOpenPage)
            window->showOpenRepositoryPage();
        searchField()->setFocus(true);
        while (window->focusWidget() != stop.widget && window->focusWidget() != nullptr) {
            key(Key::Tab);
            ASSERT_NE(window->focusWidget(), searchField()) << "Tab never reached it";
        }
        const fs::path file = folder / ("focused-" + std::string(stop.name) + "-" + theme + ".png");
        EXPECT_TRUE(frame().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, TabStopsTest, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST_F(KeyboardFocusTest, APressTakesTheKeyboardBackAfterAnotherProgramHadIt)
{
    openAndWaitForHistory(makeProject());
    click(centreOf(*searchField()));
    ASSERT_TRUE(searchField()->hasFocus());
    // Another program's window took the keyboard and closed: without a window
    // manager the keyboard then belongs to no window.
    app.offscreen().setInputFocus(nullptr);
    typeOnKeyboard("lost");
    EXPECT_EQ(window->searchBox()->textField()->text(), "");

    click(centreOf(*searchField()));
    expectTheKeyboardBackOnTheSearchField();
}

TEST_F(KeyboardFocusTest, KeysReachTheWindowAgainAfterTheStashDialogCloses)
{
    const fs::path repo = makeProject();
    ASSERT_NO_FATAL_FAILURE(openWithTheKeyboardOnTheSearchField(repo));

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

// The Stash dialog from the keyboard alone: as the desktop gives it the
// keyboard, the message field has it; what is typed there (Hebrew too) is the
// stash's message once Return stashes, and the keyboard goes back where it was.
TEST_F(KeyboardFocusTest, TheStashDialogStashesWhatWasTypedOnReturn)
{
    const fs::path repo = makeProject();
    ASSERT_NO_FATAL_FAILURE(openWithTheKeyboardOnTheSearchField(repo));

    bool typedIntoTheField = false;
    app.post([&] {
        auto* dialog = dynamic_cast<glimra::ui::Dialog*>(app.windows().back());
        ASSERT_NE(dialog, nullptr);
        glimra::ui::offscreen::OffscreenApplication::windowOf(*dialog).gainFocus(); // as a window manager does
        typeOnKeyboard("wip: תיקון הכותרת");
        auto* field = dynamic_cast<glimra::ui::TextField*>(dialog->focusWidget());
        typedIntoTheField = field && field->text() == "wip: תיקון הכותרת";
        vantor::testing::answerWithKey(app.offscreen(), *dialog, vantor::testing::dialogKeys[0]); // Return
    });
    menuItem("Repository", "Stash Changes...")->trigger();
    EXPECT_TRUE(typedIntoTheField);
    ASSERT_TRUE(runUntil([&] { return sandbox.git(repo, { "stash", "list" }) != ""; })) << "the stash was made";
    EXPECT_EQ(sandbox.git(repo, { "stash", "list", "--format=%s" }), "On main: wip: תיקון הכותרת\n");
    EXPECT_EQ(sandbox.git(repo, { "status", "--porcelain", "--untracked-files=no" }), "") << "the changes went into it";
    expectTheKeyboardBackOnTheSearchField();
}

TEST_F(KeyboardFocusTest, KeysReachTheWindowAgainAfterTheCouldNotOpenRepositoryBox)
{
    click(centreOf(*searchField()));
    ASSERT_TRUE(searchField()->hasFocus());
    std::string asked;
    window->tryOpenRepository(sandbox.path("moved away"));
    ASSERT_TRUE(waitForOpenCheck([&](glimra::ui::MessageBox& box) {
        asked = box.title();
        clickInDialog("No");
    }));
    EXPECT_EQ(asked, "Could Not Open Repository");
    expectTheKeyboardBackOnTheSearchField();
}

// "Could Not Open Repository" answers the keyboard as its buttons: Return
// (the keypad's Enter too) as Yes, which takes the entry off the list, and
// Escape as its close button, which keeps it.
TEST_F(KeyboardFocusTest, TheCouldNotOpenBoxTakesReturnAsYesAndEscapeAsItsCloseButton)
{
    const fs::path moved = sandbox.makeRepo("moved");
    const fs::path shown = sandbox.makeRepo("shown");
    const fs::path elsewhere = sandbox.path("elsewhere");
    for (const vantor::testing::DialogKey& key : vantor::testing::dialogKeys) {
        SCOPED_TRACE(key.what);
        if (fs::exists(elsewhere))
            fs::rename(elsewhere, moved);
        ASSERT_TRUE(window->openRepository(moved).has_value());
        ASSERT_TRUE(window->openRepository(shown).has_value());
        fs::rename(moved, elsewhere);
        ASSERT_EQ(settings->recentRepositories().size(), 2u);

        std::string asked;
        window->tryOpenRepository(moved);
        ASSERT_TRUE(waitForOpenCheck([&](glimra::ui::MessageBox& box) {
            asked = box.title();
            vantor::testing::answerWithKey(app.offscreen(), box, key);
        }));
        EXPECT_EQ(asked, "Could Not Open Repository");
        EXPECT_EQ(settings->recentRepositories().size(), key.confirms ? 1u : 2u) << "Yes takes the entry off the list";
        EXPECT_EQ(window->title(), "Vantor — shown");
    }
}

} // namespace
} // namespace vantor::test
