// Files touched without change (a formatter that writes the same bytes
// again, a folder copied over itself), in the real main window on the
// offscreen backend: git reads each such file whole to find it unchanged, and
// here the repository's clean filter, which git runs for every file it reads
// so, notes each reading. The Changes page reads them once, at the first
// load after they were touched, and no more; meanwhile the user's own git
// works and keeps what it does, and Stop or quitting leaves nothing behind,
// whether git is held reading a touched file or later, in its walk for
// untracked files, which git status makes holding the lock of the index it
// refreshes.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "common/threadPool.h"
#include "desktop/changes/changesPage.h"
#include "desktop/loader/gitRunWatch.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/logCapture.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace vantor::test::chords;
using vantor::desktop::GitRunWatch;
namespace fs = std::filesystem;

namespace {

// More than a handful: the refresh of a handful of files is left, as reading them again costs less.
constexpr int touchedCount = 40;

std::string touchedFile(int i)
{
    return "folder/touched " + std::to_string(i) + ".txt";
}

class TouchedTreeTest : public vantor::test::MainWindowFixture {
public:
    /** Where a git of the Changes page's load waits once holdTheRefresh returns. */
    enum class Hold {
        readingATouchedFile,      // in the clean filter, as git reads "blocker.txt" whole
        walkingForUntrackedFiles, // opening the repository's exclude list, a FIFO
    };

protected:
    TouchedTreeTest()
    {
        fs::create_directories(privateFolders);
        EXPECT_EQ(::mkfifo(release.c_str(), 0600), 0);
    }
    ~TouchedTreeTest() override { vantor::testing::releaseFifoReaders(release); }

    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }

    /**
     * Committed: "edited.txt", "blocker.txt" and touchedCount files in a
     * folder, each read through a clean filter that notes the file it reads
     * in `reads`. Once `armed` exists, the first git to read "blocker.txt"
     * waits in the filter until the test opens `release`.
     */
    void makeRepository()
    {
        repo = sandbox.makeRepo("project");
        sandbox.writeFile(repo, ".gitattributes", "*.txt filter=noted\n");
        sandbox.writeFile(repo, "edited.txt", "one\n");
        sandbox.writeFile(repo, "blocker.txt", "b\n");
        for (int i = 0; i < touchedCount; ++i)
            sandbox.writeFile(repo, touchedFile(i), "same " + std::to_string(i) + "\n");
        const fs::path filter = vantor::testing::writeScript(sandbox.path("filter"), "noted",
            "echo \"$1\" >> '" + reads.string() + "'\n"
            "if [ \"$1\" = blocker.txt ] && mv '" + armed.string() + "' '" + armed.string() + ".taken' 2>/dev/null; then\n"
            "  touch '" + holding.string() + "'\n"
            "  cat '" + release.string() + "' > /dev/null\n"
            "fi\n"
            "exec cat\n");
        sandbox.git(repo, { "config", "filter.noted.clean", filter.string() + " %f" });
        sandbox.commitAll(repo, "first");
    }

