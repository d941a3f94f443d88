// Every page a user meets, in the default window of a 1440 x 900 screen (three
// quarters of it, 1080 x 675), in the least window the main window allows and
// in the windows the client opens on 800 x 600 and 640 x 480 screens under a
// desktop panel: no button, toggle, text field, select or tab is cut by the
// window or by a part of the page, beyond what a scroll view lets the user
// scroll down to (sideways only in a window narrower than 800 px), every push
// button lies inside its parent and shows its label whole inside its padding,
// and no label is cut squarely inside its text where it could end it in "…";
// with the repositories on a branch of a long name, the buttons that name it
// end it in "…" where they cannot hold it. And the window refuses to be made
// smaller than that least size, or than the screen where that is smaller.

#include "tests/desktop/conflicts/conflictPageFixture.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include "desktop/changes/changesPage.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/searchBox.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/rebase/interactiveRebasePage.h"
#include "desktop/settings/settingsPage.h"
#include "desktop/settings/shortcutCaptureControl.h"
#include "desktop/stashes/stashesPage.h"
#include "glimra/ui/comboBox.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/paintedButtonLabel.h"
#include "tests/support/scriptText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ranges>
#include <sstream>

namespace fs = std::filesystem;
using namespace vantor::desktop;

namespace vantor::test {
namespace {

// A laptop's screen, or a window tiled to half of a wide one: every page shows
// each of its controls across, and nothing scrolls sideways.
constexpr int narrowestWholeWindow = 800;

class PagesFitTheWindowTest : public ConflictPageFixture {
protected:
    /** What a user operates: buttons (toggles and links among them), fields, selects, the tab strip. */
    static bool isControl(glimra::ui::Widget& w)
    {
        return dynamic_cast<glimra::ui::Button*>(&w) || dynamic_cast<ToolbarIconButton*>(&w)
            || dynamic_cast<glimra::ui::TextField*>(&w) || dynamic_cast<glimra::ui::Select*>(&w)
            || dynamic_cast<glimra::ui::ComboBox*>(&w) || dynamic_cast<ToolbarTabStrip*>(&w)
            || dynamic_cast<SearchBox*>(&w) || dynamic_cast<ShortcutCaptureControl*>(&w);
    }

    /**
     * The window's controls that do not show whole, each with its rectangles;
     * empty when none. A push button whose label holds `usersText` (a name of
     * the user's) may be narrower than it asks, down to its least width. Only
     * in a window narrower than 800 px may a control wait to be scrolled to
     * sideways.
     */
    std::string cutControls(std::string_view usersText = {})
    {
        const ScrollsToReach reach = window->width() < narrowestWholeWindow ? ScrollsToReach::downAndAcross
                                                                              : ScrollsToReach::down;
        app.offscreen().processPending();
        std::ostringstream cut;
        const auto namesUsersText = [&](glimra::ui::Widget& w) {
            const auto* button = dynamic_cast<glimra::ui::PushButton*>(&w);
            return button && holds(button->text(), usersText);
        };
        for (glimra::ui::Widget* widget : cutWidgetsOutOfReach(*window, isControl, namesUsersText, reach)) {
            const auto* button = dynamic_cast<glimra::ui::Button*>(widget);
            const glimra::ui::Rect shown = shownRect(*widget);
            cut << (button ? '"' + button->text() + '"' : std::string(typeid(*widget).name())) << " at "
                << widget->windowPosition().x << "," << widget->windowPosition().y << " is " << widget->width()
                << " x " << widget->height() << " (asks " << widget->preferredSize().width << " x "
                << widget->preferredSize().height << "), shows " << shown.width() << " x " << shown.height() << "; ";
        }
        return cut.str();
    }

