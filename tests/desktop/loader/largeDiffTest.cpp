// One file's diff read within limits: a file larger than a reader's diff is
// not diffed unless asked, a diff past the limits keeps its first lines and
// says how large it is, and git writing a diff without end is stopped. The limits
// are lowered so that a few KiB stand for the real sizes.

#include "tests/desktop/loader/loaderTestSupport.h"
#include "tests/support/process.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>

namespace vantor::testing {
namespace {

using desktop::DiffExtent;
using desktop::DiffLimits;
using desktop::DiffText;
using desktop::GitError;

std::string numberedLines(int count, const std::string& word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " " + std::to_string(i) + "\n";
    return text;
}

std::size_t lineCount(const std::string& text)
{
    return std::size_t(std::ranges::count(text, '\n'));
}

// A file of 300 lines stands for one too long to read; 1 KiB for a file too large to diff.
constexpr DiffLimits lowered{1024, 2048, 100, 64 * 1024};
constexpr DiffLimits unlimited{std::numeric_limits<std::uint64_t>::max(), 1u << 30, 1u << 30, 1u << 30};

class LargeDiffTest : public LoaderTest {};

TEST_F(LargeDiffTest, AFileLargerThanTheLimitIsNotDiffedAndSaysItsSizes)
{
    auto repo = sandbox.makeRepo("repo");
    const std::string before = numberedLines(10, "old");
    sandbox.commitFile(repo, "big.txt", before, "base");
    const std::string after = numberedLines(200, "new");
    sandbox.writeFile(repo, "big.txt", after);
    sandbox.writeFile(repo, "fresh.txt", after);

    struct Case {
        const char* what;
        std::string file;
        bool staged;
        std::optional<std::uint64_t> oldSize;
        bool untracked;
    };
    std::vector<Case> cases = {{"unstaged", "big.txt", false, before.size(), false},
                               {"untracked", "fresh.txt", false, std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto diff = run(loader.loadFileDiff(repo, c.file, c.staged, lowered));
        ASSERT_TRUE(diff) << diff.error().message();
        EXPECT_EQ(diff->extent.read, DiffExtent::skipped);
        EXPECT_EQ(diff->text, "");
        EXPECT_EQ(diff->extent.oldSize, c.oldSize);
        EXPECT_EQ(diff->extent.newSize, after.size());
        EXPECT_EQ(diff->extent.untracked, c.untracked);
        // Asked for anyway, the whole diff comes.
        auto whole = run(loader.loadFileDiff(repo, c.file, c.staged, unlimited));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->extent.read, DiffExtent::whole);
        EXPECT_NE(whole->text.find("+new 199\n"), std::string::npos);
    }

    sandbox.git(repo, {"add", "big.txt"});
    auto staged = run(loader.loadFileDiff(repo, "big.txt", true, lowered));
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->extent.read, DiffExtent::skipped);
    EXPECT_EQ(staged->extent.oldSize, before.size());
    EXPECT_EQ(staged->extent.newSize, after.size());
}

// A staged move's diff is sized by the file's two names, HEAD's before the
// move and the index's after it: a file too large before its move is not
// diffed either, and says both sizes.
TEST_F(LargeDiffTest, AStagedMoveIsSizedByTheNameItWasMovedFrom)
{
    auto repo = sandbox.makeRepo("repo");
    const std::string before = numberedLines(200, "line");
    const std::string after = numberedLines(150, "line"); // its first 150 lines: git pairs the two
    sandbox.commitFile(repo, "big.txt", before, "base");
    std::filesystem::remove(repo / "big.txt");
    sandbox.writeFile(repo, "moved/big.txt", after);
    sandbox.git(repo, {"add", "-A"});
    ASSERT_TRUE(sandbox.git(repo, {"status", "--porcelain"}).starts_with("R  big.txt -> moved/big.txt"));
    const DiffLimits limits{after.size(), 1u << 20, 1u << 20, 1u << 20}; // the file after the move is within them

    auto diff = run(loader.loadMovedFileDiff(repo, "big.txt", "moved/big.txt", limits));
    ASSERT_TRUE(diff) << diff.error().message();
    EXPECT_EQ(diff->extent.read, DiffExtent::skipped);
    EXPECT_EQ(diff->text, "");
    EXPECT_EQ(diff->extent.oldSize, before.size());
    EXPECT_EQ(diff->extent.newSize, after.size());

    auto whole = run(loader.loadMovedFileDiff(repo, "big.txt", "moved/big.txt", unlimited));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->extent.read, DiffExtent::whole);
    EXPECT_EQ(whole->extent.movedFrom, "big.txt");
    EXPECT_NE(whole->text.find("\n-line 199\n"), std::string::npos) << whole->text;
    EXPECT_EQ(whole->text.find("\n+line"), std::string::npos) << "no line added in the move";
}

