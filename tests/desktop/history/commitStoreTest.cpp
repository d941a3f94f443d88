/*
 * Checks a store that numbers commits in the order they are appended and gives back their text,
 * parents and flags by row. Tests append rows made with testId, or a whole parsed batch, and read
 * them back through the accessors, find, a snapshot or exportRows. The larger tests remember what
 * they put in and compare it after many appends, so growth of the storage is covered. Snapshots
 * are held against a later clear and against appends on another thread.
 */
#include "desktop/history/commitIdText.h"
#include "desktop/history/commitStore.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/historyTestSupport.h"
#include "tests/support/historyBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>

using vantor::desktop::CommitStore;
using vantor::desktop::ParsedCommitBatch;
using vantor::desktop::PartialSHA1;
using vantor::testing::testId;

TEST(CommitStore, KeepsTheFirstRowOfAnIdDeliveredTwice)
{
    CommitStore store;
    PartialSHA1 parent = testId(9);
    // append returns the commit's row: 0 here, 1 for the next id, and 0 again for the repeat,
    // whose author, time and subject are dropped.
    EXPECT_EQ(store.append(testId(1), "Ann", 10, "first", {&parent, 1}), 0u);
    EXPECT_EQ(store.append(testId(2), "Bo", 20, "second", {}), 1u);
    EXPECT_EQ(store.append(testId(1), "Someone", 30, "again", {}), 0u);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.subjectAt(0), "first");
    EXPECT_EQ(store.authorAt(0), "Ann");
    EXPECT_EQ(store.recordAt(0).authorTime, 10);
    EXPECT_EQ(store.find(testId(2)), 1u);
    // An unknown id gives an empty optional, which keeps "not found" apart from row 0.
    EXPECT_FALSE(store.find(testId(3)));
}

TEST(CommitStore, ParentsAndMerges)
{
    // 300 ids, so that the last case passes the cap of 255. They start at 1000, away from the row
    // ids 1 to 4.
    std::vector<PartialSHA1> many;
    for (std::uint32_t i = 0; i < 300; ++i)
        many.push_back(testId(1000 + i));
    struct Case {
        const char* what;
        std::size_t given;
        std::size_t kept;
        bool isMerge;
    };
    const Case cases[] = {
        {"root", 0, 0, false},
        {"one parent", 1, 1, false},
        {"merge", 2, 2, true},
        {"octopus beyond the cap", 300, 255, true},
    };
    CommitStore store;
    std::uint32_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t row = store.append(testId(n++), "A", 0, "s", std::span(many).first(c.given));
        auto parents = store.parentsAt(row);
        ASSERT_EQ(parents.size(), c.kept);
        // This form of std::equal takes its length from the kept parents, which the size check
        // above has confirmed. It shows that the cap drops parents from the end.
        EXPECT_TRUE(std::equal(parents.begin(), parents.end(), many.begin()));
        EXPECT_EQ(store.recordAt(row).isMerge, c.isMerge);
    }
}

TEST(CommitStore, InternsAuthorsByteForByte)
{
    CommitStore store;
    store.append(testId(1), "Ann Lee", 0, "", {});
    store.append(testId(2), "Ann Lee", 0, "", {});
    store.append(testId(3), "ann lee", 0, "", {});
    // Equal bytes share one index, while a difference in case alone makes another author.
    EXPECT_EQ(store.recordAt(0).authorIndex, store.recordAt(1).authorIndex);
    EXPECT_NE(store.recordAt(0).authorIndex, store.recordAt(2).authorIndex);
    EXPECT_EQ(store.authorAt(2), "ann lee");
    EXPECT_EQ(store.subjectAt(0), "");
    EXPECT_EQ(store.internAuthor("Ann Lee"), store.recordAt(0).authorIndex);
}

TEST(CommitStore, MarksRowsWhoseParentCameEarlier)
{
    CommitStore store;
    PartialSHA1 a = testId(1);
    PartialSHA1 b = testId(2);
    store.append(b, "A", 0, "parent printed first", {});
    store.append(testId(3), "A", 0, "normal child", std::span(&a, 1));
    store.append(a, "A", 0, "child of an earlier row", std::span(&b, 1));
    // Row 1 names a parent that arrives only in row 2, so its flag stays false even after that.
    // Row 2's parent was already in row 0.
    EXPECT_FALSE(store.recordAt(1).hasEarlierParent);
    EXPECT_TRUE(store.recordAt(2).hasEarlierParent);
}