    /** The repository open on the Changes page, its lists and counts shown. */
    void openOnChanges()
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        showTab(changes());
        ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().hasLineCounts(); }))
            << changes().loadFailure();
    }

    /**
     * "edited.txt" given a second line, and every other file's time set an
     * hour back, as a tool that writes the same bytes again leaves them: in
     * the past, so that none is as new as the index git writes next.
     */
    void touchAndEdit()
    {
        const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < touchedCount; ++i)
            fs::last_write_time(repo / touchedFile(i), earlier);
        fs::last_write_time(repo / "blocker.txt", earlier);
        sandbox.writeFile(repo, "edited.txt", "one\ntwo\n");
    }

    /** Ctrl+R, and its lists and counts landed: `changed` unstaged files. */
    void reload(std::size_t changed)
    {
        key(Key::Character, Ctrl, "r");
        ASSERT_TRUE(runUntilSettled([&] {
            return !changes().isLoading() && changes().hasLineCounts() && changes().unstagedList()
                && changes().unstagedList()->roots().size() == changed;
        })) << changes().loadFailure();
        EXPECT_EQ(changes().loadFailure(), "");
    }

    /** The lines added and removed the page shows beside `path`. */
    std::pair<int, int> countsOf(const std::string& path)
    {
        const auto found = changes().statusIndex().find(path);
        return found == changes().statusIndex().end() ? std::pair(-1, -1) : std::pair(found->second.added, found->second.removed);
    }

    /** How often git read the touched files whole since the last call. */
    std::size_t touchedFilesRead()
    {
        std::ifstream noted(reads);
        std::size_t count = 0;
        for (std::string line; std::getline(noted, line);)
            count += line.starts_with("folder/touched ");
        noted.close();
        fs::remove(reads);
        return count;
    }

    /** The files whose stats the index does not know, by git's plumbing, which never refreshes it. */
    std::string statDirty() { return sandbox.git(repo, { "diff-files", "--name-only" }); }

    /** Touched files, then Ctrl+R: a git of the load waits `where` once this returns. */
    void holdTheRefresh(Hold where)
    {
        touchAndEdit();
        m_hold = where;
        if (where == Hold::readingATouchedFile) {
            std::ofstream(armed).flush();
        } else {
            fs::remove(excludeList());
            fs::create_symlink(release, excludeList());
        }
        key(Key::Character, Ctrl, "r");
        if (where == Hold::readingATouchedFile) {
            ASSERT_TRUE(runUntil([&] { return fs::exists(holding); })) << "no git read the touched file";
            return;
        }
        ASSERT_TRUE(runUntil([&] {
            return std::ranges::any_of(GitRunWatch::running(), [&](const GitRunWatch::Run& run) {
                return GitRunWatch::isOf(run, repo) && run.commandLine.starts_with("git status ")
                    && vantor::testing::waitsToOpenAFifo(run.pid);
            });
        })) << "no git status opened the exclude list";
    }

    /** The git held goes on, and the repository is as it was for the next git. */
    void letTheRefreshGo()
    {
        if (m_hold == Hold::walkingForUntrackedFiles)
            fs::remove(excludeList());
        vantor::testing::releaseFifoReaders(release);
    }

    /** A file the user stages from a terminal, with git writing the index; its exit code and error output. */
    std::pair<int, std::string> stageFromATerminal(const std::string& file)
    {
        sandbox.writeFile(repo, file, "from the terminal\n");
        auto staged = sandbox.tryGit(repo, { "update-index", "--add", "--", file });
        return { staged.exitCode, staged.err };
    }

    /** A file the user commits from a terminal; the commit's exit code and error output. */
    std::pair<int, std::string> commitFromATerminal(const std::string& file)
    {
        if (auto staged = stageFromATerminal(file); staged.first != 0)
            return staged;
        auto committed = sandbox.tryGit(repo, { "commit", "-q", "-m", "From the terminal" });
        return { committed.exitCode, committed.err };
    }

    /** The names in the repository's git folder and in the private folders that are none of git's own. */
    std::vector<std::string> strayFiles()
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(repo / ".git"))
            if (const std::string name = entry.path().filename().string(); name.ends_with(".lock") || name.starts_with("index."))
                stray.push_back(name);
        for (const auto& entry : fs::directory_iterator(privateFolders))
            stray.push_back(entry.path().string());
        return stray;
    }

    fs::path excludeList() const { return repo / ".git" / "info" / "exclude"; }

    fs::path repo;
    const fs::path reads = sandbox.path("reads.log");
    const fs::path armed = sandbox.path("armed");
    const fs::path holding = sandbox.path("holding");
    const fs::path release = sandbox.path("release");
    /** Where the client makes its copies of the index: none may stay there. */
    const fs::path privateFolders = sandbox.path("private");
    vantor::testing::ScopedEnvironment temporaryFolder { "TMPDIR", privateFolders.string() };

private:
    Hold m_hold = Hold::readingATouchedFile;
};

class TouchedTreeHoldTest : public TouchedTreeTest, public ::testing::WithParamInterface<TouchedTreeTest::Hold> {};

} // namespace

TEST_F(TouchedTreeTest, ATouchedTreeIsReadOnceOverThreeLoads)
{
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    touchAndEdit();
    touchedFilesRead();

    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_NO_FATAL_FAILURE(reload(1));
        EXPECT_EQ(countsOf("edited.txt"), std::pair(1, 0));
        EXPECT_EQ(touchedFilesRead(), load == 1 ? std::size_t(touchedCount) : 0u);
        EXPECT_EQ(statDirty(), "edited.txt\n") << "the index does not know the touched files";
    }
    EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

