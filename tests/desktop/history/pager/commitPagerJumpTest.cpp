#include "tests/desktop/history/pager/pagerTestSupport.h"
#include "tests/support/history/historyRepoGenerator.h"

#include <gtest/gtest.h>

using vantor::desktop::GitError;
using vantor::testing::PagerTest;
using vantor::testing::gitLogIds;

namespace {

using Answer = std::optional<std::expected<std::size_t, std::error_code>>;

class CommitPagerJump : public PagerTest {
protected:
    /** Asks for `ref`'s row; the answer lands in the returned slot. */
    std::shared_ptr<Answer> jump(const std::string& ref)
    {
        auto answer = std::make_shared<Answer>();
        auto calls = std::make_shared<int>(0);
        pager->rowIndexFor(ref, [answer, calls](std::expected<std::size_t, std::error_code> result) {
            EXPECT_EQ(++*calls, 1) << "a jump is answered once";
            *answer = result;
        });
        EXPECT_FALSE(*answer) << "never answered from inside rowIndexFor";
        return answer;
    }

    std::expected<std::size_t, std::error_code> jumpAndWait(const std::string& ref)
    {
        auto answer = jump(ref);
        EXPECT_TRUE(runUntil([&] { return answer->has_value(); }));
        return answer->value_or(std::unexpected(std::error_code()));
    }

    /** Eight interleaving branches with skewed dates: git's quick count of a row is off there. */
    std::filesystem::path interleavedHistory(std::size_t commits)
    {
        auto repo = sandbox.makeRepo("generated");
        vantor::testing::HistoryShape shape;
        shape.commits = commits;
        shape.branches = 8;
        shape.skewChance = 0.005;
        vantor::testing::generateHistory(repo, shape);
        return repo;
    }

    /** Once the history is counted, the commits below `id` give its first row. */
    std::size_t countedRowOf(const std::filesystem::path& repo, const std::string& id)
    {
        return std::stoul(sandbox.git(repo, {"rev-list", "--count", "--all"}))
             - std::stoul(sandbox.git(repo, {"rev-list", "--count", id}));
    }

    /** Streams `repo` one batch at a time, as the page opens it, recording the jump moves. */
    void openGated(const std::filesystem::path& repo)
    {
        pager->setJumpMovedHandler([this](std::size_t shown, std::size_t indexed) { moves.emplace_back(shown, indexed); });
        loader.gate.close();
        loader.gate.allow(1);
        pager->setView(table.get());
        pager->resetAndRestream(repo, "--all");
        pager->kickoffTotalCount();
    }

    std::vector<std::pair<std::size_t, std::size_t>> moves;
};

} // namespace

TEST_F(CommitPagerJump, FindsRefsAndCommitsOfTheHistory)
{
    auto repo = sandbox.makeRepo("repo");
    auto ids = sandbox.makeCommits(repo, 4);
    sandbox.git(repo, {"tag", "-a", "-m", "annotated", "v1", ids[1]});
    sandbox.branch(repo, "topic", ids[2]);
    std::string upperId = ids[0];
    for (char& c : upperId)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    open(repo);

    struct Case {
        std::string ref;
        std::expected<std::size_t, std::error_code> row;
    };
    const std::vector<Case> cases = {
        {"main", 0},
        {"topic", 1},
        {"v1", 2},          // an annotated tag lands on its commit
        {ids[3], 0},        // a full id of an indexed commit still asks git
        {upperId, 3},
        {"HEAD~2", 2},
        {"no-such-branch", std::unexpected(make_error_code(GitError::refNotFound))},
        {"", std::unexpected(make_error_code(GitError::refNotFound))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(jumpAndWait(c.ref), c.row);
    }
}

TEST_F(CommitPagerJump, ACommitOutsideTheCompleteHistoryIsNotFound)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 2);
    std::string tree = sandbox.revParse(repo, "HEAD^{tree}");
    std::string dangling = vantor::testing::trimmed(sandbox.git(repo, {"commit-tree", "-m", "dangling", tree}));
    open(repo);
    EXPECT_EQ(jumpAndWait(dangling), std::unexpected(make_error_code(GitError::refNotFound)));
}

// While the history streams, a jump does not wait for its commit: git's
// quick count places a page of commits from it at once. Counting the commits
// not reachable from it gives another row than the history's when branches
// interleave, so once the stream indexes the commit the pager says where it
// really is.
TEST_F(CommitPagerJump, AJumpDuringTheStreamLandsOnTheCommitsRow)
{
    auto repo = interleavedHistory(8000);
    auto order = gitLogIds(sandbox, repo);
    std::size_t target = 6000;
    std::string id = order[target];
    std::size_t countedRow = countedRowOf(repo, id);
    ASSERT_NE(countedRow, target) << "the history should make the quick count wrong";

    openGated(repo);
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && pager->rowCount() == order.size(); }))
        << pager->rowCount() << " rows, counts answered " << loader.totalCountsAnswered << " indexed " << pager->indexedCount();
    auto answer = jump(id);
    auto branchTip = jump("feature/03");
    ASSERT_TRUE(runUntil([&] { return branchTip->has_value() && answer->has_value() && pager->isRowAvailable(countedRow); }))
        << "answers " << branchTip->has_value() << answer->has_value() << " row " << (answer->has_value() && answer->value().has_value() ? answer->value().value() : 0) << " counted " << countedRow;
    EXPECT_FALSE(pager->rowOf(id)) << "answered without the stream";
    EXPECT_GE(loader.rowIndexesFromCount, 1) << "the row came from the commits below it, as the history was counted";
    EXPECT_EQ(*answer, countedRow);
    EXPECT_EQ(pager->commitIdAt(countedRow), id) << "the page shows the commit at once";
    EXPECT_EQ(pager->commitAt(countedRow)->nodeLane, 0) << "the page's lanes start afresh";
    EXPECT_EQ(pager->commitIdAt(countedRow + 1), gitLogIds(sandbox, repo, {"-2", id}).at(1)) << "then its history";
    EXPECT_TRUE(moves.empty());

    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(pager->commitIdAt(target), id);
    EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::size_t>> {{countedRow, target}}))
        << "the selection follows the commit to its row";
    EXPECT_EQ(*pager->commitIdAt(branchTip->value().value()), sandbox.revParse(repo, "feature/03"));
}

