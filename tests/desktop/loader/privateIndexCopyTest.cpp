// The private copy of an index that git status refreshes: put in the
// index's place only while the index is still the one copied, and only where
// what git refreshed saves more reading than writing the index again costs;
// the index it replaces is freed after index.lock has gone, not while the
// user's git finds the lock taken; and what a killed client leaves (its
// private folder, a file prepared beside the index) is removed by the next
// client, never what a running one holds.

#include "desktop/loader/privateIndexCopy.h"

#include "common/uniqueFd.h"
#include "foundation/applicationPaths.h"
#include "tests/support/backgroundProcess.h"
#include "tests/support/gitTest.h"
#include "tests/support/scopedEnvironment.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using vantor::desktop::PrivateIndexCopy;
using vantor::testing::BackgroundProcess;
namespace fs = std::filesystem;

namespace {

using Installed = PrivateIndexCopy::Installed;

std::string fileName(int i)
{
    return "folder/file " + std::to_string(i) + ".txt";
}

/** Whether `process` printed a whole line within a minute; its first line then, else empty. */
std::string firstLineOf(BackgroundProcess& process)
{
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < deadline;) {
        const bool ended = !process.isRunning();
        const std::string out = process.out();
        if (const std::size_t end = out.find('\n'); end != std::string::npos)
            return out.substr(0, end);
        if (ended)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

class PrivateIndexCopyTest : public vantor::testing::GitTest {
protected:
    PrivateIndexCopyTest() { fs::create_directories(privateFolders); }

    /**
     * Committed: `count` files of `bytes` bytes each, written two hours ago:
     * none is racily clean, as new as the index, which git would read again.
     */
    fs::path committedRepository(const std::string& name, int count, std::size_t bytes = 16)
    {
        const fs::path repo = sandbox.makeRepo(name);
        const auto written = fs::file_time_type::clock::now() - std::chrono::hours(2);
        for (int i = 0; i < count; ++i) {
            std::string content = std::to_string(i) + "\n";
            content.resize(std::max(bytes, content.size()), '.');
            sandbox.writeFile(repo, fileName(i), content);
            fs::last_write_time(repo / fileName(i), written);
        }
        sandbox.commitAll(repo, "first");
        return repo;
    }

    /** The first `count` files' times set an hour back, as a tool that writes the same bytes again leaves them. */
    void touch(const fs::path& repo, int count)
    {
        const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 0; i < count; ++i)
            fs::last_write_time(repo / fileName(i), earlier);
    }

    /** A copy of the index of `repo`, refreshed by git status as the loader runs it. */
    PrivateIndexCopy refreshedCopy(const fs::path& repo)
    {
        auto copy = PrivateIndexCopy::make(repo / ".git" / "index", 20);
        if (!copy)
            throw std::runtime_error(copy.error());
        sandbox.git(repo, {"status", "--porcelain"},
                    {"GIT_INDEX_FILE=" + copy->path().string(), "GIT_OPTIONAL_LOCKS=1"});
        return std::move(*copy);
    }

    /** The files whose stats the index does not know, by git's plumbing, which never refreshes it. */
    std::size_t statDirty(const fs::path& repo)
    {
        const std::string listed = sandbox.git(repo, {"diff-files", "--name-only"});
        return std::size_t(std::count(listed.begin(), listed.end(), '\n'));
    }

    /** The names in the git folder of `repo` that are none of git's own: locks and prepared files. */
    std::vector<std::string> strayInGitFolder(const fs::path& repo)
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(repo / ".git"))
            if (const std::string name = entry.path().filename().string(); name.ends_with(".lock") || name.starts_with("index."))
                stray.push_back(name);
        return stray;
    }

    /** A client holding `file` with flock, as a running client holds what it made: one line printed once it holds it. */
    std::unique_ptr<BackgroundProcess> holding(const fs::path& file, const std::string& name)
    {
        auto holder = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"flock", "--no-fork", file.string(), "sh", "-c", "echo held; exec sleep 600"},
            std::vector<std::string>{}, sandbox.path(name));
        EXPECT_EQ(firstLineOf(*holder), "held");
        return holder;
    }

    /** Where the copies are made (TMPDIR). */
    const fs::path privateFolders = sandbox.path("private");
    vantor::testing::ScopedEnvironment temporaryFolder{"TMPDIR", privateFolders.string()};
};

} // namespace

