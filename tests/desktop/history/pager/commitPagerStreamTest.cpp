#include "common/dateFormat.h"
#include "common/textHelpers.h"
#include "tests/desktop/history/pager/pagerTestSupport.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/historyBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using vantor::desktop::CommitRow;
using vantor::desktop::GitError;
using vantor::testing::PagerTest;
using vantor::testing::gitLogIds;

namespace {

class CommitPagerStream : public PagerTest {
protected:
    /** main with a topic branch whose commits interleave in time, a merge and tags. */
    std::filesystem::path branchyRepo()
    {
        return vantor::testing::HistoryBuilder(sandbox, sandbox.makeRepo("branchy"))
            .commits(2, "main")
            .branch("topic")
            .on("topic").commit("t", "1", "topic 1")
            .on("main").commit("m", "3", "main 3")
            .on("topic").commit("t", "2", "topic 2")
            .on("main").merge("topic", "Merge topic").commit("m", "4", "main 4")
            .tag("v1", "HEAD~1", "release")
            .tag("light")
            .repo();
    }

    std::filesystem::path generatedRepo(std::size_t commits, double skewChance = 0.005, std::size_t tags = 20)
    {
        auto repo = sandbox.makeRepo("generated");
        vantor::testing::HistoryShape shape;
        shape.commits = commits;
        shape.branches = 8;
        shape.mergeChance = 0.03;
        shape.skewChance = skewChance;
        shape.tags = tags;
        vantor::testing::generateHistory(repo, shape);
        return repo;
    }
};

} // namespace

TEST_F(CommitPagerStream, StreamsTheWholeHistoryInGitLogOrder)
{
    auto repo = branchyRepo();
    open(repo);
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(pager->rowCount(), 7u);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(resets, 1);

    std::optional<CommitRow> head = pager->commitAt(0);
    ASSERT_TRUE(head);
    EXPECT_EQ(std::string(head->id.data(), 40), sandbox.headId(repo));
    EXPECT_EQ(head->subject, "main 4");
    EXPECT_EQ(head->author, "Vantor Test");
    EXPECT_EQ(head->initials, "VT");
    EXPECT_EQ(head->date, vantor::formatCommitDate(std::stoll(sandbox.git(repo, {"log", "-1", "--format=%at"}))));
    EXPECT_EQ(head->branches, std::vector<std::string> {"main"});
    EXPECT_EQ(head->tags, std::vector<std::string> {"light"});
    EXPECT_FALSE(head->isMerge);

    std::optional<CommitRow> merge = pager->commitAt(1);
    ASSERT_TRUE(merge);
    EXPECT_TRUE(merge->isMerge);
    EXPECT_EQ(merge->tags, std::vector<std::string> {"v1"}); // the annotated tag is peeled to its commit
    EXPECT_EQ(merge->laneCount, 2);
    EXPECT_EQ(pager->laneCountAt(1), 2);

    // The table shows every row with its commit, and no widget beyond them.
    for (std::size_t row = 0; row < 7; ++row) {
        auto* widget = table->widgetAt(row);
        ASSERT_TRUE(widget && widget->commit) << row;
        EXPECT_EQ(widget->rowIndex, row);
        EXPECT_EQ(widget->commit->subject, pager->commitAt(row)->subject);
    }
    EXPECT_EQ(table->widgetAt(7), nullptr);
}

TEST_F(CommitPagerStream, AnEmptyRepositoryHasNoRows)
{
    auto repo = sandbox.makeRepo("empty");
    open(repo);
    EXPECT_EQ(pager->rowCount(), 0u);
    EXPECT_EQ(pager->indexedCount(), 0u);
    EXPECT_EQ(completions, 1);
}