TEST_F(LargeDiffTest, ADiffPastTheLimitsKeepsItsFirstWholeLinesAndCountsTheRest)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "long.txt", numberedLines(150, "a"), "base");
    sandbox.writeFile(repo, "long.txt", numberedLines(150, "b"));
    // Under the file limit, over the kept lines and bytes: 300 changed lines.
    constexpr DiffLimits limits{1u << 20, 2048, 100, 64 * 1024};

    auto whole = run(loader.loadFileDiff(repo, "long.txt", false, unlimited));
    ASSERT_TRUE(whole);
    auto cut = run(loader.loadFileDiff(repo, "long.txt", false, limits));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->extent.read, DiffExtent::cut);
    EXPECT_FALSE(cut->extent.countStopped);
    EXPECT_EQ(cut->extent.bytes, whole->text.size()) << "the rest of git's diff is counted";
    EXPECT_EQ(cut->extent.lines, lineCount(whole->text));
    EXPECT_LE(cut->text.size(), limits.keptBytes);
    EXPECT_LE(lineCount(cut->text), limits.keptLines);
    EXPECT_TRUE(cut->text.ends_with('\n')) << "whole lines only";
    EXPECT_TRUE(whole->text.starts_with(cut->text));

    constexpr DiffLimits fewLines{1u << 20, 1u << 20, 10, 64 * 1024};
    auto tenLines = run(loader.loadFileDiff(repo, "long.txt", false, fewLines));
    ASSERT_TRUE(tenLines);
    EXPECT_EQ(lineCount(tenLines->text), 10u);
}

// A git that writes a diff without end (a stand-in: real git cannot be made
// to cheaply) is stopped once the counted bytes are passed; the query ends.
TEST_F(LargeDiffTest, GitWritingWithoutEndIsStopped)
{
    auto repo = sandbox.makeRepo("repo");
    const std::filesystem::path fakeGit = sandbox.path("endless-git");
    std::ofstream(fakeGit) << "#!/bin/sh\n"
                              "for argument; do\n"
                              "  case \"$argument\" in cat-file) echo 10; exit 0;; diff) break;; esac\n"
                              "done\n"
                              "echo 'diff --git a/f b/f'\n"
                              "echo '@@ -1 +1 @@'\n"
                              "exec yes +line\n";
    std::filesystem::permissions(fakeGit, std::filesystem::perms::owner_all);
    sandbox.writeFile(repo, "f", "x\n");
    desktop::GitRepoLoader endless(fakeGit, {});
    constexpr DiffLimits limits{1u << 20, 4096, 100, 256 * 1024};
    for (bool staged : {false, true}) {
        SCOPED_TRACE(staged);
        auto diff = run(endless.loadFileDiff(repo, "f", staged, limits));
        ASSERT_TRUE(diff) << diff.error().message();
        EXPECT_EQ(diff->extent.read, DiffExtent::cut);
        EXPECT_TRUE(diff->extent.countStopped);
        EXPECT_GT(diff->extent.bytes, limits.countedBytes);
        EXPECT_LE(lineCount(diff->text), limits.keptLines);
    }
    auto stash = run(endless.loadStashFileDiff(repo, 0, "f", limits));
    ASSERT_TRUE(stash) << stash.error().message();
    EXPECT_TRUE(stash->extent.countStopped);
}

