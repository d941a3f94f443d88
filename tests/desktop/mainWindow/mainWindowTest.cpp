// The real main window, driven through its native window on the offscreen
// backend: construction, menus and chords, opening and closing repositories,
// tabs, tasks and their toasts.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/commands/gitRepoCommandRunner.h"
#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/commands/gitRepoFetchCommand.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/searchBox.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/mainWindow/tasksDropdownPopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/openRepositoryPage.h"
#include "foundation/sqliteConnection.h"
#include "glimra/ui/font.h"
#include "glimra/ui/menuBarWidget.h"
#include "glimra/ui/messageText.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using vantor::desktop::MainWindow;
using vantor::test::MainWindowFixture;
namespace fs = std::filesystem;

namespace {

// TEST_F takes the suite name from this class, so deriving without adding anything gives the tests
// their own name while they use the fixture's window, settings and sandbox directly. GoogleTest
// builds a new instance for each test, so a test may rename folders, lock the database or replace
// the window without the next one noticing.
class MainWindowTest : public MainWindowFixture { };

} // namespace

TEST_F(MainWindowTest, StartsOnTheWelcomeViewWithEveryCommandInItsMenu)
{
    EXPECT_EQ(window->title(), "Vantor");
    ASSERT_NE(window->menuBarWidget(), nullptr);
    EXPECT_EQ(window->menuBarWidget()->geometry(), (glimra::ui::Rect { 0, 0, 1200, 28 })) << "the menu bar spans the top";
    // The two heights add up to 76, so a change to either bar moves the page stack and fails here
    // first.
    EXPECT_EQ(window->homeStack()->windowPosition().y, 28 + 48) << "under the menu bar and the toolbar";
    EXPECT_FALSE(window->tabView()->isVisible());
    EXPECT_TRUE(window->homeStack()->isVisible());
    EXPECT_FALSE(window->tabStrip()->isInteractive());

    // The groups are copied into a vector of pairs because both their order and their sizes are
    // checked. A new command changes one count; a new category also changes the sequence.
    const auto groups = window->commandRegistry().commandsByCategory();
    std::vector<std::pair<std::string, std::size_t>> sizes;
    for (const auto& [category, commands] : groups)
        sizes.emplace_back(category, commands.size());
    EXPECT_EQ(sizes, (std::vector<std::pair<std::string, std::size_t>> {
                         { "File", 5 }, { "Edit", 6 }, { "Navigate", 6 }, { "Repository", 8 }, { "Preferences", 1 },
                         { "Help", 5 }, { "Branch", 8 } }));

    // One expected menu entry. An empty chord means the item shows no shortcut, and enabled is its
    // state while no repository is open.
    struct Shown {
        const char* menu;
        const char* item;
        const char* chord;
        bool enabled;
    };
    const Shown shown[] = {
        { "File", "Clone from URL...", "Ctrl+Shift+O", true },
        { "File", "Close Repository", "", false }, // the welcome page shows
        { "Edit", "Undo", "Ctrl+Z", false },
        { "Edit", "Copy", "Ctrl+C", true },
        { "Navigate", "Go to HEAD", "Ctrl+Shift+H", false },
        { "Navigate", "Next Commit", "", false },
        { "Repository", "Fetch", "Ctrl+Alt+F", false }, // no repository
        { "Repository", "Refresh", "Ctrl+R", true },
        { "Repository", "Reveal in File Manager", "", false },
        { "Preferences", "Settings...", "Ctrl+,", true },
        { "Help", "Check for Updates...", "", false },
        { "Help", "About Vantor", "", true },
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.item);
        glimra::ui::MenuItem* item = menuItem(s.menu, s.item);
        // A renamed or missing item comes back as null, and the assertion ends the test before the
        // lines below would dereference it.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut().toString(), s.chord);
        EXPECT_EQ(item->isEnabled(), s.enabled);
    }
    EXPECT_EQ(menuItem("Repository", "Interactive Rebase..."), nullptr) << "reached by its chord only";
}