// The table binds placeholders for rows the total count announced, and the
// batch that indexes them binds them again with their commits.
TEST_F(CommitPagerStream, PlaceholdersFillAsBatchesArrive)
{
    auto repo = generatedRepo(8000);
    loader.gate.close();
    loader.gate.allow(1);
    loader.totalCountAnswer = 8000;
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    pager->setView(table.get());
    // The count's answer reaches the UI thread a moment after the loader gives
    // it, so wait for the rows it announces rather than for the answer.
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && pager->rowCount() == 8000u; }));
    std::size_t firstBatch = pager->indexedCount();
    ASSERT_LT(firstBatch, 6000u);
    EXPECT_FALSE(pager->isStreamComplete());

    table->scrollTo(6000);
    auto* placeholder = table->widgetAt(6000);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->commit);
    EXPECT_FALSE(pager->isRowAvailable(6000));
    EXPECT_FALSE(pager->commitAt(6000));
    EXPECT_FALSE(pager->commitIdAt(6000));
    EXPECT_FALSE(pager->laneCountAt(6000));

    loader.gate.open();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(placeholder->commit);
    EXPECT_EQ(std::string(placeholder->commit->id.data(), 40), *pager->commitIdAt(6000));
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
}

// However many batches arrive before the UI thread runs, the row count is
// read again once and the rows-changed handler called once.
TEST_F(CommitPagerStream, RowCountRefreshesOncePerBurstOfBatches)
{
    auto repo = generatedRepo(20000);
    loader.gate.close();
    pager->setView(table.get());
    pager->resetAndRestream(repo, "--all");
    loader.gate.allow(1);
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && ui.size() == 0; }));
    int reloadsBefore = table->rowCountReloads;
    int changesBefore = rowsChangedCalls;

    loader.gate.allow(3);
    ASSERT_TRUE(loader.gate.waitPassed(4));
    ASSERT_TRUE(ui.waitFor(3));
    std::size_t indexedBefore = pager->indexedCount();
    ui.drain(); // three batches, one refresh queued
    EXPECT_GT(pager->indexedCount(), indexedBefore);
    ui.drain(); // the refresh
    EXPECT_EQ(table->rowCountReloads, reloadsBefore + 1);
    EXPECT_EQ(rowsChangedCalls, changesBefore + 1);
    loader.gate.open();
    ASSERT_TRUE(settle());
}

// Batches that reach the UI thread in one turn, as they do after it was busy,
// are appended in one slice of its time: each taking a slice of its own added
// up in that turn, and the frame after it waited for them all.
TEST_F(CommitPagerStream, BatchesThatArriveInOneTurnShareOneSlice)
{
    auto repo = generatedRepo(20000);
    loader.gate.close();
    pager->setView(table.get());
    pager->setFirstRowsLabelWait(std::chrono::milliseconds(0)); // the first rows go as they come
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return loader.gate.held() >= 2 && ui.size() == 0; }));

    loader.gate.allow(2);
    ASSERT_TRUE(loader.gate.waitPassed(2));
    ASSERT_TRUE(ui.waitFor(2));
    ui.drain(); // one turn, in which both batches arrive
    const std::vector<std::size_t> sizes = loader.gate.passedSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_LE(pager->indexedCount(), sizes[0]) << "the second batch took a slice of its own in the same turn";
    EXPECT_GT(ui.size(), 0u) << "what is left is appended in the next turns";
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
}

// A line up to a parent printed above its child is known only once the
// child's batch arrives: a row it crosses that is shown already is bound
// again with the line.
TEST_F(CommitPagerStream, ALineUpToAnEarlierParentReachesRowsShownBeforeItsChildCame)
{
    auto repo = generatedRepo(8000, 0.02, 0); // no tags: no change of labels binds a row again
    vantor::desktop::CommitStore whole;
    whole.append(vantor::desktop::ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), 8000));
    vantor::desktop::GraphLayout onePass;
    onePass.extend(whole);

    // Batch by batch until a line runs from the rows indexed into those to come.
    loader.gate.close();
    pager->resetAndRestream(repo, "--all");
    pager->setView(table.get());
    const auto& lines = onePass.earlierParentLines();
    auto crossing = lines.end();
    int batches = 0;
    const auto nextBatch = [&] {
        ASSERT_FALSE(pager->isStreamComplete());
        loader.gate.allow(1);
        ASSERT_TRUE(loader.gate.waitPassed(++batches));
        // Once the first rows are in, all that came is indexed when the UI thread has nothing left to do.
        ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && ui.size() == 0; }));
    };
    while (crossing == lines.end()) {
        ASSERT_NO_FATAL_FAILURE(nextBatch()) << "a line should run from one batch into a later one";
        const std::size_t indexed = pager->indexedCount();
        crossing = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.parentRow < indexed && line.childRow >= indexed;
        });
    }
    table->scrollTo(crossing->parentRow);
    auto* parent = table->widgetAt(crossing->parentRow);
    ASSERT_TRUE(parent && parent->commit);
    const vantor::desktop::GraphEdge line {std::nullopt, crossing->lane, crossing->colour};
    EXPECT_EQ(std::count(parent->commit->edges.begin(), parent->commit->edges.end(), line), 0) << "not known yet";

    while (pager->indexedCount() <= crossing->childRow)
        ASSERT_NO_FATAL_FAILURE(nextBatch());
    ASSERT_EQ(table->widgetAt(crossing->parentRow), parent);
    EXPECT_EQ(std::count(parent->commit->edges.begin(), parent->commit->edges.end(), line), 1);
    // Lines from children still to come may cross the row too (git's batches
    // leave by time as well as size): once every row is in, the row is drawn
    // as one pass over the whole log draws it.
    loader.gate.open();
    ASSERT_TRUE(settle());
    auto* settled = table->widgetAt(crossing->parentRow);
    ASSERT_TRUE(settled && settled->commit);
    EXPECT_EQ(settled->commit->edges, onePass.rowLanes(crossing->parentRow, whole).edges);
}