// Before git has counted the history, a jump's row would take a walk of the
// whole history. The page shows at once behind the indexed rows, stays behind
// them as they grow, goes where the count places it, and lands where the
// stream indexes the commit; every move is told, so the selection follows.
TEST_F(CommitPagerJump, AJumpBeforeTheCountFloatsUntilTheCountPlacesIt)
{
    auto repo = interleavedHistory(12000);
    auto order = gitLogIds(sandbox, repo);
    std::size_t target = 10000;
    std::string id = order[target];
    std::size_t countedRow = countedRowOf(repo, id);
    ASSERT_NE(countedRow, target) << "the history should make the quick count wrong";

    loader.countsWait = true;
    openGated(repo);
    // A batch is indexed in slices of a few milliseconds: the first rows are
    // those of the whole batch the gate let through, once no slice is queued.
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0 && loader.countsStarted == 1 && ui.size() == 0; }));
    std::size_t firstRows = pager->indexedCount();
    ASSERT_LT(firstRows, countedRow);

    auto answer = jump(id);
    ASSERT_TRUE(runUntil([&] { return answer->has_value(); }));
    ASSERT_TRUE(answer->value().has_value()) << answer->value().error().message();
    std::size_t shown = answer->value().value();
    EXPECT_EQ(shown, firstRows) << "right behind the indexed rows";
    EXPECT_EQ(pager->commitIdAt(shown), id) << "the page shows the commit at once";
    EXPECT_EQ(pager->commitIdAt(shown + 1), gitLogIds(sandbox, repo, {"-2", id}).at(1)) << "then its history";
    EXPECT_GE(pager->rowCount(), shown + 200) << "the table holds the page";
    EXPECT_EQ(loader.rowIndexesStarted, 0) << "no walk of the whole history";

    // More rows: the page moves behind them.
    loader.gate.allow(1);
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > firstRows && !moves.empty(); }));
    EXPECT_EQ(moves.back().second, pager->indexedCount());
    EXPECT_EQ(pager->commitIdAt(moves.back().second), id);
    EXPECT_EQ(pager->commitIdAt(moves.back().second - 1), order[moves.back().second - 1]) << "indexed rows come first";

    // The count places it where the commits not reachable from it end.
    loader.countsWait = false;
    ASSERT_TRUE(runUntil([&] { return moves.back().second == countedRow; }));
    EXPECT_EQ(pager->commitIdAt(countedRow), id);
    EXPECT_EQ(pager->rowCount(), order.size());

    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(moves.back(), std::make_pair(countedRow, target)) << "the selection follows the commit to its row";
    std::size_t from = shown;
    for (const auto& move : moves) {
        EXPECT_EQ(move.first, from) << "each move starts where the last one left the commit";
        from = move.second;
    }
    EXPECT_EQ(rows(), order);
    EXPECT_EQ(pager->rowCount(), order.size());
}

// The page of a floating jump cannot be loaded: the jump is answered when the
// stream reaches the commit, and no page hides the rows.
TEST_F(CommitPagerJump, AJumpBeforeTheCountWithoutItsPageWaitsForTheStream)
{
    auto repo = interleavedHistory(8000);
    auto order = gitLogIds(sandbox, repo);
    std::string id = order[7000];

    loader.countsWait = true;
    loader.failPages = true;
    openGated(repo);
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
    auto answer = jump(id);
    ASSERT_TRUE(runUntil([&] { return loader.pagesFailed == 1; }));
    loader.gate.open();
    ASSERT_TRUE(runUntil([&] {
        EXPECT_EQ(pager->rowCount(), pager->indexedCount()) << "no page beyond the indexed rows";
        return answer->has_value();
    }));
    EXPECT_EQ(*answer, 7000u);
    loader.countsWait = false;
    ASSERT_TRUE(settle());
    EXPECT_EQ(rows(), order);
}

TEST_F(CommitPagerJump, AResetDropsTheJumpsItOvertakes)
{
    auto repo = sandbox.makeRepo("generated");
    vantor::testing::HistoryShape shape;
    shape.commits = 8000;
    vantor::testing::generateHistory(repo, shape);
    std::string deep = gitLogIds(sandbox, repo)[7000];

    loader.gate.close();
    loader.gate.allow(1);
    loader.holdRowIndexes = true;
    loader.holdPages = true;
    pager->resetAndRestream(repo, "--all");
    ASSERT_TRUE(runUntil([&] { return pager->indexedCount() > 0; }));
    auto waiting = jump(deep);
    auto inFlight = std::make_shared<Answer>();
    ASSERT_TRUE(runUntil([&] { return ui.size() == 0 && !waiting->has_value(); }));
    pager->rowIndexFor("main", [inFlight](auto result) { *inFlight = result; });
    pager->resetAndRestream(repo, "--all");
    loader.gate.open();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(*waiting);
    EXPECT_FALSE(*inFlight);
}