TEST_F(MainWindowTest, OpeningAFolderShowsItsRepositoryAndClosingReturnsToTheWelcomeView)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "src/main.c", "int main;\n", "first");

    // The title and the path below follow the working tree's root, not the folder passed in:
    // opening "project/src" gives "project".
    ASSERT_TRUE(window->openRepository(repo / "src").has_value()) << "a subfolder opens its working tree";
    EXPECT_EQ(window->title(), "Vantor — project");
    // Both sides are resolved first, so a symbolic link somewhere above the sandbox cannot make
    // two spellings of one folder compare unequal.
    EXPECT_EQ(fs::canonical(*window->currentRepository()), fs::canonical(repo));
    EXPECT_TRUE(window->tabView()->isVisible());
    EXPECT_FALSE(window->homeStack()->isVisible());
    EXPECT_TRUE(window->tabStrip()->isInteractive());
    EXPECT_TRUE(menuItem("File", "Close Repository")->isEnabled());
    EXPECT_TRUE(menuItem("Repository", "Fetch")->isEnabled());
    EXPECT_TRUE(menuItem("Repository", "Open in Terminal")->isEnabled());

    // Closing takes effect within the call: the title, the views and the menu states are checked
    // right after it without running the event loop.
    menuItem("File", "Close Repository")->trigger();
    EXPECT_EQ(window->title(), "Vantor");
    EXPECT_FALSE(window->currentRepository().has_value());
    EXPECT_FALSE(window->tabView()->isVisible());
    EXPECT_TRUE(window->homeStack()->isVisible());
    EXPECT_FALSE(window->tabStrip()->isInteractive());
    EXPECT_FALSE(menuItem("File", "Close Repository")->isEnabled());
    EXPECT_FALSE(menuItem("Repository", "Fetch")->isEnabled());
}

TEST_F(MainWindowTest, AGitFolderChosenOnTheOpenPageOpensTheWorkingTreeItBelongsTo)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const fs::path linked = sandbox.path("linked");
    // Git checks out a new branch named after the folder here, starting from HEAD, which is why
    // the commit above comes first. It also writes a ".git" file in the linked tree and a matching
    // folder under the main repository's .git/worktrees; the second and third cases choose these
    // two.
    sandbox.git(repo, { "worktree", "add", "-q", linked.string() });
    auto* openPage = static_cast<vantor::desktop::OpenRepositoryPage*>(window->pages().openRepositoryPage);

    // The folder typed into the page, the working tree that must open for it, and the title taken
    // from that tree's name.
    struct Case {
        fs::path chosen;
        fs::path opened;
        const char* title;
    };
    const Case cases[] = {
        { repo / ".git", repo, "Vantor — project" },
        { repo / ".git" / "worktrees" / "linked", linked, "Vantor — linked" }, // the linked tree's git folder
        { linked / ".git", linked, "Vantor — linked" },                        // a ".git" file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        // Each round goes back to the page while the repository of the round before is still open,
        // so every case after the first also covers replacing an open repository.
        window->showOpenRepositoryPage();
        openPage->pathField()->setText(c.chosen.string());
        std::string refused; // a message box would say why; answered so the test goes on
        openPage->openRequested.emit();
        // Emitting the signal only starts the check, so the result has to be waited for. The
        // handler fills the string only if a message box appears; a string still empty means that
        // nothing was refused.
        ASSERT_TRUE(waitForOpenCheck(answering(2, refused)));
        EXPECT_EQ(refused, "");
        ASSERT_TRUE(window->currentRepository().has_value());
        EXPECT_EQ(fs::canonical(*window->currentRepository()), fs::canonical(c.opened));
        EXPECT_EQ(window->title(), c.title);
    }
}

TEST_F(MainWindowTest, AFolderThatCannotBeOpenedChangesNothingAndSaysWhy)
{
    const fs::path repo = sandbox.makeRepo("project");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    const fs::path bare = sandbox.makeBareRepo("served.git");
    fs::create_directories(sandbox.path("plain"));

    // Three different failures: a repository without a working tree, a folder without a
    // repository, and a path that does not exist. Each must leave the repository opened above in
    // place.
    for (const fs::path& folder : { bare, sandbox.path("plain"), sandbox.path("missing") }) {
        SCOPED_TRACE(folder.string());
        auto opened = window->openRepository(folder);
        // The error may be read only when there is no value, so the test stops here if the folder
        // did open.
        ASSERT_FALSE(opened.has_value());
        EXPECT_FALSE(opened.error().empty());
        EXPECT_EQ(window->title(), "Vantor — project") << "the open repository stays";
    }

    // From the recent list the user is asked whether to forget the entry.
    std::string asked;
    // Unlike openRepository, this call hands back no result to test: the failure is reported
    // through a message box once the check has finished.
    window->tryOpenRepository(sandbox.path("missing"));
    ASSERT_TRUE(waitForOpenCheck([&](glimra::ui::MessageBox& box) {
        // The title is copied before the close is requested, since the box need not outlive its
        // answer.
        asked = box.title();
        glimra::ui::offscreen::OffscreenApplication::windowOf(box).requestClose(); // counts as No
    }));
    EXPECT_EQ(asked, "Could Not Open Repository");
    EXPECT_EQ(window->title(), "Vantor — project");
}