// A git of the user's writes the index after it was copied: the copy git
// refreshed is not put in its place, and what the user's git wrote stays.
TEST_F(PrivateIndexCopyTest, AnIndexWrittenSinceItWasCopiedStays)
{
    const fs::path repo = committedRepository("repo", 60);
    touch(repo, 60);
    const PrivateIndexCopy copy = refreshedCopy(repo);

    sandbox.writeFile(repo, "new.txt", "the user's\n");
    sandbox.git(repo, {"update-index", "--add", "--", "new.txt"});
    const std::string written = sandbox.readFile(repo, ".git/index");

    EXPECT_EQ(copy.install().installed, Installed::indexChanged);
    EXPECT_EQ(sandbox.readFile(repo, ".git/index"), written);
    EXPECT_EQ(sandbox.git(repo, {"diff-index", "--cached", "--name-only", "HEAD"}), "new.txt\n");
    EXPECT_EQ(strayInGitFolder(repo), std::vector<std::string>());
}

// Installing takes index.lock, which fails every git of the user's while it
// stands. The index the rename replaces must not be freed inside the rename,
// which on ext4 takes milliseconds for an index of megabytes: the inode goes
// (IN_DELETE_SELF) only at the last close of it, which comes after the lock
// has been removed.
TEST_F(PrivateIndexCopyTest, TheIndexReplacedIsFreedOnlyAfterIndexLockHasGone)
{
    const fs::path repo = committedRepository("repo", 60);
    touch(repo, 60);
    const PrivateIndexCopy copy = refreshedCopy(repo);
    const vantor::UniqueFd events(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_GE(events.get(), 0);
    const int lockWatch = ::inotify_add_watch(events.get(), (repo / ".git").c_str(), IN_DELETE);
    const int indexWatch = ::inotify_add_watch(events.get(), (repo / ".git" / "index").c_str(), IN_DELETE_SELF);
    ASSERT_GE(lockWatch, 0);
    ASSERT_GE(indexWatch, 0);

    ASSERT_EQ(copy.install().installed, Installed::installed);

    std::vector<std::string> order;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t read; (read = ::read(events.get(), buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->wd == lockWatch && event->len > 0 && std::string(event->name) == "index.lock")
                order.push_back("index.lock removed");
            else if (event->wd == indexWatch && (event->mask & IN_DELETE_SELF))
                order.push_back("the index replaced freed");
            at += sizeof(inotify_event) + event->len;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"index.lock removed", "the index replaced freed"}));
    EXPECT_EQ(statDirty(repo), 0u);
}

// Installing writes the whole index again and takes index.lock; leaving the
// copy makes each load after read the refreshed files again. A handful of
// small files is read again at less cost; many, or a few large ones, are
// not, unless the index is larger still.
TEST_F(PrivateIndexCopyTest, ARefreshIsInstalledOnlyWhereItSavesMoreReadingThanWritingTheIndex)
{
    struct Case {
        const char* what;
        int files;
        std::size_t bytes;
        int touched;
        Installed installed;
    };
    const Case cases[] = {
        {"a handful of small files", 60, 16, 5, Installed::notWorthIt},
        {"many small files", 60, 16, 40, Installed::installed},
        {"a few large files", 60, 200 * 1024, 3, Installed::installed},
        {"many small files of a larger index", 3000, 16, 40, Installed::notWorthIt},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = committedRepository("repo" + std::to_string(made++), c.files, c.bytes);
        touch(repo, c.touched);
        const std::string index = sandbox.readFile(repo, ".git/index");
        const PrivateIndexCopy copy = refreshedCopy(repo);

        const PrivateIndexCopy::Outcome outcome = copy.install();
        EXPECT_EQ(outcome.installed, c.installed) << vantor::desktop::installedText(outcome);
        ASSERT_TRUE(outcome.gain.has_value());
        EXPECT_EQ(outcome.gain->files, std::size_t(c.touched));
        EXPECT_EQ(outcome.gain->bytes, c.touched * c.bytes);
        if (c.installed == Installed::installed) {
            EXPECT_EQ(statDirty(repo), 0u);
        } else {
            EXPECT_EQ(sandbox.readFile(repo, ".git/index"), index);
            EXPECT_EQ(statDirty(repo), std::size_t(c.touched));
        }
        EXPECT_EQ(strayInGitFolder(repo), std::vector<std::string>());
    }
}

