// A repository whose HEAD turns into a FIFO while it is open, in the real
// main window on the offscreen backend: every git run of the pages waits to
// read it. Once they have waited a while the window says what for, and
// "Stop" ends them: the pages say that git was stopped, and take a refresh
// again once HEAD is mended.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "desktop/stashes/stashesPage.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/hungShare.h"
#include "tests/support/process.h"
#include "tests/support/shareHoldWatchdog.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vantor::test::chords;
using vantor::desktop::GitRunWatch;
using vantor::desktop::GitWaitNotice;
namespace fs = std::filesystem;

namespace {

/** A file of git's made a FIFO; the destructor lets every git still waiting on it go and puts the file back. */
class FifoInPlace {
public:
    explicit FifoInPlace(fs::path file)
        : m_file(std::move(file))
    {
        std::ifstream kept(m_file, std::ios::binary);
        m_content.assign(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>());
        fs::remove(m_file);
        EXPECT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
    }
    ~FifoInPlace() { mend(); }

    void mend()
    {
        if (m_mended)
            return;
        m_mended = true;
        vantor::testing::releaseFifoReaders(m_file);
        fs::remove(m_file);
        std::ofstream(m_file, std::ios::binary) << m_content;
    }

private:
    fs::path m_file;
    std::string m_content;
    bool m_mended = false;
};

class GitWaitNoticeTest : public vantor::test::MainWindowFixture {
protected:
    ~GitWaitNoticeTest() override { GitWaitNotice::showAfter = m_showAfter; }

    vantor::desktop::HistoryPage& history() { return *window->pages().historyPage; }
    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }
    vantor::desktop::StashesPage& stashes() { return *static_cast<vantor::desktop::StashesPage*>(window->pages().stashesPage); }
    GitWaitNotice& notice() { return *window->gitWaitNotice(); }

    /** The git runs of `repo` the window's pages have running now, oldest first. */
    static std::vector<GitRunWatch::Run> runsOf(const fs::path& repo)
    {
        std::vector<GitRunWatch::Run> runs = GitRunWatch::running();
        std::erase_if(runs, [&](const GitRunWatch::Run& run) { return run.repository != repo; });
        return runs;
    }

    /** A repository with a commit and a change to it, open on the Changes page once everything has loaded. */
    fs::path openChangedRepository(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        sandbox.writeFile(repo, "a.txt", "changed\n");
        sandbox.git(repo, { "pack-refs", "--all" }); // the branch read from packed-refs too
        EXPECT_TRUE(window->openRepository(repo).has_value());
        EXPECT_TRUE(runUntil([&] { return history().snapshot().loaded; }));
        showTab(changes());
        EXPECT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().unstagedList()
            && changes().unstagedList()->roots().size() == 1u; }));
        return repo;
    }

    /** Turns the UI loop, its clock moving on, until `done` holds. */
    bool runTimersUntil(const std::function<bool()>& done)
    {
        return runUntil([&] {
            advance(500);
            return done();
        });
    }

private:
    std::chrono::milliseconds m_showAfter = GitWaitNotice::showAfter;
};

} // namespace

TEST_F(GitWaitNoticeTest, GitRunsWaitingOnAFifoHeadAreToldOfAndStopped)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }));
    EXPECT_EQ(notice().text(), "") << "told of runs that did not wait";
    EXPECT_FALSE(notice().isVisible());

    GitWaitNotice::showAfter = std::chrono::milliseconds(0); // "a few seconds", without waiting them in a test
    FifoInPlace fifo(repo / ".git" / "HEAD");
    vantor::testing::FifoWatchdog guard(repo / ".git" / "HEAD", std::chrono::seconds(90)); // a failed test still ends
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runTimersUntil([&] { return !notice().text().empty(); })) << "nothing told what the page waits for";
    EXPECT_TRUE(notice().text().starts_with("Waiting for git: git ")) << notice().text();
    const std::vector<GitRunWatch::Run> told = GitRunWatch::running();
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(vantor::testing::processesRunningWith({ "-C", repo.string() }).empty()) << "no git waits on HEAD";

    ASSERT_NE(notice().stopButton(), nullptr);
    click(centreOf(*notice().stopButton()));
    for (const GitRunWatch::Run& run : told)
        EXPECT_TRUE(vantor::testing::processEnds(run.pid)) << run.commandLine << " still runs";
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && !changes().loadFailure().empty(); }))
        << "the changes page still waits";
    EXPECT_NE(changes().loadFailure().find("was stopped while it waited"), std::string::npos) << changes().loadFailure();
    EXPECT_EQ(notice().text(), "");
    EXPECT_FALSE(guard.fired()) << "a git waited on until the test let it go";

    // Usable again: once HEAD is a file again, a refresh lists the change.
    fifo.mend();
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }))
        << changes().loadFailure();
    EXPECT_TRUE(changes().loadFailure().empty());
    EXPECT_TRUE(runTimersUntil([&] { return GitRunWatch::running().empty(); }));
    EXPECT_EQ(notice().text(), "");
}