// A listed repository moved away and kept in the list ("No"): the selector
// names the repository still shown, not the one that failed, and choosing
// the moved one again asks again instead of passing for a choice already made.
TEST_F(MainWindowTest, ARepositoryKeptInTheListAfterItFailedLeavesTheSelectorOnTheOneShown)
{
    const fs::path moved = sandbox.makeRepo("moved");
    const fs::path shown = sandbox.makeRepo("shown");
    ASSERT_TRUE(window->openRepository(moved).has_value());
    ASSERT_TRUE(window->openRepository(shown).has_value());
    // The move comes after both opens, so the list holds an entry whose folder is gone while the
    // other repository is on show.
    fs::rename(moved, sandbox.path("elsewhere"));
    glimra::ui::Select& select = *window->sidebarController()->repositorySelect();
    ASSERT_EQ(select.itemCount(), 2u);
    // The key presses below rely on this order: "shown" is item 0 and "moved" is item 1, so a
    // single Down reaches it. The two spaces after the name keep a longer name that starts with
    // "moved" from matching.
    ASSERT_TRUE(select.itemText(1).starts_with("moved  ")) << select.itemText(1);

    // The second round depends on the selector having gone back after the first. Down moves from
    // "shown" at 0 to "moved" at 1; had the selection stayed at 1, the same keys would not choose
    // the moved repository anew, and no box would come.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("choice " + std::to_string(attempt));
        std::string asked;
        // The user's way: open the list, go down to the moved repository, press Return.
        click(centreOf(select));
        key(Key::Down);
        key(Key::Return);
        ASSERT_TRUE(waitForOpenCheck(answering(2, asked))); // No: the entry stays
        // The handler records the box's title, a colon and then more text, so the prefix alone
        // identifies the box.
        EXPECT_TRUE(asked.starts_with("Could Not Open Repository: ")) << "asked: " << asked;
        ASSERT_TRUE(select.selectedIndex().has_value());
        EXPECT_TRUE(select.selectedText().starts_with("shown  ")) << select.selectedText();
        EXPECT_EQ(window->title(), "Vantor — shown");
        EXPECT_EQ(fs::canonical(*window->currentRepository()), fs::canonical(shown));
    }
    EXPECT_EQ(settings->recentRepositories().size(), 2u) << "No keeps the entry";
}

