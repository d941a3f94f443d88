#include "desktop/history/commitStore.h"
#include "desktop/history/graphLayout.h"
#include "tests/support/gitTest.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/history/historyTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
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
    return std::any_of(state.lanes().begin(), state.lanes().end(), [](const auto& lane) { return lane.active; });
}

/**
 * Adds to `rows`, laid out without them, the lines up to parents printed
 * above their child, by the plain rule: in the order of the children's rows,
 * each line takes the lowest lane that no row from the parent's to the child's
 * draws in (an edge's end or a node; in the child's row its own node's lane is
 * free when no edge comes into it from above) and that no line placed before
 * takes in any of those rows, in the colour of the child's node.
 */
void drawEarlierParentLines(const CommitStore& store, std::vector<GraphRow>& rows)
{
    const std::vector<GraphRow> base = rows;
    struct Line {
        std::size_t parent, child;
        int lane;
    };
    std::vector<Line> lines;
    for (std::size_t child = 0; child < rows.size(); ++child) {
        for (const PartialSHA1& parent : store.parentsAt(child)) {
            const auto parentRow = store.find(parent);
            if (!parentRow || *parentRow > child)
                continue;
            std::set<int> busy;
            for (std::size_t row = *parentRow; row <= child; ++row) {
                if (row < child)
                    busy.insert(base[row].nodeLane);
                for (const GraphEdge& edge : base[row].edges) {
                    if (edge.upperLane)
                        busy.insert(*edge.upperLane);
                    if (edge.lowerLane && (row < child || *edge.lowerLane != base[row].nodeLane))
                        busy.insert(*edge.lowerLane);
                }
            }
            for (const Line& before : lines) {
                if (before.child >= *parentRow)
                    busy.insert(before.lane);
            }
            int lane = 0;
            while (busy.count(lane))
                ++lane;
            lines.push_back({*parentRow, child, lane});
            for (std::size_t row = *parentRow; row <= child; ++row) {
                rows[row].edges.push_back({row > *parentRow ? std::optional<std::int32_t>(lane) : std::nullopt,
                                           row < child ? std::optional<std::int32_t>(lane) : std::nullopt, base[child].colour});
                rows[row].laneCount = std::max(rows[row].laneCount, lane + 1);
            }
        }
    }
}

/** The edges of each row. */
template<typename Rows>
std::vector<std::vector<GraphEdge>> edgesOf(const Rows& rows)
{
    std::vector<std::vector<GraphEdge>> edges;
    for (const auto& row : rows)
        edges.push_back(row.edges);
    return edges;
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
// parent comes first. The child leaves no lane waiting for it, but a line
// still joins the two: from the parent's node down into a lane no row
// between draws in, into the child's node.
TEST(GraphLayout, ParentPrintedBeforeItsChildIsJoinedByALineUpToIt)
{
    // X and C both have parent P; P was printed before C, which opens lane 1.
    auto rows = layOut({{1, {2}}, {2, {4}}, {3, {2}}, {4, {}}});
    EXPECT_EQ(rows[1], (GraphRow {0, 2, 0, {intoNode(0, 0), outOfNode(0, 0), outOfNode(1, 1)}})); // P: down to C's lane
    EXPECT_EQ(rows[2], (GraphRow {1, 2, 1, {passing(0, 0), intoNode(1, 1)}}));                  // C: the line into its node
    EXPECT_EQ(rows[3], (GraphRow {0, 1, 0, {intoNode(0, 0)}}));                                 // nothing else stays open

    CommitStore store = storeOf({{1, {2}}, {2, {4}}, {3, {2}}, {4, {}}});
    GraphLayout layout;
    layout.extend(store);
    EXPECT_FALSE(anyActive(layout.laneState()));
}

// A line up to an earlier parent keeps clear of every lane the rows it
// crosses draw, and of the lines placed before it over the same rows.
TEST(GraphLayout, LinesUpToEarlierParentsTakeLanesTheRowsBetweenLeaveFree)
{
    // 1, 5 and 3 keep lanes 0 to 2 open down to 6; 3 is printed above both
    // its children 4 and 7. 4's line takes 4's own lane 3; 7 takes lane 3 too,
    // but 4 drew there since 3's row: 7's line goes in lane 4.
    auto rows = layOut({{1, {6}}, {5, {6}}, {3, {6}}, {4, {3}}, {7, {3}}, {6, {}}});
    EXPECT_EQ(rows[2], (GraphRow {2, 5, 2, {passing(0, 0), passing(1, 1), outOfNode(2, 2), outOfNode(3, 3), outOfNode(4, 4)}}));
    EXPECT_EQ(rows[3], (GraphRow {3, 5, 3, {passing(0, 0), passing(1, 1), passing(2, 2), intoNode(3, 3), passing(4, 4)}}));
    EXPECT_EQ(rows[4], (GraphRow {3, 5, 4, {passing(0, 0), passing(1, 1), passing(2, 2), intoNode(4, 4)}}));
    EXPECT_EQ(rows[5], (GraphRow {0, 3, 0, {intoNode(0, 0), intoNode(1, 1), intoNode(2, 2)}}));
}

class GraphLayoutGit : public vantor::testing::GitTest {
protected:
    CommitStore generated(const vantor::testing::HistoryShape& shape, std::string_view name = "generated")
    {
        auto repo = sandbox.makeRepo(name);
        vantor::testing::generateHistory(repo, shape);
        CommitStore store;
        store.append(ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, repo), shape.commits));
        EXPECT_EQ(store.size(), shape.commits);
        return store;
    }
};