TEST_F(CommitPagerStream, ResetInTheMiddleOfAStreamGivesTheFreshHistory)
{
    auto repo = generatedRepo(8000);
    loader.gate.close();
    loader.gate.allow(2);
    // The first rows wait for the ref labels: here they come after both
    // batches, as on a machine slow to list the refs.
    loader.refLabelsWait = true;
    pager->setFirstRowsLabelWait(std::chrono::minutes(1));
    pager->setView(table.get());
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return loader.gate.passed() == 2 && ui.size() == 0; }));
    EXPECT_EQ(pager->indexedCount(), 0u) << "the rows wait for their labels";
    loader.refLabelsWait = false;
    // The labels release the rows from a worker: an idle UI queue alone does not say they are in.
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && ui.size() == 0; }));
    ASSERT_FALSE(pager->isStreamComplete());

    sandbox.git(repo, {"checkout", "-q", "-b", "late", "main~3"});
    sandbox.commitFile(repo, "late", "x", "made while the history streamed");
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    EXPECT_EQ(pager->indexedCount(), 0u);
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    EXPECT_EQ(pager->rowCount(), 8001u);
    EXPECT_EQ(completions, 1); // the first stream's end was dropped
}

// Each query of the pager has its own cancellation signal: a reset stops
// every one of them, and so does the pager's destruction.
TEST_F(CommitPagerStream, ResetAndDestructionStopEveryRunningQuery)
{
    auto repo = generatedRepo(8000);
    loader.gate.close();
    loader.gate.allow(1);
    loader.holdRefMaps = true;
    loader.holdCounts = true;
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    // The stream waits with its later batches; the ref map and the count start with the first rows.
    ASSERT_TRUE(runUntil([&] { return loader.refMapsStarted == 1 && loader.countsStarted == 1; }));
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return loader.cancelledQueries == 3; }));

    loader.gate.allow(1);
    pager->kickoffTotalCount();
    ASSERT_TRUE(runUntil([&] { return loader.refMapsStarted == 2 && loader.countsStarted == 2; }));
    pager.reset();
    ASSERT_TRUE(runUntil([&] { return loader.cancelledQueries == 6; }));
    EXPECT_EQ(completions, 0);
}

// A total count above what the stream delivered (git stopped early, or the
// refs moved between the two queries) must not leave rows that never fill.
TEST_F(CommitPagerStream, TotalCountNeverLeavesPlaceholdersBehind)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 5);
    loader.totalCountAnswer = 40;
    open(repo);
    EXPECT_EQ(pager->rowCount(), 5u);
    EXPECT_EQ(table->widgetAt(5), nullptr);

    pager->kickoffTotalCount(); // a count arriving after the stream completed
    ASSERT_TRUE(settle());
    EXPECT_EQ(pager->rowCount(), 5u);

    loader.totalCountAnswer = 3; // smaller: the indexed rows stay all the same
    pager->kickoffTotalCount();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pager->rowCount(), 5u);
    for (std::size_t row = 0; row < 5; ++row)
        EXPECT_TRUE(table->widgetAt(row)->commit) << row;
}

