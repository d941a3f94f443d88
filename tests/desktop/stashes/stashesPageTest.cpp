// The stashes page inside the real main window, against real repositories:
// what it lists and shows, and what git holds after Apply, Pop and Drop.

#include "tests/desktop/mainWindow/mainWindowFixture.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/chineseText.h"
#include "tests/support/diffChangeShown.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/tabbedSource.h"

#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/fittedScrollPane.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/stashes/stashesPage.h"
#include "diff/diffViewerWidget.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/select.h"
#include "glimra/ui/treeViewStyle.h"
#include "foundation/childProcess.h"
#include "glimra/ui/offscreen/offscreenApplication.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace vantor::desktop;
using vantor::test::findButton;
using vantor::test::findWidgets;
using vantor::test::showsLabel;

namespace {

class StashesPageTest : public vantor::test::MainWindowFixture {
protected:
    StashesPage& page() { return *static_cast<StashesPage*>(window->pages().stashesPage); }

    /** Opens `repo` on the Stashes tab and waits until its stashes and the selected one's files are shown. */
    void openOnStashes(const fs::path& repo, std::size_t stashes)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        window->showStashes();
        ASSERT_TRUE(runUntil([&] { return !page().isLoadingStashes() && page().stashes().size() == stashes; }));
        if (stashes > 0) {
            ASSERT_TRUE(runUntil([&] { return page().filesTree() != nullptr; }));
        }
    }

    /** Clicks the row of a tree like a user does. */
    void clickRow(glimra::ui::TreeView& tree, glimra::ui::TreeView::Item* item)
    {
        ASSERT_NE(item, nullptr);
        const std::optional<glimra::ui::Rect> row = tree.itemRect(item);
        ASSERT_TRUE(row.has_value());
        click({ (row->left + row->right) / 2, (row->top + row->bottom) / 2 });
    }

    void selectStash(int index)
    {
        clickRow(*page().stashList(), page().stashItem(index));
        ASSERT_EQ(page().selectedIndex(), index);
        ASSERT_TRUE(runUntil([&] { return page().filesTree() != nullptr; }));
    }

    /** Clicks the files card's button like a user does. */
    void clickButton(const std::string& text)
    {
        glimra::ui::Button* button = findButton(page(), text);
        ASSERT_NE(button, nullptr) << text;
        click(centreOf(*button));
    }

    /** The diff viewer the diff card shows, once the selected file's diff has arrived; null while none. */
    vantor::diff::DiffViewerWidget* shownDiff()
    {
        if (!page().diffHost())
            return nullptr;
        auto viewers = findWidgets<vantor::diff::DiffViewerWidget>(*page().diffHost());
        return viewers.empty() ? nullptr : viewers.front();
    }

    /** The diff of a stashed file as it paints in view `mode`, every row of it in view. */
    vantor::test::AreaPixels paintedDiff(const std::string& path, std::int32_t mode)
    {
        clickRow(*page().filesTree(), page().fileItem(path));
        EXPECT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == path; })) << path;
        vantor::diff::DiffViewerWidget* viewer = shownDiff();
        if (!viewer)
            return vantor::test::AreaPixels {};
        viewer->setViewMode(mode);
        app.offscreen().processPending();
        EXPECT_GE(vantor::test::shownArea(*viewer).height(), viewer->contentHeight()) << "every row in view";
        return vantor::test::copyArea(native().picture(), vantor::test::shownArea(*viewer));
    }

    std::vector<std::string> stashMessages(const fs::path& repo)
    {
        std::vector<std::string> lines;
        std::string out = sandbox.git(repo, { "stash", "list", "--format=%gs" });
        for (std::size_t start = 0; start < out.size();) {
            const std::size_t end = out.find('\n', start);
            lines.push_back(out.substr(start, end - start));
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return lines;
    }

    bool noTaskRuns() { return !window->taskRegistry().hasRunningTaskFor(*window->currentRepository()); }
};

} // namespace