TEST_F(MainWindowTest, TheCouldNotOpenBoxShowsTheWholePathAndItsQuestionOnTheWindow)
{
    // The default window of a 1440 x 900 screen; light and dark pictures of the box.
    app.offscreen().setPrimaryScreenSize({ 1440, 900 });
    // Six folder names of 34 characters each make over 200 characters, far more than one line of
    // the box can hold. None of the folders is created, so the open is bound to fail.
    fs::path missing = sandbox.path("projects");
    for (int i = 0; i < 6; ++i)
        missing /= "a-folder-with-a-rather-long-name-" + std::to_string(i);
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        // The rectangle gives left, top, right and bottom: 1260 - 180 is 1080 wide and 787 - 112
        // is 675 high. The centring checks below use these two sizes.
        window->setGeometry({ 180, 112, 1260, 787 });
        std::vector<std::string> lines;
        std::vector<std::string> labels;
        glimra::ui::Rect box;
        int textBottom = 0;
        int buttonsTop = 0;
        window->tryOpenRepository(missing);
        // Everything the checks need is copied out inside this handler, because done() ends the
        // box. The checks themselves come after the wait and touch only the copies.
        ASSERT_TRUE(waitForOpenCheck([&](glimra::ui::MessageBox& answered) {
            auto* shown = &answered;
            box = shown->geometry();
            lines = shown->messageText()->lines();
            // When the text has a scroll view, the bottom edge of that view counts, not that of
            // the text inside it, which may reach further down than what is visible.
            const glimra::ui::Widget* text = shown->textScrollView() ? static_cast<glimra::ui::Widget*>(shown->textScrollView())
                                                                      : shown->messageText();
            textBottom = text->windowPosition().y + text->height();
            buttonsTop = shown->buttons().front()->geometry().top;
            for (const auto* button : shown->buttons())
                labels.push_back(button->text());
            // Pending work is run first so that the picture shows the box laid out and painted,
            // and the picture is taken before the answer closes it.
            app.offscreen().processPending();
            app.offscreen().writePictures(fs::current_path() / "pictures", std::string("couldNotOpen-") + (dark ? "dark" : "light"));
            shown->done(2); // No: the entry stays
        }));

        EXPECT_EQ(labels, (std::vector<std::string> { "Yes", "No" }));
        // With a box 400 wide this is 180 + 340 = 520. Leaving out the window's own offset would
        // give 340, which is centred on the wrong origin.
        EXPECT_EQ(box.left, 180 + (1080 - 400) / 2) << "centred on the window where it is on the screen";
        // The box's height depends on how many lines the path takes, so it is read from the box
        // instead of being written here as a number.
        EXPECT_EQ(box.top, 112 + (675 - box.height()) / 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Would you like to remove it from the list?");
        EXPECT_LE(textBottom, buttonsTop) << "the question shows above its buttons";
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(glimra::ui::textAdvance(line, glimra::ui::Font("", 400, 0, 14)), 340.0f) << line;
            // The lines are joined with nothing in between, so a path broken across several of
            // them becomes whole again. A break that dropped or added a character would make the
            // search below fail.
            joined += line;
        }
        EXPECT_NE(joined.find(missing.string()), std::string::npos) << "the path is shown whole, broken at folders";
    }
}

TEST_F(MainWindowTest, ABrokenUserConfigurationIsShownInGitsOwnWordsNotAsABareRepository)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const fs::path userConfig = sandbox.home() / ".gitconfig";
    std::ofstream(userConfig) << "[user\n";

    ASSERT_TRUE(window->openRepository(repo).has_value()) << "the folder holds a repository";
    auto* history = window->pages().historyPage;
    ASSERT_NE(history, nullptr);
    // The open itself succeeds; git's complaint arrives later, when the history page has tried to
    // load, so the message is waited for.
    ASSERT_TRUE(runUntil([&] { return history->message().starts_with("Error: "); })) << history->message();
    // Git prints this sentence after "fatal: "; the page puts "Error: " there instead and keeps
    // the rest, including the path of the file to mend.
    EXPECT_EQ(history->message(), "Error: bad config line 1 in file " + userConfig.string());
}

TEST_F(MainWindowTest, ControlPageKeysSwitchTabsOnlyWhileTheRepositoryViewShows)
{
    // Stand-ins for those of the history, changes and stashes pages that this build does not have yet.
    const auto& pages = window->pages();
    // A page this build lacks is a null pointer and gets an empty widget as its tab. The steps
    // below need exactly three tabs, with indexes 0 to 2.
    const std::pair<const char*, glimra::ui::Widget*> tabPages[] = {
        { "History", pages.historyPage }, { "Changes", pages.changesPage }, { "Stashes", pages.stashesPage }
    };
    for (const auto& [label, page] : tabPages) {
        if (!page)
            window->tabView()->addTab(label, std::make_unique<glimra::ui::Widget>());
    }
    window->tabStrip()->parent()->relayout(); // the toolbar measures the strip's labels again
    key(Key::PageDown, KeyModifier::Control);
    EXPECT_EQ(window->tabView()->currentIndex(), -1) << "no repository view: nothing to switch";

    ASSERT_TRUE(window->openRepository(sandbox.makeRepo("project")).has_value());
    EXPECT_EQ(window->tabView()->currentIndex(), 0) << "a repository opens on its first tab";
    // Opening focuses the sidebar's ref tree, whose own keys (PageDown moves its selection) are not the point here.
    if (glimra::ui::Widget* focused = window->focusWidget())
        focused->setFocus(false);
    // The steps run in sequence and each starts from the tab the one before left: 0 to 2, back to
    // 0, on to 1, and still 1 after a plain PageDown.
    struct Step {
        Key key;
        KeyModifier modifiers;
        int tab;
    };
    const Step steps[] = {
        { Key::PageUp, KeyModifier::Control, 2 }, // wraps from the first to the last
        { Key::PageDown, KeyModifier::Control, 0 }, // and back
        { Key::PageDown, KeyModifier::Control | KeyModifier::Shift, 1 }, // only Control is looked at
        { Key::PageDown, KeyModifier::None, 1 },
    };
    for (const auto& step : steps) {
        key(step.key, step.modifiers);
        EXPECT_EQ(window->tabView()->currentIndex(), step.tab);
    }
    // The tab strip takes a click too, and tells the window.
    const auto& tabs = window->tabStrip()->tabs();
    ASSERT_EQ(tabs.size(), 3u);
    // The tab's x and width are relative to the strip, so half the width is added to reach the
    // label's middle and the strip's own position turns that into a point in the window.
    const Point stashesLabel = window->tabStrip()->windowPosition()
                               + Point { static_cast<int>(tabs[2].x + tabs[2].width / 2), 24 };
    click(stashesLabel);
    EXPECT_EQ(window->tabView()->currentIndex(), 2);
}

