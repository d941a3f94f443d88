/*
 * Tests how git log text with NUL-separated fields becomes batches of commits, parsed whole by
 * ParsedCommitBatch or fed in pieces to CommitBatchAssembler. logLine builds the input lines, a
 * Collector keeps what the assembler hands to its sink, and copyOut turns a batch's views into
 * owned values that can be compared. The assembler is driven by feed, with flush to deliver early
 * and finish to end the input, and a line that has been started must survive a flush. The last
 * test feeds real git output in random pieces and expects the commits of one whole parse.
 */
#include "desktop/history/commitBatchAssembler.h"
#include "desktop/history/commitIdText.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/historyTestSupport.h"
#include "tests/support/historyBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using vantor::desktop::CommitBatchAssembler;
using vantor::desktop::ParsedCommit;
using vantor::desktop::ParsedCommitBatch;
using vantor::desktop::commitIdText;

namespace {

// Forty lower-case hex digits apiece. The case matters because ids are compared as text after
// commitIdText has written them out again.
const std::string idA = "0123456789abcdef0123456789abcdef01234567";
const std::string idB = "89abcdef0123456789abcdef0123456789abcdef";
const std::string idC = "fedcba9876543210fedcba9876543210fedcba98";

std::string logLine(const std::string& id, std::string_view author, std::string_view time, std::string_view subject,
                    std::string_view parents)
{
    std::string line = id;
    // The separator goes in front of each field, so a line has four of them even when fields are
    // empty; a root commit's line ends with one. The count form of append is needed because a
    // string literal holding just a NUL would be taken as empty.
    for (std::string_view field : {author, time, subject, parents})
        line.append(1, '\0').append(field);
    return line;
}

/** What a batch holds, copied out so it can be compared after the batch is gone. */
struct Commit {
    std::string id;
    std::int64_t time;
    std::string author;
    std::string subject;
    std::vector<std::string> parents;
    // Parents are compared in order too, so swapping a merge's first and second parent fails a
    // test.
    bool operator==(const Commit&) const = default;
};

// Author and subject are views into the batch's buffer, so the batch must still be alive here. The
// strings made from them no longer depend on it.
std::vector<Commit> copyOut(const ParsedCommitBatch& batch)
{
    std::vector<Commit> commits;
    for (const ParsedCommit& commit : batch.commits) {
        Commit copy {commitIdText(commit.id), commit.authorTime, std::string(commit.author), std::string(commit.subject), {}};
        for (const auto& parent : commit.parents)
            copy.parents.push_back(commitIdText(parent));
        commits.push_back(std::move(copy));
    }
    return commits;
}

struct Collector {
    std::vector<ParsedCommitBatch> batches;
    // The returned function holds a pointer to this collector, which must therefore stay at its
    // address and outlive the assembler's calls to the sink.
    std::function<void(ParsedCommitBatch)> sink()
    {
        return [this](ParsedCommitBatch batch) { batches.push_back(std::move(batch)); };
    }
    // Joins the batches in the order they were delivered, which hides where they were cut. Tests
    // about the cuts look at the batches themselves.
    std::vector<Commit> commits() const
    {
        std::vector<Commit> all;
        for (const auto& batch : batches) {
            auto part = copyOut(batch);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
};

} // namespace

TEST(ParsedCommitBatch, ParsesWholeTextAndKeepsUnparsedBytes)
{
    // The second line's first three fields and separators take 47 bytes, so cutting it at 60
    // leaves 13 bytes of subject and loses the fourth separator.
    std::string text = logLine(idA, "Ann", "1700000000", "first", idB) + "\n"
        + logLine(idB, "Bo", "12", "only three separators", "").substr(0, 60) + "\n" // cut: fewer fields
        + "\n"                                                                       // empty line
        + logLine(idB, "", "x", "root", "") + "\n"
        + logLine(idC, "Cy", " 5 ", "merge", idA + "  " + idB + " nothex"); // last line without a line feed
    ParsedCommitBatch batch(text, 4);
    // Five lines give three commits: the cut line and the empty one add none, and neither stops
    // the parsing of the lines after it.
    ASSERT_EQ(batch.commits.size(), 3u);
    std::vector<Commit> expected {
        {idA, 1700000000, "Ann", "first", {idB}},
        {idB, 0, "", "root", {}},               // unparsable time reads 0, empty parent field: a root
        {idC, 5, "Cy", "merge", {idA, idB}},    // doubled space and a bad piece give no extra parent
    };
    EXPECT_EQ(copyOut(batch), expected);
    EXPECT_EQ(batch.buffer.size(), text.size() - 4); // every non-empty line is kept, line feeds are not
    // The text is a few hundred bytes long, so this floor comes from the batch and not from the
    // input.
    EXPECT_GE(batch.buffer.capacity(), 65536u);
}

TEST(ParsedCommitBatch, ToleratesWhatGitMayPrint)
{
    struct Case {
        const char* what;
        std::string line;
        std::size_t commits;
        std::string subject;
        std::size_t parents;
    };
    // The carriage return ends up in the last field, making the parent 41 characters long, so the
    // parent is dropped and the commit stays. The leading-space case still has 40 characters in
    // its id field, so it fails on the character, not on the length. The subject literal is split
    // because a 'b' right after the escape would be read as one more hex digit.
    const Case cases[] = {
        {"subject holding the old separator 0x1F", logLine(idA, "Ann", "1", "a\x1F" "b", idB), 1, "a\x1F" "b", 1},
        {"carriage return before the line feed", logLine(idA, "Ann", "1", "s", idB) + "\r", 1, "s", 0},
        {"upper-case id", logLine("0123456789ABCDEF0123456789ABCDEF01234567", "Ann", "1", "s", ""), 1, "s", 0},
        {"id with a 'g'", logLine("g123456789abcdef0123456789abcdef01234567", "Ann", "1", "s", ""), 0, "", 0},
        {"39-digit id", logLine(idA.substr(1), "Ann", "1", "s", ""), 0, "", 0},
        {"leading space", " " + logLine(idA.substr(1), "Ann", "1", "s", ""), 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedCommitBatch batch(c.line, 1);
        ASSERT_EQ(batch.commits.size(), c.commits);
        if (c.commits) {
            EXPECT_EQ(batch.commits[0].subject, c.subject);
            EXPECT_EQ(batch.commits[0].parents.size(), c.parents);
        }
    }
}

TEST(CommitBatchAssembler, CutsLinesAcrossReadsOnce)
{
    Collector collector;
    CommitBatchAssembler assembler(1 << 20, 16, collector.sink());
    std::string first = logLine(idA, "Ann", "1", "one", "");
    assembler.feed(first.substr(0, 30)); // no line feed: only kept
    EXPECT_EQ(assembler.pendingCommits(), 0u);
    // The first 30 bytes ended inside the 40-digit id. This read completes that line and leaves
    // ten digits of idB, which do not count as pending.
    assembler.feed(first.substr(30) + "\n" + logLine(idB, "Bo", "2", "two", idA).substr(0, 10));
    EXPECT_EQ(assembler.pendingCommits(), 1u);
    EXPECT_TRUE(collector.batches.empty()); // flushing is the reader's decision
    // Delivers the first commit while the ten digits stay behind; the next feed must join them as
    // if no flush had happened.
    assembler.flush();
    assembler.feed(logLine(idB, "Bo", "2", "two", idA).substr(10)); // git ends without a line feed
    assembler.finish();
    // One batch comes from flush and one from finish, which also parses the last, unclosed line.
    ASSERT_EQ(collector.batches.size(), 2u);
    EXPECT_EQ(collector.commits(), (std::vector<Commit> {{idA, 1, "Ann", "one", {}}, {idB, 2, "Bo", "two", {idA}}}));
}

TEST(CommitBatchAssembler, FinishWithoutInputCallsNoSink)
{
    Collector collector;
    CommitBatchAssembler assembler(1 << 20, 16, collector.sink());
    assembler.feed("not a commit\n");
    assembler.flush();
    assembler.finish();
    EXPECT_TRUE(collector.batches.empty());
}

TEST(CommitBatchAssembler, UnparsedBytesTravelWithTheNextBatch)
{
    Collector collector;
    CommitBatchAssembler assembler(1 << 20, 16, collector.sink());
    assembler.feed("garbage line\n");
    assembler.flush(); // nothing to deliver yet
    assembler.feed(logLine(idA, "Ann", "1", "one", "") + "\n");
    assembler.finish();
    // The early flush must neither deliver the garbage alone nor lose it, so a single batch holds
    // both lines, in the order they were fed.
    ASSERT_EQ(collector.batches.size(), 1u);
    EXPECT_EQ(collector.batches[0].buffer.substr(0, 12), "garbage line");
    EXPECT_EQ(collector.batches[0].commits[0].author, "Ann");
}

TEST(CommitBatchAssembler, LineLongerThanTheReserveStartsTheNextBatch)
{
    Collector collector;
    // The short line takes 53 bytes and the long one 1087, against a reserve of 256. The test
    // never calls flush, so the assembler itself has to close a batch before the long line and
    // another after it.
    CommitBatchAssembler assembler(256, 4, collector.sink());
    std::string shortLine = logLine(idA, "Ann", "1", "short", "");
    std::string longLine = logLine(idB, "Bo", "2", std::string(1000, 'x'), idA);
    assembler.feed(shortLine + "\n" + longLine + "\n" + logLine(idC, "Cy", "3", "after", idB) + "\n");
    assembler.finish();
    ASSERT_EQ(collector.batches.size(), 3u);
    EXPECT_EQ(copyOut(collector.batches[0]).front().subject, "short");
    EXPECT_EQ(copyOut(collector.batches[1]).front().subject, std::string(1000, 'x'));
    EXPECT_EQ(copyOut(collector.batches[2]).front().subject, "after");
}

TEST(CommitBatchAssembler, EmptySinkThrowsAndStartsAFreshBatch)
{
    CommitBatchAssembler assembler(1 << 20, 16, {});
    assembler.feed(logLine(idA, "Ann", "1", "one", "") + "\n");
    // Calling an empty std::function throws. The commit must no longer be pending afterwards, so
    // the batch is given up even though nobody received it.
    EXPECT_THROW(assembler.flush(), std::bad_function_call);
    EXPECT_EQ(assembler.pendingCommits(), 0u);
}

// The views of a batch must survive every move, whatever the reserve, or a
// batch handed from the reading thread to the UI thread would point at freed
// memory. Run under the address sanitizer this catches any stale view.
TEST(CommitBatchAssembler, ViewsSurviveMovesOfTheBatch)
{
    // Common std::string implementations keep up to 15 characters inside the object, and moving
    // such a string copies them to a new address. The small reserves try that range, the large one
    // a heap buffer that changes hands.
    for (std::size_t reserve : {0u, 1u, 15u, 64u, 1u << 20}) {
        SCOPED_TRACE(reserve);
        std::vector<ParsedCommitBatch> moved;
        CommitBatchAssembler assembler(reserve, 0, [&](ParsedCommitBatch batch) {
            ParsedCommitBatch first = std::move(batch);
            moved.push_back(std::move(first));
        });
        assembler.feed(logLine(idA, "A", "1", "s", "") + "\n" + logLine(idB, "B", "2", "t", idA) + "\n");
        assembler.finish();
        // A second vector that grows from empty relocates the batches once more before their views
        // are read.
        std::vector<ParsedCommitBatch> again;
        for (auto& batch : moved)
            again.push_back(std::move(batch));
        std::vector<Commit> commits;
        for (const auto& batch : again) {
            auto part = copyOut(batch);
            commits.insert(commits.end(), part.begin(), part.end());
        }
        EXPECT_EQ(commits, (std::vector<Commit> {{idA, 1, "A", "s", {}}, {idB, 2, "B", "t", {idA}}}));
    }
}

class CommitBatchAssemblerGit : public vantor::testing::GitTest {};

// Real git output cut into reads of every size gives the same commits as the
// whole text parsed at once, in the same order.
TEST_F(CommitBatchAssemblerGit, AnyReadSizesGiveTheWholeLog)
{
    auto repo = vantor::testing::HistoryBuilder(sandbox, sandbox.makeRepo("repo"))
                    .commits(12, "main")
                    .branchOff("side", "HEAD~5")
                    .commits(6, "side")
                    .on("main")
                    .merge("side", "Merge side: with ümlauts \xE2\x80\x94 and \x1F inside")
                    .repo();
    std::string text = vantor::testing::gitHistoryLog(sandbox, repo);
    auto expected = copyOut(ParsedCommitBatch(text, 32));
    // 12 commits on main, 6 on side and the merge make 19. These checks matter because the
    // expected list comes from the parser under test.
    ASSERT_EQ(expected.size(), 19u);
    auto merge = std::find_if(expected.begin(), expected.end(), [](const Commit& c) { return c.parents.size() == 2; });
    ASSERT_NE(merge, expected.end()) << "the merge lost a parent";
    EXPECT_EQ(merge->subject, "Merge side: with ümlauts \xE2\x80\x94 and \x1F inside");

    // The fixed seed makes a failing sequence of reads and flushes repeatable.
    std::mt19937 random(7);
    for (std::size_t maxRead : {1u, 3u, 64u, 700u, 100000u}) {
        SCOPED_TRACE(maxRead);
        Collector collector;
        // Two ids and four separators already take 84 bytes of a line, so 300 is small against a
        // log of 19 lines.
        CommitBatchAssembler assembler(300, 2, collector.sink());
        for (std::size_t at = 0; at < text.size();) {
            std::size_t n = 1 + random() % maxRead;
            // substr shortens a read that runs past the end. The position may then exceed the
            // size, which ends the loop.
            assembler.feed(std::string_view(text).substr(at, n));
            at += n;
            if (random() % 3 == 0)
                assembler.flush();
        }
        assembler.finish();
        EXPECT_EQ(collector.commits(), expected);
    }
}