// Many rows with varied sizes cross the store's internal block boundaries;
// everything reads back as it went in, also when the blocks are spares made
// on another thread, handed over now and then, as a streaming pager does.
TEST(CommitStore, ReadsBackManyRows)
{
    for (bool withSpares : {false, true}) {
        SCOPED_TRACE(withSpares ? "with spares" : "without spares");
        std::mt19937 random(3);
        struct Row {
            std::string author;
            std::string subject;
            std::vector<PartialSHA1> parents;
        };
        std::vector<Row> rows;
        CommitStore store;
        for (std::uint32_t i = 0; i < 20000; ++i) {
            // This is tried at rows 0, 5000, 10000 and 15000, so there are at most four
            // hand-overs.
            if (withSpares && i % 5000 == 0 && store.needsSpares())
                store.provideSpares(std::async(std::launch::async, CommitStore::makeSpares, store.spares()).get());
            Row row;
            row.author = "author " + std::to_string(random() % 50);
            // Rows 0, 997, 1994 and so on up to 19940 get the long subject: 21 rows among others
            // of 0 to 79 bytes.
            std::size_t length = i % 997 == 0 ? 300000 : random() % 80;
            row.subject = std::string(length, static_cast<char>('a' + i % 26));
            for (std::uint32_t p = random() % 4; p > 0; --p)
                row.parents.push_back(testId(1'000'000 + random() % 50000));
            // Must come before the move below, which takes the strings and parents out of row.
            store.append(testId(i), row.author, i, row.subject, row.parents);
            rows.push_back(std::move(row));
        }
        ASSERT_EQ(store.size(), rows.size());
        // Reading starts after the last append, so early rows are checked once many later blocks
        // exist.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(store.subjectAt(i), rows[i].subject) << i;
            ASSERT_EQ(store.authorAt(i), rows[i].author) << i;
            auto parents = store.parentsAt(i);
            // With both ends given, std::equal also fails on a different number of parents.
            ASSERT_TRUE(std::equal(parents.begin(), parents.end(), rows[i].parents.begin(), rows[i].parents.end())) << i;
            ASSERT_EQ(store.find(testId(static_cast<std::uint32_t>(i))), i);
        }
    }
}

// The graph layout names a parent by its slot among the store's parent ids
// before the store holds the row: placeParents must put every row's parents
// where the store does, also past the end of a block, which a row's parents
// never straddle.
TEST(CommitStore, PlaceParentsFollowsWhereTheStorePutsThem)
{
    CommitStore store;
    std::mt19937 random(5);
    // placeParents advances this itself: the loop never assigns to it, yet the final check expects
    // it beyond two blocks.
    std::uint64_t end = 0;
    std::vector<PartialSHA1> parents;
    for (std::uint32_t row = 0; row < 1500; ++row) {
        parents.clear();
        // 255 is the most parents a row keeps, so nothing is cut and both sides count alike. The
        // 1285 rows with parents average 128, about 164000 ids, enough to pass the 131072 checked
        // at the end.
        std::size_t count = row % 7 == 0 ? 0 : 1 + random() % 255;
        for (std::size_t p = 0; p < count; ++p)
            parents.push_back(testId(1'000'000 + row * 256 + std::uint32_t(p)));
        // Asked before the append, without access to the store. With blocks of 65536 ids, 200
        // parents arriving when the end is 65500 would cross the border, so they start at 65536
        // instead.
        std::uint64_t first = CommitStore::placeParents(end, count);
        ASSERT_EQ(store.append(testId(row), "A", 0, "s", parents), row);
        // A row without parents has no slot to compare.
        if (count == 0)
            continue;
        ASSERT_EQ(store.recordAt(row).firstParent, first) << "row " << row;
        for (std::size_t p = 0; p < count; ++p)
            ASSERT_EQ(store.parentAt(std::uint32_t(first + p)), parents[p]) << "row " << row << ", parent " << p;
    }
    EXPECT_GT(end, 2u * 65536u) << "the rows should fill more than two blocks of parent ids";
}