TEST_F(StashesPageTest, AnUntrackedFileOfAStashShowsAsAddedAndPopBringsItBack)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "one\n", "first");
    sandbox.writeFile(repo, "a.txt", "one\ntwo\n");
    sandbox.writeFile(repo, "notes/new.txt", "kept by the stash\nsecond line\n");
    sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "work in progress" });
    ASSERT_FALSE(fs::exists(repo / "notes/new.txt"));

    openOnStashes(repo, 1);
    EXPECT_EQ(page().selectedIndex(), 0) << "the first stash is selected after the first load";
    EXPECT_EQ(page().stashItem(0)->text, "stash@{0}  \u00b7  main  \u00b7  work in progress");
    ASSERT_NE(page().fileItem("notes/new.txt"), nullptr) << "untracked files belong to the stash";
    EXPECT_EQ(page().fileItem("notes/new.txt")->text, "A  notes/new.txt   +2 \u22120");
    EXPECT_EQ(page().fileItem("a.txt")->text, "M  a.txt   +1 \u22120");

    clickRow(*page().filesTree(), page().fileItem("notes/new.txt"));
    ASSERT_TRUE(runUntil([&] { return shownDiff() != nullptr || showsLabel(*page().diffHost(), "No changes for this file"); }));
    ASSERT_NE(shownDiff(), nullptr) << "an untracked file is not a file without changes";
    EXPECT_TRUE(showsLabel(*page().diffHost(), "New file, not yet tracked")) << "above its lines";
    const vantor::diff::DiffFile& diff = shownDiff()->diff();
    EXPECT_EQ(diff.oldPath, "/dev/null");
    EXPECT_EQ(diff.newPath, "notes/new.txt");
    ASSERT_EQ(diff.hunks.size(), 1u);
    ASSERT_EQ(diff.hunks[0].lines.size(), 2u);
    EXPECT_EQ(diff.hunks[0].lines[0].kind, vantor::diff::DiffLine::Added);
    EXPECT_EQ(diff.hunks[0].lines[0].text, "kept by the stash");

    page().filesTree()->selectItem(page().fileItem("a.txt"));
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "a.txt"; }));

    clickButton("Pop");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && page().stashes().empty() && !page().isBusy(); }));
    EXPECT_EQ(sandbox.readFile(repo, "notes/new.txt"), "kept by the stash\nsecond line\n");
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "one\ntwo\n");
    EXPECT_TRUE(stashMessages(repo).empty());
    EXPECT_TRUE(showsLabel(page(), "No stashes"));
    EXPECT_TRUE(showsLabel(page(), "Select a stash"));
    EXPECT_EQ(findButton(page(), "Pop"), nullptr) << "no stash, no actions";
}

TEST_F(StashesPageTest, ApplyAndDropActOnThePickedStashAmongSeveral)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    for (const std::string name : { "oldest", "middle" }) {
        sandbox.writeFile(repo, "a.txt", name + "\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", "saved " + name });
    }
    // A stash stored without any message: its row is the ref alone.
    sandbox.writeFile(repo, "a.txt", "newest\n");
    const std::string created = sandbox.git(repo, { "stash", "create" });
    sandbox.git(repo, { "stash", "store", "-m", "", created.substr(0, created.find('\n')) });
    sandbox.git(repo, { "checkout", "-q", "--", "a.txt" });
    const std::string oldestId = sandbox.revParse(repo, "stash@{2}");

    openOnStashes(repo, 3);
    EXPECT_EQ(page().stashItem(0)->text, "stash@{0}");

    // Apply the middle one: it stays, its change is in the work tree.
    selectStash(1);
    clickButton("Apply");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && !page().isBusy(); }));
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "middle\n");
    EXPECT_EQ(stashMessages(repo).size(), 3u);
    EXPECT_EQ(page().selectedIndex(), 1) << "the selection follows the index";
    sandbox.git(repo, { "checkout", "-q", "--", "a.txt" });

    // Drop asks first; No keeps every stash.
    selectStash(2);
    std::string asked;
    answerNextMessageBox(2, asked);
    clickButton("Drop");
    EXPECT_EQ(asked, "Drop stash?: Drop stash@{2}? This cannot be undone.");
    EXPECT_TRUE(noTaskRuns());
    EXPECT_EQ(stashMessages(repo).size(), 3u);

    // Yes drops exactly the picked one.
    answerNextMessageBox(1, asked);
    clickButton("Drop");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && page().stashes().size() == 2 && !page().isBusy(); }));
    EXPECT_EQ(stashMessages(repo), (std::vector<std::string> { "", "On main: saved middle" }));
    EXPECT_NE(sandbox.git(repo, { "stash", "list", "--format=%H" }).find(sandbox.revParse(repo, "stash@{1}")), std::string::npos);
    EXPECT_EQ(sandbox.git(repo, { "stash", "list", "--format=%H" }).find(oldestId), std::string::npos);
    EXPECT_EQ(page().selectedIndex(), 0) << "an index past the new end falls back to the first stash";
}

