// Files touched without change (rewritten as they were, copied, unpacked)
// have stats the index no longer knows, and git reads each of them whole to
// find it unchanged. The status queries refresh those stats through a private
// copy of the index which then takes the index's place: the next loads read
// none of them, a change made since still shows, and nothing of the user's
// (an index.lock held, data git would not write back) is lost or touched.

#include "tests/desktop/loader/loaderTestSupport.h"

#include "desktop/git/gitOutputParsers.h"
#include "tests/support/scopedEnvironment.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace vantor::desktop;
using namespace vantor::testing;
using namespace boost::asio::experimental::awaitable_operators;
namespace fs = std::filesystem;

namespace {

/** What tells one file from another written at its name. */
std::tuple<dev_t, ino_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, off_t> identityOf(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return {status.st_dev,         status.st_ino,          status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec, status.st_ctim.tv_nsec, status.st_size};
}

/** How often `text` holds `part`. */
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/** The names in `folder`. */
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class IndexRefreshTest : public LoaderTest {
protected:
    IndexRefreshTest() { fs::create_directories(privateFolders); }
    ~IndexRefreshTest() override { EXPECT_TRUE(fs::is_empty(privateFolders)) << "a copy of an index was left"; }

    // More than a handful: the refresh of a handful of files is left, as reading them again costs less.
    static constexpr int touchedCount = 40;

    /** Committed: "edited.txt" and touchedCount files in a folder. */
    fs::path committedRepository(const std::string& name)
    {
        const fs::path repo = sandbox.makeRepo(name);
        sandbox.writeFile(repo, "edited.txt", "one\n");
        for (int i = 0; i < touchedCount; ++i)
            sandbox.writeFile(repo, "folder/touched " + std::to_string(i) + ".txt", "same " + std::to_string(i) + "\n");
        sandbox.commitAll(repo, "first");
        return repo;
    }

    /**
     * "edited.txt" changed, and every other file's time set an hour back, as
     * a tool that writes the same bytes again leaves them: past, so that no
     * entry is as new as the index git writes next.
     */
    void touchAndEdit(const fs::path& tree)
    {
        const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < touchedCount; ++i)
            fs::last_write_time(tree / "folder" / ("touched " + std::to_string(i) + ".txt"), earlier);
        sandbox.writeFile(tree, "edited.txt", "one\ntwo\n");
    }

    /** The files whose stats the index does not know, by git's plumbing, which never refreshes it. */
    std::vector<std::string> statDirty(const fs::path& tree)
    {
        return splitLines(sandbox.git(tree, {"-c", "core.fsmonitor=false", "diff-files", "--name-only"}));
    }

    /** The number of unstaged changes loadWorkingChanges lists. */
    std::size_t changesListed(const fs::path& tree)
    {
        auto changes = run(loader.loadWorkingChanges(tree));
        EXPECT_TRUE(changes.has_value()) << changes.error().message();
        return changes ? changes->unstaged.size() : 0;
    }

    /** Where the loader makes its copies of an index: each must be gone once its query ends. */
    const fs::path privateFolders = sandbox.path("private");
    ScopedEnvironment temporaryFolder{"TMPDIR", privateFolders.string()};
};

} // namespace

TEST_F(IndexRefreshTest, AStatusLeavesTheIndexKnowingFilesTouchedWithoutChange)
{
    struct Query {
        const char* name;
        std::function<int(const fs::path&)> modified; // the modified files the query counts
    };
    const Query queries[] = {
        {"loadStatus",
         [&](const fs::path& tree) {
             auto status = run(loader.loadStatus(tree));
             EXPECT_TRUE(status.has_value()) << status.error().message();
             return status ? status->modified : -1;
         }},
        {"loadWorkingChanges", [&](const fs::path& tree) { return int(changesListed(tree)); }},
    };
    int made = 0;
    for (const Query& query : queries) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(query.name) + (linked ? " in a linked worktree" : ""));
            const fs::path repo = committedRepository("repo" + std::to_string(made++));
            fs::path tree = repo;
            if (linked) {
                tree = sandbox.path("linked" + std::to_string(made));
                sandbox.git(repo, {"worktree", "add", "-q", "-b", "linked" + std::to_string(made), tree.string()});
            }
            const auto mainIndex = identityOf(repo / ".git" / "index");
            touchAndEdit(tree);
            ASSERT_EQ(statDirty(tree).size(), std::size_t(touchedCount + 1));

            EXPECT_EQ(query.modified(tree), 1);
            EXPECT_EQ(statDirty(tree), std::vector<std::string>{"edited.txt"});
            const std::string gitFolder = sandbox.git(tree, {"rev-parse", "--absolute-git-dir"});
            EXPECT_EQ(namesIn(gitFolder.substr(0, gitFolder.size() - 1)).count("index.lock"), 0u);
            if (linked) {
                EXPECT_EQ(identityOf(repo / ".git" / "index"), mainIndex) << "the main tree's index was written";
            }
        }
    }
}