// The other stream: git writing megabytes of error output as it writes the
// diff (a stand-in wrapping the real git) gives its diff whole, where it was
// stopped past 4 MiB of error output and the query failed.
TEST_F(LargeDiffTest, GitWritingMegabytesOfErrorsGivesItsDiff)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "f", "x\n", "base");
    sandbox.writeFile(repo, "f", "y\n");
    desktop::GitRepoLoader talkative(gitWritingWarnings(sandbox.path("bin"), "diff", 6 * mebibyte), {});
    auto diff = runSyncWithin(talkative.loadFileDiff(repo, "f", false, lowered), std::chrono::minutes(4));
    ASSERT_TRUE(diff) << diff.error().message();
    EXPECT_EQ(diff->extent.read, DiffExtent::whole);
    EXPECT_NE(diff->text.find("\n-x\n+y\n"), std::string::npos) << diff->text;
}

TEST_F(LargeDiffTest, ABinaryFileSaysSoInGitsWordsWithItsSizes)
{
    auto repo = sandbox.makeRepo("repo");
    const std::string before("\x01\x02\0old", 6);
    const std::string after("\x01\x02\0new bytes", 12);
    sandbox.commitFile(repo, "image.bin", before, "base");
    sandbox.writeFile(repo, "image.bin", after);
    auto diff = run(loader.loadFileDiff(repo, "image.bin", false));
    ASSERT_TRUE(diff);
    EXPECT_NE(diff->text.find("Binary files a/image.bin and b/image.bin differ"), std::string::npos) << diff->text;
    EXPECT_EQ(diff->extent.oldSize, 6u);
    EXPECT_EQ(diff->extent.newSize, 12u);
}

TEST_F(LargeDiffTest, AStashedFileLargerThanTheLimitIsNotDiffed)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "big.txt", "small\n", "base");
    sandbox.writeFile(repo, "big.txt", numberedLines(200, "stashed"));
    sandbox.writeFile(repo, "new.txt", numberedLines(200, "untracked"));
    sandbox.git(repo, {"stash", "push", "--include-untracked"});

    auto tracked = run(loader.loadStashFileDiff(repo, 0, "big.txt", lowered));
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->extent.read, DiffExtent::skipped);
    EXPECT_EQ(tracked->extent.oldSize, 6u);
    EXPECT_FALSE(tracked->extent.untracked);
    auto untracked = run(loader.loadStashFileDiff(repo, 0, "new.txt", lowered));
    ASSERT_TRUE(untracked);
    EXPECT_EQ(untracked->extent.read, DiffExtent::skipped);
    EXPECT_TRUE(untracked->extent.untracked);
    auto whole = run(loader.loadStashFileDiff(repo, 0, "new.txt", unlimited));
    ASSERT_TRUE(whole);
    EXPECT_NE(whole->text.find("+untracked 199\n"), std::string::npos);
}

// What is not a file git can read as text is never handed to it: a FIFO
// would hold git's read until someone writes.
TEST_F(LargeDiffTest, AnUntrackedFifoIsNewWithoutItsContentRead)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "base");
    const std::filesystem::path fifo = repo / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto diff = run(loader.loadFileDiff(repo, "pipe", false));
    ASSERT_TRUE(diff) << diff.error().message();
    EXPECT_TRUE(diff->extent.untracked);
    EXPECT_EQ(diff->text, "");
}

TEST_F(LargeDiffTest, OutsideARepositoryTheDiffFailsAndComparesNoPlainFiles)
{
    const std::filesystem::path folder = sandbox.path("plain");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "f.txt") << "text\n";
    auto diff = run(loader.loadFileDiff(folder, "f.txt", false));
    ASSERT_FALSE(diff);
    EXPECT_EQ(diff.error(), GitError::notARepository);
}

} // namespace
} // namespace vantor::testing
