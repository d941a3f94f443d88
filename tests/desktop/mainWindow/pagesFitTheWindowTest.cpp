// Every page a user meets, in the default window of a 1440 x 900 screen (three
// quarters of it, 1080 x 675), in the least window the main window allows and
// in the windows the client opens on 800 x 600 and 640 x 480 screens under a
// desktop panel: no button, toggle, text field, select or tab is cut by the
// window or by a part of the page, beyond what a scroll view lets the user
// scroll to, and no push button that holds its label cuts it. And
// the window refuses to be made smaller than that least size, or than the
// screen where that is smaller.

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
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/paintedButtonLabel.h"

#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace vantor::desktop;

namespace vantor::test {
namespace {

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

    /** The window's controls that do not show whole, each with its rectangles; empty when none. */
    std::string cutControls()
    {
        app.offscreen().processPending();
        std::ostringstream cut;
        for (glimra::ui::Widget* widget : cutWidgetsOutOfReach(*window, isControl)) {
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
     * The window's push buttons that show whole and hold their label inside
     * their border, beside their icon, yet do not paint it whole, each with
     * what it paints; empty when none.
     */
    std::string cutLabels()
    {
        app.offscreen().processPending();
        const glimra::gfx::Bitmap picture = native().picture();
        std::ostringstream cut;
        for (glimra::ui::PushButton* button : findWidgets<glimra::ui::PushButton>(*window)) {
            const glimra::ui::PushButtonStyle& style = *button->style();
            const bool withIcon = button->icon().isValid();
            const float needed = glimra::ui::textAdvance(button->text(), style.font) + 2 * std::max(style.borderWidth, 0.0f)
                + (withIcon ? style.iconSize + style.iconSpacing : 0);
            if (shownRect(*button).size() != button->size() || float(button->width()) < needed)
                continue; // scrolled away or cut, which cutControls tells, or too narrow, where the label is rightly cut
            if (const std::string shortfall = vantor::testing::labelShortfall(picture, *button); !shortfall.empty())
                cut << shortfall << " at " << button->windowPosition().x << "," << button->windowPosition().y << "; ";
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
};

TEST_F(PagesFitTheWindowTest, NoControlIsCutOnAnyPageInTheDefaultOrTheLeastWindowOrOnASmallScreen)
{
    settings->replaceRecentRepositories({ { std::nullopt, "glimra", "origin", (sandbox.root() / "glimra").string(), "just now" },
        { std::nullopt, "a-repository-with-a-rather-long-name", "", (sandbox.root() / "long").string(), "2026-12-11 09:41" } });
    // A machine as the first run finds it: the settings cards list what it found.
    settings->replaceGitInstallations({ { std::nullopt, "/usr/bin/git", "2.39.5", true },
        { std::nullopt, "/opt/homebrew/bin/git", "2.45.1", false } });
    settings->replaceGitConfig({ { "user.name", "Ann Lee" }, { "user.email", "ann@example.org" },
        { "credential.helper", "cache --timeout=3600" }, { "init.defaultBranch", "main" } });
    settings->replaceSshKeys({ { std::nullopt, "/home/ann/.ssh/id_ed25519.pub", true, "ED25519", "SHA256:x4Vb…9qE",
                                   "github.com gitlab.com" },
        { std::nullopt, "/home/ann/.ssh/id_rsa_work.pub", false, "RSA", "", "git.example.org" } });
    // "a.txt" changed in a stash and changed again, "c.txt" staged.
    const fs::path working = makeHistory("working");
    sandbox.writeFile(working, "a.txt", "a changed\n");
    sandbox.git(working, { "stash", "push", "-q", "-m", "work in progress" });
    sandbox.writeFile(working, "a.txt", "a changed again\n");
    sandbox.writeFile(working, "c.txt", "c\n");
    sandbox.git(working, { "add", "c.txt" });
    const fs::path rebasing = makeHistory("rebasing");
    const fs::path conflicted = makeConflictedRepo();

    const auto settingsSection = [&](int section) {
        return [this, section] {
            auto* settingsPage = static_cast<SettingsPage*>(window->pages().settingsPage);
            window->showSettings(section);
            ASSERT_TRUE(runUntil([&] { return !settingsPage->gitEnvSection().isCheckingFiles(); }));
            app.offscreen().processPending();
            settingsPage->scrollToSection(section);
        };
    };
    const auto conflictOf = [&](std::string path) {
        return [this, path] { pick(path); };
    };
    struct Page {
        const char* name;
        std::function<void()> show;
    };
    const Page pages[] = {
        { "the welcome page", [&] { window->showMainPage(); } },
        { "the open page", [&] { window->showOpenRepositoryPage(); } },
        { "the clone page", [&] { window->showCloneRepositoryPage(); } },
        { "the new-repository page", [&] { window->showNewRepositoryPage(); } },
        { "the git environment settings", settingsSection(SettingsPage::gitEnvironment) },
        { "the appearance settings", settingsSection(SettingsPage::appearance) },
        { "the key binding settings", settingsSection(SettingsPage::keyBindings) },
        { "the history with its details", [&] {
             window->closeFormPage();
             ASSERT_TRUE(window->openRepository(working).has_value());
             HistoryPage* history = window->pages().historyPage;
             ASSERT_TRUE(runUntil([&] {
                 return history->snapshot().detail.hash == history->snapshot().headHash
                     && !history->snapshot().detail.files.empty();
             }));
             ASSERT_FALSE(history->isDetailsPanelCollapsed());
         } },
        { "the changes with the commit card", [&] {
             window->showRepositoryView();
             clickTab(1);
             auto* changes = static_cast<ChangesPage*>(window->pages().changesPage);
             ASSERT_TRUE(runUntil([&] { return changes->hasLineCounts() && !changes->isBusy() && changes->commitButton(); }));
         } },
        { "the stashes", [&] {
             window->showStashes();
             auto* stashes = static_cast<StashesPage*>(window->pages().stashesPage);
             ASSERT_TRUE(runUntil([&] { return !stashes->isLoadingStashes() && stashes->filesTree() != nullptr; }));
         } },
        { "the rebase plan with a message to edit", [&] { window->showInteractiveRebase(planOfHistory(working, RebaseAction::reword)); } },
        { "the rebase stopped to edit", [&] { startRebaseAndWaitForTheStop(rebasing); } },
        { "the conflict page at two text conflicts", [&] { openPage(conflicted); } },
        { "the conflict page at a file added on both sides", conflictOf("both.txt") },
        { "the conflict page at a file deleted by us", conflictOf("gone.txt") },
        { "the conflict page at a file deleted by them", conflictOf("kept.txt") },
        { "the conflict page at a binary file", conflictOf("image.png") },
        { "the conflict page at a file that is not UTF-8", conflictOf("latin1.txt") },
    };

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
            EXPECT_EQ(cutLabels(), "");
        }
        // The next window starts the same rebase again.
        sandbox.git(rebasing, { "rebase", "--abort" });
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