// A run shorter than the wait is never told of, and the notice goes when the
// runs it told of end by themselves.
TEST_F(GitWaitNoticeTest, TheNoticeGoesWhenTheRunsEndByThemselves)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading(); }));

    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    FifoInPlace fifo(repo / ".git" / "HEAD");
    vantor::testing::FifoWatchdog guard(repo / ".git" / "HEAD", std::chrono::seconds(90));
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runTimersUntil([&] { return !notice().text().empty(); }));
    fifo.mend(); // the runs read end of file, fail, and end
    ASSERT_TRUE(runTimersUntil([&] { return GitRunWatch::running().empty() && !changes().isLoading(); }));
    EXPECT_TRUE(runTimersUntil([&] { return notice().text().empty(); }));
    EXPECT_FALSE(notice().isVisible());
}

// Each of git's files a FIFO in turn: the runs the notice told of, those the
// pages start after it showed, and those they start after Stop, before the
// user reloads, all end; the notice does not come back, and a reload once
// the file is mended reads the repository again.
class GitWaitNoticeStopTest : public GitWaitNoticeTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(FifoAt, GitWaitNoticeStopTest, ::testing::Values("HEAD", "index", "packed-refs"), [](const auto& info) {
    std::string name = info.param;
    std::erase(name, '-'); // letters and digits only
    return name;
});

TEST_P(GitWaitNoticeStopTest, StopEndsEveryRunOfTheRepositoryWheneverItStarted)
{
    const fs::path repo = openChangedRepository("project");
    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    FifoInPlace fifo(repo / ".git" / GetParam());
    vantor::testing::FifoWatchdog guard(repo / ".git" / GetParam(), std::chrono::seconds(90));
    key(Key::Character, Ctrl, "r");
    // Told at once of every run, the notice may first show one that does not wait (the git that finds
    // the index the status refreshes, where the FIFO is not HEAD) and is gone a moment later.
    ASSERT_TRUE(runTimersUntil([&] { return !notice().text().empty() && !runsOf(repo).empty(); }))
        << "nothing told what the page waits for";
    const std::uint64_t lastToldOf = runsOf(repo).back().id;

    // The history page reads the repository again after the notice showed, and its gits wait too; its
    // status may wait for the refresh of the index that the Changes page's status makes, without a git.
    showTab(history());
    key(Key::Character, Ctrl, "r");
    const auto startedLater = [&] {
        const auto runs = runsOf(repo);
        return std::ranges::any_of(runs, [&](const GitRunWatch::Run& run) { return run.id > lastToldOf; });
    };
    ASSERT_TRUE(runUntil(startedLater)) << "the history page's reload ran no git";
    const std::vector<GitRunWatch::Run> waiting = runsOf(repo);
    click(centreOf(*notice().stopButton()));
    for (const GitRunWatch::Run& run : waiting)
        EXPECT_TRUE(vantor::testing::processEnds(run.pid)) << run.commandLine << " still runs";
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && !changes().loadFailure().empty(); }))
        << "the changes page still waits";
    EXPECT_NE(changes().loadFailure().find("was stopped while it waited"), std::string::npos) << changes().loadFailure();

    // A page that reads the repository after Stop, before any reload, is told that git was stopped.
    showTab(stashes());
    ASSERT_TRUE(runTimersUntil([&] { return !stashes().isLoadingStashes() && !stashes().loadFailure().empty(); }))
        << "the stashes page waits for git";
    EXPECT_NE(stashes().loadFailure().find("was stopped"), std::string::npos) << stashes().loadFailure();
    ASSERT_TRUE(runTimersUntil([&] { return runsOf(repo).empty(); })) << "a git of the repository runs on";
    notice().check();
    EXPECT_EQ(notice().text(), "") << "the notice came back";
    EXPECT_FALSE(guard.fired()) << "a git waited on until the test let it go";

    // Once the file is mended, a reload reads the repository again.
    fifo.mend();
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runUntilSettled([&] { return !stashes().isLoadingStashes(); }));
    EXPECT_EQ(stashes().loadFailure(), "");
    showTab(changes());
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().unstagedList()
        && changes().unstagedList()->roots().size() == 1u; })) << changes().loadFailure();
    EXPECT_EQ(changes().loadFailure(), "");
}