// The files of the stash selected first wait on git (a blob it reads is a
// FIFO, as a file of hundreds of MiB holds git): picking another stash shows
// that one's files and ends the git of those left, whose late failure never
// lands over them.
TEST_F(StashesPageTest, MovingToAnotherStashEndsTheGitOfTheFilesLeft)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "a.txt", "older\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "older" });
    sandbox.writeFile(repo, "held.txt", "read by the newer stash's files alone\n");
    sandbox.git(repo, { "add", "held.txt" });
    sandbox.git(repo, { "stash", "push", "-q", "-m", "newer" });
    const std::string blob = sandbox.revParse(repo, "stash@{0}:held.txt");
    const fs::path object = repo / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2);
    fs::remove(object);
    ASSERT_EQ(::mkfifo(object.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(object, std::chrono::seconds(60));

    ASSERT_TRUE(window->openRepository(repo).has_value());
    window->showStashes();
    pid_t held = 0;
    ASSERT_TRUE(runUntil([&] {
        for (const auto& run : GitRunWatch::running())
            if (GitRunWatch::isOf(run, repo) && vantor::testing::waitsToOpenAFifo(run.pid))
                held = run.pid;
        return held != 0 && page().stashes().size() == 2;
    })) << "the newer stash's files never read the blob";
    EXPECT_EQ(page().selectedIndex(), 0);

    selectStash(1);
    ASSERT_NE(page().fileItem("a.txt"), nullptr);
    EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of the files left still runs";

    // A reader of the blob still waiting now reads its end, and its files fail.
    vantor::testing::releaseFifoReaders(object);
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(page().selectedIndex(), 1);
    ASSERT_NE(page().filesTree(), nullptr) << "the files of the stash picked, no failure";
    EXPECT_NE(page().fileItem("a.txt"), nullptr);
    EXPECT_EQ(page().fileItem("held.txt"), nullptr);
}

// The stash list waits on git (the stashes' reflog is a FIFO, as a share
// that stopped answering holds git): opening another repository ends that git
// at once, while the page waits hidden for its tab, and what it read never lands.
TEST_F(StashesPageTest, OpeningAnotherRepositoryEndsTheGitOfTheStashListLeft)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "a.txt", "left\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "left" });
    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "b.txt", "base\n", "first");
    sandbox.writeFile(other, "b.txt", "other\n");
    sandbox.git(other, { "stash", "push", "-q", "-m", "other" });
    openOnStashes(repo, 1);
    ASSERT_TRUE(runUntilSettled());
    const fs::path reflog = repo / ".git" / "logs" / "refs" / "stash";
    fs::remove(reflog);
    ASSERT_EQ(::mkfifo(reflog.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(reflog, std::chrono::seconds(60));

    glimra::ui::MenuItem* refresh = menuItem("Repository", "Refresh");
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    const pid_t held = waitForGitRun(repo, "git stash list");
    ASSERT_NE(held, 0) << "the list never read the stashes";

    ASSERT_TRUE(window->openRepository(other).has_value());
    EXPECT_FALSE(page().isVisible());
    EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of the list left still runs";
    window->showStashes();
    ASSERT_TRUE(runUntil([&] { return !page().isLoadingStashes() && page().filesTree() != nullptr; }));
    EXPECT_EQ(page().repository(), other);
    EXPECT_EQ(page().loadFailure(), "");
    ASSERT_EQ(page().stashes().size(), 1u);
    EXPECT_TRUE(page().stashItem(0)->text.ends_with("other"));
}

TEST_F(StashesPageTest, AFailedActionClearsTheBusyMarkAndLosesNothing)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "a.txt", "stashed\n");
    sandbox.git(repo, { "stash", "push", "-q" });
    // A local change on the same file: git refuses to pop over it.
    sandbox.writeFile(repo, "a.txt", "local edit\n");

    openOnStashes(repo, 1);
    clickButton("Pop");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && !page().isBusy(); }));
    EXPECT_EQ(window->taskRegistry().tasks().back().status, TaskStatus::failed);
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "local edit\n");
    EXPECT_EQ(stashMessages(repo).size(), 1u) << "the stash is still there";
    EXPECT_EQ(page().stashes().size(), 1u);
}

TEST_F(StashesPageTest, ActionsAreDisabledWhileOneRunsAndUntilTheListIsReadAgain)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "b.txt", "older\n");
    sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "older" });
    sandbox.writeFile(repo, "c.txt", "newer\n");
    sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "newer" });
    openOnStashes(repo, 2);
    ASSERT_EQ(page().selectedIndex(), 0);
    const std::size_t tasksBefore = window->taskRegistry().tasks().size();

    clickButton("Pop");
    EXPECT_TRUE(page().isBusy());
    for (const char* action : { "Apply", "Pop", "Drop" })
        EXPECT_FALSE(findButton(page(), action)->isEnabled()) << action;
    clickButton("Pop"); // a second click while git pops: stash@{0} is about to be another stash
    EXPECT_EQ(window->taskRegistry().tasks().size(), tasksBefore + 1) << "the second click started nothing";

    // The pop is done, but the list on screen is the old one until it is read again.
    ASSERT_TRUE(runUntil([&] { return noTaskRuns(); }));
    EXPECT_EQ(window->taskRegistry().tasks().back().status, TaskStatus::succeeded);
    EXPECT_TRUE(page().isBusy());
    EXPECT_FALSE(findButton(page(), "Pop")->isEnabled());
    clickButton("Pop");

    ASSERT_TRUE(runUntil([&] { return page().stashes().size() == 1 && !page().isBusy(); }));
    EXPECT_EQ(window->taskRegistry().tasks().size(), tasksBefore + 1);
    EXPECT_EQ(stashMessages(repo), (std::vector<std::string> { "On main: older" }));
    EXPECT_EQ(sandbox.readFile(repo, "c.txt"), "newer\n");
    EXPECT_FALSE(fs::exists(repo / "b.txt"));
    EXPECT_EQ(page().stashItem(0)->text, "stash@{0}  \u00b7  main  \u00b7  older");
    for (const char* action : { "Apply", "Pop", "Drop" })
        EXPECT_TRUE(findButton(page(), action)->isEnabled()) << action;
}

