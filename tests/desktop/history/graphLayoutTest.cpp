#include "desktop/history/commitStore.h"
#include "desktop/history/graphLayout.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/history/historyTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

using vantor::desktop::CommitStore;
using vantor::desktop::GraphEdge;
using vantor::desktop::GraphLayout;
using vantor::desktop::GraphRow;
using vantor::desktop::LaneState;
using vantor::desktop::ParsedCommitBatch;
using vantor::desktop::PartialSHA1;
using vantor::testing::testId;

namespace {

struct Node {
    std::uint32_t id;
    std::vector<std::uint32_t> parents;
};

/** A store holding `history` in row order, with ids made from the numbers. */
CommitStore storeOf(const std::vector<Node>& history)
{
    CommitStore store;
    for (const Node& node : history) {
        std::vector<PartialSHA1> parents;
        for (std::uint32_t parent : node.parents)
            parents.push_back(testId(parent));
        store.append(testId(node.id), "A", 0, "s", parents);
    }
    return store;
}

std::vector<GraphRow> layOut(const std::vector<Node>& history)
{
    CommitStore store = storeOf(history);
    GraphLayout layout;
    layout.extend(store);
    std::vector<GraphRow> rows;
    for (std::size_t row = 0; row < store.size(); ++row)
        rows.push_back(layout.rowLanes(row, store));
    return rows;
}

GraphEdge passing(int lane, int colour) { return {lane, lane, colour}; }
GraphEdge intoNode(int lane, int colour) { return {lane, std::nullopt, colour}; }
GraphEdge outOfNode(int lane, int colour) { return {std::nullopt, lane, colour}; }

bool anyActive(const LaneState& state)
{
    return std::any_of(state.lanes.begin(), state.lanes.end(), [](const auto& lane) { return lane.active; });
}

} // namespace

TEST(GraphLayout, LinearHistoryKeepsOneLane)
{
    auto rows = layOut({{3, {2}}, {2, {1}}, {1, {}}});
    EXPECT_EQ(rows[0], (GraphRow {0, 1, 0, {outOfNode(0, 0)}}));
    EXPECT_EQ(rows[1], (GraphRow {0, 1, 0, {intoNode(0, 0), outOfNode(0, 0)}}));
    EXPECT_EQ(rows[2], (GraphRow {0, 1, 0, {intoNode(0, 0)}})); // the root ends the lane
}

TEST(GraphLayout, MergeOpensALaneThatMeetsAgain)
{
    // M merges B into A; both come from R.
    auto rows = layOut({{10, {11, 12}}, {11, {13}}, {12, {13}}, {13, {}}});
    EXPECT_EQ(rows[0], (GraphRow {0, 2, 0, {outOfNode(0, 0), outOfNode(1, 1)}})); // first parent first, new colour
    EXPECT_EQ(rows[1], (GraphRow {0, 2, 0, {intoNode(0, 0), passing(1, 1), outOfNode(0, 0)}}));
    EXPECT_EQ(rows[2], (GraphRow {1, 2, 1, {passing(0, 0), intoNode(1, 1), outOfNode(1, 1)}}));
    EXPECT_EQ(rows[3], (GraphRow {0, 2, 0, {intoNode(0, 0), intoNode(1, 1)}})); // the lower lane takes the node
}

TEST(GraphLayout, FreeLanesAreReused)
{
    // Tips 1 and 2 share parent 3; after 3 lane 1 is free again for tip 4.
    CommitStore store = storeOf({{1, {3}}, {2, {3}}, {3, {5}}, {4, {5}}, {5, {}}});
    GraphLayout layout;
    layout.extend(store);
    EXPECT_EQ(layout.rowLanes(1, store).nodeLane, 1);
    EXPECT_EQ(layout.rowLanes(2, store), (GraphRow {0, 2, 0, {intoNode(0, 0), intoNode(1, 1), outOfNode(0, 0)}}));
    const GraphRow& tip = layout.rowLanes(3, store);
    EXPECT_EQ(tip.nodeLane, 1);
    EXPECT_EQ(tip.edges, (std::vector<GraphEdge> {passing(0, 0), outOfNode(1, tip.colour)})); // nothing from above
}

TEST(GraphLayout, ColoursRotateAndRepeatOnlyWhenAllEightAreUsed)
{
    // Nine tips on separate lines, all open at once.
    std::vector<Node> history;
    for (std::uint32_t tip = 0; tip < 9; ++tip)
        history.push_back({100 + tip, {200 + tip}});
    for (std::uint32_t tip = 0; tip < 9; ++tip)
        history.push_back({200 + tip, {}});
    auto rows = layOut(history);
    for (int tip = 0; tip < 8; ++tip)
        EXPECT_EQ(rows[tip].colour, tip);
    EXPECT_EQ(rows[8].colour, 0); // every colour in use: the search start itself
    EXPECT_EQ(rows[8].laneCount, 9);

    // A new tip next to lane 0 gets colour 1, not the free colour 0 again.
    auto two = layOut({{1, {3}}, {3, {}}, {2, {4}}, {4, {}}});
    EXPECT_EQ(two[2].colour, 1);
}