// A file's diff whose git waits (on attributes read from a FIFO, here) is
// told of like any other run, and Stop ends it: the Diff card says so
// instead of loading for ever.
TEST_F(GitWaitNoticeTest, AFileDiffThatWaitsIsToldOfAndStopped)
{
    const fs::path repo = openChangedRepository("project");
    // Read by git's runs from now on, from the sandbox's own HOME: outside the
    // repository, where a watcher would read the lists again.
    const fs::path attributes = sandbox.path("attributes");
    ASSERT_EQ(::mkfifo(attributes.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog guard(attributes, std::chrono::seconds(90));
    sandbox.git(repo, { "config", "--global", "core.attributesFile", attributes.string() });
    GitWaitNotice::showAfter = std::chrono::milliseconds(0);

    glimra::ui::TreeView& list = *changes().unstagedList();
    list.setSelectedItems({ list.roots().front().get() });
    // Its sizes are read first, by runs that do not wait.
    ASSERT_TRUE(runTimersUntil([&] { return notice().text().starts_with("Waiting for git: git diff "); }))
        << "nothing told of the diff that waits: " << notice().text();
    const std::vector<GitRunWatch::Run> waiting = runsOf(repo);
    ASSERT_EQ(waiting.size(), 1u);

    click(centreOf(*notice().stopButton()));
    EXPECT_TRUE(vantor::testing::processEnds(waiting.front().pid)) << "git diff still runs";
    const std::string stopped = "Could not load diff: git diff was stopped while it waited";
    EXPECT_TRUE(runUntil([&] { return vantor::test::showsLabel(changes(), stopped); }))
        << ::testing::PrintToString(vantor::test::labelTexts(changes()));
    EXPECT_EQ(notice().text(), "");
    EXPECT_FALSE(guard.fired()) << "git diff waited until the test let it go";

    // The stop is the window's: it ends with it.
    EXPECT_TRUE(GitRunWatch::isStopped(repo));
    makeWindow();
    EXPECT_FALSE(GitRunWatch::isStopped(repo));
}

// A clean filter runs in git's process group whenever git reads a changed
// file again, and Stop's SIGTERM reaches it with git. git ends on it at
// once; a filter that ignores it, or takes longer to end, is killed with
// whatever is left of the group once the grace has passed, though git has
// ended before.
TEST_F(GitWaitNoticeTest, StopEndsWhatGitStartedOnceTheGraceHasPassed)
{
    struct Case {
        const char* name;
        const char* onSigterm; // the filter's trap
    };
    const Case cases[] = {
        { "ignoring", "trap '' TERM" },
        { "slow", "trap 'sleep 3; touch \"$0.ended\"; exit 0' TERM" },
    };
    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path repo = sandbox.makeRepo(c.name);
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        // Holds while `armed` exists, as its pid names a file in `holding`; reads and writes its input otherwise.
        // Its messages go to a log of its own, as many filters keep: nothing of it holds git's output open.
        const fs::path armed = sandbox.path(std::string(c.name) + ".armed");
        const fs::path holding = sandbox.path(std::string(c.name) + ".holding");
        fs::create_directories(holding);
        const vantor::testing::LeftGroupsKiller leftovers(holding);
        const fs::path filter = vantor::testing::writeScript(sandbox.path("filters"), c.name,
            "exec 2>>\"$0.log\"\n"
            "if [ -e '" + armed.string() + "' ]; then\n"
            "  " + c.onSigterm + "\n"
            "  touch '" + holding.string() + "'/$$\n"
            "  while :; do sleep 0.05; done\n"
            "fi\n"
            "exec cat\n");
        sandbox.git(repo, { "config", "filter.hold.clean", filter.string() });
        sandbox.writeFile(repo, ".git/info/attributes", "a.txt filter=hold\n");
        sandbox.writeFile(repo, "a.txt", "changed\n");
        ASSERT_TRUE(window->openRepository(repo).has_value());
        showTab(changes());
        ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().hasLineCounts()
            && changes().unstagedList() && changes().unstagedList()->roots().size() == 1u; })) << changes().loadFailure();

        std::ofstream(armed).flush();
        key(Key::Character, Ctrl, "r"); // the counts read a.txt again, through the filter
        ASSERT_TRUE(runTimersUntil([&] { return !fs::is_empty(holding) && !notice().text().empty(); }))
            << "no filter held git: " << notice().text();
        const std::vector<pid_t> groups = vantor::testing::groupsOfPidsNamedIn(holding);
        ASSERT_FALSE(std::ranges::any_of(groups, [&](pid_t group) {
            return std::ranges::none_of(runsOf(repo), [&](const GitRunWatch::Run& run) { return run.pid == group; });
        })) << "a filter ran outside the groups of the repository's runs";

        click(centreOf(*notice().stopButton()));
        for (pid_t group : groups)
            EXPECT_TRUE(vantor::testing::groupEnds(group)) << "what git " << group << " started runs on";
        EXPECT_FALSE(fs::exists(filter.string() + ".ended")) << "the filter ended by itself, never killed";
        EXPECT_TRUE(runUntil([&] { return !changes().isLoading(); }));
        fs::remove(armed);
    }
}