TEST(CommitStore, ClearForgetsEverythingButSnapshotsKeepWhatTheySaw)
{
    CommitStore store;
    store.append(testId(1), "Ann", 1, "kept by the snapshot", {});
    CommitStore::Snapshot snapshot = store.snapshot();
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_FALSE(store.find(testId(1)));
    // Row numbers start again at 0, so row 0 now means one commit in the store and another in the
    // snapshot.
    EXPECT_EQ(store.append(testId(2), "Bo", 2, "new", {}), 0u);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot.subjectAt(0), "kept by the snapshot");
    EXPECT_EQ(snapshot.authorAt(0), "Ann");
}

// A search reads a snapshot on a worker while the UI thread keeps appending.
TEST(CommitStore, SnapshotReadsWhileTheOwnerAppends)
{
    CommitStore store;
    for (std::uint32_t i = 0; i < 5000; ++i)
        store.append(testId(i), "author " + std::to_string(i % 7), i, "subject " + std::to_string(i), {});
    // Taken before the reader starts, on the thread that appends. It stays at 5000 rows while the
    // store grows to 60000.
    CommitStore::Snapshot snapshot = store.snapshot();
    // The reader notes a mismatch here, and the test looks at it after the join.
    std::atomic<bool> ok = true;
    std::thread reader([&] {
        // Repeated passes make it likely that reads and appends really overlap.
        for (int pass = 0; pass < 20; ++pass) {
            for (std::size_t row = 0; row < snapshot.size(); ++row) {
                if (snapshot.subjectAt(row) != "subject " + std::to_string(row) || snapshot.recordAt(row).authorTime != std::int64_t(row))
                    ok = false;
            }
        }
    });
    for (std::uint32_t i = 5000; i < 60000; ++i)
        store.append(testId(i), "author " + std::to_string(i % 11), i, "subject " + std::to_string(i), {});
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(snapshot.size(), 5000u);
}

// Exported rows are a batch like any other: its views must survive moves even
// when the rows hold fewer bytes than a string keeps inside itself.
TEST(CommitStore, ExportedRowsSurviveMoves)
{
    CommitStore store;
    PartialSHA1 parents[] = {testId(7), testId(8)};
    store.append(testId(1), "A", 5, "b", parents);
    store.append(testId(2), "", 6, "", {});
    store.append(testId(3), "Cy", 7, "tail", {});
    // Rows 0 and 1 hold two bytes of text in total, "A" and "b". Row 2 lies outside the range and
    // must not appear.
    ParsedCommitBatch exported = store.exportRows(0, 2);
    ParsedCommitBatch moved = std::move(exported);
    std::vector<ParsedCommitBatch> holder;
    holder.push_back(std::move(moved));
    const ParsedCommitBatch& batch = holder.front();
    ASSERT_EQ(batch.commits.size(), 2u);
    EXPECT_EQ(batch.commits[0].author, "A");
    EXPECT_EQ(batch.commits[0].subject, "b");
    EXPECT_EQ(batch.commits[0].authorTime, 5);
    EXPECT_EQ(batch.commits[0].parents, std::vector<PartialSHA1>(std::begin(parents), std::end(parents)));
    EXPECT_EQ(batch.commits[1].author, "");
    EXPECT_EQ(batch.commits[1].id, testId(2));
    // A count of zero is a valid request and gives an empty batch.
    EXPECT_TRUE(store.exportRows(1, 0).commits.empty());
    EXPECT_EQ(store.size(), 3u);
}

class CommitStoreGit : public vantor::testing::GitTest {};

TEST_F(CommitStoreGit, HoldsGitLogInOrder)
{
    auto repo = vantor::testing::HistoryBuilder(sandbox, sandbox.makeRepo("repo"))
                    .commits(5, "main")
                    .branchOff("topic", "HEAD~3")
                    .commits(3, "topic")
                    .repo();
    CommitStore store;
    store.append(ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), 8));
    // The ids come from a separate helper, so the order is checked against something other than
    // the parsed batch.
    EXPECT_EQ(vantor::testing::storeIds(store), vantor::testing::gitLogIds(sandbox, repo));
    // The newest commit comes first: topic was built last, and its third commit is row 0.
    EXPECT_EQ(store.subjectAt(0), "topic 3");
    EXPECT_EQ(store.authorAt(0), "Vantor Test");
}