// On repositories whose skewed commit dates make git print parents above
// their children, a line joins every commit to each of its parents, read from
// the rows' edges as the painter draws them: laid out by the stream's thread
// in batches, from the store, or alone as a page.
TEST_F(GraphLayoutGit, EveryCommitIsJoinedToEachParentWhenGitPrintsParentsAbove)
{
    auto small = sandbox.makeRepo("skewed");
    auto ids = vantor::testing::makeSkewedDatesHistory(sandbox, small);
    ASSERT_EQ(vantor::testing::gitLogIds(sandbox, small),
              (std::vector<std::string> {ids["Y"], ids["X"], ids["O"], ids["P"], ids["C"], ids["M"], ids["D"], ids["B"]}))
        << "git prints P above its children C and M";
    auto branchy = sandbox.makeRepo("branchy");
    vantor::testing::HistoryShape shape;
    shape.commits = 3000;
    shape.branches = 9;
    shape.mergeChance = 0.05;
    shape.skewChance = 0.02;
    vantor::testing::generateHistory(branchy, shape);

    struct Case {
        std::filesystem::path repo;
        std::size_t batch;
    };
    for (const Case& c : {Case {small, 3}, Case {branchy, 700}}) {
        SCOPED_TRACE(c.repo.filename().string());
        CommitStore store;
        store.append(ParsedCommitBatch(vantor::testing::gitHistoryLog(sandbox, c.repo), 8000));
        const auto expected = vantor::testing::childParentRows(vantor::testing::storeIds(store),
                                                               vantor::testing::gitParents(sandbox, c.repo));

        GraphLayout fromStore;
        fromStore.extend(store);
        GraphLayout::Stream stream;
        GraphLayout streamed;
        for (std::size_t first = 0; first < store.size(); first += c.batch)
            streamed.append(GraphLayout::extend(stream, store.exportRows(first, std::min(c.batch, store.size() - first))));
        std::vector<GraphRow> storeRows, streamedRows;
        for (std::size_t row = 0; row < store.size(); ++row) {
            storeRows.push_back(fromStore.rowLanes(row, store));
            streamedRows.push_back(streamed.rowLanes(row, store));
        }
        EXPECT_GT(fromStore.earlierParentLines().size(), 1u);
        EXPECT_EQ(vantor::testing::joinedRows(edgesOf(storeRows)), expected);
        EXPECT_EQ(vantor::testing::joinedRows(edgesOf(streamedRows)), expected);
        EXPECT_EQ(vantor::testing::joinedRows(edgesOf(GraphLayout::layOutAlone(store.exportRows(0, store.size())))), expected);
    }
}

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
        for (const auto& lane : sequential.lanes()) {
            if (lane.active) {
                auto expectedRow = store.find(lane.id);
                ASSERT_TRUE(expectedRow && *expectedRow > row) << "row " << row;
            }
        }
    }
    EXPECT_FALSE(anyActive(sequential)) << "every lane ends at a root";
    EXPECT_EQ(layout.laneState(), sequential);
    drawEarlierParentLines(store, expected);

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

namespace {

/**
 * The lane rules in their plainest form: every question answered by scanning
 * all lanes. The layout keeps indexes beside its lanes to answer them quickly;
 * this is what those indexes must agree with.
 */
struct PlainLanes {
    std::vector<vantor::desktop::LaneSlot> lanes;
    int nextColour = 0;