// A clean filter that writes errors without end holds the status the pages
// read for as long as it runs, as in a terminal: the notice tells of it, and
// Stop ends git and the filter. Such a run was stopped once git had written
// 4 MiB of error output, and the page told of that instead.
TEST_F(GitWaitNoticeTest, AFilterWritingErrorsWithoutEndIsToldOfAndStopped)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    // Writes while `armed` exists, as its pid names a file in `holding`; `passed` once past 6 MiB.
    const fs::path armed = sandbox.path("armed");
    const fs::path holding = sandbox.path("holding");
    const fs::path passed = sandbox.path("passed");
    fs::create_directories(holding);
    const vantor::testing::LeftGroupsKiller leftovers(holding);
    const fs::path filter = vantor::testing::writeScript(sandbox.path("filters"), "talkative",
        "if [ -e '" + armed.string() + "' ]; then\n"
        "  touch '" + holding.string() + "'/$$\n"
        "  " + vantor::testing::writingWarnings(6 * vantor::testing::mebibyte)
        + "  touch '" + passed.string() + "'\n"
        "  exec yes 'clean: still failing' >&2\n"
        "fi\n"
        "exec cat\n");
    sandbox.git(repo, { "config", "filter.talkative.clean", filter.string() });
    sandbox.writeFile(repo, ".git/info/attributes", "a.txt filter=talkative\n");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().hasLineCounts()
        && changes().unstagedList() && changes().unstagedList()->roots().size() == 1u; })) << changes().loadFailure();

    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    std::ofstream(armed).flush();
    key(Key::Character, Ctrl, "r"); // the counts read a.txt again, through the filter
    ASSERT_TRUE(runTimersUntil([&] {
        return (fs::exists(passed) && !notice().text().empty()) || !changes().loadFailure().empty();
    })) << "nothing told of the filter that writes: " << notice().text();
    ASSERT_EQ(changes().loadFailure(), "") << "the page's git was stopped for what it wrote";
    EXPECT_TRUE(notice().text().starts_with("Waiting for git: git ")) << notice().text();
    const std::vector<pid_t> groups = vantor::testing::groupsOfPidsNamedIn(holding);
    ASSERT_FALSE(groups.empty());

    click(centreOf(*notice().stopButton()));
    for (pid_t group : groups)
        EXPECT_TRUE(vantor::testing::groupEnds(group)) << "what git " << group << " started runs on";
    EXPECT_TRUE(runUntil([&] { return !changes().isLoading(); }));
    EXPECT_TRUE(runTimersUntil([&] { return runsOf(repo).empty(); })) << "a git of the repository runs on";
    fs::remove(armed);
}