// Any operation's refresh, and the user's, reads the stash list again; a list
// read while a pop still runs names stashes by indexes the pop is changing.
TEST_F(StashesPageTest, ActionsStayDisabledUntilAListReadAfterTheActionEndedArrives)
{
    // The git the window runs holds every "stash pop" until the test lets it go.
    const fs::path gate = sandbox.path("gate");
    const fs::path git = vantor::testing::writeScript(gate, "git",
        "for argument in \"$@\"; do\n"
        "  if [ \"$argument\" = pop ]; then\n"
        "    : > '" + (gate / "held").string() + "'\n"
        "    while [ ! -e '" + (gate / "released").string() + "' ]; do sleep 0.01; done\n"
        "  fi\n"
        "done\n"
        "exec '" + vantor::findProgram("git").value_or("/usr/bin/git") + "' \"$@\"\n");
    struct Release { // also when an assertion ends the test early
        fs::path file;
        ~Release() { std::ofstream(file).put('\n'); }
    } release { gate / "released" };
    settings->replaceGitInstallations({ { std::nullopt, git.string(), "2.39", true } });

    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    for (const std::string name : { "oldest", "middle", "newest" }) {
        sandbox.writeFile(repo, name + ".txt", name + "\n");
        sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", name });
    }
    openOnStashes(repo, 3);
    ASSERT_EQ(page().selectedIndex(), 0);

    clickButton("Pop");
    ASSERT_TRUE(runUntil([&] { return fs::exists(gate / "held"); }));
    // Meanwhile the oldest stash goes elsewhere (stash@{0} stays what the user chose), and both the
    // user's refresh and another operation, refused while the pop holds the work tree, read the list.
    sandbox.git(repo, { "stash", "drop", "-q", "stash@{2}" });
    window->commandRegistry().invoke("repository.refresh");
    window->commandRegistry().invoke("repository.fetch");
    ASSERT_TRUE(runUntil([&] { return page().stashes().size() == 2; })) << "the list read during the pop";
    EXPECT_TRUE(page().isBusy());
    for (const char* action : { "Apply", "Pop", "Drop" })
        EXPECT_FALSE(findButton(page(), action)->isEnabled()) << action;

    std::ofstream(release.file).put('\n');
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && page().stashes().size() == 1 && !page().isBusy(); }));
    EXPECT_EQ(stashMessages(repo), (std::vector<std::string> { "On main: middle" }));
    EXPECT_EQ(sandbox.readFile(repo, "newest.txt"), "newest\n");
    for (const char* action : { "Apply", "Pop", "Drop" })
        EXPECT_TRUE(findButton(page(), action)->isEnabled()) << action;
}

TEST_F(StashesPageTest, AnActionOnAStashListChangedElsewhereIsRefusedAndTheListReadAgain)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    for (const std::string name : { "older", "newer" }) {
        sandbox.writeFile(repo, "a.txt", name + "\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", name });
    }
    openOnStashes(repo, 2);
    ASSERT_EQ(page().selectedIndex(), 0) << "the row of \"newer\"";

    // Behind the page's back a shell drops "newer" and pushes "outside": stash@{0} names another stash.
    sandbox.git(repo, { "stash", "drop", "-q", "stash@{0}" });
    sandbox.writeFile(repo, "a.txt", "outside\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "outside" });
    std::string asked;
    answerNextMessageBox(1, asked);
    clickButton("Drop");
    EXPECT_EQ(asked, "Drop stash?: Drop stash@{0}? This cannot be undone.");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && !page().isBusy() && !page().isLoadingStashes()
                                   && page().stashItem(0) && page().stashItem(0)->text.ends_with("outside"); }));
    EXPECT_EQ(window->taskRegistry().tasks().back().status, TaskStatus::failed);
    EXPECT_EQ(stashMessages(repo), (std::vector<std::string> { "On main: outside", "On main: older" })) << "nothing dropped";
    const std::vector<std::string> toasts = toastLines();
    EXPECT_NE(std::ranges::find(toasts,
                  "Stash drop stash@{0}: stash@{0} is no longer the stash you chose: the stash list has changed; nothing was done"),
        toasts.end())
        << ::testing::PrintToString(toasts);

    // The same with Pop: "older" at stash@{1} was listed; elsewhere it is popped, "outside" is left.
    selectStash(1);
    sandbox.git(repo, { "stash", "drop", "-q", "stash@{1}" });
    sandbox.writeFile(repo, "a.txt", "local\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "local" });
    clickButton("Pop");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && !page().isBusy() && page().stashes().size() == 2
                                   && page().stashItem(0)->text.ends_with("local"); }));
    EXPECT_EQ(window->taskRegistry().tasks().back().status, TaskStatus::failed);
    EXPECT_EQ(stashMessages(repo), (std::vector<std::string> { "On main: local", "On main: outside" }));
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), "base\n") << "nothing popped into the work tree";
}

// Choosing the open repository again reads it again: a stash pushed in a
// shell meanwhile is listed when the user comes back to the Stashes tab.
TEST_F(StashesPageTest, ChoosingTheRepositoryAgainListsAStashPushedElsewhere)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "a.txt", "older\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "older" });
    openOnStashes(repo, 1);

    sandbox.writeFile(repo, "a.txt", "outside\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "outside" });
    glimra::ui::Select* select = window->sidebarController()->repositorySelect();
    select->setFocus(true);
    key(Key::Enter);
    key(Key::Enter);
    ASSERT_TRUE(runUntil([this] { return window->pages().historyPage->isVisible(); })) << "a repository chosen opens on History";
    clickTab(2);
    const bool listed = runUntil([this] { return !page().isLoadingStashes() && page().stashes().size() == 2; });
    ASSERT_TRUE(listed) << page().stashes().size() << " stashes listed; git lists " << stashMessages(repo).size();
    EXPECT_TRUE(page().stashItem(0)->text.ends_with("outside"));
    EXPECT_TRUE(page().stashItem(1)->text.ends_with("older"));
}