    int pickColour(std::size_t lane)
    {
        unsigned used = 0;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            if (lanes[i].active && i != lane)
                used |= 1u << lanes[i].colour;
        }
        int pick = nextColour;
        for (int k = 0; k < 8; ++k) {
            if (!(used & (1u << ((nextColour + k) % 8)))) {
                pick = (nextColour + k) % 8;
                break;
            }
        }
        nextColour = (pick + 1) % 8;
        return pick;
    }

    int lowestInactive(int except)
    {
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            if (!lanes[i].active && int(i) != except)
                return int(i);
        }
        lanes.push_back({});
        return int(lanes.size() - 1);
    }

    GraphRow layoutRow(const PartialSHA1& id, const std::vector<PartialSHA1>& parents)
    {
        std::vector<int> matches;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            if (lanes[i].active && lanes[i].id == id)
                matches.push_back(int(i));
        }
        GraphRow row;
        if (!matches.empty()) {
            row.nodeLane = matches[0];
        } else {
            row.nodeLane = lowestInactive(-1);
            lanes[row.nodeLane].colour = pickColour(row.nodeLane);
        }
        row.colour = lanes[row.nodeLane].colour;
        int highest = row.nodeLane;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            bool matched = std::find(matches.begin(), matches.end(), int(i)) != matches.end();
            if (matched || lanes[i].active) {
                row.edges.push_back({int(i), matched ? std::nullopt : std::optional<std::int32_t>(int(i)), lanes[i].colour});
                highest = std::max(highest, int(i));
            }
        }
        for (int lane : matches)
            lanes[lane].active = false;
        if (!parents.empty()) {
            lanes[row.nodeLane].id = parents[0];
            lanes[row.nodeLane].active = true;
            row.edges.push_back({std::nullopt, row.nodeLane, row.colour});
        }
        std::size_t nextMatch = 1;
        for (std::size_t p = 1; p < parents.size(); ++p) {
            int lane = -1;
            for (std::size_t i = 0; i < lanes.size() && lane < 0; ++i) {
                if (lanes[i].active && lanes[i].id == parents[p])
                    lane = int(i);
            }
            if (lane < 0) {
                while (lane < 0 && nextMatch < matches.size()) {
                    int candidate = matches[nextMatch++];
                    if (!lanes[candidate].active)
                        lane = candidate;
                }
                if (lane < 0)
                    lane = lowestInactive(row.nodeLane);
                lanes[lane].id = parents[p];
                lanes[lane].active = true;
                lanes[lane].colour = pickColour(lane);
            }
            row.edges.push_back({std::nullopt, lane, lanes[lane].colour});
            highest = std::max(highest, lane);
        }
        row.laneCount = highest + 1;
        return row;
    }
};

struct WideCase {
    const char* name;
    vantor::testing::HistoryShape shape;
};

vantor::testing::HistoryShape wideShape(std::size_t commits, std::size_t openTopics, double skew)
{
    vantor::testing::HistoryShape shape;
    shape.commits = commits;
    shape.openTopics = openTopics;
    shape.topicLength = 120;
    shape.topicForkAge = 400;
    shape.skewChance = skew;
    shape.tags = 50;
    return shape;
}

} // namespace