// A client killed while git refreshes its copy leaves the copy's private
// folder; the next client's start removes it, never the folder of a client
// that still runs, this one's included, nor what a link named like one leads to.
TEST_F(PrivateIndexCopyTest, AFolderLeftByAKilledClientIsRemovedAndOneHeldStays)
{
    const fs::path repo = committedRepository("repo", 3);
    const std::string holder = (vantor::executablePath().parent_path() / "vantor-index-copy-holder").string();
    const std::vector<std::string> environment{"TMPDIR=" + privateFolders.string()};
    BackgroundProcess killed({holder, (repo / ".git" / "index").string()}, environment, sandbox.path("killed"));
    BackgroundProcess running({holder, (repo / ".git" / "index").string()}, environment, sandbox.path("running"));
    const fs::path killedCopy = firstLineOf(killed);
    const fs::path runningCopy = firstLineOf(running);
    ASSERT_FALSE(killedCopy.empty()) << killed.err();
    ASSERT_FALSE(runningCopy.empty()) << running.err();
    ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    killed.wait();
    ASSERT_TRUE(fs::exists(killedCopy));
    const PrivateIndexCopy ours = refreshedCopy(repo);
    fs::create_directories(sandbox.path("elsewhere/kept"));
    fs::create_directory_symlink(sandbox.path("elsewhere"), privateFolders / "vantor-index-Linked");

    EXPECT_EQ(PrivateIndexCopy::removeLeftBehind(), 1u);
    EXPECT_FALSE(fs::exists(killedCopy.parent_path()));
    EXPECT_TRUE(fs::exists(runningCopy));
    EXPECT_TRUE(fs::exists(ours.path()));
    EXPECT_TRUE(fs::exists(sandbox.path("elsewhere/kept")));
}

// A client killed while it puts a refreshed index in place leaves the file
// it prepared beside the index; the next refresh of that repository removes
// it, never one a running client holds, nor a link named like one.
TEST_F(PrivateIndexCopyTest, AFilePreparedByAKilledClientIsRemovedAndOneHeldStays)
{
    const fs::path repo = committedRepository("repo", 3);
    const fs::path gitFolder = repo / ".git";
    for (const char* name : {"index.vantor-Killed", "index.vantor-Runnin", "index.vantor-longer1", "elsewhere"})
        std::ofstream(gitFolder / name) << "prepared\n";
    fs::create_symlink(gitFolder / "elsewhere", gitFolder / "index.vantor-Linked");
    auto killed = holding(gitFolder / "index.vantor-Killed", "killed");
    auto running = holding(gitFolder / "index.vantor-Runnin", "running");
    ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
    killed->wait();

    ASSERT_TRUE(PrivateIndexCopy::make(gitFolder / "index", 20).has_value());
    EXPECT_FALSE(fs::exists(gitFolder / "index.vantor-Killed"));
    for (const char* kept : {"index.vantor-Runnin", "index.vantor-longer1", "index.vantor-Linked", "elsewhere"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(gitFolder / kept))) << kept;
}