TEST_F(MainWindowTest, CommandsRunFromTheMenuAndFromTheirChordsAndARebindingShowsAtOnce)
{
    glimra::ui::TextField* searchField = window->searchBox()->textField();
    ASSERT_NE(searchField, nullptr);

    menuItem("Edit", "Find...")->trigger();
    EXPECT_TRUE(searchField->hasFocus());
    // Focus is taken away after each run, so that the next check can pass only if its own chord
    // moved the focus.
    searchField->setFocus(false);

    key(Key::Character, KeyModifier::Control, "f");
    EXPECT_TRUE(searchField->hasFocus()) << "Ctrl+F runs Find through the menu bar's chord";
    searchField->setFocus(false);

    // The item is looked up again after this call, because rebuilding the menu bar may replace the
    // items handed out earlier.
    window->keyMapManager().setBinding("edit.find", { Key::Character, KeyModifier::Control, "k" });
    EXPECT_EQ(menuItem("Edit", "Find...")->shortcut().toString(), "Ctrl+K") << "the menu bar was rebuilt";
    key(Key::Character, KeyModifier::Control, "f");
    EXPECT_FALSE(searchField->hasFocus()) << "the old chord does nothing now";
    key(Key::Character, KeyModifier::Control, "k");
    EXPECT_TRUE(searchField->hasFocus());

    // A command without a menu item runs through the key map.
    int rebases = 0;
    // The action only counts its runs, so the test can tell that the chord reached the command
    // once without starting a rebase.
    window->commandRegistry().add("repository.interactiveRebase", "Interactive Rebase...", "Repository",
                                  [&] { ++rebases; }, { Key::Character, KeyModifier::Control | KeyModifier::Alt, "b" });
    key(Key::Character, KeyModifier::Control | KeyModifier::Alt, "b");
    EXPECT_EQ(rebases, 1);
}

TEST_F(MainWindowTest, AFinishedFetchIsListedInTheTasksPopupAndToasted)
{
    const fs::path origin = sandbox.makeRepo("origin");
    sandbox.commitFile(origin, "a.txt", "a\n", "first");
    const fs::path clone = sandbox.cloneRepo(origin, "clone");
    // This commit is made after the clone, so the fetch has something new to bring.
    sandbox.commitFile(origin, "b.txt", "b\n", "second");
    ASSERT_TRUE(window->openRepository(clone).has_value());

    // The sidebar's runner reports into the window's registry like this one.
    vantor::desktop::GitRepoCommandRunner runner([this] { return pool.nextExecutor(); },
                                                 boost::asio::any_io_executor(uiContext.executor()), settings.get(),
                                                 &window->taskRegistry());
    runner.run(vantor::desktop::makeGitRepoFetchCommand(), clone, {}, {}, false);
    // The item is already disabled when run() returns: the task is registered within the call,
    // before the event loop turns.
    EXPECT_FALSE(menuItem("Repository", "Pull")->isEnabled()) << "the repository is busy while the fetch runs";

    // The emptiness test comes first because back() on an empty list is undefined. Waiting for any
    // status other than running lets a failed fetch end the wait too, so the next line reports it
    // instead of a timeout.
    ASSERT_TRUE(runUntil([&] { return !window->taskRegistry().tasks().empty()
                                      && window->taskRegistry().tasks().back().status != vantor::desktop::TaskStatus::running; }));
    EXPECT_EQ(window->taskRegistry().tasks().back().status, vantor::desktop::TaskStatus::succeeded);
    EXPECT_TRUE(menuItem("Repository", "Pull")->isEnabled());
    ASSERT_EQ(toastLines().size(), 1u);
    EXPECT_EQ(toastLines()[0], window->taskRegistry().tasks().back().title + ": Completed successfully");

    click(centreOf(*window->tasksButton()));
    ASSERT_NE(window->tasksPopup(), nullptr);
    EXPECT_TRUE(window->tasksPopup()->isOpen());
    // 8 above and 8 below the rows, plus one row of 44, make 60.
    EXPECT_EQ(window->tasksPopup()->height(), 16 + 44) << "one row without messages";
    // The press outside the popup closes it before the button sees it; the next click opens a fresh one.
    click(centreOf(*window->tasksButton()));
    EXPECT_FALSE(window->tasksPopup()->isOpen());
    click(centreOf(*window->tasksButton()));
    ASSERT_NE(window->tasksPopup(), nullptr);
    EXPECT_TRUE(window->tasksPopup()->isOpen());
}