// The count and the ref labels wait for the first rows, so that git does not
// walk the history three times at once while the table is still empty.
TEST_F(CommitPagerStream, SideQueriesStartWithTheFirstRows)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3);
    loader.gate.close();
    pager->setView(table.get());
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    ASSERT_TRUE(runUntil([&] { return loader.streamsStarted == 1 && ui.size() == 0; }));
    EXPECT_EQ(loader.refMapsStarted, 0);
    EXPECT_EQ(loader.countsStarted, 0);
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_GE(loader.refMapsStarted, 1);
    EXPECT_EQ(loader.countsStarted, 1);
    EXPECT_EQ(pager->rowCount(), 3u);
    EXPECT_EQ(pager->commitAt(0)->branches, std::vector<std::string> {"main"});
}

// The ref names cost git little beside the stream's start: the first rows
// wait for them, briefly, and show their badges from the first frame, tags
// of tags peeled to their commit, while the ref map still waits for the rows.
TEST_F(CommitPagerStream, TheFirstRowsComeWithTheirRefLabels)
{
    auto repo = sandbox.makeRepo("repo");
    auto ids = sandbox.makeCommits(repo, 3);
    sandbox.git(repo, {"tag", "light", ids[1]});
    sandbox.git(repo, {"tag", "-a", "-m", "annotated", "annotated", ids[0]});
    sandbox.git(repo, {"tag", "-a", "-m", "a tag of a tag", "outer", ids[2]});
    sandbox.git(repo, {"tag", "-a", "-m", "its tag", "nested", "outer"});
    sandbox.git(repo, {"tag", "-d", "outer"});
    sandbox.branch(repo, "side", ids[1]);
    loader.holdRefMaps = true; // only the labels can name the refs
    // A loaded machine can take longer than the brief wait to list the refs;
    // here the rows wait for them, so that what is checked is what they carry.
    pager->setFirstRowsLabelWait(std::chrono::minutes(1));
    pager->setView(table.get());
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return table->widgetAt(0) && table->widgetAt(0)->commit; }));
    EXPECT_EQ(loader.refLabelsStarted, 1);
    EXPECT_EQ(table->widgetAt(0)->commit->branches, std::vector<std::string> {"main"}) << "in the first rows bound";
    ASSERT_TRUE(runUntil([&] { return pager->isStreamComplete(); }));
    EXPECT_EQ(pager->commitAt(1)->branches, std::vector<std::string> {"side"});
    EXPECT_EQ(pager->commitAt(1)->tags, std::vector<std::string> {"light"});
    EXPECT_EQ(pager->commitAt(2)->tags, std::vector<std::string> {"annotated"}) << "an annotated tag labels its commit";
    EXPECT_EQ(pager->commitAt(0)->tags, std::vector<std::string> {"nested"}) << "a tag of a tag, peeled to the end";
}

