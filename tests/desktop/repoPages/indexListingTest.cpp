/*
 * Feeds lines in the form git ls-files --stage --debug prints to an IndexListing and checks the
 * entries it hands back, then holds such an entry against the lstat status of a real file. Lines
 * go in through addLine in printed order, since a header line opens an entry and the status lines
 * after it belong to that entry; takeEntries then gives the result. The first test runs on
 * handwritten lines alone, the second on a repository in the sandbox.
 */
#include "desktop/repoPages/indexListing.h"

#include "tests/support/gitTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace vantor::desktop;

namespace {

std::vector<IndexEntry> read(const std::vector<std::string>& lines)
{
    IndexListing listing;
    for (const std::string& line : lines)
        listing.addLine(line);
    return listing.takeEntries();
}

std::vector<std::string> statusLines(const std::string& inode)
{
    // Only the inode varies, so a test can tell by it which status block landed on which entry.
    // Device and inode share one line, parted by a tab.
    return { "  ctime: 1700000000:5", "  mtime: 1700000001:6", "  dev: 2049\tino: " + inode, "  uid: 1000\tgid: 1000",
             "  size: 8\tflags: 0" };
}

} // namespace

TEST(IndexListing, ReadsEachEntryWithItsStatusAndPassesOverWhatIsNoEntry)
{
    std::vector<std::string> lines { "warning: a message of git's before any entry" };
    lines.push_back("100644 d9b401251bb36c51ca5c56c2ffc8a24a78ff20ae 0\tREADME");
    for (const std::string& line : statusLines("11"))
        lines.push_back(line);
    // A name with a tab and a byte that is not UTF-8, quoted; a message of git's between its lines.
    lines.push_back("100755 8e695ec83aa8b1d596183b26206a514576570fff 0\t\"src/run\\tme\\303\"");
    lines.push_back("  ctime: 1700000000:5");
    lines.push_back("error: a message on standard error, between the lines of an entry");
    const std::vector<std::string> rest = statusLines("12");
    // Starts at begin() + 1 because the ctime line is already in: the entry gets its five status
    // lines once, with the error between the first and the second.
    lines.insert(lines.end(), rest.begin() + 1, rest.end());
    // Cut short: its status never came.
    lines.push_back("120000 100b93820ade4c16225673b4ca62bb3ade63c313 0\tlink");
    lines.push_back("  ctime: 1700000000:5");
    // A repository of SHA-256 ids, and a submodule.
    lines.push_back("160000 " + std::string(64, 'a') + " 0\tlib");
    for (const std::string& line : statusLines("0"))
        lines.push_back(line);
    // The id is not hexadecimal, so this header opens no entry and the status lines after it must
    // not make one either.
    lines.push_back("100644 not-an-id 0\tbroken");
    for (const std::string& line : statusLines("13"))
        lines.push_back(line);

    const std::vector<IndexEntry> entries = read(lines);
    // Five headers went in; link and broken drop out, which leaves README, src/run and lib. An
    // assertion, because the lines below index into the vector.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "README");
    // The mode is printed in octal, hence the leading 0 of the literal.
    EXPECT_EQ(entries[0].mode, 0100644u);
    EXPECT_EQ(entries[0].objectId, "d9b401251bb36c51ca5c56c2ffc8a24a78ff20ae");
    EXPECT_EQ(entries[0].ctimeSeconds, 1700000000u);
    EXPECT_EQ(entries[0].ctimeNanoseconds, 5u);
    EXPECT_EQ(entries[0].mtimeSeconds, 1700000001u);
    EXPECT_EQ(entries[0].mtimeNanoseconds, 6u);
    EXPECT_EQ(entries[0].device, 2049u);
    EXPECT_EQ(entries[0].inode, 11u);
    EXPECT_EQ(entries[0].size, 8u);
    EXPECT_TRUE(entries[0].isFile());
    // Git's quoting is undone: \t becomes a tab and the octal \303 the single byte 0xC3 (3 * 64 +
    // 3 = 195).
    EXPECT_EQ(entries[1].path, "src/run\tme\xC3");
    EXPECT_EQ(entries[1].inode, 12u);
    EXPECT_TRUE(entries[1].isFile());
    EXPECT_EQ(entries[2].path, "lib");
    EXPECT_TRUE(entries[2].isSubmodule());
    EXPECT_EQ(entries[2].objectId, std::string(64, 'a'));
}

// git's own word on a file it checked out holds until anyone touches the
// file: a write, even one that keeps its size, or another file renamed over it
// makes it another's.
class IndexEntryTest : public vantor::testing::GitTest {
protected:
    /** Returns once the file system's clock has left the second and nanosecond `status` shows a change at. */
    void waitForTheClockToPass(const struct stat& status)
    {
        const auto probe = sandbox.path("clock-probe");
        for (struct stat now {};;) {
            // Each write gives the probe a new change time from the same file system clock. The
            // temporary stream closes at the end of the statement, so the write is out before
            // lstat looks. Without this wait, a touch in the same clock tick could leave README's
            // times equal to the recorded ones.
            std::ofstream(probe) << "tick";
            ::lstat(probe.c_str(), &now);
            if (now.st_ctim.tv_sec != status.st_ctim.tv_sec || now.st_ctim.tv_nsec != status.st_ctim.tv_nsec)
                return;
        }
    }
};

TEST_F(IndexEntryTest, IsAsRecordedOnlyUntilTheFileIsTouched)
{
    const auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "README", "read me\n", "first");
    auto entryNow = [&] {
        std::istringstream printed(sandbox.git(repo, { "ls-files", "--stage", "--debug" }));
        IndexListing listing;
        for (std::string line; std::getline(printed, line);)
            listing.addLine(line);
        const std::vector<IndexEntry> entries = listing.takeEntries();
        // An empty listing yields a default entry instead of calling front() on an empty vector;
        // the check of the path then fails the test.
        return entries.empty() ? IndexEntry() : entries.front();
    };
    auto statusNow = [&] {
        struct stat status {};
        ::lstat((repo / "README").c_str(), &status);
        return status;
    };

    struct Case {
        const char* what;
        std::function<void()> touch;
    };
    // Neither case can be told by size: "READ ME\n" and "read me\n" are both 8 bytes. The second
    // keeps the content too, and differs in the file behind the name.
    const Case cases[] = {
        { "written to, its size kept", [&] { std::ofstream(repo / "README") << "READ ME\n"; } },
        { "another put in its place", [&] {
              std::ofstream(repo / "README.new") << "read me\n";
              std::filesystem::rename(repo / "README.new", repo / "README");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the file gone, checkout has to write it anew and record its new status in the
        // index, so a case does not start from what the one before left.
        std::filesystem::remove(repo / "README");
        sandbox.git(repo, { "checkout", "--", "README" });
        const IndexEntry recorded = entryNow();
        ASSERT_EQ(recorded.path, "README");
        ASSERT_TRUE(recorded.isAsRecorded(statusNow()));
        EXPECT_FALSE(IndexEntry().isAsRecorded(statusNow())) << "a file git never saw";
        waitForTheClockToPass(statusNow());
        c.touch();
        EXPECT_FALSE(recorded.isAsRecorded(statusNow()));
    }
}