// git tells a file changed in the same tick as the index was written by
// comparing their times: a copy of the index with a later time would show
// such a change as none, and, installed, hide it for good. The index's time
// is set here to that of a file rewritten with the same size and time, and
// ctime is not trusted, as on file systems that have none.
TEST_F(IndexRefreshTest, AChangeInTheTickTheIndexWasWrittenStillShows)
{
    const fs::path repo = committedRepository("repo");
    sandbox.git(repo, {"config", "core.trustctime", "false"});
    sandbox.writeFile(repo, "same size.txt", "aaaa\n");
    sandbox.commitAll(repo, "second");
    const fs::path file = repo / "same size.txt";
    const auto tick = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, tick);
    sandbox.git(repo, {"update-index", "--refresh"});
    fs::last_write_time(repo / ".git" / "index", tick);
    sandbox.writeFile(repo, "same size.txt", "bbbb\n"); // in place: the same inode
    fs::last_write_time(file, tick);
    touchAndEdit(repo); // enough touched files that the refreshed index is put in place

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        auto changes = run(loader.loadWorkingChanges(repo));
        ASSERT_TRUE(changes.has_value()) << changes.error().message();
        ASSERT_EQ(changes->unstaged.size(), 2u);
        EXPECT_EQ(changes->unstaged[0].path, "edited.txt");
        EXPECT_EQ(changes->unstaged[1].path, "same size.txt");
        EXPECT_EQ(statDirty(repo).size(), 2u) << "the refreshed index was not installed";
    }
    EXPECT_EQ(sandbox.git(repo, {"diff", "--name-only"}), "edited.txt\nsame size.txt\n") << "the index hides the change";
}

// A split index keeps its entries in a shared file beside it, and fsmonitor
// data is the repository's fsmonitor's, which no query runs: git would write
// the copy back without them.
TEST_F(IndexRefreshTest, AnIndexGitWouldNotWriteBackAsItWasIsLeftAsItIs)
{
    const fs::path tokenHook = writeScript(sandbox.path("programs"), "fsmonitor-token", "printf 'token\\0/\\0'\n");
    const fs::path ran = sandbox.path("ran.log");
    const fs::path spy = writeScript(sandbox.path("programs"), "fsmonitor-spy", "echo fsmonitor >> '" + ran.string() + "'\n");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a split index", [&](const fs::path& repo) { sandbox.git(repo, {"update-index", "--split-index"}); }},
        {"fsmonitor data",
         [&](const fs::path& repo) {
             sandbox.git(repo, {"-c", "core.fsmonitor=" + tokenHook.string(), "status", "--porcelain"});
             sandbox.git(repo, {"config", "core.fsmonitor", spy.string()});
         }},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = committedRepository("repo" + std::to_string(made++));
        c.make(repo);
        touchAndEdit(repo);
        const std::string index = sandbox.readFile(repo, ".git/index");
        const auto gitFolder = namesIn(repo / ".git");

        for (int load = 0; load < 2; ++load)
            EXPECT_EQ(changesListed(repo), 1u);
        EXPECT_EQ(sandbox.readFile(repo, ".git/index"), index);
        EXPECT_EQ(namesIn(repo / ".git"), gitFolder);
        EXPECT_EQ(statDirty(repo).size(), std::size_t(touchedCount + 1));
        EXPECT_FALSE(fs::exists(ran)) << "the repository's fsmonitor ran";
    }
}

// git writes the refreshed copy as it writes any index: a hook of the
// repository's would run then, and its fsmonitor on the reading.
TEST_F(IndexRefreshTest, TheRefreshRunsNoProgramTheRepositoryNames)
{
    const fs::path ran = sandbox.path("ran.log");
    for (const char* program : {"post-index-change", "fsmonitor"})
        writeScript(sandbox.path("hooks"), program, std::string("echo ") + program + " >> '" + ran.string() + "'\n");
    const fs::path repo = committedRepository("repo");
    sandbox.git(repo, {"config", "core.hooksPath", sandbox.path("hooks").string()});
    sandbox.git(repo, {"config", "core.fsmonitor", (sandbox.path("hooks") / "fsmonitor").string()});
    touchAndEdit(repo);

    EXPECT_EQ(changesListed(repo), 1u);
    EXPECT_EQ(statDirty(repo), std::vector<std::string>{"edited.txt"}) << "the index was not refreshed";
    EXPECT_FALSE(fs::exists(ran)) << sandbox.readFile(sandbox.root(), "ran.log");
}