    /**
     * The labels that a part of the window cuts across inside their text,
     * squarely, where a label too narrow for its text ends it in "…" itself;
     * each with the part of its text that shows. Empty when none.
     */
    std::string squarelyCutLabels()
    {
        app.offscreen().processPending();
        const ScrollsToReach reach = window->width() < narrowestWholeWindow ? ScrollsToReach::downAndAcross
                                                                              : ScrollsToReach::down;
        std::ostringstream cut;
        for (glimra::ui::Label* label : findWidgets<glimra::ui::Label>(*window)) {
            const glimra::ui::Rect shown = reachableRect(*label, reach);
            if (shown.height() <= 0 || !label->style())
                continue; // hidden, or squeezed to nothing by its column
            // The label paints each line from its left edge, cut with "…" at its own right edge.
            const glimra::ui::TextMeasurer measure(label->style()->font);
            float textWidth = 0;
            for (const auto line : std::views::split(label->text(), '\n'))
                textWidth = std::max(textWidth, measure.advance(std::string_view(line.begin(), line.end())));
            const int left = label->windowPosition().x;
            const int right = left + std::min(label->width(), int(std::ceil(textWidth)));
            if (right > left && (shown.left > left || shown.right < right))
                cut << '"' << label->text() << "\" at " << left << "," << label->windowPosition().y << " shows "
                    << std::max(shown.left, left) - left << " to " << std::min(shown.right, right) - left << " of "
                    << right - left << " px; ";
        }
        return cut.str();
    }

    static bool holds(std::string_view text, std::string_view part) { return !part.empty() && text.find(part) != text.npos; }

    /**
     * The window's push buttons that show whole, once scrolled to, yet run
     * past their parent, paint into their padding, or cut their label, each
     * with what it paints; empty when none. Only a label that holds
     * `usersText` (a name of the user's) may be cut, where the button is
     * narrower than it, with "…".
     */
    std::string mislaidLabels(std::string_view usersText = {})
    {
        app.offscreen().processPending();
        glimra::gfx::Bitmap picture = native().picture();
        std::ostringstream cut;
        // Scrolling to a button runs what was posted meanwhile, a load that lands late among it,
        // which may rebuild part of the window: a button listed before is looked at only while
        // the window still holds it.
        const std::vector<glimra::ui::PushButton*> listed = findWidgets<glimra::ui::PushButton>(*window);
        std::vector<glimra::ui::PushButton*> present = listed;
        const auto inTheWindow = [&](const glimra::ui::PushButton* button) {
            return std::find(present.begin(), present.end(), button) != present.end();
        };
        for (glimra::ui::PushButton* button : listed) {
            if (!inTheWindow(button) || shownRect(*button).isEmpty())
                continue; // rebuilt, or hidden
            if (shownRect(*button).size() != button->size()) {
                scrollIntoView(*button); // as a user does before using it
                app.offscreen().processPending();
                picture = native().picture();
                present = findWidgets<glimra::ui::PushButton>(*window);
                if (!inTheWindow(button))
                    continue;
            }
            if (shownRect(*button).size() != button->size())
                continue; // cut, which cutControls tells
            const glimra::ui::Point at = button->windowPosition();
            const glimra::ui::Rect place = glimra::ui::Rect::fromPointSize(at, button->size());
            if (const glimra::ui::Widget* parent = button->parent()) {
                const glimra::ui::Rect room = glimra::ui::Rect::fromPointSize(parent->windowPosition(), parent->size());
                if (place.intersected(room) != place)
                    cut << '"' << button->text() << "\" at " << at.x << "," << at.y << " runs past its parent; ";
            }
            if (const std::string spilt = vantor::testing::contentInPadding(picture, *button); !spilt.empty())
                cut << spilt << " at " << at.x << "," << at.y << "; ";
            const bool mayBeCut = holds(button->text(), usersText) && button->width() < button->widthForLabel();
            if (mayBeCut) {
                if (button->style()->shownLabel(button->look()).text.find("\u2026") == std::string::npos)
                    cut << '"' << button->text() << "\" at " << at.x << "," << at.y << " is cut without \"\u2026\"; ";
            } else if (const std::string shortfall = vantor::testing::labelShortfall(picture, *button); !shortfall.empty()) {
                cut << shortfall << " at " << at.x << "," << at.y << "; ";
            }
        }
        return cut.str();
    }

    void resizeWindow(glimra::ui::Size size)
    {
        window->setGeometry(glimra::ui::Rect::fromPointSize({ 0, 0 }, size));
        app.offscreen().processPending();
    }

    /** Base, then the commits "one" to "three", which the rebase plans take. */
    fs::path makeHistory(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "a.txt", "a\n", "base");
        for (const char* subject : { "one", "two", "three" })
            sandbox.commitFile(repo, std::string(subject) + ".txt", "x\n", subject);
        return repo;
    }