// Opened on the Changes page after files were touched: the status strip and
// the Changes page load at once; one refreshes the index, the other waits for
// it, and the touched files are read once, by one refresh put in place once.
TEST_F(TouchedTreeTest, OpenedOnTheChangesPageAfterATouchTheTreeIsReadOnce)
{
    makeRepository();
    touchAndEdit();
    touchedFilesRead();
    vantor::testing::LogCapture log(sandbox.path("client.log"));

    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    ASSERT_TRUE(runUntilSettled()); // the status strip's loads too
    EXPECT_EQ(touchedFilesRead(), std::size_t(touchedCount));
    const std::string logged = log.text();
    std::size_t installed = 0;
    for (std::size_t at = logged.find("the refreshed index is installed"); at != std::string::npos;
         at = logged.find("the refreshed index is installed", at + 1))
        ++installed;
    EXPECT_EQ(installed, 1u) << logged;
    EXPECT_EQ(statDirty(), "edited.txt\n");
    EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

// The refresh leaves the index knowing the files' stats of the moment git read them: a change
// made right after it, of the same size, still shows at the next load.
TEST_F(TouchedTreeTest, AChangeMadeRightAfterTheRefreshShows)
{
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    touchAndEdit();
    ASSERT_NO_FATAL_FAILURE(reload(1));
    ASSERT_EQ(statDirty(), "edited.txt\n");

    sandbox.writeFile(repo, touchedFile(0), "SAME 0\n");
    ASSERT_NO_FATAL_FAILURE(reload(2));
    EXPECT_EQ(countsOf(touchedFile(0)), std::pair(1, 1));
    EXPECT_EQ(countsOf("edited.txt"), std::pair(1, 0));
}

// The client's refresh holds no lock of the repository's: the user's git
// writes the index meanwhile, and what it wrote stays.
TEST_P(TouchedTreeHoldTest, TheUsersGitWritesTheIndexDuringTheRefreshAndItStays)
{
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    vantor::testing::FifoWatchdog guard(release, std::chrono::seconds(90));
    ASSERT_NO_FATAL_FAILURE(holdTheRefresh(GetParam()));

    const auto [exitCode, errors] = stageFromATerminal("new.txt");
    EXPECT_EQ(exitCode, 0) << errors;
    letTheRefreshGo();
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().hasLineCounts(); }));

    EXPECT_EQ(sandbox.git(repo, { "diff-index", "--cached", "--name-only", "HEAD" }), "new.txt\n")
        << "the index the user's git wrote was replaced";
    ASSERT_NO_FATAL_FAILURE(reload(1));
    EXPECT_EQ(changes().workingChanges().staged.size(), 1u);
    EXPECT_EQ(strayFiles(), std::vector<std::string>());
    const auto [committed, commitErrors] = commitFromATerminal("later.txt");
    EXPECT_EQ(committed, 0) << commitErrors;
    EXPECT_FALSE(guard.fired());
}

TEST_P(TouchedTreeHoldTest, StopInTheRefreshLeavesNothingBehind)
{
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    vantor::testing::FifoWatchdog guard(release, std::chrono::seconds(90));
    ASSERT_NO_FATAL_FAILURE(holdTheRefresh(GetParam()));

    const std::vector<GitRunWatch::Run> waiting = stopFromTheNotice(repo, "git status ");
    ASSERT_FALSE(waiting.empty());
    for (const GitRunWatch::Run& run : waiting)
        EXPECT_TRUE(vantor::testing::processEnds(run.pid)) << run.commandLine << " still runs";
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && !changes().loadFailure().empty(); }));
    EXPECT_NE(changes().loadFailure().find("git status was stopped while it waited"), std::string::npos)
        << changes().loadFailure();

    EXPECT_EQ(strayFiles(), std::vector<std::string>());
    letTheRefreshGo();
    const auto [exitCode, errors] = commitFromATerminal("after.txt");
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_FALSE(guard.fired());
}

TEST_P(TouchedTreeHoldTest, QuittingInTheRefreshLeavesNothingBehind)
{
    std::optional<vantor::ThreadPool> workers(std::in_place, 2);
    makeWindow(*workers);
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges());
    vantor::testing::FifoWatchdog guard(release, std::chrono::seconds(90));
    ASSERT_NO_FATAL_FAILURE(holdTheRefresh(GetParam()));
    ASSERT_NO_FATAL_FAILURE(quitWhileGitsOf(repo, workers));
    EXPECT_EQ(strayFiles(), std::vector<std::string>());
    letTheRefreshGo();
    const auto [exitCode, errors] = commitFromATerminal("after.txt");
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_FALSE(guard.fired());
}

INSTANTIATE_TEST_SUITE_P(GitHeld, TouchedTreeHoldTest,
    ::testing::Values(TouchedTreeTest::Hold::readingATouchedFile, TouchedTreeTest::Hold::walkingForUntrackedFiles),
    [](const auto& info) {
        return info.param == TouchedTreeTest::Hold::readingATouchedFile ? "ReadingATouchedFile" : "WalkingForUntrackedFiles";
    });