// index.lock stands while a git of the user's writes the index: the refresh
// waits for the next load, and the lock and the index stay as they are.
TEST_F(IndexRefreshTest, AnIndexLockOfTheUsersIsLeftAlone)
{
    const fs::path repo = committedRepository("repo");
    touchAndEdit(repo);
    sandbox.writeFile(repo, ".git/index.lock", "the user's\n");
    const fs::path lock = repo / ".git" / "index.lock";
    const auto lockBefore = identityOf(lock);
    const auto indexBefore = identityOf(repo / ".git" / "index");
    const auto gitFolder = namesIn(repo / ".git");

    EXPECT_EQ(changesListed(repo), 1u);
    EXPECT_EQ(identityOf(lock), lockBefore);
    EXPECT_EQ(sandbox.readFile(repo, ".git/index.lock"), "the user's\n");
    EXPECT_EQ(identityOf(repo / ".git" / "index"), indexBefore);
    EXPECT_EQ(namesIn(repo / ".git"), gitFolder);

    fs::remove(lock);
    EXPECT_EQ(changesListed(repo), 1u);
    EXPECT_EQ(statDirty(repo), std::vector<std::string>{"edited.txt"});
}

// core.splitIndex set on an index not split yet, in the repository's config
// or in the user's environment: git would split the copy it writes, its
// shared part going into the git folder by a git Stop may end. The refresh
// writes the index whole, as it was, and nothing beside it, and the settings
// the user's environment gives git still hold.
TEST_F(IndexRefreshTest, ASplitIndexAskedForIsNotMadeByTheRefresh)
{
    const fs::path excludes = sandbox.path("excludes");
    sandbox.writeFile(sandbox.root(), "excludes", "ignored.txt\n");
    for (const bool inTheEnvironment : {false, true}) {
        SCOPED_TRACE(inTheEnvironment ? "in the environment" : "in the repository's config");
        const fs::path repo = committedRepository(inTheEnvironment ? "environment" : "config");
        ScopedEnvironment environment;
        if (inTheEnvironment) {
            environment.set("GIT_CONFIG_COUNT", "2");
            environment.set("GIT_CONFIG_KEY_0", "core.excludesFile");
            environment.set("GIT_CONFIG_VALUE_0", excludes.string());
            environment.set("GIT_CONFIG_KEY_1", "core.splitIndex");
            environment.set("GIT_CONFIG_VALUE_1", "true");
        } else {
            sandbox.git(repo, {"config", "core.excludesFile", excludes.string()});
            sandbox.git(repo, {"config", "core.splitIndex", "true"});
        }
        sandbox.writeFile(repo, "ignored.txt", "not listed\n");
        touchAndEdit(repo);
        const auto gitFolder = namesIn(repo / ".git");

        EXPECT_EQ(changesListed(repo), 1u) << "ignored.txt is listed";
        EXPECT_EQ(statDirty(repo), std::vector<std::string>{"edited.txt"}) << "the index was not refreshed";
        EXPECT_EQ(namesIn(repo / ".git"), gitFolder);
    }
}

// The Changes page shown while the status strip loads: two loads of the
// repository at once. One refreshes the index while the other waits for it,
// and then finds the touched files known: each is read once (the
// repository's clean filter notes each file git reads whole), one refreshed
// index is put in place, and the other load's copy has nothing to put there.
TEST_F(IndexRefreshTest, TwoLoadsAtOnceReadTheTouchedFilesOnce)
{
    const fs::path repo = committedRepository("repo");
    const fs::path reads = sandbox.path("reads.log");
    const fs::path filter = writeScript(sandbox.path("filter"), "noted", "echo \"$1\" >> '" + reads.string() + "'\nexec cat\n");
    sandbox.writeFile(repo, ".git/info/attributes", "*.txt filter=noted\n");
    sandbox.git(repo, {"config", "filter.noted.clean", filter.string() + " %f"});
    touchAndEdit(repo);
    LogCapture log(sandbox.path("loader.log"));

    auto [status, changes] = run(loader.loadStatus(repo) && loader.loadWorkingChanges(repo));
    ASSERT_TRUE(status.has_value()) << status.error().message();
    ASSERT_TRUE(changes.has_value()) << changes.error().message();
    EXPECT_EQ(status->modified, 1);
    EXPECT_EQ(changes->unstaged.size(), 1u);

    const std::string logged = log.text();
    EXPECT_EQ(occurrences(logged, "the refreshed index is installed"), 1u) << logged;
    EXPECT_EQ(occurrences(logged, "left:"), 0u) << logged;
    EXPECT_EQ(occurrences(sandbox.readFile(sandbox.root(), "reads.log"), "folder/touched "), std::size_t(touchedCount));
    EXPECT_EQ(statDirty(repo), std::vector<std::string>{"edited.txt"});
}