// The lanes of the stream's thread, the checkpoints they hand over and every
// row recomputed from them equal the plain scanning rules, on narrow and on
// wide histories (more lanes than one word of the free-lane bits).
TEST_F(GraphLayoutGit, StreamedCheckpointsAndRowsFollowThePlainRules)
{
    vantor::testing::HistoryShape branchy;
    branchy.commits = 3000;
    branchy.branches = 9;
    branchy.mergeChance = 0.05;
    branchy.skewChance = 0.02;
    const WideCase cases[] = {
        {"branchy", branchy},
        {"wide", wideShape(6000, 150, 0.01)},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CommitStore store = generated(c.shape, c.name);

        PlainLanes plain;
        std::vector<GraphRow> expected;
        std::size_t widest = 0;
        for (std::size_t row = 0; row < store.size(); ++row) {
            std::vector<PartialSHA1> parents;
            for (const PartialSHA1& parent : store.parentsAt(row)) {
                auto parentRow = store.find(parent);
                if (!parentRow || *parentRow > row)
                    parents.push_back(parent);
            }
            expected.push_back(plain.layoutRow(store.recordAt(row).id, parents));
            widest = std::max<std::size_t>(widest, expected.back().laneCount);
        }
        if (std::string_view(c.name) == "wide") {
            ASSERT_GT(widest, 100u) << "the wide shape should open more lanes than one word of bits";
        }
        drawEarlierParentLines(store, expected);

        // The stream's side, in uneven batches, as the loader cuts them.
        GraphLayout::Stream stream;
        GraphLayout streamed;
        auto all = store.exportRows(0, store.size());
        std::size_t at = 0;
        for (std::size_t size : {1u, 700u, 4095u, 3u, 9000u}) {
            std::string text;
            std::size_t end = std::min(all.commits.size(), at + size);
            ParsedCommitBatch batch;
            batch.commits.reserve(end - at);
            for (; at < end; ++at) {
                auto& commit = all.commits[at];
                batch.commits.push_back({commit.id, commit.authorTime, commit.author, commit.subject, commit.parents});
            }
            streamed.append(GraphLayout::extend(stream, batch));
        }
        ASSERT_EQ(at, store.size());
        GraphLayout local;
        local.extend(store);
        EXPECT_EQ(streamed.checkpoints(), local.checkpoints());
        EXPECT_EQ(stream.lanes, local.laneState());
        EXPECT_EQ(streamed.earlierParentLines(), local.earlierParentLines());
        EXPECT_FALSE(local.earlierParentLines().empty()) << "the skewed dates should print parents above their children";

        std::mt19937 random(5);
        for (int i = 0; i < 2000; ++i) {
            std::size_t row = random() % store.size();
            ASSERT_EQ(streamed.rowLanes(row, store), expected[row]) << "row " << row;
        }
        for (std::size_t row = 0; row < store.size(); ++row)
            ASSERT_EQ(streamed.rowLanes(row, store), expected[row]) << "row " << row; // scrolling down
    }
}

// A batch that repeats a commit already laid out (a spliced history can list
// one twice) lays it out once, as the store keeps it once.
TEST(GraphLayout, ACommitDeliveredTwiceTakesOneRow)
{
    auto batchOf = [](std::vector<Node> nodes) {
        ParsedCommitBatch batch;
        for (const Node& node : nodes) {
            std::vector<PartialSHA1> parents;
            for (std::uint32_t parent : node.parents)
                parents.push_back(testId(parent));
            batch.commits.push_back({testId(node.id), 0, "A", "s", parents});
        }
        return batch;
    };
    GraphLayout::Stream stream;
    GraphLayout::extend(stream, batchOf({{1, {2}}, {2, {3}}}));
    GraphLayout::extend(stream, batchOf({{2, {3}}, {3, {}}}));
    EXPECT_EQ(stream.nextRow, 3u);
    EXPECT_EQ(stream.lanes.activeCount(), 0u);
}

// Random graphs stress what real histories seldom show: a commit expected by
// several lanes at once, duplicate and many parents, hundreds of lanes, and a
// state carried on after a round trip through its compact snapshot.
TEST(GraphLayout, IndexedLanesFollowThePlainRulesOnRandomGraphs)
{
    std::mt19937 random(3);
    for (int graph = 0; graph < 20; ++graph) {
        SCOPED_TRACE(graph);
        const std::uint32_t commits = 600;
        const std::uint32_t reach = graph % 2 ? 400 : 12; // far parents keep hundreds of lanes open
        PlainLanes plain;
        LaneState lanes;
        for (std::uint32_t row = 0; row < commits; ++row) {
            std::vector<PartialSHA1> parents;
            std::uint32_t count = random() % 10 == 0 ? 0 : 1 + (random() % 6 == 0 ? random() % 4 : 0);
            for (std::uint32_t p = 0; p < count && row + 1 < commits; ++p) {
                std::uint32_t parent = row + 1 + random() % std::min(reach, commits - row - 1);
                parents.push_back(testId(parent));
                if (random() % 15 == 0)
                    parents.push_back(testId(parent)); // the same parent twice
            }
            ASSERT_EQ(lanes.layoutRow(testId(row), parents), plain.layoutRow(testId(row), parents)) << "row " << row;
            if (row % 37 == 0) {
                LaneState restored;
                restored.restore(lanes.snapshot());
                ASSERT_EQ(restored, lanes);
                lanes = std::move(restored);
            }
        }
    }
}