    /** The plan the history page hands over for the commits after base, "two" reworded or stopped at. */
    RebasePlan planOfHistory(const fs::path& repo, RebaseAction second)
    {
        RebasePlan plan;
        plan.onto = sandbox.revParse(repo, "HEAD~3");
        const char* subjects[] = { "one", "two", "three" };
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string id = sandbox.revParse(repo, "HEAD~" + std::to_string(2 - i));
            plan.steps.push_back({ id, subjects[i], i == 1 ? second : RebaseAction::pick, std::nullopt, i });
        }
        return plan;
    }

    /** Waits until git stopped at the plan's edit and the rebase page shows it. */
    void startRebaseAndWaitForTheStop(const fs::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        window->showInteractiveRebase(planOfHistory(repo, RebaseAction::edit));
        glimra::ui::Button* start = findButton(*window->pages().interactiveRebasePage, "Start rebase");
        ASSERT_NE(start, nullptr);
        scrollIntoView(*start); // on a small screen the window scrolls
        int snapshots = 0;
        glimra::ui::ScopedConnection counting(
            window->pages().historyPage->snapshotChanged.connect([&] { ++snapshots; }));
        click(centreOf(*start));
        ASSERT_TRUE(runUntil([&] { return !window->taskRegistry().hasRunningTaskFor(repo) && snapshots > 0; }));
        window->refreshRebaseState();
        auto* page = static_cast<InteractiveRebasePage*>(window->pages().interactiveRebasePage);
        ASSERT_TRUE(runUntil([&] { return page->state() == InteractiveRebasePage::Running; }));
    }
    struct Page {
        const char* name;
        std::function<void()> show;
    };

    /** What the repositories of the pages hold. */
    struct Repositories {
        fs::path working;    // "a.txt" changed in a stash and changed again, "c.txt" staged
        fs::path rebasing;   // the commits a rebase stops in
        fs::path conflicted; // a merge stopped at conflicts of every kind
    };

    /** The settings a machine holds as the first run finds it: the settings cards list what it found. */
    void storeSettings()
    {
        settings->replaceRecentRepositories({ { std::nullopt, "glimra", "origin", (sandbox.root() / "glimra").string(), "just now" },
            { std::nullopt, "a-repository-with-a-rather-long-name", "", (sandbox.root() / "long").string(), "2026-12-11 09:41" } });
        settings->replaceGitInstallations({ { std::nullopt, "/usr/bin/git", "2.39.5", true },
            { std::nullopt, "/opt/homebrew/bin/git", "2.45.1", false } });
        settings->replaceGitConfig({ { "user.name", "Ann Lee" }, { "user.email", "ann@example.org" },
            { "credential.helper", "cache --timeout=3600" }, { "init.defaultBranch", "main" } });
        settings->replaceSshKeys({ { std::nullopt, "/home/ann/.ssh/id_ed25519.pub", true, "ED25519", "SHA256:x4Vb…9qE",
                                       "github.com gitlab.com" },
            { std::nullopt, "/home/ann/.ssh/id_rsa_work.pub", false, "RSA", "", "git.example.org" } });
    }

    Repositories makeRepositories()
    {
        Repositories repos;
        repos.working = makeHistory("working");
        sandbox.writeFile(repos.working, "a.txt", "a changed\n");
        sandbox.git(repos.working, { "stash", "push", "-q", "-m", "work in progress" });
        sandbox.writeFile(repos.working, "a.txt", "a changed again\n");
        sandbox.writeFile(repos.working, "c.txt", "c\n");
        sandbox.git(repos.working, { "add", "c.txt" });
        repos.rebasing = makeHistory("rebasing");
        repos.conflicted = makeConflictedRepo();
        return repos;
    }

