/*
 * Checks how the commit pager finds rows by id, binds and recycles row widgets, follows the
 * table's columns and answers searches, using small repositories made for each test. A test opens
 * a repository, then reads the pager directly or through the fake table's widgets. An asynchronous
 * search scans on a worker and its answer comes back through the UI queue, which the test itself
 * runs, so no answer can arrive until the test waits for one. The last two tests hold the scan
 * back to fix whether it ends before or after the new rows arrive, and expect silence both ways.
 */
#include "tests/desktop/history/pager/pagerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

using vantor::desktop::SearchResult;
using vantor::testing::PagerTest;
using vantor::testing::RecordingRowWidget;

namespace {

class CommitPagerRows : public PagerTest {};

} // namespace

TEST_F(CommitPagerRows, NothingBeforeTheFirstReset)
{
    EXPECT_EQ(pager->rowCount(), 0u);
    EXPECT_FALSE(pager->isRowAvailable(0));
    EXPECT_FALSE(pager->commitAt(0));
    EXPECT_FALSE(pager->commitIdAt(0));
    EXPECT_FALSE(pager->laneCountAt(0));
    // A well-formed id of 40 digits, so it is the lack of rows that makes the lookup fail, not the
    // form of the id.
    EXPECT_FALSE(pager->rowOf("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_TRUE(pager->searchCommits("a", 10).empty());
}

TEST_F(CommitPagerRows, FindsRowsAndChildrenById)
{
    auto repo = sandbox.makeRepo("repo");
    auto ids = sandbox.makeCommits(repo, 3);
    // Branching from the root gives it two children, commit 2 and the side tip, which the child
    // lookup below has to choose between.
    sandbox.git(repo, {"checkout", "-q", "-b", "side", ids[0]});
    sandbox.commitFile(repo, "side", "1", "second child of the root");
    open(repo);
    // rows: side tip, commit 3, commit 2, commit 1
    std::string upper = ids[1];
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(pager->rowOf(ids[1]), 2u);
    EXPECT_EQ(pager->rowOf(upper), 2u);
    // Ids of 39 and 41 digits are both refused: a lookup takes a whole id, neither a part of one
    // nor one with more behind it.
    EXPECT_FALSE(pager->rowOf(ids[1].substr(1)));
    EXPECT_FALSE(pager->rowOf(ids[1] + "0"));
    EXPECT_EQ(pager->childRowOf(ids[1]), 1u);
    // The root is row 3 and its children are rows 0 and 2; row 2 is the one expected.
    EXPECT_EQ(pager->childRowOf(ids[0]), 2u) << "the nearer of two children";
    EXPECT_FALSE(pager->childRowOf(sandbox.revParse(repo, "side")));
    EXPECT_FALSE(pager->childRowOf("not an id"));
}

TEST_F(CommitPagerRows, RecycledWidgetsNeverShowAStaleRow)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 30);
    makePager(5);
    open(repo);
    EXPECT_EQ(table->widgetsMade(), 5u) << "widgets only for the visible rows";
    RecordingRowWidget* first = table->widgetAt(0);
    ASSERT_TRUE(first && first->commit);
    // Rows 20 to 24 come into view, all within the 30 commits, so each reused widget must have
    // been given a new commit.
    table->scrollTo(20);
    EXPECT_EQ(table->widgetsMade(), 5u) << "scrolling reuses the released widgets";
    for (std::size_t row = 20; row < 25; ++row) {
        RecordingRowWidget* widget = table->widgetAt(row);
        ASSERT_TRUE(widget && widget->commit);
        EXPECT_EQ(widget->rowIndex, row);
        // The length is passed explicitly, so the comparison does not depend on a terminator after
        // the 40 digits.
        EXPECT_EQ(std::string(widget->commit->id.data(), 40), *pager->commitIdAt(row));
    }
    // A released widget holds no commit until it is bound again.
    RecordingRowWidget probe({}, {});
    // Bound and released by hand, outside the table, so that the state between the two calls can
    // be seen.
    pager->bindRow(probe, 3);
    ASSERT_TRUE(probe.commit);
    pager->releaseRow(probe, 3);
    EXPECT_FALSE(probe.commit);
}