TEST_F(MainWindowTest, TheTasksPopupCancelsARunningTask)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    // The commit's hook holds git until it is killed.
    const fs::path hook = repo / ".git" / "hooks" / "pre-commit";
    // The hook is written after the first commit, which would otherwise hang on it. exec lets
    // sleep take the shell's place, so no shell is left between git and the sleeping process when
    // the task is killed.
    std::ofstream(hook) << "#!/bin/sh\nexec sleep 300\n";
    // Git skips a hook that is not executable, and the commit would then finish at once with
    // nothing left to cancel.
    fs::permissions(hook, fs::perms::owner_all);
    sandbox.writeFile(repo, "a.txt", "changed\n");
    sandbox.git(repo, { "add", "a.txt" });
    ASSERT_TRUE(window->openRepository(repo).has_value());

    window->onChangesCommitRequested("held by its hook", false);
    // Exactly one task makes index 0 below the commit's own, both in the registry and as the
    // popup's first row.
    ASSERT_EQ(window->taskRegistry().tasks().size(), 1u);
    ASSERT_EQ(window->taskRegistry().tasks()[0].status, vantor::desktop::TaskStatus::running);

    click(centreOf(*window->tasksButton()));
    ASSERT_NE(window->tasksPopup(), nullptr);
    EXPECT_TRUE(window->tasksPopup()->isAnimating()) << "its spinner turns while the task runs";
    // The "×" of the first row: 20 pixels square, 12 from the row's top (rows start 8 into the content).
    const Point cross = window->tasksPopup()->windowPosition() + Point { 298, 8 + 22 };
    click(cross);
    ASSERT_TRUE(runUntil([&] { return window->taskRegistry().tasks()[0].status != vantor::desktop::TaskStatus::running; }));
    // A cancelled task has no outcome of its own here: it ends as failed, like one that git ended
    // with an error.
    EXPECT_EQ(window->taskRegistry().tasks()[0].status, vantor::desktop::TaskStatus::failed);
    EXPECT_FALSE(window->tasksPopup()->isAnimating());
    // The one commit counted is "first"; the staged change stayed uncommitted. Git's output keeps
    // its line end, hence the "\n".
    EXPECT_EQ(sandbox.git(repo, { "rev-list", "--count", "HEAD" }), "1\n") << "nothing was committed";

    click(cross); // a finished task's "×" removes it
    EXPECT_TRUE(window->taskRegistry().tasks().empty());
    // The empty popup is as tall as one with a single row, 16 + 44 = 60, so the height alone does
    // not show that the row went; the registry check above does.
    EXPECT_EQ(window->tasksPopup()->height(), 60);
}

