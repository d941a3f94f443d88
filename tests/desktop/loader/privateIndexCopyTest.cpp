// The private copy of an index that git status refreshes: put in the
// index's place only while the index is still the one copied, and only where
// what git refreshed saves more reading than writing the index again costs;
// the index it replaces is freed after index.lock has gone, not while the
// user's git finds the lock taken.

#include "desktop/loader/privateIndexCopy.h"

#include "common/uniqueFd.h"
#include "tests/support/gitTest.h"
#include "tests/support/scopedEnvironment.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using vantor::desktop::PrivateIndexCopy;
namespace fs = std::filesystem;

namespace {

using Installed = PrivateIndexCopy::Installed;

std::string fileName(int i)
{
    return "folder/file " + std::to_string(i) + ".txt";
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