// A message wider than the list ends in "..." inside its row, where the user
// reads that it goes on, instead of a letter cut through by the card's edge.
TEST_F(StashesPageTest, AMessageWiderThanTheListEndsInAnEllipsisInsideItsRow)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    const std::string message = "\u00dcberpr\u00fcfung der Anmeldung f\u00fcr Benutzerkonten \u2014 na\u00efve Pr\u00fcfung "
                                "\u2713 und noch viel mehr Text dahinter";
    sandbox.git(repo, { "stash", "push", "-q", "-m", message });
    openOnStashes(repo, 1);
    glimra::ui::TreeView::Item* item = page().stashItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text.ends_with(message)) << "the row keeps the whole message";
    app.offscreen().processPending();

    const glimra::ui::Rect row = page().stashList()->itemRect(item).value_or(glimra::ui::Rect {});
    ASSERT_GT(row.width(), 0);
    const glimra::gfx::Bitmap& picture = native().picture();
    const glimra::gfx::Color background = picture.pixel(row.right - 1, row.top + 1);
    // The columns with ink, and how tall the ink of each is.
    std::vector<int> inkHeight(std::size_t(row.width()), 0);
    for (int x = row.left; x < row.right; ++x) {
        int top = row.bottom, bottom = row.top;
        for (int y = row.top + 1; y < row.bottom - 1; ++y) {
            if (picture.pixel(x, y) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        inkHeight[std::size_t(x - row.left)] = std::max(0, bottom - top);
    }
    int lastInk = row.width() - 1;
    while (lastInk >= 0 && inkHeight[std::size_t(lastInk)] == 0)
        --lastInk;
    const int padding = int(page().stashList()->style()->paddingLeft);
    EXPECT_LT(lastInk, row.width() - padding) << "no letter runs into the edge of the row";
    // The text ends in three dots: three short runs of ink side by side.
    int dots = 0;
    for (int x = lastInk; x >= 0 && dots < 3; --x) {
        if (inkHeight[std::size_t(x)] == 0)
            continue;
        int start = x;
        while (start > 0 && inkHeight[std::size_t(start - 1)] != 0)
            --start;
        const int tallest = *std::max_element(inkHeight.begin() + start, inkHeight.begin() + x + 1);
        EXPECT_LE(tallest, 3) << "ink " << start << " to " << x << " is no dot";
        EXPECT_LE(x - start, 3) << "ink " << start << " to " << x << " is no dot";
        ++dots;
        x = start;
    }
    EXPECT_EQ(dots, 3);
}

// In a window 800 px wide the stash list, 320 px wide, left the files card too
// little room: "Drop" lay past its edge. The list gives way for the card's
// buttons, down to its least width, and takes back the width the user dragged
// it to when the window is wide again, also after another stash was picked,
// which builds the page anew.
TEST_F(StashesPageTest, TheListGivesWayForTheFilesButtonsAndKeepsTheWidthTheUserGaveIt)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "base\n", "first");
    for (const char* message : { "one", "two" }) {
        sandbox.writeFile(repo, "a.txt", std::string(message) + "\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", message });
    }
    const auto resizeWindow = [&](int width, int height) {
        window->setGeometry(glimra::ui::Rect::fromXYWH(0, 0, width, height));
        app.offscreen().processPending();
        ASSERT_EQ(window->size(), (glimra::ui::Size { width, height }));
    };
    const auto listPanel = [&] { return findWidgets<glimra::ui::ResizablePanel>(page()).front(); };
    const auto cutButtons = [&] {
        std::string cut;
        for (const char* text : { "Apply", "Pop", "Drop" }) {
            glimra::ui::Button* button = findButton(page(), text);
            if (!button || vantor::test::shownRect(*button).size() != button->size())
                cut += std::string(text) + " ";
        }
        return cut;
    };
    resizeWindow(1200, 800);
    openOnStashes(repo, 2);
    listPanel()->resizeTo(420, listPanel()->height()); // as a drag of its edge does
    app.offscreen().processPending();
    ASSERT_EQ(listPanel()->width(), 420);

    resizeWindow(800, 600);
    EXPECT_EQ(cutButtons(), "");
    EXPECT_LT(listPanel()->width(), 420);
    EXPECT_GE(listPanel()->width(), 220) << "the list keeps its least width";
    selectStash(1);
    app.offscreen().processPending();
    EXPECT_EQ(cutButtons(), "") << "after the page was built anew";

    resizeWindow(1200, 800);
    EXPECT_EQ(listPanel()->width(), 420) << "the width the user dragged it to";
}