TEST_F(MainWindowTest, ARebaseThatGitRefusesToStartIsReportedAsAFailureNotAsComplete)
{
    const fs::path repo = sandbox.makeRepo("project");
    std::vector<std::string> ids;
    // Each text serves as both the file's content and the commit message. The ids are kept oldest
    // first, so ids[0] is the base and ids[2] is HEAD.
    for (const char* content : { "one\n", "two\n", "three\n" })
        ids.push_back(sandbox.commitFile(repo, "notes.txt", content, content));
    sandbox.writeFile(repo, "notes.txt", "not committed\n"); // git refuses to rebase over unstaged changes
    ASSERT_TRUE(window->openRepository(repo).has_value());

    vantor::desktop::RebasePlan plan;
    plan.onto = ids[0];
    // The steps are listed newest first, the reverse of ids. They pick both later commits in their
    // old order onto the first, so nothing in the plan itself conflicts and the unstaged change is
    // what makes git refuse.
    plan.steps = { { ids[2], "commit 3", vantor::desktop::RebaseAction::pick, std::nullopt, 0 },
                   { ids[1], "commit 2", vantor::desktop::RebaseAction::pick, std::nullopt, 1 } };
    window->onStartRebase(std::move(plan));
    // The page is active as soon as the start is requested, before git has answered; the refusal
    // has to take that back.
    EXPECT_TRUE(window->isRebasePageActive());
    ASSERT_TRUE(runUntil([&] { return !toastLines().empty(); }));
    ASSERT_EQ(toastLines().size(), 1u);
    EXPECT_TRUE(toastLines()[0].starts_with("Rebase failed: ")) << toastLines()[0];
    EXPECT_FALSE(window->isRebasePageActive()) << "no rebase is followed any more";
    // HEAD is still the third commit: a refused rebase moves nothing.
    EXPECT_EQ(sandbox.headId(repo), ids[2]);
}

TEST_F(MainWindowTest, WritesLightAndDarkPicturesOfTheRepositoryView)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The variant is stored and loaded before the window is made, so that the new window is
        // built with its colours.
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        // Both rounds share one sandbox, so each needs a repository name of its own.
        ASSERT_TRUE(window->openRepository(sandbox.makeRepo(dark ? "dark-project" : "light-project")).has_value());
        // Opens the tasks popup so that it appears in the picture too.
        click(centreOf(*window->tasksButton()));
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("mainWindow-") + (dark ? "dark" : "light"));
        // Only the writing is checked; the look of the pictures is not compared with anything.
        EXPECT_FALSE(written.empty());
    }
}

// Another program holds the settings database past the wait: what could not
// be read is told, what waits to be saved is told as such, the program goes
// on with the repository open, and what waited is saved once the database
// answers.
TEST_F(MainWindowTest, ARepositoryOpensWhileAnotherProgramHoldsTheSettingsDatabase)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    // One entry is there beforehand, so the checks at the end can tell a list that was added to
    // from one that was overwritten.
    const std::vector<vantor::RecentRepository> before { { std::nullopt, "old", "", "/src/old", "2026-12-01 10:00" } };
    settings->replaceRecentRepositories(before);
    window->showOpenRepositoryPage();
    auto* openPage = static_cast<vantor::desktop::OpenRepositoryPage*>(window->pages().openRepositoryPage);
    openPage->pathField()->setText(repo.string());

    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    // The path was typed in and the page shown before this lock, so only the open itself runs
    // against it. The lock stops the client's reads as well as its writes, which is why two
    // different toasts are expected.
    other.execute("BEGIN EXCLUSIVE");
    openPage->openRequested.emit(); // "Open repository"
    ASSERT_TRUE(waitForOpenCheck());
    // The lock is let go only after the open has finished. Nothing was written under it, so
    // rolling back leaves the list as it was; the waiting change can be saved only from here on.
    other.execute("ROLLBACK");

    EXPECT_EQ(window->title(), "Vantor — project");
    ASSERT_TRUE(window->currentRepository().has_value());
    EXPECT_EQ(fs::canonical(*window->currentRepository()), fs::canonical(repo));
    const std::vector<std::string> toasts = toastLines();
    // The texts are searched for, not compared by position, so other toasts and their order do not
    // matter.
    EXPECT_NE(std::ranges::find(toasts, "Not saved yet: The list of recent repositories is saved as soon as the settings "
                                        "database is free: another program holds it."),
              toasts.end())
        << ::testing::PrintToString(toasts);
    EXPECT_NE(std::ranges::find(toasts, "Not read: The list of recent repositories could not be read: database is locked."),
              toasts.end())
        << "the sidebar's selector could not read the list, and says so: " << ::testing::PrintToString(toasts);
    // The saving is tried again from the event loop, so the loop has to run until no change is
    // waiting.
    ASSERT_TRUE(runUntil([&] { return settings->waitingChanges() == 0; })) << "never saved";
    const auto after = settings->recentRepositories();
    ASSERT_EQ(after.size(), 2u) << "the open is recorded once the database answers";
    EXPECT_EQ(after[0].local_path, "/src/old");
    EXPECT_EQ(fs::canonical(after[1].local_path), fs::canonical(repo));

    // Still running: the next open is recorded.
    ASSERT_TRUE(window->openRepository(repo).has_value());
    // Opening the same repository again updates its entry and adds no second one, so the list
    // stays at two.
    ASSERT_EQ(settings->recentRepositories().size(), 2u);
    EXPECT_EQ(fs::canonical(settings->recentRepositories()[1].local_path), fs::canonical(repo));
}