// A cursor is restored again and again, from checkpoints of any width, over
// whatever lanes it held before: it must become the snapshot's state exactly,
// as a state restored afresh does, and go on laying out the same rows.
TEST(GraphLayout, AStateRestoredOverOtherLanesEqualsOneRestoredAfresh)
{
    std::mt19937 random(5);
    const std::uint32_t commits = 700;
    std::vector<std::vector<PartialSHA1>> parentsOf(commits);
    std::vector<vantor::desktop::LaneSnapshot> snapshots; // before each row
    LaneState lanes;
    for (std::uint32_t row = 0; row < commits; ++row) {
        const std::uint32_t reach = (row / 100) % 2 ? 300 : 6; // wide stretches and narrow ones
        std::uint32_t count = random() % 10 == 0 ? 0 : 1 + (random() % 5 == 0 ? random() % 3 : 0);
        for (std::uint32_t p = 0; p < count && row + 1 < commits; ++p)
            parentsOf[row].push_back(testId(row + 1 + random() % std::min(reach, commits - row - 1)));
        snapshots.push_back(lanes.snapshot());
        lanes.advance(testId(row), parentsOf[row]);
    }
    LaneState reused;
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t row = random() % (commits - 10);
        SCOPED_TRACE(row);
        reused.restore(snapshots[row]);
        LaneState fresh;
        fresh.restore(snapshots[row]);
        ASSERT_EQ(reused, fresh);
        ASSERT_EQ(reused.activeCount(), fresh.activeCount());
        ASSERT_EQ(reused.snapshot(), snapshots[row]);
        for (std::uint32_t next = row; next < row + 10; ++next)
            ASSERT_EQ(reused.layoutRow(testId(next), parentsOf[next]), fresh.layoutRow(testId(next), parentsOf[next]));
    }
}

// A snapshot keeps, for each lane whose origin its steps were told, where
// the lane's id lies among the store's parent ids instead of the id:
// restoring it with those ids gives the same lanes back, also when some steps
// left parents out (printed above the row) or were told nothing.
TEST(GraphLayout, SnapshotsReferToTheParentIdsTheirLanesCameFrom)
{
    std::mt19937 random(7);
    const std::uint32_t commits = 800;
    std::vector<PartialSHA1> parentIds; // every row's parents, one row after another, as the store keeps them
    LaneState lanes;
    PlainLanes plain;
    std::size_t referencedSeen = 0;
    std::size_t heldSeen = 0;
    for (std::uint32_t row = 0; row < commits; ++row) {
        const std::size_t first = parentIds.size();
        std::uint32_t count = random() % 12 == 0 ? 0 : 1 + (random() % 4 == 0 ? random() % 3 : 0);
        for (std::uint32_t p = 0; p < count && row + 1 < commits; ++p)
            parentIds.push_back(testId(row + 1 + random() % std::min(300u, commits - row - 1)));
        // Some steps draw a part of the row's parents, some are told nothing.
        std::vector<PartialSHA1> drawn;
        std::vector<std::uint8_t> indices;
        for (std::size_t p = 0; first + p < parentIds.size(); ++p) {
            if (p == 0 || random() % 3 != 0) {
                drawn.push_back(parentIds[first + p]);
                indices.push_back(static_cast<std::uint8_t>(p));
            }
        }
        vantor::desktop::RowParents origin {first, indices};
        lanes.advance(testId(row), drawn, row % 9 == 4 ? nullptr : &origin);
        plain.layoutRow(testId(row), drawn);

        if (row % 23 == 0) {
            auto snapshot = lanes.snapshot();
            referencedSeen += snapshot.referenced.size();
            heldSeen += snapshot.held.size();
            EXPECT_EQ(snapshot.referenced.size() + snapshot.held.size(), lanes.activeCount());
            LaneState restored;
            restored.restore(snapshot, [&](vantor::desktop::ParentSlot slot) { return parentIds.at(slot); });
            ASSERT_EQ(restored, lanes) << "row " << row;
            EXPECT_EQ(restored.snapshot(), snapshot) << "row " << row; // the origins come back too
            lanes = std::move(restored);
        }
    }
    EXPECT_GT(referencedSeen, 1000u) << "the random graph should keep hundreds of lanes open";
    EXPECT_GT(heldSeen, 0u);
    for (std::size_t i = 0; i < plain.lanes.size(); ++i) {
        if (plain.lanes[i].active) {
            EXPECT_EQ(lanes.lanes()[i].id, plain.lanes[i].id);
        }
    }
}