    /** Every page a user meets, each shown as a user gets to it, in the order a window can show them. */
    std::vector<Page> pagesOf(const Repositories& repos)
    {
        const auto settingsSection = [this](int section) {
            return [this, section] {
                auto* settingsPage = static_cast<SettingsPage*>(window->pages().settingsPage);
                window->showSettings(section);
                ASSERT_TRUE(runUntil([&] { return !settingsPage->gitEnvSection().isCheckingFiles(); }));
                app.offscreen().processPending();
                settingsPage->scrollToSection(section);
            };
        };
        const auto conflictOf = [this](std::string path) {
            return [this, path] { pick(path); };
        };
        return {
            { "the welcome page", [this] { window->showMainPage(); } },
            { "the open page", [this] { window->showOpenRepositoryPage(); } },
            { "the clone page", [this] { window->showCloneRepositoryPage(); } },
            { "the new-repository page", [this] { window->showNewRepositoryPage(); } },
            { "the git environment settings", settingsSection(SettingsPage::gitEnvironment) },
            { "the appearance settings", settingsSection(SettingsPage::appearance) },
            { "the key binding settings", settingsSection(SettingsPage::keyBindings) },
            { "the history with its details", [this, repos] {
                 window->closeFormPage();
                 ASSERT_TRUE(window->openRepository(repos.working).has_value());
                 HistoryPage* history = window->pages().historyPage;
                 ASSERT_TRUE(runUntil([&] {
                     return history->snapshot().detail.hash == history->snapshot().headHash
                         && !history->snapshot().detail.files.empty();
                 }));
                 ASSERT_FALSE(history->isDetailsPanelCollapsed());
             } },
            { "the changes with the commit card", [this] {
                 window->showRepositoryView();
                 clickTab(1);
                 auto* changes = static_cast<ChangesPage*>(window->pages().changesPage);
                 ASSERT_TRUE(runUntil([&] { return changes->hasLineCounts() && !changes->isBusy() && changes->commitButton(); }));
             } },
            { "the stashes", [this] {
                 window->showStashes();
                 auto* stashes = static_cast<StashesPage*>(window->pages().stashesPage);
                 ASSERT_TRUE(runUntil([&] { return !stashes->isLoadingStashes() && stashes->filesTree() != nullptr; }));
             } },
            { "the rebase plan with a message to edit",
                [this, repos] { window->showInteractiveRebase(planOfHistory(repos.working, RebaseAction::reword)); } },
            { "the rebase stopped to edit", [this, repos] { startRebaseAndWaitForTheStop(repos.rebasing); } },
            { "the conflict page at two text conflicts", [this, repos] { openPage(repos.conflicted); } },
            { "the conflict page at a file added on both sides", conflictOf("both.txt") },
            { "the conflict page at a file deleted by us", conflictOf("gone.txt") },
            { "the conflict page at a file deleted by them", conflictOf("kept.txt") },
            { "the conflict page at a binary file", conflictOf("image.png") },
            { "the conflict page at a file that is not UTF-8", conflictOf("latin1.txt") },
        };
    }
};

TEST_F(PagesFitTheWindowTest, NoControlIsCutOnAnyPageInTheDefaultOrTheLeastWindowOrOnASmallScreen)
{
    storeSettings();
    const Repositories repos = makeRepositories();
    const std::vector<Page> pages = pagesOf(repos);

    struct Screen {
        const char* name;
        glimra::ui::Size size;
        int panelHeight;
        std::optional<glimra::ui::Size> windowSize; // none: where the client opens it
    };
    const Screen screens[] = {
        { "1080 x 675", { 1920, 1080 }, 0, glimra::ui::Size { 1080, 675 } },
        { "the least window", { 1920, 1080 }, 0, MainWindow::leastSize },
        { "an 800 x 600 screen under a panel", { 800, 600 }, 28, std::nullopt },
        { "a 640 x 480 screen under a panel", { 640, 480 }, 28, std::nullopt },
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        app.offscreen().setPrimaryScreenSize(screen.size);
        app.offscreen().setPrimaryPanelHeight(screen.panelHeight);
        makeWindow();
        if (screen.windowSize) {
            resizeWindow(*screen.windowSize);
            ASSERT_EQ(window->size(), *screen.windowSize);
        } else {
            ASSERT_TRUE(window->placeOnScreen(std::nullopt));
            app.offscreen().processPending();
            const glimra::ui::Rect usable = app.displayBoundsAt({});
            ASSERT_EQ(window->geometry().intersected(usable), window->geometry()) << "the window lies on the screen";
        }
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name);
            page.show();
            EXPECT_EQ(cutControls(), "");
            EXPECT_EQ(mislaidLabels(), "");
            EXPECT_EQ(squarelyCutLabels(), "");
        }
        // The next window starts the same rebase again.
        sandbox.git(repos.rebasing, { "rebase", "--abort" });
    }
}

// With the system's Hebrew and Arabic fonts beside the shipped ones.
class ScriptsPagesFitTheWindowTest : private SystemScriptFonts, public PagesFitTheWindowTest { };