TEST_F(StashesPageTest, WritesLightAndDarkPicturesOfTheStashesPage)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-project" : "light-project");
        sandbox.commitFile(repo, "src/main.cpp", "int main()\n{\n    return 0;\n}\n", "first");
        sandbox.commitFile(repo, "docs/guide.md", "# Guide\n\nStart here.\n", "docs");
        sandbox.writeFile(repo, "docs/guide.md", "# Guide\n\nStart here.\nThen read the rest.\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", "guide draft" });
        sandbox.writeFile(repo, "src/main.cpp", "#include <cstdio>\n\nint main()\n{\n    std::puts(\"hello\");\n    return 0;\n}\n");
        sandbox.writeFile(repo, "src/extra.cpp", "// a file of its own\nint extra() { return 1; }\n");
        sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "fix login" });
        openOnStashes(repo, 2);
        page().filesTree()->selectItem(page().fileItem("src/main.cpp"));
        ASSERT_TRUE(runUntil([&] { return shownDiff() != nullptr; }));
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("stashes-") + (dark ? "dark" : "light"));
        ASSERT_FALSE(written.empty());
        for (const auto& file : written)
            std::cout << "picture: " << file.string() << '\n';
    }
}

// A stashed line changed at column 30 in a diff card whose sides show fewer
// columns: the card shows the diff unified, where the change shows; in a
// window wide enough for both sides to reach it, side by side.
TEST_F(StashesPageTest, AStashedDiffTooNarrowForItsChangeShowsUnified)
{
    using vantor::diff::DiffViewerWidget;
    const fs::path repo = sandbox.makeRepo("narrow");
    sandbox.writeFile(repo, "main.c", "int helper(void);\nint main(void) { return helper(); }\n");
    sandbox.commitAll(repo, "add");
    sandbox.writeFile(repo, "main.c", "int helper(void);\nint main(void) { return helper2(); }\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "other helper" });
    openOnStashes(repo, 1);
    struct Expected {
        int windowWidth;
        DiffViewerWidget::Layout layout;
        int rows;
    };
    for (const Expected& expected : { Expected { 1200, DiffViewerWidget::Layout::Unified, 4 },
                                      Expected { 1600, DiffViewerWidget::Layout::SideBySide, 3 } }) {
        SCOPED_TRACE(expected.windowWidth);
        window->setGeometry({ 0, 0, expected.windowWidth, 800 });
        app.offscreen().processPending();
        page().filesTree()->selectItem(page().fileItem("main.c"));
        ASSERT_TRUE(runUntil([&] { return shownDiff() != nullptr; }));
        DiffViewerWidget& viewer = *shownDiff();
        app.offscreen().processPending();
        EXPECT_EQ(viewer.layout(), expected.layout) << viewer.width() << " px wide";
        EXPECT_GE(viewer.height(), expected.rows * viewer.rowHeight());
        EXPECT_EQ(viewer.heightAt(viewer.width()), expected.rows * viewer.rowHeight());
        EXPECT_EQ(vantor::testing::hiddenChange(native().picture(), viewer), "");
    }
}

// git's own C code is indented with tabs: a stashed file's diff draws a tab as
// the spaces to its next stop of four columns and no control character as a
// box, in the hunk header and on both sides, in either view mode. The diff of
// tabs.c must paint as the diff of its twin of spaces.
TEST_F(StashesPageTest, AStashedDiffDrawsTabsAsSpaceToTheNextStopAndNoControlCharacterAsABox)
{
    using vantor::diff::DiffViewerWidget;
    const fs::path repo = sandbox.makeRepo("tabbed");
    sandbox.writeFile(repo, "spaces.c", vantor::test::spacedSource.before);
    sandbox.writeFile(repo, "tabs.c", vantor::test::tabbedSource.before);
    sandbox.commitAll(repo, "add both");
    sandbox.writeFile(repo, "spaces.c", vantor::test::spacedSource.after);
    sandbox.writeFile(repo, "tabs.c", vantor::test::tabbedSource.after);
    sandbox.git(repo, { "stash", "push", "-q", "-m", "tabs" });
    openOnStashes(repo, 1);

    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const vantor::test::AreaPixels spaced = paintedDiff("spaces.c", mode);
        const vantor::test::AreaPixels tabbed = paintedDiff("tabs.c", mode);
        EXPECT_EQ(vantor::test::firstDifferentLine(tabbed, spaced), -1) << "the line of pixels that differs";
    }
}

namespace {

// A repository commented in Chinese, read with the CJK fonts the client installs.
class ChineseStashesPageTest : private vantor::test::SystemCjkFonts, public StashesPageTest { };

} // namespace

// A stashed change of a file commented in Chinese draws every character
// through the window's fallback, in either view mode: its diff paints unlike
// the diff of its twin of characters that no font has.
TEST_F(ChineseStashesPageTest, AStashedDiffOfChineseTextDrawsItsCharactersNotBoxes)
{
    using vantor::diff::DiffViewerWidget;
    using vantor::test::boxTwin;
    using vantor::test::chineseSource;
    const fs::path repo = sandbox.makeRepo("chinese");
    sandbox.writeFile(repo, "comment.c", chineseSource.before);
    sandbox.writeFile(repo, "twin.c", boxTwin(chineseSource.before));
    sandbox.commitAll(repo, std::string(vantor::test::chineseSubject));
    sandbox.writeFile(repo, "comment.c", chineseSource.after);
    sandbox.writeFile(repo, "twin.c", boxTwin(chineseSource.after));
    sandbox.git(repo, { "stash", "push", "-q", "-m", "中文" });
    openOnStashes(repo, 1);

    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const vantor::test::AreaPixels chinese = paintedDiff("comment.c", mode);
        const vantor::test::AreaPixels boxes = paintedDiff("twin.c", mode);
        EXPECT_NE(vantor::test::firstDifferentLine(chinese, boxes), -1) << "the diff paints as boxes";
    }
}