// The view can hold the first rows while it readies what they draw: they
// come once it lets them go, or once the time it asked for is over, even
// with their labels in long before; rows already shown are not held.
TEST_F(CommitPagerStream, FirstRowsWaitForTheViewUntilItLetsThemGoAtMostAsLongAsItAsked)
{
    auto repo = generatedRepo(8000);
    struct Case {
        const char* name;
        std::chrono::milliseconds most;
        bool letGo;
    };
    const Case cases[] = {
        { "let go", std::chrono::minutes(1), true },
        { "never let go", std::chrono::milliseconds(30), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loader.gate.close();
        pager->setView(table.get());
        pager->resetAndRestream(repo, "--all");
        pager->holdFirstRowsForView(c.most);
        loader.gate.allow(1);
        if (c.letGo) {
            // The labels are in once they are compared with the rows of the (empty) table.
            const int walks = table->boundRowWalks;
            ASSERT_TRUE(runUntil([&] { return loader.gate.passed() >= 1 && table->boundRowWalks > walks && ui.size() == 0; }));
            EXPECT_EQ(pager->indexedCount(), 0u) << "the rows wait for the view";
            pager->releaseFirstRowsForView();
        }
        EXPECT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
        loader.gate.open();
        ASSERT_TRUE(settle());
        EXPECT_EQ(pager->indexedCount(), 8000u);
    }

    loader.gate.close();
    pager->resetAndRestream(repo, "--all");
    loader.gate.allow(1);
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
    const std::size_t shown = pager->indexedCount();
    pager->holdFirstRowsForView(std::chrono::minutes(1));
    loader.gate.open();
    EXPECT_TRUE(runUntil([&] { return pager->indexedCount() > shown; })) << "later rows are not held";
    ASSERT_TRUE(settle());
}

// The commits of each stream that come before any of them is a row reach the
// view, each batch once, so that it can ready what they draw; it may hold
// them for that even after their labels have come.
TEST_F(CommitPagerStream, TheFirstCommitsOfEachStreamReachTheViewOnceAndMayWaitForIt)
{
    auto repo = generatedRepo(8000);
    int offers = 0;
    std::string firstSubject;
    pager->setView(table.get());
    pager->setFirstCommitsHandler([&](std::span<const vantor::desktop::ParsedCommit> commits, std::size_t firstRow) {
        ++offers;
        EXPECT_EQ(firstRow, 0u) << "the one batch let through";
        EXPECT_FALSE(commits.empty());
        if (commits.empty())
            return false;
        firstSubject = std::string(commits.front().subject);
        EXPECT_EQ(pager->indexedCount(), 0u) << "no commit is a row yet";
        pager->holdFirstRowsForView(std::chrono::minutes(1));
        return false; // its first screen is full
    });
    for (int stream = 1; stream <= 2; ++stream) {
        SCOPED_TRACE(stream);
        loader.gate.close();
        const int walks = table->boundRowWalks;
        pager->resetAndRestream(repo, "--all");
        ASSERT_TRUE(runUntil([&] { return table->boundRowWalks > walks && ui.size() == 0; })) << "the labels are in";
        loader.gate.allow(1);
        ASSERT_TRUE(runUntil([&] { return offers == stream && ui.size() == 0; }));
        EXPECT_EQ(pager->indexedCount(), 0u) << "the rows wait for the view";
        pager->releaseFirstRowsForView();
        ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
        EXPECT_EQ(pager->commitAt(0)->subject, firstSubject);
        loader.gate.open();
        ASSERT_TRUE(settle());
        EXPECT_EQ(pager->indexedCount(), 8000u);
        EXPECT_EQ(offers, stream) << "once a stream";
    }
}

// git's output read in two parts makes a first batch of a few commits: the
// view, whose first screen they do not fill, is offered the next batch too,
// though the first rows are shown by then, and may hold it while it readies
// what it draws; once it has enough, later batches pass it by.
TEST_F(CommitPagerStream, BatchesAfterTheFirstRowsReachTheViewWhileItWantsThem)
{
    auto repo = generatedRepo(8000);
    struct Offer {
        std::size_t firstRow;
        std::size_t commits;
        std::size_t rowsThen;
    };
    std::vector<Offer> offers;
    constexpr std::size_t firstScreen = 2; // batches, for the test
    pager->setView(table.get());
    pager->setFirstCommitsHandler([&](std::span<const vantor::desktop::ParsedCommit> commits, std::size_t firstRow) {
        offers.push_back({ firstRow, commits.size(), pager->indexedCount() });
        pager->holdFirstRowsForView(std::chrono::minutes(1));
        return offers.size() < firstScreen;
    });
    loader.gate.close();
    const int walks = table->boundRowWalks;
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return table->boundRowWalks > walks && ui.size() == 0; })) << "the labels are in";
    loader.gate.allow(1);
    ASSERT_TRUE(runUntil([&] { return offers.size() == 1 && ui.size() == 0; }));
    pager->releaseFirstRowsForView();
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() == offers[0].commits; })) << "the first rows are shown";

    loader.gate.allow(1);
    ASSERT_TRUE(runUntil([&] { return offers.size() == 2 && ui.size() == 0; }));
    EXPECT_EQ(offers[1].firstRow, offers[0].commits) << "the row the batch's first commit takes";
    EXPECT_EQ(offers[1].rowsThen, offers[0].commits);
    EXPECT_EQ(pager->indexedCount(), offers[0].commits) << "the batch waits for the view";
    pager->releaseFirstRowsForView();
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() == offers[0].commits + offers[1].commits; }));

    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pager->indexedCount(), 8000u) << "later batches wait for nobody";
    EXPECT_EQ(offers.size(), firstScreen);
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
}