// The repositories checked out on a branch of 98 characters, Latin and then
// Hebrew, every page in an 800 x 600 window, a 1024 x 768 one and the default
// window of a 1440 x 900 screen, light and dark: no control is cut or lies
// sideways out of sight, every push button of every style lies inside its
// parent and keeps its content inside its padding, its label whole, or, where
// it names the branch and cannot hold it, ending in "…", and no label is cut
// squarely. The commit button, measured in a lighter weight than it paints
// and kept at that width, ran past the commit card, which cut its label
// squarely; in an 800 px window, laid out 850 px wide and scrolled, "Stage
// all", "Drop" and "Browse…" lay out of sight, and the theme tile "Editorial
// Obsidian" was cut squarely. Pictures of each page are written for review.
TEST_F(ScriptsPagesFitTheWindowTest, EveryButtonKeepsItsLabelInsideItsPlaceOnABranchOfALongName)
{
    using glimra::ui::Rect;
    storeSettings();
    const Repositories repos = makeRepositories();
    const std::vector<Page> pages = pagesOf(repos);
    const fs::path folder = fs::current_path() / "pictures";
    struct Name {
        const char* name;
        std::string_view branch;
    };
    const Name names[] = { { "latin", longLatinBranch }, { "hebrew", longHebrewBranch } };
    struct Screen {
        const char* name;
        glimra::ui::Size size;
        int panelHeight;
        std::optional<Rect> stored; // none: where the client opens it
    };
    const Screen screens[] = {
        { "800x600", { 800, 628 }, 28, Rect::fromXYWH(0, 28, 800, 600) },
        { "1024x768", { 1024, 796 }, 28, Rect::fromXYWH(0, 28, 1024, 768) },
        { "default", { 1440, 900 }, 0, std::nullopt },
    };
    std::string checkedOut = "main";
    for (const Name& name : names) {
        SCOPED_TRACE(name.name);
        for (const fs::path& repo : { repos.working, repos.rebasing, repos.conflicted })
            sandbox.git(repo, { "branch", "-m", checkedOut, std::string(name.branch) });
        checkedOut = name.branch;
        for (const Screen& screen : screens) {
            for (const bool dark : { false, true }) {
                const std::string prefix = std::string("long-branch-") + name.name + "-" + screen.name + (dark ? "-dark" : "-light");
                SCOPED_TRACE(prefix);
                app.offscreen().setPrimaryScreenSize(screen.size);
                app.offscreen().setPrimaryPanelHeight(screen.panelHeight);
                makeWindowInTheme(dark);
                ASSERT_TRUE(window->placeOnScreen(screen.stored));
                app.offscreen().processPending();
                for (std::size_t i = 0; i < pages.size(); ++i) {
                    SCOPED_TRACE(pages[i].name);
                    pages[i].show();
                    app.offscreen().processPending();
                    EXPECT_FALSE(app.offscreen().writePictures(folder, prefix + "-" + std::to_string(i)).empty());
                    EXPECT_EQ(cutControls(name.branch), "");
                    EXPECT_EQ(mislaidLabels(name.branch), "");
                    EXPECT_EQ(squarelyCutLabels(), "");
                }
                sandbox.git(repos.rebasing, { "rebase", "--abort" });
            }
        }
    }
}

TEST_F(PagesFitTheWindowTest, TheWindowRefusesToBeSmallerThanItsLeastSize)
{
    EXPECT_EQ(window->minimumSize(), MainWindow::leastSize);
    struct Case {
        const char* name;
        glimra::ui::Size asked;
        bool byTheUser;
        glimra::ui::Size expected;
    };
    const glimra::ui::Size least = MainWindow::leastSize;
    const Case cases[] = {
        { "dragged smaller", { 600, 400 }, true, least },
        { "dragged narrower", { 700, 640 }, true, { least.width, 640 } },
        { "placed smaller by a stored size", { 320, 240 }, false, least },
        { "placed at its least size", least, false, least },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resizeWindow({ 1200, 800 });
        if (c.byTheUser)
            native().resizeTo(c.asked);
        else
            window->setGeometry(glimra::ui::Rect::fromPointSize({ 0, 0 }, c.asked));
        app.offscreen().processPending();
        EXPECT_EQ(window->size(), c.expected);
    }
}

} // namespace
} // namespace vantor::test