// git's default order prints commits by date; when a child is dated before
// its parent (a skewed clock) and the parent is reachable another way, the
// parent comes first. The child must not leave a lane waiting for it.
TEST(GraphLayout, ParentPrintedBeforeItsChildLeavesNoLane)
{
    // X and C both have parent P; P was printed before C.
    auto rows = layOut({{1, {2}}, {2, {4}}, {3, {2}}, {4, {}}});
    EXPECT_EQ(rows[2].edges, (std::vector<GraphEdge> {passing(0, 0)})); // C: no line to its parent
    EXPECT_EQ(rows[3].laneCount, 1);                                  // nothing else stays open

    CommitStore store = storeOf({{1, {2}}, {2, {4}}, {3, {2}}, {4, {}}});
    GraphLayout layout;
    layout.extend(store);
    EXPECT_FALSE(anyActive(layout.laneState()));
}

class GraphLayoutGit : public vantor::testing::GitTest {
protected:
    CommitStore generated(const vantor::testing::HistoryShape& shape)
    {
        auto repo = sandbox.makeRepo("generated");
        vantor::testing::generateHistory(repo, shape);
        CommitStore store;
        store.append(ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), shape.commits));
        EXPECT_EQ(store.size(), shape.commits);
        return store;
    }
};

// Any row asked for in any order equals the row of one sequential pass, on a
// branchy history whose skewed dates make git print parents before children.
TEST_F(GraphLayoutGit, RowsInRandomOrderEqualOneSequentialPass)
{
    vantor::testing::HistoryShape shape;
    shape.commits = 5000;
    shape.branches = 9;
    shape.mergeChance = 0.05;
    shape.skewChance = 0.02;
    shape.tags = 30;
    CommitStore store = generated(shape);
    std::size_t printedEarly = 0;
    for (std::size_t row = 0; row < store.size(); ++row)
        printedEarly += store.recordAt(row).hasEarlierParent;
    ASSERT_GT(printedEarly, 0u) << "the generated history should print some parents before their children";

    LaneState sequential;
    std::vector<GraphRow> expected;
    GraphLayout layout;
    layout.extend(store);
    std::unordered_set<std::size_t> printed;
    for (std::size_t row = 0; row < store.size(); ++row) {
        std::vector<PartialSHA1> parents;
        for (const PartialSHA1& parent : store.parentsAt(row)) {
            auto parentRow = store.find(parent);
            if (!parentRow || *parentRow > row)
                parents.push_back(parent);
        }
        expected.push_back(sequential.layoutRow(store.recordAt(row).id, parents));
        // No lane ever waits for a commit that has already been printed.
        for (const auto& lane : sequential.lanes) {
            if (lane.active) {
                auto expectedRow = store.find(lane.id);
                ASSERT_TRUE(expectedRow && *expectedRow > row) << "row " << row;
            }
        }
    }
    EXPECT_FALSE(anyActive(sequential)) << "every lane ends at a root";
    EXPECT_EQ(layout.laneState(), sequential);

    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::size_t row;
        switch (random() % 3) {
        case 0: row = random() % store.size(); break;                              // anywhere
        case 1: row = std::min(store.size() - 1, std::size_t(i) * 7 % store.size()); break;
        default: row = std::min(store.size() - 1, std::size_t(random() % 1100) + i % 3000); break; // near the cursor
        }
        ASSERT_EQ(layout.rowLanes(row, store), expected[row]) << "row " << row;
    }
    for (std::size_t row = store.size(); row-- > 0;)
        ASSERT_EQ(layout.rowLanes(row, store), expected[row]) << "row " << row; // backwards, row by row
}

// The layout can follow a store that grows batch by batch.
TEST_F(GraphLayoutGit, ExtendingInBatchesEqualsOnePass)
{
    vantor::testing::HistoryShape shape;
    shape.commits = 3000;
    shape.branches = 5;
    shape.skewChance = 0.01;
    CommitStore whole = generated(shape);
    GraphLayout once;
    once.extend(whole);

    CommitStore growing;
    GraphLayout inBatches;
    auto batch = whole.exportRows(0, whole.size());
    std::size_t at = 0;
    for (std::size_t size : {1u, 1023u, 1u, 700u, 1000u, 275u}) {
        for (std::size_t i = at; i < at + size; ++i) {
            const auto& commit = batch.commits[i];
            growing.append(commit.id, commit.author, commit.authorTime, commit.subject, commit.parents);
        }
        at += size;
        inBatches.extend(growing);
    }
    ASSERT_EQ(growing.size(), whole.size());
    EXPECT_EQ(inBatches.checkpoints(), once.checkpoints());
    EXPECT_EQ(inBatches.laneState(), once.laneState());
}