// The window's thread is the settings store's UI thread: its calls give up on
// another program's lock within a frame instead of waiting it out, and what
// it writes meanwhile is kept and written once the lock is let go.
TEST_F(MainWindowTest, TheWindowsThreadGivesUpOnAnotherProgramsLockOnTheSettings)
{
    // Saved while the database is free, so the value read at the end can only come from the write
    // made under the lock.
    settings->setTheme("before");
    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    other.execute("BEGIN EXCLUSIVE"); // held until the window's calls have given up
    const auto asked = std::chrono::steady_clock::now();
    settings->setTheme("from the window's thread");
    EXPECT_EQ(settings->waitingChanges(), 1u);
    // A write can be kept for later, but a read has no answer to give, so it throws even though a
    // newer theme is waiting in memory.
    EXPECT_THROW(settings->theme(), std::system_error);
    // The time covers the write and the read together; either one waiting out the lock would
    // already go past the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, vantor::SettingsStore::lockWait) << "waited for the lock";
    other.execute("ROLLBACK");
    ASSERT_TRUE(runUntil([&] { return settings->waitingChanges() == 0; }));
    EXPECT_EQ(settings->theme(), "from the window's thread");
}

// Another program deletes the settings database while the client runs: the
// open of a repository makes it again with all the client held, the user is
// told, and a later start finds every setting, the first run done, and the
// open recorded.
TEST_F(MainWindowTest, ASettingsDatabaseDeletedWhileTheClientRunsIsMadeAgainAndSaid)
{
    const fs::path db = sandbox.path("data") / "vantor.db";
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    settings->setFirstRunComplete(true);
    settings->setSetting("appearance.accent", "moss");
    // On POSIX systems a file can be removed while it is open, and the open handle goes on
    // working. The store therefore gets no error from the removal itself and has to notice that
    // the file is gone.
    fs::remove(db);

    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] {
        const auto toasts = toastLines();
        return std::ranges::find(toasts, "Settings database made again: The settings database was deleted while Vantor was "
                                         "running. Vantor made it again with the settings it held.")
            != toasts.end();
    })) << ::testing::PrintToString(toastLines());
    ASSERT_TRUE(fs::is_regular_file(db));

    // A second store on the same path reads what is in the new file, not what the running client
    // still holds in memory.
    vantor::SettingsStore later(db);
    EXPECT_TRUE(later.firstRunComplete()) << "the next start runs no first-run setup";
    EXPECT_EQ(later.getSetting("appearance.accent"), "moss");
    const auto recent = later.recentRepositories();
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(fs::canonical(recent[0].local_path), fs::canonical(repo));
}

TEST_F(MainWindowTest, WritesLightAndDarkPicturesOfASettingNotSaved)
{
    for (bool dark : { false, true }) {
        makeWindowInTheme(dark);
        // The three notices are called directly, so no database has to be locked or broken to get
        // their pictures.
        vantor::desktop::showSettingsNotSaved(*window, window->assetsDir(), "The list of recent repositories",
                                              "disk I/O error");
        vantor::desktop::showSettingsSavedLater(*window, window->assetsDir(), "The theme");
        vantor::desktop::showSettingsDatabaseMadeAgain(*window, window->assetsDir());
        app.offscreen().processPending();
        // All three must stand at the same time: a later notice may not push out an earlier one.
        EXPECT_EQ(window->toaster().toasts().size(), 3u);
        EXPECT_FALSE(app.offscreen()
                         .writePictures(fs::current_path() / "pictures",
                                        std::string("mainWindow-notSaved-") + (dark ? "dark" : "light"))
                         .empty());
    }
}