// The view may let go of the first rows while their labels still hold them,
// and hold them again for a batch offered after that: each hold lasts until
// the view lets go of it or its own time runs out. The time of the hold let
// go of neither ends the later one before the view does nor keeps the pager
// busy once the rows are in.
TEST_F(CommitPagerStream, AHoldTheViewLetGoOfTakesItsTimeWithIt)
{
    using namespace std::chrono_literals;
    auto repo = generatedRepo(8000);
    struct Case {
        const char* name;
        std::chrono::milliseconds letGo; // the most the hold the view lets go of waits
        std::chrono::milliseconds later; // the most the hold of the next batch waits
    };
    const Case cases[] = {
        { "the time of the hold let go of runs out first", 500ms, 10min },
        { "the time of the hold let go of would outlast the rows", 10min, 20ms },
    };
    pager->setView(table.get());
    pager->setFirstRowsLabelWait(10min);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int offers = 0;
        pager->setFirstCommitsHandler([&](std::span<const vantor::desktop::ParsedCommit>, std::size_t) {
            ++offers;
            pager->holdFirstRowsForView(offers == 1 ? c.letGo : c.later);
            return offers < 2;
        });
        loader.refLabelsWait = true;
        loader.gate.close();
        pager->resetAndRestream(repo, "--all");
        // Both batches are read before the first goes through, so the second
        // is offered well within the time of the hold the view lets go of.
        ASSERT_TRUE(runUntil([&] { return loader.gate.held() >= 2; }));
        loader.gate.allow(1);
        ASSERT_TRUE(runUntil([&] { return offers == 1 && ui.size() == 0; }));
        pager->releaseFirstRowsForView();
        EXPECT_EQ(pager->indexedCount(), 0u) << "the labels still hold the rows";
        loader.gate.allow(1);
        ASSERT_TRUE(runUntil([&] { return offers == 2 && ui.size() == 0; }));
        if (c.letGo < c.later) {
            // Past the time of the hold let go of: what it would end has come to this thread.
            const auto past = std::chrono::steady_clock::now() + c.letGo + 200ms;
            ASSERT_TRUE(runUntil([&] { return std::chrono::steady_clock::now() >= past; }));
        }
        const int walks = table->boundRowWalks;
        loader.refLabelsWait = false;
        ASSERT_TRUE(runUntil([&] { return table->boundRowWalks > walks && ui.size() == 0; })) << "the labels are in";
        if (c.letGo < c.later) {
            EXPECT_EQ(pager->indexedCount(), 0u) << "the later hold waits for the view";
            pager->releaseFirstRowsForView();
        }
        ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
        loader.gate.open();
        ASSERT_TRUE(settle()) << "no time of a hold keeps the pager busy";
        EXPECT_EQ(pager->indexedCount(), 8000u);
    }
}

// Labels that are slow to come hold the first rows only briefly.
TEST_F(CommitPagerStream, FirstRowsDoNotWaitLongForSlowRefLabels)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3);
    loader.holdRefLabels = true;
    pager->setView(table.get());
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return pager->isStreamComplete() && pager->indexedCount() == 3; }));
    ASSERT_TRUE(runUntil([&] { return !pager->commitAt(0)->branches.empty(); })) << "the ref map labels them";
    EXPECT_EQ(pager->commitAt(0)->branches, std::vector<std::string> {"main"});
    pager.reset();
    ASSERT_TRUE(runUntil([&] { return loader.cancelledQueries == 1; })) << "the labels' git run is stopped";
}

TEST_F(CommitPagerStream, AnEmptyRepositoryStillLoadsItsRefsAndCount)
{
    auto repo = sandbox.makeRepo("empty");
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    ASSERT_TRUE(settle());
    EXPECT_EQ(loader.refMapsStarted, 1);
    EXPECT_EQ(loader.countsStarted, 1);
    EXPECT_EQ(pager->rowCount(), 0u);
}