// A stashed binary file says in git's words that it changed, with its sizes,
// never that it has no changes; one the stash keeps untracked says it is new.
TEST_F(StashesPageTest, ABinaryFileOfAStashSaysItChangedAndHowLarge)
{
    const fs::path repo = sandbox.makeRepo("binary");
    sandbox.commitFile(repo, "image.bin", std::string("\x01\0before", 8), "first");
    sandbox.writeFile(repo, "image.bin", std::string("\x01\0after and more", 16));
    sandbox.writeFile(repo, "new.bin", std::string("\x01\0\x02", 3));
    sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "binary" });
    openOnStashes(repo, 1);

    clickRow(*page().filesTree(), page().fileItem("image.bin"));
    ASSERT_TRUE(runUntil([&] { return showsLabel(*page().diffHost(), "Binary files a/image.bin and b/image.bin differ"); }));
    EXPECT_TRUE(showsLabel(*page().diffHost(), "8 bytes before, 16 bytes after"));
    EXPECT_FALSE(showsLabel(*page().diffHost(), "No changes for this file"));

    clickRow(*page().filesTree(), page().fileItem("new.bin"));
    ASSERT_TRUE(runUntil([&] { return showsLabel(*page().diffHost(), "Binary files /dev/null and b/new.bin differ"); }));
    EXPECT_TRUE(showsLabel(*page().diffHost(), "New file, not yet tracked"));
    EXPECT_TRUE(showsLabel(*page().diffHost(), "3 bytes"));
}

// A stashed link replaced by a file: its diff shows the link's target removed
// and the file's lines added, says what changed, and counts what it shows;
// Pop brings the file back in the link's place.
TEST_F(StashesPageTest, AStashedTypeChangeShowsBothItsSidesAndPopBringsItBack)
{
    const fs::path repo = sandbox.makeRepo("kinds");
    sandbox.writeFile(repo, "target", "named by the link\n");
    fs::create_symlink("target", repo / "link1");
    sandbox.commitAll(repo, "a link");
    fs::remove(repo / "link1");
    sandbox.writeFile(repo, "link1", "one\ntwo\nthree\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "kinds" });
    ASSERT_TRUE(fs::is_symlink(repo / "link1"));
    openOnStashes(repo, 1);

    ASSERT_NE(page().fileItem("link1"), nullptr);
    EXPECT_EQ(page().fileItem("link1")->text, "T  link1   +3 \u22121");
    clickRow(*page().filesTree(), page().fileItem("link1"));
    ASSERT_TRUE(runUntil([&] {
        return shownDiff() && shownDiff()->diff().newPath == "link1"
            && showsLabel(*page().diffHost(), "Type changed: symbolic link \u2192 file");
    }));
    EXPECT_TRUE(showsLabel(*page().diffHost(), "mode 120000 \u2192 100644"));
    std::vector<std::string> removed;
    std::vector<std::string> added;
    for (const vantor::diff::DiffRow& row : shownDiff()->rows()) {
        if (row.kind == vantor::diff::DiffRow::Change && row.hasOld)
            removed.push_back(row.oldText);
        if (row.kind == vantor::diff::DiffRow::Change && row.hasNew)
            added.push_back(row.newText);
    }
    EXPECT_EQ(removed, std::vector<std::string> { "target" });
    EXPECT_EQ(added, (std::vector<std::string> { "one", "two", "three" }));

    clickButton("Pop");
    ASSERT_TRUE(runUntil([&] { return noTaskRuns() && page().stashes().empty() && !page().isBusy(); }));
    EXPECT_FALSE(fs::is_symlink(repo / "link1"));
    EXPECT_EQ(sandbox.readFile(repo, "link1"), "one\ntwo\nthree\n");
}

// A stashed file whose mode changed alone says so, where it said "No changes
// for this file"; one also edited says it above its rows; Pop brings the
// modes back. Pictures of the first, light and dark.
TEST_F(StashesPageTest, AStashedModeChangeSaysTheModesAndPopBringsThemBack)
{
    const fs::path directory = fs::current_path() / "pictures";
    const auto executable = [](const fs::path& file) {
        return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
    };
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-modes" : "light-modes");
        sandbox.writeFile(repo, "tool.sh", "echo tool\n");
        sandbox.writeFile(repo, "run.sh", "echo run\n");
        sandbox.commitAll(repo, "scripts");
        fs::permissions(repo / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
        fs::permissions(repo / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
        sandbox.writeFile(repo, "run.sh", "echo run\nexit\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", "modes" });
        ASSERT_FALSE(executable(repo / "tool.sh"));
        openOnStashes(repo, 1);

        ASSERT_NE(page().fileItem("tool.sh"), nullptr);
        EXPECT_EQ(page().fileItem("tool.sh")->text, "M  tool.sh");
        clickRow(*page().filesTree(), page().fileItem("tool.sh"));
        ASSERT_TRUE(runUntil([&] { return showsLabel(*page().diffHost(), "Mode changed 100644 \u2192 100755"); }));
        EXPECT_TRUE(showsLabel(*page().diffHost(), "Its content is unchanged"));
        EXPECT_FALSE(showsLabel(*page().diffHost(), "No changes for this file"));
        EXPECT_EQ(shownDiff(), nullptr);
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("stashes-modeChange-") + (dark ? "dark" : "light")).empty());

        clickRow(*page().filesTree(), page().fileItem("run.sh"));
        ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "run.sh"; }));
        EXPECT_TRUE(showsLabel(*page().diffHost(), "Mode changed 100644 \u2192 100755")) << "above its rows";
        EXPECT_FALSE(showsLabel(*page().diffHost(), "Its content is unchanged"));

        clickButton("Pop");
        ASSERT_TRUE(runUntil([&] { return noTaskRuns() && page().stashes().empty() && !page().isBusy(); }));
        EXPECT_TRUE(executable(repo / "tool.sh"));
        EXPECT_TRUE(executable(repo / "run.sh"));
    }
}