TEST_F(CommitPagerRows, ColumnWidthsFollowTheTable)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3);
    open(repo);
    EXPECT_EQ(table->widgetAt(0)->widths, (std::vector<int> {80, 300, 120, 100}));

    // Editing the list alone tells the pager nothing; the signal after both edits does, and the
    // two together cost one relayout.
    table->columnList[1].width = 250;
    table->columnList.push_back({"Extra", 40});
    table->columnsChanged.emit();
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(table->widgetAt(row)->widths, (std::vector<int> {80, 250, 120, 100, 40}));
    EXPECT_EQ(table->widgetAt(0)->relayouts, 1);
    pager->rowCount();
    RecordingRowWidget probe({}, {});
    pager->bindRow(probe, 0);
    EXPECT_EQ(probe.widths, (std::vector<int> {80, 250, 120, 100, 40})) << "new bindings get the new widths";

    table->columnList.resize(2);
    table->columnsChanged.emit();
    EXPECT_EQ(table->widgetAt(0)->widths, (std::vector<int> {80, 250}));

    // The type is spelled out because a bare nullptr gives the template nothing to deduce it from.
    // Were the pager still connected, the signal below would turn the widths into 10 and 250.
    pager->setView<vantor::testing::FakeTable>(nullptr);
    table->columnList[0].width = 10;
    table->columnsChanged.emit();
    EXPECT_EQ(table->widgetAt(0)->widths, (std::vector<int> {80, 250})) << "the old view no longer reaches the pager";
}

TEST_F(CommitPagerRows, SearchesOnAWorkerAndAnswersOnTheUiThread)
{
    auto repo = sandbox.makeRepo("repo");
    // The needles are the older commits, so they lie below the five hay rows; the limit of 3 must
    // count matches, not rows read, and the newest match, "needle 5", comes first.
    sandbox.makeCommits(repo, 5, "needle");
    sandbox.makeCommits(repo, 5, "hay");
    open(repo);
    std::optional<std::vector<SearchResult>> results;
    // A default id equals that of no running thread, so the check below cannot pass unless the
    // callback has set it.
    std::thread::id answeredOn;
    pager->searchCommitsAsync("NEEDLE", 3, [&](std::vector<SearchResult> found) {
        results = std::move(found);
        answeredOn = std::this_thread::get_id();
    });
    EXPECT_FALSE(results);
    ASSERT_TRUE(runUntil([&] { return results.has_value(); }));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    ASSERT_EQ(results->size(), 3u);
    EXPECT_EQ((*results)[0].title, "needle 5");
    EXPECT_EQ(*results, pager->searchCommits("NEEDLE", 3));
}

// Typing asks for one query after another, and a growing history asks for
// the same one again and again: one scan runs at a time, only the latest
// request waits for it, and a scan for replaced text is never answered.
TEST_F(CommitPagerRows, SearchesOneAtATimeAndAnswersOnlyWhatIsStillAsked)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3, "alpha");
    sandbox.makeCommits(repo, 3, "beta");
    open(repo);
    struct Case {
        const char* name;
        std::vector<std::string> queries; // asked one right after another
        std::vector<std::string> answered; // in the order the answers came
    };
    // With five asks for "alpha", the first is scanned at once, the second waits, and the third,
    // fourth and fifth each replace the one waiting: two answers. In the last case "alpha"
    // replaces the running "beta", so asking for "beta" again brings one answer, not two.
    const Case cases[] = {
        { "each query replaces the one before", { "alpha", "beta", "alpha 2" }, { "alpha 2" } },
        { "the same query again waits for the running scan", { "beta", "beta" }, { "beta", "beta" } },
        { "many asks for one query: the running scan and the last", { "alpha", "alpha", "alpha", "alpha", "alpha" },
          { "alpha", "alpha" } },
        { "back to the running query after another", { "beta", "alpha", "beta" }, { "beta" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> answered;
        std::vector<std::vector<SearchResult>> results;
        for (const std::string& query : c.queries) {
            // The answers write to locals of this round, so the round must not end before the
            // search does.
            pager->searchCommitsAsync(query, 10, [&answered, &results, query](std::vector<SearchResult> found) {
                answered.push_back(query);
                results.push_back(std::move(found));
            });
        }
        EXPECT_TRUE(answered.empty()) << "never from inside the call";
        // Waits for the searching to end rather than for a number of answers, which would stop
        // before one too many could show up.
        ASSERT_TRUE(runUntil([&] { return !pager->isSearching(); }));
        EXPECT_EQ(answered, c.answered);
        for (std::size_t i = 0; i < answered.size(); ++i)
            EXPECT_EQ(results[i], pager->searchCommits(answered[i], 10)) << answered[i] << " searched whole";
    }
}

TEST_F(CommitPagerRows, ASearchRunningWhenThePagerGoesIsNeverAnswered)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3, "alpha");
    open(repo);
    bool answered = false;
    pager->searchCommitsAsync("alpha", 10, [&](std::vector<SearchResult>) { answered = true; });
    pager.reset();
    // An answer that must not come gives no event to wait for, so a fixed number of turns gives a
    // late one its chance to arrive.
    for (int i = 0; i < 50; ++i)
        runUntil([] { return true; });
    EXPECT_FALSE(answered);
}

namespace {

/** The next piece of background work can be held, to run when the test says. */
class CommitPagerHeldWork : public PagerTest {
protected:
    // Members of this class are destroyed before those of PagerTest. Without the resets here, the
    // pager would outlive the held queue and the context its work may still refer to.
    ~CommitPagerHeldWork() override
    {
        pager.reset(); // before the held queue goes
        table.reset();
    }