namespace {

/** The repository's folder replaced by a link into `share`, where every lookup waits; put back by the destructor. */
class FolderOnAHungShare {
public:
    FolderOnAHungShare(fs::path folder, const vantor::testing::HungShare& share)
        : m_folder(std::move(folder))
        , m_kept(m_folder.parent_path() / (m_folder.filename().string() + ".kept"))
    {
        fs::rename(m_folder, m_kept);
        fs::create_directory_symlink(share.path() / "gone" / m_folder.filename(), m_folder);
    }
    ~FolderOnAHungShare()
    {
        fs::remove(m_folder); // the link: never followed
        fs::rename(m_kept, m_folder);
    }

private:
    fs::path m_folder;
    fs::path m_kept;
};

} // namespace

// A repository whose folder stopped answering: its git runs wait in the
// kernel, where no signal reaches them. Stop says that git cannot be
// stopped while the folder does not answer and offers to close the
// repository, which goes without waiting for them; the window goes on.
// Meanwhile the user moves between its pages, and the window answers each
// move at once: none asks the folder anything on the UI thread, which this
// test is.
TEST_F(GitWaitNoticeTest, RunsOnAFolderThatStoppedAnsweringLeaveTheWayToCloseTheRepository)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const fs::path repo = openChangedRepository("project");
    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    FolderOnAHungShare hung(repo, share);
    vantor::testing::ShareHoldWatchdog guard(share);
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runTimersUntil([&] { return notice().text().starts_with("Waiting for git: "); })) << notice().text();
    ASSERT_TRUE(share.waitForHeldLookups(1)) << "no git reached the share";
    const std::vector<GitRunWatch::Run> waiting = runsOf(repo);

    click(centreOf(*notice().stopButton()));
    const std::string cannotStop = "cannot be stopped while the repository's folder does not answer";
    ASSERT_TRUE(runTimersUntil([&] { return notice().text().find(cannotStop) != std::string::npos; })) << notice().text();
    EXPECT_FALSE(notice().stopButton()->isVisible());
    for (const GitRunWatch::Run& run : waiting)
        EXPECT_FALSE(vantor::testing::processEnds(run.pid, std::chrono::milliseconds(0))) << run.commandLine << " ended";

    // The tabs, the Open page, back, and Quit: each is answered while the share still holds the runs.
    showTab(history());
    showTab(changes());
    key(Key::Character, Ctrl, "o");
    EXPECT_TRUE(window->pages().openRepositoryPage->isVisible());
    key(Key::Escape);
    EXPECT_TRUE(history().isVisible()) << "Escape did not lead back to the repository";
    key(Key::Character, Ctrl, "q");
    EXPECT_TRUE(app.offscreen().isQuitting()) << "Ctrl+Q did not ask the client to end";
    app.offscreen().forgetQuit(); // the window goes on, for the rest of the test
    advance(500); // the notice checks again, and what the moves posted runs
    ASSERT_FALSE(guard.fired()) << "the UI thread waited on the repository's folder";
    for (const GitRunWatch::Run& run : waiting)
        EXPECT_FALSE(vantor::testing::processEnds(run.pid, std::chrono::milliseconds(0))) << run.commandLine << " ended";
    EXPECT_NE(notice().text().find(cannotStop), std::string::npos) << notice().text();

    ASSERT_NE(notice().closeRepositoryButton(), nullptr);
    ASSERT_TRUE(notice().closeRepositoryButton()->isVisible());
    click(centreOf(*notice().closeRepositoryButton()));
    EXPECT_TRUE(window->pages().mainPage->isVisible()) << "the repository stayed open";
    EXPECT_EQ(notice().text(), "");

    // The window goes on: another repository opens and loads, and nothing is told of the runs left waiting.
    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "b.txt", "b\n", "first");
    ASSERT_TRUE(window->openRepository(other).has_value());
    ASSERT_TRUE(runTimersUntil([&] {
        return history().snapshot().loaded && history().snapshot().repoPath == other.string() && runsOf(other).empty();
    }));
    notice().check();
    EXPECT_EQ(notice().text(), "");
    EXPECT_FALSE(guard.fired()) << "the UI thread waited on the repository's folder";
}