// A stashed file too large to diff says how large it is, and its diff comes when asked.
TEST_F(StashesPageTest, ALargeStashedFileShowsItsDiffOnlyWhenAsked)
{
    const fs::path repo = sandbox.makeRepo("large");
    sandbox.commitFile(repo, "big.txt", "small\n", "first");
    std::string big;
    for (int i = 0; i < 300; ++i)
        big += "line " + std::to_string(i) + "\n";
    sandbox.writeFile(repo, "big.txt", big);
    sandbox.git(repo, { "stash", "push", "-q", "-m", "large" });
    openOnStashes(repo, 1);
    constexpr DiffLimits readable { 1024, 64 * 1024, 1000, 1u << 20 };
    page().setDiffLimits(readable, requestedDiffLimits);

    clickRow(*page().filesTree(), page().fileItem("big.txt"));
    const std::string notice = "This file is large (" + byteSizeText(big.size()) + "), so its diff is not shown";
    ASSERT_TRUE(runUntil([&] { return showsLabel(*page().diffHost(), notice); }));
    EXPECT_EQ(shownDiff(), nullptr);
    app.offscreen().processPending();
    clickButton("Show diff anyway");
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "big.txt"; }));
    EXPECT_EQ(shownDiff()->diff().hunks.at(0).lines.size(), 301u);
}

// Past the size a diff is read for, git would read a stashed file whole to
// count its lines: its row says its size instead, a tracked file's and an
// untracked one's the stash keeps, and no count of the page's is given it;
// the file beside them keeps its counts.
TEST_F(StashesPageTest, AStashedFileTooLargeToReadIsListedWithItsSizeAndTheOthersWithTheirCounts)
{
    const fs::path repo = sandbox.makeRepo("large files");
    sandbox.commitFile(repo, "big.txt", "small at first\n", "first");
    sandbox.commitFile(repo, "small.txt", "one\n", "second");
    std::string big;
    for (int i = 0; i < 300; ++i)
        big += "line " + std::to_string(i) + "\n";
    sandbox.writeFile(repo, "big.txt", big);
    sandbox.writeFile(repo, "small.txt", "two\n");
    sandbox.writeFile(repo, "kept.txt", big + big);
    sandbox.git(repo, { "stash", "push", "-q", "-u", "-m", "large" });
    constexpr DiffLimits readable { 1024, 64 * 1024, 1000, 1u << 20 };
    page().setDiffLimits(readable, requestedDiffLimits);
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());

    openOnStashes(repo, 1);
    ASSERT_NE(page().fileItem("big.txt"), nullptr);
    ASSERT_NE(page().fileItem("kept.txt"), nullptr);
    ASSERT_NE(page().fileItem("small.txt"), nullptr);
    EXPECT_EQ(page().fileItem("big.txt")->text, "M  big.txt   " + largeFileText(big.size()));
    EXPECT_EQ(page().fileItem("kept.txt")->text, "A  kept.txt   " + largeFileText(2 * big.size()));
    EXPECT_EQ(page().fileItem("small.txt")->text, "M  small.txt   +1 \u22121");
    std::vector<std::string> counts; // the stash's: the window's other pages count other changes
    for (std::string& run : vantor::testing::gitRunsTraced(trace, ""))
        if (run.find("--numstat") != std::string::npos && run.find("stash@{0}") != std::string::npos)
            counts.push_back(std::move(run));
    ASSERT_FALSE(counts.empty());
    for (const std::string& run : counts)
        for (const char* path : { "big.txt", "kept.txt" })
            EXPECT_NE(run.find(std::string(":(exclude,literal)") + path), std::string::npos) << run;

    // Picked, it says what its row says.
    clickRow(*page().filesTree(), page().fileItem("big.txt"));
    ASSERT_TRUE(runUntil([&] {
        return showsLabel(*page().diffHost(), "This file is large (" + byteSizeText(big.size()) + "), so its diff is not shown");
    }));
}