    boost::asio::any_io_executor workerExecutor() override
    {
        // Reads and clears the flag in one step, so a single request is held and those after it
        // run as usual. Whatever asks for a worker next takes the hold, so tests set the flag
        // right before the search.
        if (std::exchange(holdNext, false))
            return heldContext.executor();
        return PagerTest::workerExecutor();
    }

    bool holdNext = false;
    vantor::testing::TestQueue held;
    // Declared after the queue it posts to, so it is destroyed before it.
    vantor::UiExecutionContext heldContext {[this](std::function<void()> work) { held.post(std::move(work)); }};
};

} // namespace

// A search that was scanning when the history was thrown away read rows that
// now name other commits: it is never answered, and the next one reads the
// new history.
TEST_F(CommitPagerHeldWork, ASearchOfAHistoryThrownAwayIsNeverAnswered)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3, "alpha");
    auto other = sandbox.makeRepo("other");
    sandbox.makeCommits(other, 2, "beta");
    struct Case {
        const char* name;
        std::function<void()> replaceHistory;
    };
    const Case cases[] = {
        { "another repository streamed", [&] { pager->resetAndRestream(other, "--all"); } },
        { "the same one streamed again", [&] { pager->resetAndRestream(repo, "--all"); } },
        { "replaced after HEAD moved",
          [&] {
              // Read before the commit moves HEAD, since the update needs both the old and the new
              // one.
              std::string head = sandbox.headId(repo);
              sandbox.commitFile(repo, "alpha", "new", "alpha new");
              pager->updateFrom(head, sandbox.headId(repo));
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(repo);
        bool answered = false;
        holdNext = true;
        pager->searchCommitsAsync("alpha", 10, [&](std::vector<SearchResult>) { answered = true; });
        ASSERT_FALSE(holdNext) << "the search went to the held worker";
        c.replaceHistory();
        // The new history is in completely before the old scan is let run, so that scan ends last,
        // when its answer could do the most harm.
        ASSERT_TRUE(settle());
        held.drain(); // the scan of the old rows, which posts its answer
        // An idle search is not enough: an answer already posted may still sit in the UI queue, so
        // that has to be empty too.
        ASSERT_TRUE(runUntil([&] { return !pager->isSearching() && ui.size() == 0; }));
        EXPECT_FALSE(answered);

        std::optional<std::vector<SearchResult>> again;
        pager->searchCommitsAsync("alpha", 10, [&](std::vector<SearchResult> found) { again = std::move(found); });
        ASSERT_TRUE(runUntil([&] { return again.has_value(); }));
        EXPECT_EQ(*again, pager->searchCommits("alpha", 10)) << "the search after it reads the new rows";
    }
}

// A request waiting behind a running scan when the history is reset was
// asked of the history thrown away: the reset drops it with the scan, so it
// is never answered from the new history before that has its rows.
TEST_F(CommitPagerHeldWork, ASearchWaitingBehindAScanIsDroppedByAReset)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3, "alpha");
    auto other = sandbox.makeRepo("other");
    // 40 matches here against 3 in the first repository, both under the limit of 100, so the count
    // alone tells which history a search read.
    sandbox.makeCommits(other, 40, "alpha");
    sandbox.makeCommits(other, 5, "beta");
    struct Case {
        const char* name;
        std::filesystem::path streamed;
        std::size_t matches;
    };
    const Case cases[] = {
        { "another repository streamed", other, 40 },
        { "the same one streamed again", repo, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(repo);
        std::vector<std::string> answered;
        holdNext = true;
        pager->searchCommitsAsync("alpha", 100, [&](std::vector<SearchResult>) { answered.push_back("running"); });
        ASSERT_FALSE(holdNext) << "the search went to the held worker";
        // The same text as the running scan, so without the reset both requests would be answered;
        // a different text would have silenced the first by itself.
        pager->searchCommitsAsync("alpha", 100, [&](std::vector<SearchResult>) { answered.push_back("waiting"); });
        pager->resetAndRestream(c.streamed, "--all");
        // No UI turn has run since the reset. If the waiting request had survived, the end of this
        // scan would start it on a history that has no rows yet.
        held.drain(); // the scan of the old rows ends before the new rows come
        ASSERT_TRUE(runUntil([&] { return !pager->isSearching() && ui.size() == 0; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(answered, std::vector<std::string>()) << "neither the scan nor the request behind it";

        std::optional<std::vector<SearchResult>> again;
        pager->searchCommitsAsync("alpha", 100, [&](std::vector<SearchResult> found) { again = std::move(found); });
        ASSERT_TRUE(runUntil([&] { return again.has_value(); }));
        // Checked against a known number as well, because two searches of the same incomplete rows
        // would agree with each other.
        EXPECT_EQ(again->size(), c.matches);
        EXPECT_EQ(*again, pager->searchCommits("alpha", 100)) << "the search after it reads the new rows";
    }
}