// The lanes are laid out on the stream's worker, batch by batch, and after a
// splice on the worker that builds the new rows: every row's graph must equal
// one pass over git's whole log on one thread, on a wide history with skewed
// dates (parents printed above their children).
TEST_F(CommitPagerStream, LanesLaidOutOnTheWorkerEqualOnePassOverGitsLog)
{
    auto repo = sandbox.makeRepo("wide");
    vantor::testing::HistoryShape shape;
    shape.commits = 6000;
    shape.openTopics = 120;
    shape.topicLength = 150;
    shape.topicForkAge = 500;
    shape.skewChance = 0.01;
    vantor::testing::generateHistory(repo, shape);

    auto expectSameLanes = [&] {
        vantor::desktop::CommitStore store;
        store.append(vantor::desktop::ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), 8000));
        ASSERT_EQ(store.size(), pager->indexedCount());
        vantor::desktop::GraphLayout onePass;
        onePass.extend(store);
        for (std::size_t row = 0; row < store.size(); ++row) {
            std::optional<CommitRow> commit = pager->commitAt(row);
            const vantor::desktop::GraphRow& expected = onePass.rowLanes(row, store);
            ASSERT_EQ(commit->nodeLane, expected.nodeLane) << "row " << row;
            ASSERT_EQ(commit->colour, expected.colour) << "row " << row;
            ASSERT_EQ(commit->edges, expected.edges) << "row " << row;
        }
    };
    open(repo);
    expectSameLanes();

    std::string head = sandbox.headId(repo);
    sandbox.commitFile(repo, "n", "1", "on top of a wide history");
    int fromBase = loader.streamsFromBase;
    int streams = loader.streamsStarted;
    pager->updateFrom(head, sandbox.headId(repo));
    ASSERT_TRUE(settle());
    EXPECT_EQ(loader.streamsFromBase, fromBase + 1);
    EXPECT_EQ(loader.streamsStarted, streams + 1) << "spliced, not read whole";
    EXPECT_EQ(rows(), gitLogIds(sandbox, repo));
    expectSameLanes();
}

// A search asked again as the history streams in reads only the rows indexed
// since the last one, after its matches; its answer is still that of a search
// of every row. Another history (a reset) is read whole.
TEST_F(CommitPagerStream, ASearchAskedAgainAsTheHistoryGrowsAnswersAsAWholeSearch)
{
    auto repo = generatedRepo(8000);
    loader.gate.close();
    loader.gate.allow(1);
    pager->resetAndRestream(repo, "--all");
    // The whole first batch, not only its first slice: no rows come in while the first searches run.
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && ui.size() == 0; }));
    const std::size_t all = 1'000'000;
    auto search = [&](const std::string& query) {
        std::optional<std::vector<vantor::desktop::SearchResult>> found;
        pager->searchCommitsAsync(query, all, [&](std::vector<vantor::desktop::SearchResult> results) { found = std::move(results); });
        EXPECT_TRUE(runUntil([&] { return found.has_value(); }));
        return found.value_or(std::vector<vantor::desktop::SearchResult> {});
    };
    const std::size_t firstRows = pager->indexedCount();
    EXPECT_EQ(search("e"), pager->searchCommits("e", all));
    EXPECT_EQ(search("1"), pager->searchCommits("1", all)) << "another query";
    loader.gate.open();
    ASSERT_TRUE(runUntil([&] { return pager->isStreamComplete(); }));
    ASSERT_GT(pager->indexedCount(), firstRows);
    EXPECT_EQ(search("1"), pager->searchCommits("1", all)) << "the rows indexed since, after the earlier matches";
    EXPECT_EQ(search("1"), pager->searchCommits("1", all)) << "no new rows";

    // The query also meets the rows' relative dates, which move with the
    // day the test runs: the answer is compared with a whole search.
    auto other = sandbox.makeRepo("other");
    const std::vector<std::string> otherIds = sandbox.makeCommits(other, 5, "one");
    open(other);
    const std::vector<vantor::desktop::SearchResult> found = search("1");
    EXPECT_EQ(found, pager->searchCommits("1", all)) << "a new history is searched whole";
    ASSERT_FALSE(found.empty());
    for (const auto& result : found)
        EXPECT_NE(std::find(otherIds.begin(), otherIds.end(), result.target), otherIds.end())
            << result.title << " is a match from the history before";
}
