// The history page inside the real main window on the offscreen backend,
// against real repositories: rows with lanes and badges, the details of a
// selected commit with its files and patches, navigation, ref search, the
// context menu and the rebase plan; pictures of the page, light and dark.

#include "tests/desktop/mainWindow/mainWindowFixture.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/history/historyTestSupport.h"
#include "tests/support/lateGit.h"

#include "common/isolatedName.h"
#include "common/searchPath.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/historyPage/historyLabels.h"
#include "desktop/historyPage/lazyColumn.h"
#include "desktop/historyPage/selectableMultilineText.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/sidebar/sidebarController.h"
#include "diff/diffViewerWidget.h"
#include "glimra/gfx/glyphCache.h"
#include "glimra/gfx/prerenderedGlyphs.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/windowImpl.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/label.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textField.h"
#include "desktop/kit/searchBox.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "tests/support/chineseText.h"
#include "tests/support/diffChangeShown.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/paintedInk.h"
#include "tests/support/process.h"
#include "tests/support/shareHoldWatchdog.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scriptText.h"
#include "tests/support/tabbedSource.h"
#include "tests/support/widgetSearch.h"

#include <sys/stat.h>

#include <cmath>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <thread>

using vantor::desktop::CommitRowWidget;
using vantor::desktop::HistoryPage;
using vantor::desktop::RebasePlan;
namespace fs = std::filesystem;

using vantor::testing::allWidgets;

namespace {

/** Every text shown by labels, text fields and buttons under `root`, in tree order. */
std::vector<std::string> texts(glimra::ui::Widget* root)
{
    std::vector<std::string> out;
    for (auto* label : allWidgets<glimra::ui::Label>(root))
        out.push_back(label->text());
    for (auto* field : allWidgets<glimra::ui::TextField>(root))
        out.push_back(field->text());
    for (auto* button : allWidgets<glimra::ui::PushButton>(root))
        out.push_back(button->text());
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A small history: main with a merged topic branch, a tag on an older commit,
// and a commit that changes two files.
//
//   * merge (HEAD -> main)
//   |\    (topic merged)
//   | * topic two (topic)
//   | * topic one
//   * | main three
//   |/
//   * two files (tag v1.0)
//   * root
class HistoryPageTest : public vantor::test::MainWindowFixture {
protected:
    void makeHistory(const std::string& name = "project")
    {
        repo = sandbox.makeRepo(name);
        root = sandbox.commitFile(repo, "README.md", "hello\n", "root");
        sandbox.writeFile(repo, "src/app.cpp", "int main()\n{\n    return 0;\n}\n");
        sandbox.writeFile(repo, "README.md", "hello\nworld\n");
        twoFiles = sandbox.commitAll(repo, "two files\n\nThe body explains\nwhy both changed.");
        sandbox.git(repo, { "tag", "v1.0" });
        sandbox.branch(repo, "topic");
        mainThree = sandbox.commitFile(repo, "main.txt", "three\n", "main three");
        sandbox.checkout(repo, "topic");
        topicOne = sandbox.commitFile(repo, "topic.txt", "one\n", "topic one");
        topicTwo = sandbox.commitFile(repo, "topic.txt", "one\ntwo\n", "topic two");
        sandbox.checkout(repo, "main");
        sandbox.git(repo, { "merge", "--no-ff", "-m", "merge", "topic" });
        merge = sandbox.headId(repo);
    }

    /**
     * A fast-import record of one commit on `ref` writing `file` ("x"), dated
     * as the sandbox's next git run would date it; its parent is `from`, or
     * the ref's last commit of the same import when `from` is empty.
     */
    std::string importedCommit(const std::string& ref, const std::string& from, const std::string& message, const std::string& file)
    {
        const std::string text = message + "\n";
        const std::string signature = "Vantor Test <test@vantor.invalid> " + std::to_string(sandbox.clock()) + " +0000\n";
        sandbox.setClock(sandbox.clock() + 60); // as a git run of the sandbox moves it
        return "commit " + ref + "\nauthor " + signature + "committer " + signature + "data " + std::to_string(text.size())
            + "\n" + text + (from.empty() ? "" : "from " + from + "\n") + "M 100644 inline " + file + "\ndata 2\nx\n\n";
    }
    /**
     * Imports `stream` and checks out `branch`, index and files too. One
     * fast-import for what a git run each would make: a busy machine spent
     * most of a test making its commits.
     */
    void importAndCheckOut(const fs::path& into, const std::string& stream, const std::string& branch)
    {
        const auto imported = vantor::testing::runProcess({ "git", "-C", into.string(), "fast-import", "--quiet", "--force" }, {}, {}, stream);
        if (imported.exitCode != 0)
            throw std::runtime_error("git fast-import failed: " + imported.err);
        sandbox.git(into, { "checkout", "-q", "-f", branch });
    }

    /**
     * A root on main and `topics` branches topic0… forked from it, each with
     * one commit of its own, newer one after the other; HEAD on the last.
     */
    void makeOpenTopics(const std::string& name, int topics)
    {
        repo = sandbox.makeRepo(name);
        root = sandbox.commitFile(repo, "base.txt", "base\n", "root");
        if (topics == 0)
            return;
        std::string stream;
        for (int i = 0; i < topics; ++i)
            stream += importedCommit("refs/heads/topic" + std::to_string(i), root, "topic " + std::to_string(i), "t" + std::to_string(i) + ".txt");
        importAndCheckOut(repo, stream, "topic" + std::to_string(topics - 1));
    }

    /**
     * `name`: a root and `lineCommits` more on main, then `topics` branches
     * topic0… forked from main's top, a commit each; HEAD on the last topic.
     */
    fs::path makeLineUnderTopics(const std::string& name, int lineCommits, int topics)
    {
        const fs::path made = sandbox.makeRepo(name);
        const std::string base = sandbox.commitFile(made, "base.txt", "base\n", "root");
        std::string stream;
        for (int i = 0; i < lineCommits; ++i)
            stream += importedCommit("refs/heads/main", i == 0 ? base : "", "main " + std::to_string(i + 1), "main.txt");
        for (int i = 0; i < topics; ++i)
            stream += importedCommit("refs/heads/topic" + std::to_string(i), "refs/heads/main", "topic " + std::to_string(i),
                "t" + std::to_string(i) + ".txt");
        importAndCheckOut(made, stream, "topic" + std::to_string(topics - 1));
        return made;
    }

    HistoryPage* page() { return window->pages().historyPage; }
    /** Whether the whole history is streamed into the table and a row is picked. */
    bool historyListed()
    {
        return page()->commitPager() && page()->commitPager()->isStreamComplete() && page()->historyTable()
            && page()->historyTable()->currentRow();
    }

    /** Opens the repository and waits until the history is streamed and HEAD's details are shown. */
    void open()
    {
        // A fresh load changes the snapshot six times: the load itself, then
        // status, tags, stash count, git version and HEAD's details.
        int snapshots = 0;
        glimra::ui::ScopedConnection counting = page()->snapshotChanged.connect([&] { ++snapshots; });
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] {
            return historyListed() && page()->snapshot().detail.hash == merge && !page()->snapshot().detail.files.empty()
                && snapshots == 6;
        })) << "the page never settled";
    }

    /** What the frame that first painted the rows of an opening rendered itself, and what came before it. */
    struct FirstRowsFrame {
        std::optional<bool> keptBeforeTheFrame; // what the caller asked in that turn, before the frame painted
        std::optional<std::size_t> renderedByTheFrame;
        std::size_t complexLayoutsByTheFrame = 0; // texts it laid out by the bidi algorithm and shaping
        // The snapshot changed in that turn: HEAD's details and the refs the
        // sidebar lists, which the frame draws too, came with the rows.
        bool snapshotInTheFrame = false;
        std::size_t renderedBefore = 0;
    };
    /**
     * Opens the repository and turns the loop a turn at a time until a frame
     * paints the rows `shown()` waits for (by default the table's first
     * rows), however long rows wait for what workers render ahead; in each
     * turn that the pager has rows, `kept()` is asked before the frame paints.
     */
    FirstRowsFrame openAndPaintUntilTheRowsShow(const std::function<bool()>& kept, std::function<bool()> shown = {})
    {
        // However busy the machine is, the rows wait for what they draw: the
        // glyphs workers render, and the names of the refs, whose badges they
        // render too. Rows that stopped waiting for the names would meet them
        // in the turn that paints them, with no warm-up of their badges.
        page()->setFirstRowsWarmupWait(std::chrono::minutes(1));
        page()->setFirstRowsLabelWait(std::chrono::minutes(1));
        if (!shown) {
            shown = [&] {
                auto* table = page()->historyTable();
                const auto range = table ? table->visibleRange() : std::nullopt;
                auto* row = range ? dynamic_cast<CommitRowWidget*>(table->rowWidget(range->first)) : nullptr;
                return row && row->commit();
            };
        }
        int snapshots = 0;
        glimra::ui::ScopedConnection counting = page()->snapshotChanged.connect([&] { ++snapshots; });
        FirstRowsFrame frame;
        if (!window->openRepository(repo).has_value())
            return frame;
        auto& platform = app.platform();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!frame.renderedByTheFrame && std::chrono::steady_clock::now() < deadline) {
            const int snapshotsBefore = snapshots;
            platform.drainPosts();
            std::optional<bool> keptNow;
            if (page()->commitPager() && page()->commitPager()->rowCount() > 0)
                keptNow = kept();
            const std::size_t before = glimra::gfx::glyphsRenderedByDrawsOnThisThread();
            const std::size_t layoutsBefore = glimra::ui::complexLayoutCount();
            for (glimra::ui::Window::Impl* native : std::vector(platform.nativeWindows()))
                native->paintPending();
            const std::size_t rendered = glimra::gfx::glyphsRenderedByDrawsOnThisThread() - before;
            if (shown()) {
                frame.keptBeforeTheFrame = keptNow;
                frame.renderedByTheFrame = rendered;
                frame.complexLayoutsByTheFrame = glimra::ui::complexLayoutCount() - layoutsBefore;
                frame.snapshotInTheFrame = snapshots != snapshotsBefore;
            } else {
                frame.renderedBefore += rendered;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frame;
    }

    /**
     * That the rows' glyphs were in the cache when the frame that first
     * painted them began, and that it rendered none itself, where the
     * snapshot did not change in that turn too (HEAD's details and the
     * sidebar's refs draw texts of their own).
     */
    static void expectTheRowsToFindTheirGlyphsRendered(const FirstRowsFrame& frame)
    {
        ASSERT_TRUE(frame.renderedByTheFrame.has_value()) << "the rows never came";
        ASSERT_TRUE(frame.keptBeforeTheFrame.has_value()) << "the rows were painted before the pager had them";
        EXPECT_TRUE(*frame.keptBeforeTheFrame) << "the glyphs of the rows were ready before them";
        if (!frame.snapshotInTheFrame) {
            EXPECT_EQ(*frame.renderedByTheFrame, 0u) << frame.renderedBefore << " glyphs were rendered by the frames before";
        }
    }

    /** The row of a commit the pager holds: a commit it lacks fails the test with an exception, never a wild read. */
    std::size_t rowOf(const std::string& id)
    {
        if (!page()->commitPager())
            throw std::runtime_error("no history is loaded");
        return page()->commitPager()->rowOf(id).value();
    }
    std::string currentId()
    {
        auto row = page()->historyTable()->currentRow();
        return row ? page()->commitPager()->commitIdAt(*row).value_or("") : "";
    }
    /** The page's answer to a search, once a worker has searched the commits. */
    std::vector<vantor::desktop::SearchResult> search(const std::string& query)
    {
        std::optional<std::vector<vantor::desktop::SearchResult>> answer;
        page()->searchRefs(query, [&](std::vector<vantor::desktop::SearchResult> results) { answer = std::move(results); });
        EXPECT_TRUE(runUntil([&] { return answer.has_value(); })) << "no answer to " << query;
        return answer.value_or(std::vector<vantor::desktop::SearchResult> {});
    }
    /** Types into the toolbar's search field and lets its pause in typing pass. */
    void typeSearch(const std::string& text)
    {
        window->searchBox()->textField()->setFocus(true);
        type(text);
        advance(500);
    }
    std::vector<std::string> popupTitles()
    {
        std::vector<std::string> titles;
        if (window->searchPopup() && window->searchPopup()->isOpen())
            for (const auto& result : window->searchPopup()->results())
                titles.push_back(result.title);
        return titles;
    }
    bool waitForSelected(const std::string& id)
    {
        return runUntil([&] { return currentId() == id && page()->snapshot().detail.hash == id; });
    }
    CommitRowWidget* rowWidget(std::size_t row)
    {
        if (!page()->historyTable())
            return nullptr;
        return dynamic_cast<CommitRowWidget*>(page()->historyTable()->rowWidget(row));
    }
    glimra::gfx::Bitmap frame()
    {
        app.offscreen().processPending();
        return native().picture();
    }

    fs::path repo;
    std::string root, twoFiles, mainThree, topicOne, topicTwo, merge;
};

} // namespace

// While the history streams in, a frame repaints only what changed: the
// rows that came in where they show, the scrollbar's thumb, the counts. At
// every step the window shows what a whole repaint of it shows.
TEST_F(HistoryPageTest, EachFrameWhileTheHistoryStreamsShowsWhatAWholeRepaintShows)
{
    repo = sandbox.makeRepo("long");
    vantor::testing::HistoryShape shape;
    shape.commits = 40000;
    vantor::testing::generateHistory(repo, shape);
    ASSERT_TRUE(window->openRepository(repo).has_value());
    std::size_t lastRows = 0;
    int comparedWhileStreaming = 0;
    const bool streamed = runUntil([&] {
        auto* pager = page()->commitPager();
        if (!pager || !page()->historyTable())
            return false;
        if (pager->rowCount() != lastRows) {
            lastRows = pager->rowCount();
            // A paint may ask for another (the sidebar's tree lays its rows
            // out as it paints them): the loop paints that in its next turn
            // without waiting, as here. Nothing posted runs in between.
            for (int turn = 0; turn < 3 && native().hasPendingPaint(); ++turn)
                native().paintPending();
            const std::vector<std::uint8_t> shown = native().picture().readRgba();
            native().invalidate(std::nullopt);
            native().paintPending();
            EXPECT_TRUE(shown == native().picture().readRgba()) << "at " << lastRows << " rows";
            if (!pager->isStreamComplete())
                ++comparedWhileStreaming;
        }
        return pager->isStreamComplete();
    });
    ASSERT_TRUE(streamed);
    // How many frames the history takes depends on the machine's load; the
    // first rows always come while git still lists the rest.
    EXPECT_GT(comparedWhileStreaming, 0) << "a frame was compared while the history streamed";
    EXPECT_EQ(page()->commitPager()->rowCount(), shape.commits);
}

// The page lays the history's tab out again whenever its history settles
// (and says whether the stream failed): with nothing moved or said, the rows
// on screen stay as painted, no frame repaints them.
TEST_F(HistoryPageTest, ASettledHistoryLaidOutAgainRepaintsNothing)
{
    makeHistory();
    open();
    frame();
    ASSERT_FALSE(native().hasPendingPaint());
    glimra::ui::Widget* tab = page()->historyTable()->parent();
    const glimra::ui::Rect table = page()->historyTable()->geometry();
    tab->relayout();
    EXPECT_FALSE(native().hasPendingPaint());
    EXPECT_EQ(page()->historyTable()->geometry(), table);
    EXPECT_EQ(page()->historyFailure(), "");
}

TEST_F(HistoryPageTest, OpeningPaintsEveryCommitWithItsLanesAndBadges)
{
    makeHistory();
    open();
    auto* table = page()->historyTable();
    EXPECT_EQ(page()->commitPager()->rowCount(), 6u);
    EXPECT_EQ(currentId(), merge) << "HEAD's row is selected once it is indexed";
    EXPECT_EQ(page()->message(), "");

    // The rows carry what the painter draws: two lanes beside the topic, the badges at their commits.
    // The refs are read beside the history: the first rows wait for their
    // labels only briefly, so on a busy machine the labels come after.
    ASSERT_TRUE(runUntil([&] {
        CommitRowWidget* row = rowWidget(rowOf(merge));
        return row && row->commit() && !row->commit()->branches.empty();
    })) << "HEAD's row never showed its branch";
    CommitRowWidget* head = rowWidget(rowOf(merge));
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->commit().has_value());
    EXPECT_TRUE(head->commit()->isMerge);
    EXPECT_EQ(head->commit()->branches, std::vector<std::string> { "main" });
    CommitRowWidget* tagged = rowWidget(rowOf(twoFiles));
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->commit()->tags, std::vector<std::string> { "v1.0" });
    EXPECT_EQ(rowWidget(rowOf(topicOne))->commit()->laneCount, 2);

    const auto picture = frame();
    const auto& palette = vantor::desktop::currentPalette();
    const int rowHeight = table->rowHeight();
    EXPECT_EQ(rowHeight, 52) << "the history table's own row height";

    // The node of each commit sits on its lane, in its lane's colour.
    for (const std::string& id : { merge, topicTwo, root }) {
        SCOPED_TRACE(id);
        CommitRowWidget* row = rowWidget(rowOf(id));
        const auto origin = row->windowPosition();
        const int x = origin.x + int(vantor::desktop::graphLaneCentre(row->commit()->nodeLane)) + table->graphPanOffset();
        const int y = origin.y + rowHeight / 2;
        const std::uint32_t lane = vantor::desktop::laneColor(palette, row->commit()->colour);
        const std::uint32_t background = picture.pixel(origin.x + 70, origin.y + 3);
        const std::uint32_t edgeOfNode = picture.pixel(x + 4, y + 2);
        EXPECT_NE(edgeOfNode, background) << "a node is painted on its lane";
        const int distance = std::abs(int((edgeOfNode >> 16) & 0xFF) - int((lane >> 16) & 0xFF))
            + std::abs(int((edgeOfNode >> 8) & 0xFF) - int((lane >> 8) & 0xFF)) + std::abs(int(edgeOfNode & 0xFF) - int(lane & 0xFF));
        EXPECT_LT(distance, 200) << "in its lane's colour";
    }

    // The HEAD badge stands right of the short id on the second line of the message cell.
    const auto messageLeft = head->windowPosition().x + table->columns()[0].width;
    const int badgeY = head->windowPosition().y + int(0.7f * float(rowHeight));
    const std::uint32_t rowBackground = picture.pixel(messageLeft + table->columns()[1].width - 3, badgeY);
    bool badgePainted = false;
    for (int x = messageLeft + 60; x < messageLeft + 120 && !badgePainted; ++x)
        badgePainted = picture.pixel(x, badgeY - 6) != rowBackground;
    EXPECT_TRUE(badgePainted) << "badges fill their rounded boxes";

    // The status strip sums up the repository.
    const auto strip = texts(page()->statusStrip());
    EXPECT_TRUE(contains(strip, "Clean tree"));
    EXPECT_TRUE(contains(strip, "main"));
    EXPECT_TRUE(contains(strip, "Terminal"));
    EXPECT_TRUE(contains(strip, "git " + page()->snapshot().gitVersion));
    for (auto* label : allWidgets<glimra::ui::Label>(page()->statusStrip())) {
        SCOPED_TRACE(label->text());
        EXPECT_GT(label->width(), 0) << "every piece of the strip has its room";
        EXPECT_GE(label->windowPosition().x, 0);
    }
}

// The first screen of rows draws glyphs and marks no thread had rendered: a
// worker renders them while git reads the history, and the UI thread's
// caches keep them. "~" is in no text of this history, so only that work
// puts its glyphs there, at every sub-pixel phase of every font of the rows.
TEST_F(HistoryPageTest, OpeningHasAWorkerRenderTheGlyphsTheRowsDrawAhead)
{
    makeHistory();
    open();
    const auto keptAhead = [] {
        for (const glimra::gfx::ScaledFont& font : vantor::desktop::commitCellFonts()) {
            if (!glimra::gfx::glyphsKeptOnThisThread(font, "~"))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(runUntil(keptAhead));
    EXPECT_GE(vantor::desktop::keptCommitMarks(), 20u) << "the nodes of every lane colour and the author discs";
}

// The frame that first paints a repository's rows also paints the view around
// them for the first time: rendering their glyphs there took milliseconds of
// the UI thread, the longest slice of an opening. Workers render them as the
// load starts and the first rows wait for them: when the rows come, every
// glyph of their texts is in the UI thread's cache, and the frame that paints
// them renders none of its own (the details of HEAD, which may come in the
// same turn on a busy machine, draw texts of their own). The glyph cache
// starts empty, as a newly started client's does.
TEST_F(HistoryPageTest, TheFrameThatFirstPaintsTheRowsRendersNoGlyphOfItsOwn)
{
    makeHistory();
    glimra::gfx::GlyphCache::forThisThread().clear();
    /** Whether every glyph the rows' texts draw is in this thread's cache, in each font of the rows. */
    const auto rowGlyphsKept = [&] {
        auto* pager = page()->commitPager();
        for (std::size_t row = 0; row < pager->rowCount(); ++row) {
            const auto commit = pager->commitAt(row);
            if (!commit)
                continue;
            for (const glimra::gfx::ScaledFont& font : vantor::desktop::commitCellFonts()) {
                if (!glimra::gfx::glyphsKeptOnThisThread(font, commit->subject + commit->author + commit->initials))
                    return false;
            }
        }
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(expectTheRowsToFindTheirGlyphsRendered(openAndPaintUntilTheRowsShow(rowGlyphsKept)));
}

/** This thread's glyph cache, emptied before the window is made: as a newly started client's is. */
struct EmptiedGlyphCache {
    EmptiedGlyphCache() { glimra::gfx::GlyphCache::forThisThread().clear(); }
};

class HistoryPageInAFreshWindowTest : private EmptiedGlyphCache, public HistoryPageTest { };

// A client that reopens a repository as it starts repaints its newly made
// window in the turn that opens it: the tabs (the one shown in bold), the
// selector and the page's "Loading …" message, in fonts and sub-pixel phases
// the window had not drawn yet. Workers render their glyphs while the window
// is made, before any repository is asked for, and the frame that shows the
// message renders none of its own. The window's own first frame ("No
// repository open") is painted as it is made, as the client's is.
TEST_F(HistoryPageInAFreshWindowTest, TheFrameThatShowsTheRepositoryLoadingRendersNoGlyphOfItsOwn)
{
    makeHistory();
    auto& platform = app.platform();
    // "~" is in no text of the window: only the workers' glyphs put it in the
    // cache, in the fonts of the tabs and the message.
    const auto warmupKept = [] {
        for (const auto& font : { vantor::desktop::uiFont(400, 13), vantor::desktop::uiFont(700, 13), vantor::desktop::uiFont(400, 14) }) {
            if (!glimra::gfx::glyphsKeptOnThisThread(font.toScaledFont(), "~"))
                return false;
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!warmupKept() && std::chrono::steady_clock::now() < deadline) {
        platform.drainPosts(); // the workers' glyphs, handed over; nothing painted
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(warmupKept()) << "no repository was asked for, yet the workers rendered the window's glyphs";

    ASSERT_TRUE(window->openRepository(repo).has_value());
    std::optional<std::size_t> renderedByTheFrame;
    while (!renderedByTheFrame && std::chrono::steady_clock::now() < deadline) {
        platform.drainPosts();
        const bool loading = page()->message().starts_with("Loading ");
        const std::size_t before = glimra::gfx::glyphsRenderedByDrawsOnThisThread();
        for (glimra::ui::Window::Impl* nativeWindow : std::vector(platform.nativeWindows()))
            nativeWindow->paintPending();
        if (loading)
            renderedByTheFrame = glimra::gfx::glyphsRenderedByDrawsOnThisThread() - before;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(renderedByTheFrame.has_value()) << "the page never said it was loading";
    EXPECT_EQ(*renderedByTheFrame, 0u) << "glyphs the frame showing \"" << page()->message() << "\" rendered itself";
}

// The repository view's icons and the ref tree's are rasterised from SVG the
// first time they are drawn, milliseconds of the slice that first shows a
// repository: a worker makes them as soon as the repository is asked for. The
// UI thread runs nothing here, so only that work can have made them.
TEST_F(HistoryPageTest, OpeningHasAWorkerRasteriseTheIconsOfTheViewAndTheRefTree)
{
    makeHistory();
    ASSERT_TRUE(window->openRepository(repo).has_value());
    const auto& palette = vantor::desktop::currentPalette();
    const int refIconSize = int(glimra::ui::Application::instance()->theme()->sidebarStyle()->iconSize);
    const fs::path assets = vantor::desktop::MainWindow::assetsDir();
    const struct {
        const char* file;
        std::uint32_t colour;
        int size;
    } icons[] = {
        { "gitBranch.svg", palette[12], refIconSize },
        { "gitRemote.svg", palette[12], refIconSize },
        { "gitTag.svg", palette[12], refIconSize },
        { "terminal.svg", palette[12], 11 },
        { "sidebar.svg", palette[13], 14 },
    };
    for (const auto& icon : icons) {
        bool made = false;
        for (int wait = 0; wait < 2000 && !made; ++wait) {
            made = vantor::desktop::isTintedSvgIconCached(assets / icon.file, icon.colour, icon.size);
            if (!made)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(made) << icon.file << " at " << icon.size;
    }
}

TEST_F(HistoryPageTest, SelectingACommitShowsItsDetailsFilesAndPatches)
{
    makeHistory();
    open();
    auto* table = page()->historyTable();
    CommitRowWidget* row = rowWidget(rowOf(twoFiles));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { table->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(twoFiles));
    ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "two files"); }))
        << ::testing::PrintToString(texts(page()->detailPanel()));

    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, "Commit Details"));
    EXPECT_TRUE(contains(shown, twoFiles)) << "the full id";
    EXPECT_TRUE(contains(shown, root.substr(0, 7))) << "a link to the parent";
    EXPECT_TRUE(contains(shown, "CHANGED FILES"));
    EXPECT_TRUE(contains(shown, "(2)"));
    EXPECT_TRUE(contains(shown, "app.cpp"));
    EXPECT_TRUE(contains(shown, "src/"));
    EXPECT_TRUE(contains(shown, "+5"));

    const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(page()->detailPanel());
    ASSERT_EQ(viewers.size(), 2u) << "one patch per changed file";
    for (auto* viewer : viewers) {
        EXPECT_GT(viewer->contentHeight(), 0);
        EXPECT_GT(viewer->height(), 0) << "laid out at its content height";
        EXPECT_EQ(viewer->colors().background, vantor::desktop::currentPalette()[4]);
    }

    // The parent link jumps to the parent and shows its details.
    glimra::ui::PushButton* parentLink = nullptr;
    for (auto* button : allWidgets<glimra::ui::PushButton>(page()->detailPanel()))
        if (button->text() == root.substr(0, 7))
            parentLink = button;
    ASSERT_NE(parentLink, nullptr);
    click(centreOf(*parentLink));
    EXPECT_TRUE(waitForSelected(root));
}

// "CHANGED FILES" totals the lines of the text files and says beside them
// how many are binary, whose rows say "binary" in place of counts: a commit
// of a picture alone read "+0 −0", as though a text file had been touched
// and nothing written.
TEST_F(HistoryPageTest, TheChangedFilesTotalSaysHowManyFilesAreBinary)
{
    repo = sandbox.makeRepo("pictures");
    sandbox.writeFile(repo, "logo.png", std::string("\x01\0logo", 6));
    const std::string picture = sandbox.commitAll(repo, "a picture");
    sandbox.writeFile(repo, "logo.png", std::string("\x01\0new logo", 10));
    sandbox.writeFile(repo, "notes.txt", "one\ntwo\n");
    merge = sandbox.commitAll(repo, "a picture and notes");
    open();
    const auto count = [&](const std::string& text) { return std::ranges::count(texts(page()->detailPanel()), text); };
    EXPECT_EQ(count("\u00B7 1 binary"), 1) << ::testing::PrintToString(texts(page()->detailPanel()));
    EXPECT_EQ(count("+2"), 2) << "the total and the text file's row";
    EXPECT_EQ(count("\u22120"), 2);

    click(rowWidget(rowOf(picture))->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(picture));
    ASSERT_TRUE(runUntil([&] { return count("1 binary") == 1; })) << ::testing::PrintToString(texts(page()->detailPanel()));
    EXPECT_EQ(count("+0"), 0) << "a picture counts no lines";
    EXPECT_EQ(count("\u22120"), 0);
}

// A file past the limit a diff is read for (a few MiB): git would read it
// whole to count its lines and write its patch, so the details say its size
// in place of its counts, at the real limits, and no run is given it; the
// file beside it keeps its counts and patch.
TEST_F(HistoryPageTest, ACommitOfAFileTooLargeToReadShowsItsSizeAndTheOtherFilesPatch)
{
    repo = sandbox.makeRepo("large");
    root = sandbox.commitFile(repo, "small.txt", "one\n", "root");
    std::string big;
    for (int i = 0; i < 500'000; ++i)
        big += "line " + std::to_string(i) + "\n"; // some 5.5 MiB, past the 4 MiB a diff is read for
    ASSERT_GT(big.size(), vantor::desktop::readableDiffLimits.fileBytes);
    sandbox.writeFile(repo, "data/big.txt", big);
    sandbox.writeFile(repo, "small.txt", "two\n");
    merge = sandbox.commitAll(repo, "a large file"); // HEAD, whose details open() waits for
    const std::string smallCounts = sandbox.git(repo, { "show", "--numstat", "--format=", "HEAD", "--", "small.txt" });
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    open();

    const auto& files = page()->snapshot().detail.files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].fileName, "big.txt");
    EXPECT_EQ(files[0].largeSize, big.size());
    EXPECT_EQ(files[0].patch, "");
    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, "big.txt"));
    EXPECT_TRUE(contains(shown, vantor::desktop::largeFileText(big.size()))) << ::testing::PrintToString(shown);
    EXPECT_TRUE(contains(shown, "+1")) << "the other file's count and the commit's total";
    EXPECT_FALSE(contains(shown, "+500000")) << "the large file's lines are not counted";
    const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(page()->detailPanel());
    ASSERT_EQ(viewers.size(), 1u) << "the other file's patch alone";
    EXPECT_FALSE(viewers[0]->rows().empty());

    // What git counts for the other file, and the runs that read files whole, none given the large one.
    EXPECT_EQ(smallCounts, "1\t1\tsmall.txt\n");
    const auto counts = vantor::testing::gitRunsTraced(trace, "show --numstat");
    const auto patches = vantor::testing::gitRunsTraced(trace, "show --format= --unified");
    ASSERT_FALSE(counts.empty());
    ASSERT_FALSE(patches.empty());
    for (const auto* runs : { &counts, &patches })
        for (const std::string& run : *runs)
            EXPECT_NE(run.find(":(exclude,literal)data/big.txt"), std::string::npos) << run;
}

// A commit that changes the kind of two files: a link replaced by a file, and
// a file longer than a patch's excerpt replaced by a link. git writes each as
// the removal of the one and the addition of the other: each block says what
// changed above its rows, shows both sides (the link's target too, past the
// long file's excerpt), and each file's link still finds its block below the
// lines said above the blocks before it.
TEST_F(HistoryPageTest, ATypeChangeShowsWhatChangedAndBothItsSides)
{
    repo = sandbox.makeRepo("kinds");
    std::string longText;
    std::vector<std::string> longLines;
    for (int i = 1; i <= 50; ++i) {
        longLines.push_back("line " + std::to_string(i));
        longText += longLines.back() + "\n";
    }
    sandbox.writeFile(repo, "target", "named by the links\n");
    fs::create_symlink("target", repo / "link1");
    sandbox.writeFile(repo, "long.txt", longText);
    root = sandbox.commitAll(repo, "a link and a long file");
    fs::remove(repo / "link1");
    sandbox.writeFile(repo, "link1", "one\ntwo\nthree\n");
    fs::remove(repo / "long.txt");
    fs::create_symlink("target", repo / "long.txt");
    merge = sandbox.commitAll(repo, "kinds changed"); // HEAD, whose details open() waits for
    open();

    const auto columns = allWidgets<vantor::desktop::LazyColumn>(page()->detailPanel());
    ASSERT_EQ(columns.size(), 2u) << "the file list, then the patches";
    auto* patches = dynamic_cast<glimra::ui::ScrollView*>(columns[1]->parent());
    ASSERT_NE(patches, nullptr);
    struct Block {
        std::string file;
        std::string typeChange;
        std::string modes;
        std::vector<std::string> removed;
        std::vector<std::string> added;
    };
    // The long file's excerpt: its first 40 lines, the mode and hunk header among them.
    const Block blocks[] = {
        { "link1", "Type changed: symbolic link \u2192 file", "mode 120000 \u2192 100644", { "target" },
            { "one", "two", "three" } },
        { "long.txt", "Type changed: file \u2192 symbolic link", "mode 100644 \u2192 120000",
            std::vector<std::string>(longLines.begin(), longLines.begin() + 38), { "target" } },
    };
    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, "+3")) << ::testing::PrintToString(shown);
    EXPECT_TRUE(contains(shown, "\u22121"));
    EXPECT_TRUE(contains(shown, "\u221250"));
    for (std::size_t k = 0; k < std::size(blocks); ++k) {
        const Block& block = blocks[k];
        SCOPED_TRACE(block.file);
        glimra::ui::PushButton* link = nullptr;
        for (auto* button : allWidgets<glimra::ui::PushButton>(columns[0]))
            if (button->text() == block.file)
                link = button;
        ASSERT_NE(link, nullptr);
        click(centreOf(*link));
        // Each block: its title, the two lines of its type change, its rows, a gap.
        const std::size_t title = 5 * k;
        EXPECT_EQ(patches->scrollY(), std::min(columns[1]->itemTop(title) - 4, patches->maxScrollY()));
        auto* titleLabel = dynamic_cast<glimra::ui::Label*>(columns[1]->itemWidget(title));
        ASSERT_NE(titleLabel, nullptr);
        EXPECT_EQ(titleLabel->text(), block.file);
        auto* typeChange = dynamic_cast<glimra::ui::Label*>(columns[1]->itemWidget(title + 1));
        auto* modes = dynamic_cast<glimra::ui::Label*>(columns[1]->itemWidget(title + 2));
        ASSERT_TRUE(typeChange && modes);
        EXPECT_EQ(typeChange->text(), block.typeChange);
        EXPECT_EQ(modes->text(), block.modes);
        auto* viewer = dynamic_cast<vantor::diff::DiffViewerWidget*>(columns[1]->itemWidget(title + 3));
        ASSERT_NE(viewer, nullptr);
        std::vector<std::string> removed;
        std::vector<std::string> added;
        for (const vantor::diff::DiffRow& row : viewer->rows()) {
            if (row.kind == vantor::diff::DiffRow::Change && row.hasOld)
                removed.push_back(row.oldText);
            if (row.kind == vantor::diff::DiffRow::Change && row.hasNew)
                added.push_back(row.newText);
        }
        EXPECT_EQ(removed, block.removed);
        EXPECT_EQ(added, block.added);
    }
}

// A commit that changes modes: a file made executable, one made executable
// and edited, and one moved and made executable. git's patch of a mode
// changed alone is its mode lines: each block says the modes under its
// title, above the rows of the one edited, where the others showed nothing.
TEST_F(HistoryPageTest, AModeChangeSaysTheModesUnderItsFile)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        repo = sandbox.makeRepo(dark ? "dark-modes" : "light-modes");
        sandbox.writeFile(repo, "tool.sh", "echo tool\n");
        sandbox.writeFile(repo, "run.sh", "echo run\n");
        sandbox.writeFile(repo, "old.sh", "echo old\n");
        root = sandbox.commitAll(repo, "scripts");
        const auto makeExecutable = [&](const std::string& path) {
            fs::permissions(repo / path, fs::perms::owner_exec, fs::perm_options::add);
        };
        makeExecutable("tool.sh");
        makeExecutable("run.sh");
        sandbox.writeFile(repo, "run.sh", "echo run\nexit\n");
        sandbox.git(repo, { "mv", "old.sh", "moved.sh" });
        makeExecutable("moved.sh");
        merge = sandbox.commitAll(repo, "modes changed"); // HEAD, whose details open() waits for
        open();

        const auto columns = allWidgets<vantor::desktop::LazyColumn>(page()->detailPanel());
        ASSERT_EQ(columns.size(), 2u) << "the file list, then the patches";
        // The patches' items: each label's text, a viewer as the count of its rows.
        std::vector<std::string> items;
        for (std::size_t i = 0; i < columns[1]->itemCount(); ++i) {
            glimra::ui::Widget* item = columns[1]->itemWidget(i);
            if (auto* label = dynamic_cast<glimra::ui::Label*>(item))
                items.push_back(label->text());
            else if (auto* viewer = dynamic_cast<vantor::diff::DiffViewerWidget*>(item))
                items.push_back(std::to_string(viewer->rows().size()) + " rows");
            else
                items.push_back({});
        }
        for (const std::string& file : { "moved.sh", "run.sh", "tool.sh" }) {
            SCOPED_TRACE(file);
            const auto title = std::ranges::find(items, file);
            ASSERT_NE(title, items.end()) << ::testing::PrintToString(items);
            ASSERT_LT(title + 1, items.end());
            EXPECT_EQ(*(title + 1), "Mode changed 100644 \u2192 100755") << ::testing::PrintToString(items);
        }
        const auto run = std::ranges::find(items, "run.sh");
        ASSERT_LT(run + 2, items.end());
        EXPECT_NE(*(run + 2), "0 rows") << "the edited file's rows follow";
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("historyPage-modeChange-") + (dark ? "dark" : "light")).empty());
    }
}

// A commit of many files: the details panel makes only the rows and patch
// blocks near what it shows, yet the list counts every file, and a file's
// link scrolls to its block below all the blocks before it.
TEST_F(HistoryPageTest, ACommitOfManyFilesShowsItsRowsAndPatchesAsTheyComeIntoView)
{
    constexpr int files = 300;
    repo = sandbox.makeRepo("many");
    auto name = [](int i) { return "f" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + ".txt"; };
    for (int i = 0; i < files; ++i)
        sandbox.writeFile(repo, "src/" + name(i), "a\nb\nc\n");
    sandbox.commitAll(repo, "add the files");
    for (int i = 0; i < files; ++i)
        sandbox.writeFile(repo, "src/" + name(i), "a\nB\nc\n");
    merge = sandbox.commitAll(repo, "change every file"); // HEAD, whose details open() waits for
    open();

    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, "(300)"));
    EXPECT_TRUE(contains(shown, "+300"));
    EXPECT_TRUE(contains(shown, name(0)));
    EXPECT_FALSE(contains(shown, name(files - 1))) << "a row far below the list's band is not made";
    EXPECT_LT(allWidgets<vantor::diff::DiffViewerWidget>(page()->detailPanel()).size(), 20u);

    const auto columns = allWidgets<vantor::desktop::LazyColumn>(page()->detailPanel());
    ASSERT_EQ(columns.size(), 2u) << "the file list, then the patches";
    auto* list = dynamic_cast<glimra::ui::ScrollView*>(columns[0]->parent());
    auto* patches = dynamic_cast<glimra::ui::ScrollView*>(columns[1]->parent());
    ASSERT_TRUE(list && patches);
    EXPECT_EQ(columns[0]->contentHeight(), 16 + 20 + 26 * files + 8);
    list->setScrollY(list->maxScrollY());
    glimra::ui::PushButton* last = nullptr;
    for (auto* button : allWidgets<glimra::ui::PushButton>(columns[0]))
        if (button->text() == name(files - 1))
            last = button;
    ASSERT_NE(last, nullptr) << "made once the list scrolled to it";
    click(centreOf(*last));

    // Each block: an 18 px title, the diff (a hunk header, two lines of context, one changed row), a 24 px gap.
    vantor::diff::DiffViewerWidget probe;
    probe.setColors(vantor::desktop::makeDiffViewerColors(vantor::desktop::currentPalette()));
    const int block = 18 + 4 * probe.rowHeight() + 24;
    EXPECT_EQ(columns[1]->contentHeight(), 16 + files * block + 16);
    EXPECT_EQ(patches->scrollY(), std::min(16 + (files - 1) * block - 4, patches->maxScrollY()));
    auto* viewer = dynamic_cast<vantor::diff::DiffViewerWidget*>(columns[1]->itemWidget(3 * (files - 1) + 1));
    ASSERT_NE(viewer, nullptr) << "the block the link scrolled to is made";
    EXPECT_EQ(viewer->rows().size(), 4u);
    EXPECT_EQ(viewer->geometry().top, 16 + (files - 1) * block + 18);
    EXPECT_EQ(viewer->height(), viewer->contentHeight());
}

// The details' patch at the panel's 340 px gave each side some eight columns,
// so a line changed at column 30 showed its start on both sides and not its
// change. A side too narrow for the change shows the patch unified, where it
// shows; the panel widened to 700 px shows it side by side again, and the
// blocks below move with the height the patch takes.
TEST_F(HistoryPageTest, APatchTooNarrowForItsChangeShowsUnified)
{
    using vantor::diff::DiffViewerWidget;
    repo = sandbox.makeRepo("narrow");
    sandbox.writeFile(repo, "main.c", "int helper(void);\nint main(void) { return helper(); }\n");
    sandbox.writeFile(repo, "notes.txt", "a\n");
    root = sandbox.commitAll(repo, "add");
    sandbox.writeFile(repo, "main.c", "int helper(void);\nint main(void) { return helper2(); }\n");
    sandbox.writeFile(repo, "notes.txt", "b\n");
    merge = sandbox.commitAll(repo, "call the other helper"); // HEAD, whose details open() waits for
    open();
    auto* host = dynamic_cast<glimra::ui::ResizablePanel*>(page()->detailPanel()->parent());
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->width(), 340);

    struct Expected {
        int width;
        DiffViewerWidget::Layout layout;
        std::size_t rows; // header, context, the changed line (old and new on rows of their own when unified)
    };
    for (const Expected& expected : { Expected { 340, DiffViewerWidget::Layout::Unified, 4 },
                                      Expected { 700, DiffViewerWidget::Layout::SideBySide, 3 } }) {
        SCOPED_TRACE(expected.width);
        if (host->width() != expected.width) {
            // Widened by its edge, as a user makes room for the patches' text.
            const Point edge = host->windowPosition() + Point { 1, host->height() / 2 };
            native().pressMouse(edge);
            native().moveMouse(edge - Point { expected.width - host->width(), 0 });
            native().releaseMouse(edge - Point { expected.width - host->width(), 0 });
            ASSERT_TRUE(runUntil([&] { return host->width() == expected.width; }));
        }
        std::vector<DiffViewerWidget*> viewers;
        ASSERT_TRUE(runUntil([&] {
            viewers = allWidgets<DiffViewerWidget>(page()->detailPanel());
            return viewers.size() == 2;
        }));
        DiffViewerWidget& patch = *viewers[0]; // main.c, then notes.txt
        ASSERT_EQ(patch.rows().back().newText, "int main(void) { return helper2(); }");
        EXPECT_EQ(patch.layout(), expected.layout);
        EXPECT_EQ(patch.height(), int(expected.rows) * patch.rowHeight()) << "its block is as tall as its rows";
        EXPECT_EQ(viewers[1]->geometry().top, patch.geometry().bottom + 24 + 18) << "the next block starts below it";
        app.offscreen().processPending();
        EXPECT_EQ(vantor::testing::hiddenChange(native().picture(), patch), "");
    }
}

// git's own C code is indented with tabs: the details' patches draw a tab as
// the spaces to its next stop of four columns and no control character as a
// box, in the hunk header and on both sides, in either view mode. The patch
// of tabs.c must paint as the patch of its twin of spaces.
TEST_F(HistoryPageTest, PatchesDrawTabsAsSpaceToTheNextStopAndNoControlCharacterAsABox)
{
    using vantor::diff::DiffViewerWidget;
    repo = sandbox.makeRepo("tabbed");
    sandbox.writeFile(repo, "spaces.c", vantor::test::spacedSource.before);
    sandbox.writeFile(repo, "tabs.c", vantor::test::tabbedSource.before);
    root = sandbox.commitAll(repo, "add both");
    sandbox.writeFile(repo, "spaces.c", vantor::test::spacedSource.after);
    sandbox.writeFile(repo, "tabs.c", vantor::test::tabbedSource.after);
    merge = sandbox.commitAll(repo, "change both"); // HEAD, whose details open() waits for
    open();

    // Widened by its edge as far as it goes, as a user makes room for the patches' text.
    auto* host = dynamic_cast<glimra::ui::ResizablePanel*>(page()->detailPanel()->parent());
    ASSERT_NE(host, nullptr);
    const Point edge = host->windowPosition() + Point { 1, host->height() / 2 };
    native().pressMouse(edge);
    native().moveMouse(edge - Point { 600, 0 });
    native().releaseMouse(edge - Point { 600, 0 });
    ASSERT_TRUE(runUntil([&] { return host->width() == 700; }));

    std::vector<DiffViewerWidget*> viewers;
    ASSERT_TRUE(runUntil([&] {
        viewers = allWidgets<DiffViewerWidget>(page()->detailPanel());
        return viewers.size() == 2;
    }));
    // In path order: spaces.c, then tabs.c, whose rows keep git's bytes.
    ASSERT_EQ(viewers[0]->rows().front().headerText, "@@ -2,7 +2,7 @@ static int  add(int a,  int b)");
    ASSERT_EQ(viewers[1]->rows().front().headerText, "@@ -2,7 +2,7 @@ static int\tadd(int a,\tint b)");
    auto* patches = dynamic_cast<glimra::ui::ScrollView*>(viewers[0]->parent()->parent());
    ASSERT_NE(patches, nullptr);
    const auto paint = [&](DiffViewerWidget& viewer, std::int32_t mode) {
        viewer.setViewMode(mode);
        patches->ensureVisible(viewer.geometry());
        app.offscreen().processPending();
        const glimra::ui::Rect area = vantor::test::shownArea(viewer);
        EXPECT_GE(area.height(), viewer.contentHeight()) << "every row in view";
        return vantor::test::copyArea(native().picture(), area);
    };
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const auto spaced = paint(*viewers[0], mode);
        const auto tabbed = paint(*viewers[1], mode);
        const int line = vantor::test::firstDifferentLine(tabbed, spaced);
        EXPECT_EQ(line, -1) << "row " << line / viewers[1]->rowHeight() << " differs";
    }
}

// On a branch of a long name the status strip gives way in its branch's
// text, cut with "…", and keeps the git's version and "Terminal" whole inside
// the window: the name's chip kept its whole width and pushed them past the
// window's right edge.
TEST_F(HistoryPageTest, TheStatusStripCutsALongBranchNameAndKeepsWhatFollowsInTheWindow)
{
    makeHistory();
    std::string checkedOut = "main";
    for (const std::string_view branch : { vantor::test::longLatinBranch, vantor::test::longHebrewBranch }) {
        SCOPED_TRACE(branch);
        sandbox.git(repo, { "branch", "-m", checkedOut, std::string(branch) });
        checkedOut = branch;
        open();
        for (const glimra::ui::Size size : { glimra::ui::Size { 1024, 768 }, vantor::desktop::MainWindow::leastSize }) {
            SCOPED_TRACE(size.width);
            window->setGeometry(glimra::ui::Rect::fromPointSize({ 0, 0 }, size));
            app.offscreen().processPending();
            app.offscreen().writePictures(fs::current_path() / "pictures",
                "status-strip-" + std::string(branch == vantor::test::longLatinBranch ? "latin-" : "hebrew-")
                    + std::to_string(size.width));
            glimra::ui::Widget* strip = page()->statusStrip();
            ASSERT_NE(strip, nullptr);
            const int right = std::min(strip->windowPosition().x + strip->width(), window->width());
            bool nameCut = false;
            for (auto* label : allWidgets<glimra::ui::Label>(strip)) {
                SCOPED_TRACE(label->text());
                EXPECT_LE(label->windowPosition().x + label->width(), right) << "lies inside the strip and the window";
                if (label->text() == branch)
                    nameCut = label->width() < label->preferredSize().width;
                else
                    EXPECT_GE(label->width(), label->preferredSize().width) << "shows whole";
            }
            EXPECT_TRUE(nameCut) << "the branch's name gives way";
        }
        window->closeRepository();
    }
}

// The status strip tells the version of the git the pages run: switched to
// another installation, the next refresh reads it.
TEST_F(HistoryPageTest, TheStatusStripTellsTheVersionOfTheGitSwitchedTo)
{
    makeHistory();
    open();
    ASSERT_FALSE(page()->snapshot().gitVersion.empty());

    // A stand-in that tells a version of its own and runs git for the rest.
    const fs::path git = vantor::findExecutableOnPath("git");
    const fs::path standIn = vantor::testing::writeScript(sandbox.path("stand-in"), "git",
        "for argument in \"$@\"; do\n"
        "    [ \"$argument\" = --version ] && { echo 'git version 2.0.stand-in'; exit 0; }\n"
        "done\n"
        "exec '" + git.string() + "' \"$@\"\n");
    settings->replaceGitInstallations({ { std::nullopt, standIn.string(), "", true } });
    window->commandRegistry().invoke("repository.refresh");
    EXPECT_TRUE(runUntil([&] { return page()->snapshot().gitVersion == "2.0.stand-in"; }))
        << "the strip still tells git " << page()->snapshot().gitVersion;
}

// Which git the pages run is looked at where they run it: its file may lie on
// a share that stopped answering since. A refresh after the installation in
// use was switched to one there asks the share nothing on the UI thread, the
// test's; the workers that run git wait on it instead.
TEST_F(HistoryPageTest, ARefreshAsksWhichGitRunsOffTheUiThread)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    makeHistory();
    open();
    ASSERT_FALSE(page()->snapshot().gitVersion.empty());

    settings->replaceGitInstallations({ { std::nullopt, (share.path() / "stopped" / "git").string(), "", true } });
    vantor::testing::ShareHoldWatchdog guard(share);
    window->commandRegistry().invoke("repository.refresh");
    app.offscreen().processPending();
    EXPECT_TRUE(share.waitForHeldLookups(1)) << "no git run looked at the installation in use";
    EXPECT_FALSE(guard.fired()) << "the UI thread waited on the git's folder";
}

TEST_F(HistoryPageTest, NavigateCommandsMoveBetweenHeadParentAndChild)
{
    makeHistory();
    open();
    auto& commands = window->commandRegistry();
    // Rows, newest first: merge, topic two, topic one, main three, two files, root.
    struct Step {
        const char* command;
        std::string* expected; // null: the row below, whatever it is
        std::string* from = nullptr; // selected first, when set
    };
    const Step steps[] = {
        { "navigate.goToParent", &mainThree },           // the first parent of the merge
        { "navigate.goToParent", &twoFiles },
        { "navigate.goToChild", &mainThree },            // the nearest of its two children above it
        { "navigate.goToChild", &merge },
        { "navigate.goToChild", &merge, &topicTwo },     // the merge lists it as its second parent
        { "navigate.nextCommit", nullptr },
        { "navigate.previousCommit", &merge },
        { "navigate.goToParent", &root, &twoFiles },
        { "navigate.goToParent", &root },                // a root commit has no parent: nothing moves
        { "navigate.goToHead", &merge },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + (step.from ? " from " + *step.from : ""));
        if (step.from) {
            page()->jumpToCommit(*step.from);
            ASSERT_TRUE(waitForSelected(*step.from));
        }
        const std::string before = currentId();
        ASSERT_TRUE(commands.invoke(step.command));
        if (step.expected) {
            EXPECT_TRUE(waitForSelected(*step.expected));
        } else {
            EXPECT_TRUE(runUntil([&] { return currentId() != before; }));
        }
    }
    EXPECT_FALSE(menuItem("Navigate", "Previous Commit")->isEnabled()) << "row 0 has no newer row";
    EXPECT_TRUE(menuItem("Navigate", "Next Commit")->isEnabled());
    EXPECT_FALSE(menuItem("Navigate", "Go to Child")->isEnabled());
}

TEST_F(HistoryPageTest, RefSearchFindsTheTagAndJumpsToItsCommit)
{
    makeHistory();
    open();
    const auto results = search("v1");
    ASSERT_FALSE(results.empty());
    EXPECT_FALSE(results.front().isCommit);
    EXPECT_EQ(results.front().target, "v1.0");
    window->onSearchResultChosen(results.front());
    EXPECT_TRUE(waitForSelected(twoFiles));
    EXPECT_GE(page()->historyTable()->scrollView()->scrollY(), 0);

    // A commit result jumps by id.
    const auto commits = search("topic one");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_TRUE(commits.front().isCommit);
    window->onSearchResultChosen(commits.front());
    EXPECT_TRUE(waitForSelected(topicOne));
}

// The search box's text is searched after a pause in typing: the refs, then
// the commits a worker found, newest first. Text typed on before an answer
// came replaces what it asked: only the last text's results show.
TEST_F(HistoryPageTest, TheSearchBoxShowsRefsThenCommitsOfTheLastTextTyped)
{
    makeHistory();
    open();
    typeSearch("topic");
    ASSERT_TRUE(runUntil([&] { return !popupTitles().empty(); }));
    EXPECT_EQ(popupTitles(), (std::vector<std::string> { "topic", "topic two", "topic one" }));
    ASSERT_TRUE(window->searchPopup()->results().front().target == "topic");
    EXPECT_FALSE(window->searchPopup()->results().front().isCommit);

    // Each answer the page gives goes to the text it was asked for.
    std::vector<std::string> answered;
    for (const char* query : { "main", "topic", "two" })
        page()->searchRefs(query, [&answered, query](auto) { answered.push_back(query); });
    ASSERT_TRUE(runUntil([&] { return !page()->commitPager()->isSearching(); }));
    EXPECT_EQ(answered, (std::vector<std::string> { "two" })) << "searches replaced before they ended are not answered";

    window->searchBox()->textField()->setText("");
    typeSearch("main");
    typeSearch(" three ");
    ASSERT_TRUE(runUntil([&] { return popupTitles() == std::vector<std::string> { "main three" }; }))
        << ::testing::PrintToString(popupTitles());
    for (int i = 0; i < 20; ++i)
        advance(10);
    EXPECT_EQ(popupTitles(), (std::vector<std::string> { "main three" }))
        << "the answer to \"main\" (the branch, then the commit) never shows after it";
}

// The query belongs to the repository it searched: another repository opened
// empties the field and drops its results, also an answer still on its way.
// Find selects the whole query, so what is typed next replaces it.
TEST_F(HistoryPageTest, AnotherRepositoryStartsWithAnEmptySearchAndFindSelectsTheQuery)
{
    makeHistory();
    open();
    typeSearch("topic");
    ASSERT_TRUE(runUntil([&] { return !popupTitles().empty(); }));
    type(" two"); // typed on: a query still waiting for its pause, then its answer, when the repository changes
    advance(500);

    const fs::path other = sandbox.makeRepo("other");
    sandbox.commitFile(other, "widget.txt", "w\n", "widget");
    ASSERT_TRUE(window->openRepository(other).has_value());
    EXPECT_EQ(window->searchBox()->text(), "");
    EXPECT_TRUE(popupTitles().empty());
    ASSERT_TRUE(runUntil([&] { return historyListed(); }));
    for (int i = 0; i < 20; ++i)
        advance(50);
    EXPECT_EQ(window->searchBox()->text(), "");
    EXPECT_TRUE(popupTitles().empty()) << ::testing::PrintToString(popupTitles());
    EXPECT_EQ(window->searchPopup(), nullptr);

    // Typed, searched, then Find and a new word: the word replaces the query, popup open or not.
    for (bool popupOpen : { false, true }) {
        SCOPED_TRACE(popupOpen ? "with the results open" : "before the pause");
        window->searchBox()->clear();
        window->searchBox()->textField()->setFocus(true);
        type("refs");
        if (popupOpen) {
            advance(500);
            ASSERT_TRUE(runUntil([&] { return window->searchPopup() && window->searchPopup()->isOpen(); }));
        }
        key(Key::Character, KeyModifier::Control, "f");
        type("widget");
        EXPECT_EQ(window->searchBox()->text(), "widget");
        advance(500);
        ASSERT_TRUE(runUntil([&] { return popupTitles() == std::vector<std::string> { "widget" }; }))
            << ::testing::PrintToString(popupTitles());
    }
}

// A commit made elsewhere arrives while the results are open: the search is
// answered anew with it, the result the user highlighted stays the one
// Return chooses, and nothing the refresh does after undoes that choice.
TEST_F(HistoryPageTest, NewRowsWhileTheResultsShowKeepTheHighlightedResultForReturn)
{
    makeHistory();
    open();
    typeSearch("topic");
    ASSERT_TRUE(runUntil([&] { return popupTitles() == std::vector<std::string> { "topic", "topic two", "topic one" }; }));
    key(Key::Down);
    key(Key::Down); // past "topic two" to "topic one"

    const std::string later = sandbox.commitFile(repo, "later.txt", "later\n", "topic three");
    // The row selected before is selected again as the new rows come, not after an answer of git's
    // that a choice of the user's could come before.
    std::optional<std::string> selectedAsRowsCame;
    glimra::ui::ScopedConnection rows = page()->rowsChanged.connect([&] {
        if (!selectedAsRowsCame && page()->commitPager()->rowOf(later))
            selectedAsRowsCame = currentId();
    });
    page()->refreshEssentials();
    ASSERT_TRUE(runUntil([&] {
        return popupTitles() == std::vector<std::string> { "topic", "topic three", "topic two", "topic one" };
    })) << ::testing::PrintToString(popupTitles());
    EXPECT_EQ(selectedAsRowsCame, std::optional<std::string>(merge));
    key(Key::Return);
    EXPECT_TRUE(waitForSelected(topicOne)) << "chose " << currentId();
}

// A commit result names a commit the history holds: it is selected as the
// user chooses it, with no git run, and a ref chosen before it, whose commit
// git names later, does not take the selection away again.
TEST_F(HistoryPageTest, AChosenCommitResultIsSelectedAtOnceWithoutGitAndAnEarlierJumpDoesNotUndoIt)
{
    makeHistory();
    open();
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string()); // git quotes "x^{commit}" as 'x^{commit}'
    typeSearch("topic");
    ASSERT_TRUE(runUntil([&] { return popupTitles() == std::vector<std::string> { "topic", "topic two", "topic one" }; }));
    key(Key::Down);
    key(Key::Down); // past "topic two" to "topic one"
    key(Key::Return);
    EXPECT_EQ(currentId(), topicOne) << "selected as it was chosen";
    EXPECT_TRUE(waitForSelected(topicOne));
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(vantor::testing::gitRunsInTrace(trace, "rev-parse --verify --end-of-options '" + topicOne), 0u);

    // The branch, which git names, then the commit below it: the commit stays selected.
    key(Key::Home); // "topic two", the first row
    key(Key::Down);
    key(Key::Down); // the branch "topic", whose commit is "topic two"
    key(Key::Return);
    key(Key::Up); // "topic one"
    key(Key::Return);
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(vantor::testing::gitRunsInTrace(trace, "rev-parse --verify --end-of-options 'topic^{commit}'"), 1u)
        << "the branch was looked up";
    EXPECT_EQ(currentId(), topicOne) << "the answer about the branch came after the commit was chosen";
    EXPECT_EQ(page()->snapshot().detail.hash, topicOne);
}

TEST_F(HistoryPageTest, ContextMenuCreatesABranchAndRebasesSinceACommit)
{
    makeHistory();
    open();
    std::vector<std::string> branchRequests;
    glimra::ui::ScopedConnection branchConnection = page()->createBranchRequested.connect([&](const std::string& id) { branchRequests.push_back(id); });
    std::vector<RebasePlan> plans;
    glimra::ui::ScopedConnection planConnection = page()->rebaseRequested.connect([&](RebasePlan plan) { plans.push_back(std::move(plan)); });

    CommitRowWidget* row = rowWidget(rowOf(twoFiles));
    const glimra::ui::Point at = row->windowPosition() + glimra::ui::Point { 300, 20 };
    native().pressMouse(at, glimra::ui::MouseButton::Right, glimra::ui::KeyModifier::None);
    native().releaseMouse(at, glimra::ui::MouseButton::Right, glimra::ui::KeyModifier::None);
    app.offscreen().processPending();
    ASSERT_NE(page()->contextMenuPopup(), nullptr);
    EXPECT_TRUE(page()->contextMenuPopup()->isOpen());
    glimra::ui::Menu* menu = page()->contextMenu();
    std::vector<std::string> items;
    for (const auto& item : menu->items())
        items.push_back(item->text());
    EXPECT_EQ(items, (std::vector<std::string> { "Create branch", "Go to Parent", "Go to Child",
                         "Rebase commits since here onto main\xE2\x80\xA6" }));
    EXPECT_EQ(menu->itemAt(1)->shortcut().text, "p") << "the bound shortcut of Go to Parent";

    menu->itemAt(0)->trigger();
    EXPECT_EQ(branchRequests, std::vector<std::string> { twoFiles });

    // Rebasing since "main three" from the main window's command: every non-merge commit up to HEAD, oldest first.
    page()->jumpToCommit(mainThree);
    ASSERT_TRUE(waitForSelected(mainThree));
    window->commandRegistry().invoke("repository.interactiveRebase");
    ASSERT_TRUE(runUntil([&] { return !plans.empty(); }));
    const RebasePlan& plan = plans.front();
    EXPECT_EQ(plan.onto, mainThree + "^");
    std::vector<std::string> ids;
    for (const auto& step : plan.steps) {
        ids.push_back(step.commitId);
        EXPECT_EQ(step.initialIndex, ids.size() - 1);
        EXPECT_EQ(step.action, vantor::desktop::RebaseAction::pick);
    }
    EXPECT_EQ(ids, (std::vector<std::string> { mainThree, topicOne, topicTwo })) << "the merge is left out";

    // The rebase item of the menu asks for the same plan of the row it was opened on.
    plans.clear();
    menu->itemAt(3)->trigger();
    ASSERT_TRUE(runUntil([&] { return !plans.empty(); }));
    EXPECT_EQ(plans.front().onto, twoFiles + "^");
    EXPECT_EQ(plans.front().steps.front().commitId, twoFiles);
    EXPECT_EQ(plans.front().steps.size(), 4u);

    // A root commit has no parent to rebase onto: no plan.
    plans.clear();
    page()->onHistoryTableContextMenu(rowOf(root), at);
    page()->contextMenu()->itemAt(3)->trigger();
    page()->refreshEssentials();
    ASSERT_TRUE(runUntil([&] { return page()->snapshot().repoPath == fs::path(repo).string(); }));
    for (int i = 0; i < 20; ++i)
        app.offscreen().processPending();
    EXPECT_TRUE(plans.empty());
}

TEST_F(HistoryPageTest, AGraphWiderThanItsColumnKeepsTheSelectedNodeInView)
{
    // Forty topics forked from the root and left open: forty lanes pass every row above.
    makeOpenTopics("wide", 40);
    sandbox.checkout(repo, "topic0");
    merge = sandbox.headId(repo);
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return historyListed(); }));
    auto* table = page()->historyTable();
    ASSERT_TRUE(runUntil([&] { return table->graphContentWidth() > 400; }));
    const int graphWidth = table->columns()[0].width;
    EXPECT_LE(graphWidth, int(float(table->width()) * vantor::desktop::CommitHistoryTableView::maxGraphShare) + 1)
        << "the graph column stays a share of the table";
    EXPECT_GE(table->columns()[1].width, 140) << "the message column keeps its minimum";
    EXPECT_GE(table->columns()[2].width, 110) << "so does the author";

    // Select the commit whose node sits on the right-most lane: the graph pans to show it.
    std::size_t widest = 0;
    int lane = -1;
    for (std::size_t row = 0; row < page()->commitPager()->rowCount(); ++row) {
        auto commit = page()->commitPager()->commitAt(row);
        if (commit && commit->nodeLane > lane) {
            lane = commit->nodeLane;
            widest = row;
        }
    }
    ASSERT_GT(vantor::desktop::graphLaneCentre(lane), float(graphWidth)) << "the node lies beyond the column";
    table->setSelectedRow(widest);
    app.offscreen().processPending();
    const float shownX = vantor::desktop::graphLaneCentre(lane) + float(table->graphPanOffset());
    EXPECT_GE(shownX, 0.0f);
    EXPECT_LE(shownX, float(graphWidth)) << "the selected node is inside the column";

    // For review: the clipped lanes fade out at the column's edges.
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    EXPECT_TRUE(frame().writePng((folder / "history-page-wide-graph.png").string()));
}

// The default window of a 1440 x 900 screen (1080 x 675) and of a 1366 x 768
// one (1024 x 576): the message gets what the other columns can spare, the
// graph the width of its title or of its widest lanes, and the graph column
// keeps that width as the rows in view change, so no column slides when the
// user jumps from wide lanes to a single one and back.
TEST_F(HistoryPageTest, TheMessageGetsWhatTheOthersSpareAndTheGraphColumnKeepsItsWidthAcrossJumps)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    const int dateMinimum = 154; // the room of the widest text of the date formats
    makeHistory("two-lanes");
    const fs::path twoLanes = repo;
    // Seven topics left open at the top of the history, sixty commits of one lane below them.
    const fs::path manyLanes = makeLineUnderTopics("many-lanes", 60, 7);
    const auto widths = [this] {
        std::vector<int> all;
        for (const auto& column : page()->historyTable()->columns())
            all.push_back(column.width);
        return all;
    };

    for (const auto& [width, height] : { std::pair { 1080, 675 }, std::pair { 1024, 576 } }) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        makeWindow();
        window->setGeometry({ 0, 0, width, height });
        app.offscreen().processPending();

        // A history of two lanes, as most are: the graph needs less than its title.
        ASSERT_TRUE(window->openRepository(twoLanes).has_value());
        ASSERT_TRUE(runUntil([&] { return historyListed(); }));
        auto* table = page()->historyTable();
        const auto& style = *table->style();
        const int graphTitle = int(std::ceil(style.headerFont.toScaledFont().measureText("Graph") + 2 * style.cellPadding));
        ASSERT_LT(table->graphContentWidth(), graphTitle);
        const std::vector<int> shown = widths();
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_EQ(shown[0], graphTitle) << "the graph spares all but its title";
        EXPECT_EQ(shown[2], 110) << "the author spares all but its avatar and a name";
        EXPECT_EQ(shown[3], dateMinimum) << "the date spares all but its widest text";
        EXPECT_EQ(shown[1], std::max(140, table->width() - graphTitle - 110 - dateMinimum)) << "the message takes the rest";
        if (width == 1080) {
            EXPECT_GE(shown[1], 170) << "thirty pixels more than the others left it";
        }
        EXPECT_TRUE(frame().writePng((folder / ("history-page-columns-" + std::to_string(width) + ".png")).string()));

        // Seven lanes at the top, one below: the rows in view change on a jump, no column does.
        ASSERT_TRUE(window->openRepository(manyLanes).has_value());
        ASSERT_TRUE(runUntil([&] { return historyListed() && page()->historyTable()->graphContentWidth() > 100; }));
        table = page()->historyTable();
        const std::vector<int> atTheTop = widths();
        const int wideGraph = table->graphContentWidth();
        table->setFocus(true);
        key(Key::End);
        ASSERT_TRUE(runUntil([&] { return table->graphContentWidth() < graphTitle; }));
        EXPECT_EQ(widths(), atTheTop);
        key(Key::Home);
        ASSERT_TRUE(runUntil([&] { return table->graphContentWidth() == wideGraph; }));
        EXPECT_EQ(widths(), atTheTop);
        // The same history in a view of the page built again keeps its graph's width.
        window->commandRegistry().invoke("repository.refresh");
        ASSERT_TRUE(runUntilSettled([&] { return historyListed(); }));
        EXPECT_EQ(widths(), atTheTop);
    }
}

// A 1440 x 900 screen opens the window at three quarters of it, 1080 px wide,
// with the details panel open. The table shares what is left among its
// columns: Message gives way first, Author and Date keep their minimums
// before the graph grows (a wider graph is clipped with a fade), Message
// takes back its own width before Author and Date grow, and the table
// scrolls sideways only when even the minimums do not fit.
TEST_F(HistoryPageTest, TheColumnsShareTheTablesWidthAndEveryHeaderShowsWhole)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    // The widest date texts of the date formats, as the date cell paints them with its padding.
    const glimra::gfx::ScaledFont dateFont = vantor::desktop::uiFont(400, 12).toScaledFont();
    int widestDate = 0;
    for (const char* date : { "10 years, 11 months ago", "2023-11-14 22:13", "Nov 14, 2023" })
        widestDate = std::max(widestDate, int(std::ceil(dateFont.measureText(date))) + 16);

    struct Case {
        const char* name;
        int windowWidth;
        int lanes;            // topics left open beside main
        bool scrollsSideways; // even the minimums do not fit
        const char* picture;
    };
    const Case cases[] = {
        { "one lane at 1080 px", 1080, 0, false, "history-page-1080.png" },
        { "forty lanes at 1080 px", 1080, 40, false, "history-page-1080-wide-graph.png" },
        { "forty lanes at 1600 px", 1600, 40, false, nullptr },
        { "one lane at 760 px", 760, 0, true, nullptr },
    };
    // Cases of the same shape share its repository: the forty topics are some
    // two hundred git runs, which a loaded machine makes the bulk of this test.
    std::map<int, fs::path> repoOfLanes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        window->setGeometry({ 0, 0, c.windowWidth, 675 });
        app.offscreen().processPending();
        if (auto made = repoOfLanes.find(c.lanes); made != repoOfLanes.end()) {
            repo = made->second;
        } else {
            makeOpenTopics("columns" + std::to_string(c.lanes), c.lanes);
            repoOfLanes.emplace(c.lanes, repo);
        }
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] {
            return historyListed() && page()->snapshot().detail.hash == page()->snapshot().headHash
                && !page()->snapshot().detail.files.empty()
                && (c.lanes == 0 || page()->historyTable()->graphContentWidth() > 150);
        }));
        ASSERT_FALSE(page()->isDetailsPanelCollapsed());
        auto* table = page()->historyTable();
        const auto& columns = table->columns();
        ASSERT_EQ(columns.size(), 4u);
        const auto& style = *table->style();
        int right = 0;
        for (const auto& column : columns) {
            right += column.width;
            if (!c.scrollsSideways) {
                EXPECT_LE(right, table->width()) << column.title << " ends inside the table";
            }
            EXPECT_GE(float(column.width), style.headerFont.toScaledFont().measureText(column.title) + 2 * style.cellPadding)
                << column.title << " shows its whole header";
        }
        EXPECT_EQ(table->scrollView()->needsHorizontalScrollbar(), c.scrollsSideways);
        EXPECT_GE(columns[1].width, 140) << "the message keeps its minimum";
        EXPECT_GE(columns[2].width, 110) << "the author keeps its minimum";
        EXPECT_GE(columns[3].width, widestDate) << "the date keeps the room of its widest text";
        const int graphTitle = int(std::ceil(style.headerFont.toScaledFont().measureText("Graph") + 2 * style.cellPadding));
        if (c.scrollsSideways) {
            EXPECT_EQ(right, graphTitle + 140 + 110 + columns[3].width) << "every column at its minimum";
        } else {
            EXPECT_EQ(right, table->width()) << "the message takes what the others leave";
            if (columns[2].width > 110 || columns[3].width > 154) {
                EXPECT_GE(columns[1].width, 240) << "the message has its own width before the author and date grow";
            }
            if (columns[0].width > graphTitle) {
                EXPECT_TRUE(columns[2].width >= 110 && columns[3].width >= widestDate) << "the graph grew beside them";
            }
        }
        if (c.picture) {
            EXPECT_TRUE(frame().writePng((folder / c.picture).string()));
        }
    }
}

TEST_F(HistoryPageTest, APathThatIsNotUtf8IsShownWithReplacementMarks)
{
    repo = sandbox.makeRepo("bytes");
    sandbox.writeFile(repo, "caf\xe9.txt", "latin-1 name\n");
    const std::string id = sandbox.commitAll(repo, "a latin-1 file name");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return page()->snapshot().detail.hash == id && !page()->snapshot().detail.files.empty(); }));
    EXPECT_EQ(page()->snapshot().detail.files.front().fileName, "caf\xe9.txt") << "the bytes git stores are kept";
    ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "caf\xEF\xBF\xBD.txt"); }))
        << "shown with a replacement mark";
}

// git prints a parent above its child when the child is dated before it
// (a skewed clock) and git reaches the parent another way first. The page
// still draws a line from every commit to each of its parents: the rows'
// edges join them, and the line is painted in the rows it crosses.
TEST_F(HistoryPageTest, ParentsPrintedAboveTheirChildrenAreJoinedByALine)
{
    repo = sandbox.makeRepo("skewed-dates");
    auto ids = vantor::testing::makeSkewedDatesHistory(sandbox, repo);
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    struct Case {
        const char* variant;
        const char* file;
    };
    const Case cases[] = { { "tideMinimal", "history-page-skewed-dates-light.png" },
        { "consoleDeep", "history-page-skewed-dates-dark.png" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        settings->setSetting("appearance.themeVariant", c.variant);
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] { return historyListed() && page()->snapshot().detail.hash == ids["Y"]; }));
        ASSERT_LT(rowOf(ids["P"]), rowOf(ids["C"]));
        ASSERT_LT(rowOf(ids["P"]), rowOf(ids["M"]));

        const std::size_t rows = page()->commitPager()->rowCount();
        std::vector<std::vector<vantor::desktop::GraphEdge>> edges;
        std::vector<std::string> shownIds;
        for (std::size_t row = 0; row < rows; ++row) {
            CommitRowWidget* widget = rowWidget(row);
            ASSERT_TRUE(widget && widget->commit()) << "row " << row << " is on screen";
            edges.push_back(widget->commit()->edges);
            shownIds.push_back(std::string(widget->commit()->id.data(), widget->commit()->id.size()));
        }
        EXPECT_EQ(vantor::testing::joinedRows(edges),
            vantor::testing::childParentRows(shownIds, vantor::testing::gitParents(sandbox, repo)));

        // The lines leaving P downwards beside its own lane's run to its children
        // below it; where they pass a row, they are painted in their colour.
        const auto picture = frame();
        const auto& palette = vantor::desktop::currentPalette();
        auto* table = page()->historyTable();
        const std::size_t parentRow = rowOf(ids["P"]);
        const auto& parent = *rowWidget(parentRow)->commit();
        int passes = 0;
        for (const auto& line : parent.edges) {
            if (line.upperLane || !line.lowerLane || *line.lowerLane == parent.nodeLane)
                continue;
            for (std::size_t row = parentRow + 1; row < rows; ++row) {
                const auto& rowEdges = *rowWidget(row)->commit();
                const vantor::desktop::GraphEdge passing { line.lowerLane, line.lowerLane, line.colour };
                if (std::find(rowEdges.edges.begin(), rowEdges.edges.end(), passing) == rowEdges.edges.end())
                    break;
                const auto origin = rowWidget(row)->windowPosition();
                const int x = origin.x + int(vantor::desktop::graphLaneCentre(*line.lowerLane)) + table->graphPanOffset();
                const std::uint32_t pixel = picture.pixel(x, origin.y + table->rowHeight() / 2);
                const std::uint32_t colour = vantor::desktop::laneColor(palette, line.colour);
                const int distance = std::abs(int((pixel >> 16) & 0xFF) - int((colour >> 16) & 0xFF))
                    + std::abs(int((pixel >> 8) & 0xFF) - int((colour >> 8) & 0xFF)) + std::abs(int(pixel & 0xFF) - int(colour & 0xFF));
                EXPECT_LT(distance, 120) << "the line to P is painted across row " << row;
                ++passes;
            }
        }
        EXPECT_GE(passes, 1) << "M's line passes C's row";
        EXPECT_TRUE(picture.writePng((folder / c.file).string()));
        std::cout << "picture: " << (folder / c.file).string() << '\n';
    }
}

TEST_F(HistoryPageTest, WritesPicturesOfTheHistoryPageLightAndDark)
{
    makeHistory();
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    struct Case {
        const char* variant;
        const char* file;
    };
    const Case cases[] = { { "tideMinimal", "history-page-light.png" }, { "consoleDeep", "history-page-dark.png" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        settings->setSetting("appearance.themeVariant", c.variant);
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        open();
        CommitRowWidget* row = rowWidget(rowOf(twoFiles));
        click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
        ASSERT_TRUE(waitForSelected(twoFiles));
        ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "two files"); }));
        const auto picture = frame();
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_TRUE(picture.writePng((folder / c.file).string()));
        std::cout << "picture: " << (folder / c.file).string() << '\n';
    }
}

TEST_F(HistoryPageTest, RefreshFollowsANewCommitAndTheWorkingTree)
{
    makeHistory();
    open();
    const std::string added = sandbox.commitFile(repo, "later.txt", "later\n", "later work");
    sandbox.writeFile(repo, "README.md", "changed in the working tree\n");
    int snapshots = 0;
    glimra::ui::ScopedConnection connection = page()->snapshotChanged.connect([&] { ++snapshots; });
    ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));
    ASSERT_TRUE(runUntil([&] {
        return page()->snapshot().headHash == added && page()->commitPager()->rowOf(added).has_value()
            && !page()->commitPager()->isUpdating() && contains(texts(page()->statusStrip()), "1 change")
            && snapshots > 0;
    })) << ::testing::PrintToString(texts(page()->statusStrip()));
    EXPECT_EQ(page()->commitPager()->rowCount(), 7u) << "the new commit joins the history";
    EXPECT_EQ(*page()->commitPager()->rowOf(added), 0u);
    EXPECT_EQ(snapshots, 1) << "one snapshot change per refresh, after all its answers";
}

// On a detached HEAD a refresh reads HEAD's id beside the branches. The
// details panel keeps showing the commit the user picked, whole, and HEAD's
// row, picked next, shows HEAD's own author, message and files; the
// sidebar's banner names HEAD all along.
TEST_F(HistoryPageTest, ARefreshOnADetachedHeadKeepsTheShownDetailsWhole)
{
    makeHistory();
    sandbox.checkout(repo, merge);
    open();
    ASSERT_EQ(page()->snapshot().currentBranch, "HEAD");
    CommitRowWidget* row = rowWidget(rowOf(twoFiles));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(twoFiles));
    ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "two files"); }));

    int snapshots = 0;
    glimra::ui::ScopedConnection counting = page()->snapshotChanged.connect([&] { ++snapshots; });
    ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));
    ASSERT_TRUE(runUntil([&] { return snapshots == 1; }));
    const auto& detail = page()->snapshot().detail;
    EXPECT_EQ(detail.hash, twoFiles);
    EXPECT_EQ(detail.subject, "two files");
    EXPECT_EQ(detail.files.size(), 2u);
    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, twoFiles)) << "the id of the commit whose details show";
    EXPECT_FALSE(contains(shown, merge));
    EXPECT_TRUE(contains(texts(window->sidebarController()->bannerContent()), merge.substr(0, 8)))
        << "the banner names HEAD, not the commit picked";

    row = rowWidget(rowOf(merge));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(runUntil([&] { return currentId() == merge && contains(texts(page()->detailPanel()), "merge"); }))
        << ::testing::PrintToString(texts(page()->detailPanel()));
    EXPECT_EQ(page()->snapshot().detail.hash, merge);
    EXPECT_EQ(page()->snapshot().detail.subject, "merge");
    EXPECT_EQ(page()->snapshot().detail.parents, (std::vector<std::string> { mainThree, topicTwo }));
    EXPECT_FALSE(contains(texts(page()->detailPanel()), "two files"));
}

TEST_F(HistoryPageTest, OpeningAnotherRepositoryAtOnceShowsOnlyTheLast)
{
    makeHistory();
    const fs::path other = sandbox.makeRepo("other");
    const std::string only = sandbox.commitFile(other, "one.txt", "1\n", "the only commit");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(window->openRepository(other).has_value());
    ASSERT_TRUE(runUntil([&] {
        return page()->commitPager() && page()->commitPager()->isStreamComplete()
            && page()->snapshot().detail.hash == only;
    }));
    for (int i = 0; i < 50; ++i)
        app.offscreen().processPending();
    EXPECT_EQ(fs::path(page()->snapshot().repoPath), other);
    EXPECT_EQ(page()->commitPager()->rowCount(), 1u);
    EXPECT_EQ(page()->loadGeneration(), 2u);
}

// Closing the repository lets go of everything read from it: the history's
// rows, graph and search with the pager, the details and their patches; a
// details load still running lands nowhere. Opening it again reads it anew.
TEST_F(HistoryPageTest, ClosingTheRepositoryFreesItsHistoryAndDetails)
{
    makeHistory();
    open();
    const std::size_t rows = page()->commitPager()->rowCount();
    // A details load on its way as the repository closes.
    CommitRowWidget* row = rowWidget(rowOf(root));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    window->closeRepository();
    EXPECT_EQ(page()->commitPager(), nullptr);
    EXPECT_EQ(page()->historyTable(), nullptr);
    EXPECT_EQ(page()->detailPanel(), nullptr);
    EXPECT_TRUE(page()->snapshot().repoPath.empty());
    EXPECT_TRUE(page()->snapshot().detail.hash.empty());
    EXPECT_EQ(page()->message(), "No repository open");
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(page()->commitPager(), nullptr) << "an answer of the closed repository brought its history back";
    EXPECT_TRUE(page()->snapshot().detail.hash.empty());
    EXPECT_EQ(page()->message(), "No repository open");

    open();
    EXPECT_EQ(page()->commitPager()->rowCount(), rows);
}

// A refresh asked for while the repository still loads is not lost: the
// load read the repository before it was asked, so once the load lands the
// page reads it again and shows what git says then.
TEST_F(HistoryPageTest, ARefreshAskedWhileTheRepositoryLoadsReadsItAgainOnceTheLoadLands)
{
    makeHistory();
    vantor::testing::LateGit late { sandbox.path("late-git"), vantor::findExecutableOnPath("git") };
    settings->replaceGitInstallations({ { .path = late.program().string(), .is_primary = true } });
    late.holdNext("rev-parse --verify -q HEAD");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    ASSERT_TRUE(runUntil([&] { return late.isHolding(); })) << "the load's read of HEAD";
    sandbox.git(repo, { "branch", "later" });
    const std::string added = sandbox.commitFile(repo, "later.txt", "later\n", "later work");
    sandbox.git(repo, { "tag", "later-tag" });
    sandbox.writeFile(repo, "later.txt", "stashed\n");
    sandbox.git(repo, { "stash", "push", "-q" });
    sandbox.writeFile(repo, "README.md", "changed later\n");
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());
    ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));

    late.release();
    ASSERT_TRUE(runUntilSettled([&] { return page()->snapshot().loaded; }));
    const vantor::desktop::RepoSnapshot& shown = page()->snapshot();
    EXPECT_EQ(shown.headHash, added);
    EXPECT_TRUE(std::ranges::any_of(shown.branches, [](const auto& branch) { return branch.name == "later"; }));
    EXPECT_TRUE(contains(shown.tags, "later-tag"));
    EXPECT_EQ(shown.stashCount, 1);
    EXPECT_EQ(shown.modified, 1);
    ASSERT_TRUE(runUntil([&] { return page()->commitPager()->rowOf(added).has_value(); })) << "the new commit joins the history";
    // Those the details read after the load, and so after the refresh was asked: it reads them no second time.
    for (const char* read : { "status --porcelain --no-renames", "tag --sort", "stash list" })
        EXPECT_EQ(vantor::testing::gitRunsInTrace(trace, read), 1u) << read;
}

// A refresh (the window got the focus) while another repository loads has
// nothing to read: the snapshot of the repository shown so far is gone with
// it, so no view of that repository comes back and its history never stays.
TEST_F(HistoryPageTest, ARefreshDuringALoadLeavesTheNewRepositorysHistory)
{
    makeHistory();
    vantor::testing::LateGit late { sandbox.path("late-git"), vantor::findExecutableOnPath("git") };
    settings->replaceGitInstallations({ { .path = late.program().string(), .is_primary = true } });
    open();
    ASSERT_TRUE(runUntilSettled()); // no read of the repository shown so far is left to hold
    const fs::path other = sandbox.makeRepo("other");
    const std::string only = sandbox.commitFile(other, "one.txt", "1\n", "the only commit");
    // The load answers last: a refresh reading anything would answer first.
    late.holdNext("rev-parse --verify -q HEAD");
    page()->setRepository(other);
    EXPECT_FALSE(page()->snapshot().loaded) << "nothing of the repository shown so far is kept";
    EXPECT_TRUE(page()->snapshot().repoPath.empty());
    ASSERT_TRUE(runUntil([&] { return late.isHolding(); })) << "the load's read of HEAD";
    page()->refreshEssentials();
    ASSERT_TRUE(runUntil([&] {
        return page()->commitPager() && page()->commitPager()->isStreamComplete()
            && std::ranges::none_of(vantor::desktop::GitRunWatch::running(),
                [&](const auto& run) { return vantor::desktop::GitRunWatch::isOf(run, repo); });
    })) << "the new repository streams, and nothing reads the previous one";
    ASSERT_TRUE(drainWorkers());
    app.offscreen().processPending();
    EXPECT_TRUE(page()->snapshot().repoPath.empty()) << "the refresh read the previous repository";
    EXPECT_EQ(page()->historyTable(), nullptr) << "a view came back before the load landed";

    late.release();
    ASSERT_TRUE(runUntilSettled([&] {
        return page()->snapshot().repoPath == other.string() && page()->commitPager()
            && page()->commitPager()->isStreamComplete() && page()->snapshot().detail.hash == only;
    }));
    EXPECT_EQ(page()->commitPager()->rowCount(), 1u);
    EXPECT_EQ(page()->commitPager()->commitIdAt(0), only);
    EXPECT_EQ(currentId(), only);
}

// The history streams while the repository loads, and the status, tags,
// stash count, git version and HEAD's details are read once it shows rows:
// git reading them beside it would slow its first rows down.
TEST_F(HistoryPageTest, TheHistoryStreamsFirstAndTheDetailSectionsFollowItsFirstRows)
{
    makeHistory();
    std::vector<std::size_t> rowsAtEachChange;
    glimra::ui::ScopedConnection recording = page()->snapshotChanged.connect([&] {
        rowsAtEachChange.push_back(page()->commitPager() ? page()->commitPager()->indexedCount() : 0);
    });
    page()->setRepository(repo);
    EXPECT_EQ(page()->message(), "Loading project \xE2\x80\xA6");
    EXPECT_NE(page()->commitPager(), nullptr) << "streaming before the repository's essentials are in";
    ASSERT_TRUE(runUntil([&] { return rowsAtEachChange.size() == 6 && page()->commitPager()->isStreamComplete(); }));
    for (std::size_t change = 1; change < rowsAtEachChange.size(); ++change)
        EXPECT_GT(rowsAtEachChange[change], 0u) << "snapshot change " << change;
    EXPECT_EQ(currentId(), merge) << "HEAD's row is selected, whenever its rows came";
}

TEST_F(HistoryPageTest, CopyingAndDraggingRowsCarryTheirCommits)
{
    makeHistory();
    open();
    auto* table = page()->historyTable();
    CommitRowWidget* row = rowWidget(rowOf(topicOne));
    click(row->windowPosition() + glimra::ui::Point { table->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(topicOne));
    key(Key::Character, KeyModifier::Control, "c");
    EXPECT_EQ(glimra::ui::Application::instance()->clipboard()->text(), "topic one\tVantor Test\t" + topicOne);

    EXPECT_EQ(page()->dragTextForRows({ rowOf(topicOne), rowOf(root) }), "commit:" + root + "," + topicOne)
        << "the highest row, the oldest commit, first";
    EXPECT_EQ(page()->dragTextForRows({ 4000 }), "commit:") << "rows without ids are left out";
}

TEST_F(HistoryPageTest, TheDetailsPanelCollapsesAndComesBackAtItsWidth)
{
    makeHistory();
    open();
    glimra::ui::ResizablePanel* host = page()->detailHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->width(), 340);
    ASSERT_TRUE(window->commandRegistry().invoke("navigate.toggleDetailsPanel"));
    app.offscreen().processPending();
    EXPECT_TRUE(page()->isDetailsPanelCollapsed());
    EXPECT_EQ(page()->detailPanel(), nullptr);
    EXPECT_EQ(host->width(), 44);

    // Its own button brings it back, after the click that destroys the button has returned.
    auto buttons = allWidgets<vantor::desktop::ToolbarIconButton>(host);
    ASSERT_EQ(buttons.size(), 1u);
    click(centreOf(*buttons.front()));
    ASSERT_TRUE(runUntil([&] { return !page()->isDetailsPanelCollapsed(); }));
    EXPECT_EQ(page()->detailHost()->width(), 340);
    ASSERT_NE(page()->detailPanel(), nullptr);
    EXPECT_TRUE(contains(texts(page()->detailPanel()), "merge")) << "rebuilt from the details it kept";
}

// The history rewritten outside the client, then a refresh: the details show
// the commit of the highlighted row, which is the selected commit where it
// survived and HEAD's where it is gone.
TEST_F(HistoryPageTest, AfterARewriteTheDetailsShowTheHighlightedRowsCommitAndHeadsWhereTheSelectedOneIsGone)
{
    enum class Rewrite { rebuild, resetHead };
    struct Case {
        const char* name;
        bool headSelected; // else an older commit, "two files"
        Rewrite rewrite;
        bool selectedSurvives;
    };
    const Case cases[] = {
        { "HEAD's row selected, repository rebuilt", true, Rewrite::rebuild, false },
        { "an older row selected, repository rebuilt", false, Rewrite::rebuild, false },
        { "an older row selected, only the top rewritten", false, Rewrite::resetHead, true },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        makeHistory("rewritten" + std::to_string(number++));
        open();
        const std::string selected = c.headSelected ? merge : twoFiles;
        if (selected != merge) {
            CommitRowWidget* row = rowWidget(rowOf(selected));
            ASSERT_NE(row, nullptr);
            click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
            ASSERT_TRUE(waitForSelected(selected));
        }

        if (c.rewrite == Rewrite::rebuild) {
            fs::remove_all(repo / ".git");
            sandbox.git(repo, { "init", "-q", "-b", "main" });
            sandbox.commitAll(repo, "rebuilt");
        } else {
            sandbox.git(repo, { "reset", "-q", "--hard", mainThree });
            sandbox.git(repo, { "branch", "-q", "-D", "topic" });
        }
        const std::string head = sandbox.commitFile(repo, "later.txt", "later\n", "rebuilt again");
        const std::string expected = c.selectedSurvives ? selected : head;

        key(Key::Character, KeyModifier::Control, "r");
        EXPECT_TRUE(runUntil([&] {
            return page()->snapshot().headHash == head && !page()->commitPager()->isUpdating()
                && currentId() == expected && page()->snapshot().detail.hash == expected
                && contains(texts(page()->detailPanel()), expected);
        })) << "highlighted " << currentId() << ", details of " << page()->snapshot().detail.hash;
        EXPECT_EQ(page()->commitPager()->rowOf(head), std::optional<std::size_t>(0));
    }
}

// HEAD's details wait on git, as a commit of a file of hundreds of MiB holds
// it (here a blob git reads is a FIFO): moving to another commit shows that
// one's details and ends the git of those left, which never land over them,
// not even when they fail late.
TEST_F(HistoryPageTest, MovingOnFromDetailsStillLoadingEndsTheirGit)
{
    makeHistory();
    const std::string blob = sandbox.revParse(repo, merge + ":topic.txt"); // read by the merge's details alone
    const fs::path object = repo / ".git" / "objects" / blob.substr(0, 2) / blob.substr(2);
    fs::remove(object);
    ASSERT_EQ(::mkfifo(object.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(object, std::chrono::seconds(60));
    ASSERT_TRUE(window->openRepository(repo).has_value());
    pid_t held = 0;
    ASSERT_TRUE(runUntil([&] {
        for (const auto& run : vantor::desktop::GitRunWatch::running())
            if (vantor::desktop::GitRunWatch::isOf(run, repo) && vantor::testing::waitsToOpenAFifo(run.pid))
                held = run.pid;
        return held != 0 && historyListed();
    })) << "HEAD's details never read the blob";

    CommitRowWidget* row = rowWidget(rowOf(twoFiles));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(twoFiles));
    ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "two files"); }));
    EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of HEAD's details still runs";

    // A reader of the blob still waiting now reads its end, and its details fail.
    vantor::testing::releaseFifoReaders(object);
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(page()->snapshot().detail.hash, twoFiles);
    EXPECT_TRUE(page()->detailFailure().empty()) << page()->detailFailure();
    EXPECT_TRUE(contains(texts(page()->detailPanel()), "two files"));
}

// A refresh waits on git (the repository's excludes are a FIFO, as a status
// of a working tree on a share that stopped answering holds it): opening
// another repository, or closing this one, ends that git.
TEST_F(HistoryPageTest, LeavingTheRepositoryEndsTheGitOfARefreshStillReadingIt)
{
    for (const bool opensAnother : { true, false }) {
        SCOPED_TRACE(opensAnother ? "another opened" : "closed");
        makeHistory(opensAnother ? "left-for-another" : "closed");
        open();
        const fs::path excludes = repo / ".git" / "info" / "exclude";
        fs::create_directories(excludes.parent_path());
        fs::remove(excludes);
        ASSERT_EQ(::mkfifo(excludes.c_str(), 0600), 0);
        vantor::testing::FifoWatchdog watchdog(excludes, std::chrono::seconds(60));

        ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));
        const pid_t held = waitForGitRun(repo, "git status ");
        ASSERT_NE(held, 0) << "the refresh never read the status";

        if (opensAnother) {
            const fs::path other = sandbox.makeRepo("other");
            sandbox.commitFile(other, "one.txt", "1\n", "the only commit");
            ASSERT_TRUE(window->openRepository(other).has_value());
        } else {
            window->closeRepository();
        }
        EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of the refresh left still runs";
        ASSERT_TRUE(runUntilSettled());
    }
}

// Details that cannot be read show why, in place of the commit shown before,
// and the refresh reads them again.
TEST_F(HistoryPageTest, DetailsThatFailToLoadShowWhyAndTheRefreshLoadsThem)
{
    makeHistory();
    open();
    std::ofstream(repo / ".git" / "HEAD", std::ios::trunc) << "garbage\n";
    CommitRowWidget* row = rowWidget(rowOf(twoFiles));
    ASSERT_NE(row, nullptr);
    click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(runUntil([&] { return !page()->detailFailure().empty(); })) << "the load of the details ends";
    EXPECT_EQ(currentId(), twoFiles);
    const auto shown = texts(page()->detailPanel());
    EXPECT_TRUE(contains(shown, page()->detailFailure())) << ::testing::PrintToString(shown);
    EXPECT_FALSE(contains(shown, merge)) << "not the details of the commit selected before";
    EXPECT_TRUE(page()->snapshot().detail.hash.empty());

    std::ofstream(repo / ".git" / "HEAD", std::ios::trunc) << "ref: refs/heads/main\n";
    key(Key::Character, KeyModifier::Control, "r");
    ASSERT_TRUE(runUntil([&] { return page()->snapshot().detail.hash == twoFiles; }));
    EXPECT_TRUE(page()->detailFailure().empty());
    ASSERT_TRUE(runUntil([&] { return contains(texts(page()->detailPanel()), "two files"); }));
}

TEST_F(HistoryPageTest, ARebaseWhoseCommitsCannotBeListedSaysWhyInsteadOfDoingNothing)
{
    makeHistory();
    open();
    // Only git log reads this setting, and refuses it: the commits cannot be listed.
    sandbox.git(repo, { "config", "log.abbrevCommit", "garbage" });
    ASSERT_TRUE(window->commandRegistry().invoke("repository.interactiveRebase"));
    ASSERT_TRUE(runUntil([&] { return !toastLines().empty(); }));
    EXPECT_EQ(toastLines().front(),
        "Rebase failed: cannot list the commits to rebase: bad boolean config value 'garbage' for 'log.abbrevcommit'");
    EXPECT_TRUE(page()->isVisible()) << "no rebase page for a plan without its commits";
}

namespace {

// A repository written in Chinese, read with the CJK fonts the client installs.
class ChineseHistoryPageTest : private vantor::test::SystemCjkFonts, public HistoryPageTest {
protected:
    /**
     * Newest first: HEAD (notes), the twin of the Chinese commit, more notes,
     * and the Chinese commit "初始提交: 添加文件" by 张三, which adds comment.c
     * and bears the branch 功能/登录. The twin is written in characters no
     * font has: it adds twin.c, the file's twin, bears the branch's twin, and
     * its author is a twin of 张三 whose disc has the same colour. The two lie
     * on rows of one background, the second and the fourth.
     */
    void makeChineseHistory(const std::string& name = "chinese")
    {
        using namespace vantor::test;
        repo = sandbox.makeRepo(name);
        const auto commitAs = [&](const std::string& author, const std::string& subject) {
            sandbox.git(repo, { "add", "-A" });
            sandbox.git(repo, { "commit", "-q", "-m", subject }, { "GIT_AUTHOR_NAME=" + author, "GIT_COMMITTER_NAME=" + author });
            return sandbox.headId(repo);
        };
        sandbox.writeFile(repo, "comment.c", chineseSource.before);
        chinese = commitAs(std::string(chineseAuthor), std::string(chineseSubject));
        sandbox.branch(repo, chineseBranch, chinese);
        sandbox.commitFile(repo, "notes.txt", "one\n", "Notes");
        std::string twinAuthor = boxTwin(chineseAuthor);
        const auto colourOf = [](const std::string& name) {
            return vantor::desktop::authorColor(vantor::desktop::currentPalette(), name);
        };
        for (char32_t variant = 1; colourOf(twinAuthor) != colourOf(std::string(chineseAuthor)); ++variant)
            twinAuthor = boxTwin(chineseAuthor, variant);
        sandbox.writeFile(repo, "twin.c", boxTwin(chineseSource.before));
        twin = commitAs(twinAuthor, boxTwin(chineseSubject));
        sandbox.branch(repo, boxTwin(chineseBranch), twin);
        merge = sandbox.commitFile(repo, "notes.txt", "one\ntwo\n", "More notes");
    }

    /**
     * Selects the commit by a click on its row and waits until its details
     * show its one patch, of a file added with `firstLine` first.
     */
    vantor::diff::DiffViewerWidget* selectAndShowPatch(const std::string& id, const std::string& firstLine)
    {
        CommitRowWidget* row = rowWidget(rowOf(id));
        EXPECT_NE(row, nullptr);
        if (!row)
            return nullptr;
        click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
        EXPECT_TRUE(waitForSelected(id));
        vantor::diff::DiffViewerWidget* viewer = nullptr;
        EXPECT_TRUE(runUntil([&] {
            const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(page()->detailPanel());
            viewer = viewers.size() == 1 ? viewers.front() : nullptr;
            return viewer && viewer->rows().size() > 1 && viewer->rows()[1].newText == firstLine;
        })) << "the patch of the file that starts with " << firstLine;
        return viewer;
    }

    std::string chinese, twin;
};

} // namespace

// The table draws a row written in Chinese through the window's fallback:
// its subject, its branch's badge, its author's initial on the disc and the
// author's name each paint unlike those of the twin row, written in
// characters that no font has.
TEST_F(ChineseHistoryPageTest, TheTableDrawsChineseSubjectsBadgesAndAuthorsNotBoxes)
{
    makeChineseHistory();
    open();
    CommitRowWidget* chineseRow = rowWidget(rowOf(chinese));
    CommitRowWidget* twinRow = rowWidget(rowOf(twin));
    ASSERT_TRUE(chineseRow && twinRow);
    ASSERT_EQ(rowOf(chinese) % 2, rowOf(twin) % 2) << "rows of one background";
    EXPECT_EQ(chineseRow->commit()->initials, "张");

    const auto& columns = page()->historyTable()->columns();
    const int message = columns[0].width;
    const int author = message + columns[1].width;
    const int h = chineseRow->height();
    // The badges start after the short id, seven digits of the monospace face.
    const int idRight = 8 + int(std::ceil(vantor::desktop::monospaceFont(11).toScaledFont().measureText("0000000")));
    struct Part {
        const char* name;
        glimra::ui::Rect area; // in the row
    };
    const Part parts[] = {
        { "subject", { message, 0, author, h / 2 } },
        { "badge", { message + idRight + 2, h / 2, author, h } },
        { "initial on the disc", { author, 0, author + 36, h } },
        { "name", { author + 36, 0, author + columns[2].width, h } },
    };
    const auto picture = frame();
    for (const Part& part : parts) {
        const auto inRow = [&](const CommitRowWidget& row) {
            const Point at = row.windowPosition();
            return vantor::test::copyArea(picture,
                { at.x + part.area.left, at.y + part.area.top, at.x + part.area.right, at.y + part.area.bottom });
        };
        EXPECT_NE(vantor::test::firstDifferentLine(inRow(*chineseRow), inRow(*twinRow)), -1)
            << "the " << part.name << " paints as boxes";
    }
}

// A commit's patch of a file commented in Chinese, in the details, draws
// every character through the window's fallback: it paints unlike the patch
// of the twin commit, written in characters that no font has.
TEST_F(ChineseHistoryPageTest, TheDetailsPatchOfChineseTextDrawsItsCharactersNotBoxes)
{
    makeChineseHistory();
    open();
    const auto patchOf = [&](const std::string& id, const std::string& firstLine) {
        vantor::diff::DiffViewerWidget* viewer = selectAndShowPatch(id, firstLine);
        if (!viewer)
            return vantor::test::AreaPixels {};
        app.offscreen().processPending();
        return vantor::test::copyArea(native().picture(), vantor::test::shownArea(*viewer));
    };
    const std::string firstLine(vantor::test::chineseComment);
    const auto chinesePatch = patchOf(chinese, firstLine);
    const auto boxes = patchOf(twin, vantor::test::boxTwin(firstLine));
    EXPECT_NE(vantor::test::firstDifferentLine(chinesePatch, boxes), -1) << "the patch paints as boxes";
}

TEST_F(ChineseHistoryPageTest, WritesPicturesOfAChineseHistoryLightAndDark)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        makeChineseHistory(dark ? "dark-chinese" : "light-chinese");
        open();
        ASSERT_NE(selectAndShowPatch(chinese, std::string(vantor::test::chineseComment)), nullptr);
        const auto file = folder / (std::string("history-page-chinese-") + (dark ? "dark" : "light") + ".png");
        EXPECT_TRUE(frame().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
    }
}

namespace {

// A repository written in Hebrew, Arabic and Devanagari, read with the fonts
// the client installs for them.
class ScriptsHistoryPageTest : private vantor::test::SystemScriptFonts, public ChineseHistoryPageTest {
protected:
    /**
     * Newest first: a commit in Devanagari (HEAD), the visual twin of the
     * Hebrew commit, notes, the Hebrew commit "תיקון באג בקובץ", which adds
     * all-scripts.txt (a line in each script) and bears the branch
     * "תיקון/כניסה" (its twin bears the branch's twin), the unjoined twin of
     * the Arabic commit, notes, and the Arabic commit. Each twin has its
     * commit's author, and lies on a row of the same background. HEAD
     * changes all-scripts.txt.
     */
    void makeScriptsHistory(const std::string& name = "scripts")
    {
        using namespace vantor::test;
        repo = sandbox.makeRepo(name);
        const auto commitAs = [&](std::string_view author, const std::string& subject) {
            sandbox.git(repo, { "add", "-A" });
            sandbox.git(repo, { "commit", "-q", "--allow-empty", "-m", subject },
                { "GIT_AUTHOR_NAME=" + std::string(author), "GIT_COMMITTER_NAME=" + std::string(author) });
            return sandbox.headId(repo);
        };
        arabic = commitAs(arabicAuthor, std::string(arabicSubject));
        sandbox.commitFile(repo, "notes.txt", "one\n", "Notes");
        arabicTwin = commitAs(arabicAuthor, unjoinedTwin(arabicSubject));
        sandbox.writeFile(repo, "all-scripts.txt", scriptsSource.before);
        hebrew = commitAs(hebrewAuthor, std::string(hebrewSubject));
        sandbox.branch(repo, hebrewBranch, hebrew);
        sandbox.commitFile(repo, "notes.txt", "one\ntwo\n", "More notes");
        hebrewTwin = commitAs(hebrewAuthor, visualTwin(hebrewSubject));
        sandbox.branch(repo, visualTwin(hebrewBranch), hebrewTwin);
        sandbox.writeFile(repo, "all-scripts.txt", scriptsSource.after);
        merge = commitAs(devanagariAuthor, std::string(devanagariSubject)); // what open() waits to see detailed
    }

    /** The part of the row's message cell, in the window's picture. */
    vantor::test::AreaPixels messageCellPart(const glimra::gfx::Bitmap& picture, const std::string& id, bool subjectLine)
    {
        CommitRowWidget* row = rowWidget(rowOf(id));
        if (!row)
            return {};
        const auto& columns = page()->historyTable()->columns();
        const Point at = row->windowPosition();
        const int h = row->height();
        const int left = at.x + columns[0].width;
        const int top = at.y + (subjectLine ? 0 : h / 2);
        return vantor::test::copyArea(picture, { left, top, left + columns[1].width, top + h / 2 });
    }

    /** The badge line of the row's message cell, blank where the short id is: ids differ from row to row. */
    vantor::test::AreaPixels badgesPart(const glimra::gfx::Bitmap& picture, const std::string& id)
    {
        vantor::test::AreaPixels line = messageCellPart(picture, id, false);
        const int idRight = 8 + int(std::ceil(vantor::desktop::monospaceFont(11).toScaledFont().measureText("0000000"))) + 2;
        for (int y = 0; y < line.height; ++y) {
            for (int x = 0; x < std::min(idRight, line.width); ++x)
                line.pixels[std::size_t(y * line.width + x)] = 0;
        }
        return line;
    }

    std::string hebrew, hebrewTwin, arabic, arabicTwin;
};

} // namespace

// In the table a Hebrew subject and its branch's badge read right to left:
// they paint exactly as those of the twin commit, written in the order they
// are drawn. An Arabic subject joins its letters: it paints unlike that of
// the twin whose letters are kept apart.
TEST_F(ScriptsHistoryPageTest, TheTableDrawsHebrewRightToLeftAndArabicJoined)
{
    makeScriptsHistory();
    open();
    ASSERT_TRUE(rowWidget(rowOf(hebrew)) && rowWidget(rowOf(hebrewTwin)) && rowWidget(rowOf(arabicTwin)));
    ASSERT_EQ(rowOf(hebrew) % 2, rowOf(hebrewTwin) % 2) << "rows of one background";
    ASSERT_EQ(rowOf(arabic) % 2, rowOf(arabicTwin) % 2);
    const auto picture = frame();
    EXPECT_EQ(vantor::test::firstDifferentLine(messageCellPart(picture, hebrew, true), messageCellPart(picture, hebrewTwin, true)), -1)
        << "the Hebrew subject paints unlike its visual twin: not right to left";
    const auto badge = [&](const std::string& id) { return badgesPart(picture, id); };
    EXPECT_EQ(vantor::test::firstDifferentLine(badge(hebrew), badge(hebrewTwin)), -1)
        << "the Hebrew branch's badge paints unlike its visual twin";
    EXPECT_NE(vantor::test::firstDifferentLine(messageCellPart(picture, arabic, true), messageCellPart(picture, arabicTwin, true)), -1)
        << "the Arabic subject paints as its unjoined twin: not shaped";
}

// The line under a commit the search found reads id, author and date in
// that order whatever the author's script: under the commit of "עמית כהן" it
// paints exactly as under the commit of its twin, whose name is written in
// the order it is drawn. Laid out with the name, the date's number went into
// the name's run: "1e8f38c7 · 3 · עמית כהן years, 1 month ago".
TEST_F(ScriptsHistoryPageTest, TheLineUnderAFoundCommitKeepsTheDateAfterARightToLeftAuthor)
{
    repo = sandbox.makeRepo("authors");
    const std::string author = "עמית כהן";
    const auto commitAs = [&](const std::string& name) {
        sandbox.git(repo, { "commit", "-q", "--allow-empty", "-m", "release notes" },
            { "GIT_AUTHOR_NAME=" + name, "GIT_AUTHOR_DATE=@1600000000 +0000" });
        return sandbox.headId(repo);
    };
    const std::string real = commitAs(author);
    const std::string twin = commitAs(vantor::test::visualTwin(author));
    merge = sandbox.commitFile(repo, "notes.txt", "one\n", "notes"); // what open() waits to see detailed
    open();
    typeSearch("release");
    ASSERT_TRUE(runUntil([&] { return popupTitles().size() == 2; })) << ::testing::PrintToString(popupTitles());
    native().moveMouse({ 1, 1 }); // no result under the pointer
    const auto picture = frame();
    const vantor::desktop::SearchResultsPopup& popup = *window->searchPopup();
    // The detail line of the commit's result, right of its short id (the ids differ).
    const auto detailLine = [&](const std::string& id) {
        for (const auto& row : popup.rows()) {
            if (row.resultIndex < 0 || popup.results()[std::size_t(row.resultIndex)].target != id)
                continue;
            const glimra::ui::Rect at = popup.geometry();
            const int idRight = 12 + int(std::ceil(vantor::desktop::monospaceFont(11).toScaledFont().measureText("00000000")));
            const int top = at.top + row.y - popup.scrollOffset() + 26;
            return vantor::test::copyArea(picture, { at.left + idRight, top, at.right - 14, top + 24 });
        }
        ADD_FAILURE() << "no result for " << id;
        return vantor::test::AreaPixels {};
    };
    const vantor::test::AreaPixels line = detailLine(real);
    ASSERT_GT(std::set(line.pixels.begin(), line.pixels.end()).size(), 2u) << "the line is painted there";
    EXPECT_EQ(vantor::test::firstDifferentLine(line, detailLine(twin)), -1)
        << "the author's line paints unlike its twin's: the date went into the name";
}

// A binary file named in French or in Persian, committed and changed: the
// details' list says it is binary where a text file counts its lines, and its
// block says git's notice with each path as the user names the file, not in
// git's octal escapes.
TEST_F(ScriptsHistoryPageTest, TheDetailsCallABinaryFileBinaryAndNameItAsTheUserDoes)
{
    repo = sandbox.makeRepo("pictures");
    const std::string french = "caf\xC3\xA9.png";
    const std::string persian = "\xD8\xAA\xD8\xB5\xD9\x88\xDB\x8C\xD8\xB1.png"; // تصویر.png, "picture"
    for (const std::string& name : { french, persian })
        sandbox.writeFile(repo, name, std::string("\x01\0before", 8));
    sandbox.commitAll(repo, "pictures");
    for (const std::string& name : { french, persian })
        sandbox.writeFile(repo, name, std::string("\x01\0after", 7));
    sandbox.writeFile(repo, "notes.txt", "one\ntwo\n");
    merge = sandbox.commitAll(repo, "new pictures");
    open();
    std::vector<std::string> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = texts(page()->detailPanel());
        return contains(shown, "notes.txt");
    }));
    EXPECT_EQ(std::ranges::count(shown, std::string(vantor::desktop::binaryFileText)), 2) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::ranges::count(shown, "+0"), 0) << "a binary file counts no lines";
    EXPECT_TRUE(contains(shown, "+2")) << "the text file counts its own";
    for (const std::string& name : { french, persian }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contains(shown, "Binary files " + vantor::isolatedName("a/" + name) + " and "
            + vantor::isolatedName("b/" + name) + " differ")) << ::testing::PrintToString(shown);
    }
}

TEST_F(ScriptsHistoryPageTest, WritesPicturesOfAHistoryInHebrewArabicAndDevanagariLightAndDark)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        makeScriptsHistory(dark ? "dark-scripts" : "light-scripts");
        open();
        ASSERT_NE(selectAndShowPatch(hebrew, "שלום עולם יפה"), nullptr);
        const auto file = folder / (std::string("history-page-hebrew-arabic-devanagari-") + (dark ? "dark" : "light") + ".png");
        EXPECT_TRUE(frame().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
    }
}

// Persian text wider than the details panel shows its beginning, at the
// right where it starts, and loses its end at the left: the subjects, the
// body's lines and the changed files' names that begin alike paint alike,
// however they end, and those that begin otherwise paint otherwise.
TEST_F(ScriptsHistoryPageTest, TextWiderThanTheDetailsShowsItsBeginning)
{
    const std::string alike = vantor::test::repeatedPersianName(5), other = vantor::test::repeatedPersianName(5, true);
    const std::string lines[] = { alike + "_15", alike + "_16", other + "_15" };
    repo = sandbox.makeRepo("long-persian");
    sandbox.commitFile(repo, "a.txt", "a\n", lines[0]);
    sandbox.commitFile(repo, "b.txt", "b\n", lines[1]);
    for (const std::string& line : lines)
        sandbox.writeFile(repo, line + ".txt", "x\n");
    sandbox.git(repo, { "add", "-A" });
    sandbox.git(repo, { "commit", "-q", "-m", lines[2] + "\n\n" + lines[0] + "\n" + lines[1] + "\n" + lines[2] });
    merge = sandbox.headId(repo);
    open();
    const auto alikeAndOther = [](const auto& painted, const char* what) {
        EXPECT_EQ(vantor::test::firstDifferentLine(painted(0), painted(1)), -1) << what << " shows its end, not its beginning";
        EXPECT_NE(vantor::test::firstDifferentLine(painted(0), painted(2)), -1) << what << " shows nothing of its beginning";
    };
    const auto shown = [&](const glimra::ui::Widget& widget) {
        return vantor::test::copyArea(frame(), vantor::test::shownArea(widget));
    };

    const auto names = allWidgets<glimra::ui::PushButton>(page()->detailPanel());
    const auto nameOf = [&](int i) -> glimra::ui::PushButton* {
        const auto found = std::ranges::find_if(names, [&](auto* button) { return button->text() == lines[i] + ".txt"; });
        return found == names.end() ? nullptr : *found;
    };
    ASSERT_TRUE(nameOf(0) && nameOf(1) && nameOf(2));
    ASSERT_LT(nameOf(0)->width(), nameOf(0)->preferredSize().width) << "the names are wider than the list";
    alikeAndOther([&](int i) { return shown(*nameOf(i)); }, "a file's name");

    const auto bodies = allWidgets<vantor::desktop::SelectableMultilineText>(page()->detailPanel());
    ASSERT_EQ(bodies.size(), 1u);
    const vantor::desktop::SelectableMultilineText& body = *bodies.front();
    ASSERT_LT(body.width(), body.preferredSize().width) << "the body's lines are wider than the panel";
    const auto bodyLine = [&](int i) {
        const glimra::ui::Rect area = vantor::test::shownArea(body);
        const int top = area.top + i * body.lineHeight();
        return vantor::test::copyArea(frame(), { area.left, top, area.right, top + body.lineHeight() });
    };
    alikeAndOther(bodyLine, "a line of the body");

    const std::vector<std::string> subjectIds { sandbox.git(repo, { "rev-parse", "HEAD~2" }).substr(0, 40),
        sandbox.git(repo, { "rev-parse", "HEAD~1" }).substr(0, 40), merge };
    const auto subject = [&](int i) {
        CommitRowWidget* row = rowWidget(rowOf(subjectIds[std::size_t(i)]));
        EXPECT_NE(row, nullptr);
        if (!row)
            return vantor::test::AreaPixels {};
        click(row->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
        EXPECT_TRUE(waitForSelected(subjectIds[std::size_t(i)]));
        const auto fields = allWidgets<glimra::ui::TextField>(page()->detailPanel());
        const auto found = std::ranges::find_if(fields, [&](auto* field) { return field->text() == lines[i]; });
        EXPECT_NE(found, fields.end());
        return found == fields.end() ? vantor::test::AreaPixels {} : shown(**found);
    };
    alikeAndOther(subject, "the subject");
}

namespace {

/**
 * Whether the band's text ends before the band's right edge, as text elided
 * to fit it does: text cut by the edge has ink up to it.
 */
bool endsInside(const glimra::gfx::Bitmap& picture, const glimra::ui::Rect& band)
{
    const auto runs = vantor::testing::inkRuns(picture, band, { vantor::testing::commonestColour(picture, band) });
    return !runs.empty() && runs.back().right <= band.right - 2;
}

/** A Persian name wider than the details panel; `turned`, one that begins otherwise. */
std::string longPersianName(bool turned = false) { return vantor::test::repeatedPersianName(5, turned); }

} // namespace

// A Persian file name too long for the details' list is a link that shows its
// beginning, from the right where it starts, and ends in an ellipsis at a
// cluster boundary: it paints exactly as the link of the file named as it is
// shown. It was cut through a letter at the list's edge, with no ellipsis.
TEST_F(ScriptsHistoryPageTest, ALinkToALongPersianFileNameShowsItsBeginningAndAnEllipsis)
{
    const std::string name = longPersianName() + "_15.txt";
    repo = sandbox.makeRepo("long-persian-link");
    sandbox.writeFile(repo, name, "x\n");
    sandbox.writeFile(repo, "a.txt", "a\n");
    merge = sandbox.commitAll(repo, "names"); // two files, as the commit after it
    open();
    const auto linkOf = [&](const std::string& text) -> glimra::ui::PushButton* {
        for (auto* button : allWidgets<glimra::ui::PushButton>(page()->detailPanel()))
            if (button->text() == text)
                return button;
        return nullptr;
    };
    glimra::ui::PushButton* link = linkOf(name);
    ASSERT_NE(link, nullptr);
    ASSERT_LT(link->width(), link->preferredSize().width) << "the name is wider than the list";
    const int linkWidth = link->width();
    const std::string shown = glimra::ui::fitLine(name, link->style()->font, 0, float(linkWidth)).text;
    const std::string ellipsis = "\u2026";
    ASSERT_TRUE(shown.ends_with(ellipsis)) << shown;
    const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
    ASSERT_TRUE(name.starts_with(kept) && kept.size() > 20) << kept;

    // A commit that changes the file and adds one named as its link shows: their links one above the other.
    sandbox.writeFile(repo, name, "x\ny\n");
    sandbox.writeFile(repo, kept + ellipsis, "x\n");
    const std::string both = sandbox.commitAll(repo, "the name as it shows");
    page()->refreshEssentials();
    ASSERT_TRUE(runUntil([&] { return page()->commitPager()->rowOf(both) && rowWidget(rowOf(both)); }));
    click(rowWidget(rowOf(both))->windowPosition() + glimra::ui::Point { page()->historyTable()->columns()[0].width + 60, 10 });
    ASSERT_TRUE(waitForSelected(both));
    ASSERT_TRUE(runUntil([&] { return linkOf(name) && linkOf(kept + ellipsis); }));
    link = linkOf(name);
    ASSERT_EQ(link->width(), linkWidth);
    native().moveMouse({ 1, 1 }); // no link under the pointer
    const glimra::gfx::Bitmap painted = frame();
    const glimra::ui::Rect longArea = vantor::test::shownArea(*link);
    const glimra::ui::Rect twinLeft = vantor::test::shownArea(*linkOf(kept + ellipsis));
    const glimra::ui::Rect twinArea { twinLeft.left, twinLeft.top, twinLeft.left + longArea.width(), twinLeft.bottom };
    EXPECT_EQ(vantor::test::firstDifferentLine(vantor::test::copyArea(painted, longArea), vantor::test::copyArea(painted, twinArea)), -1)
        << "the link paints unlike \"" << kept << ellipsis << "\"";
}

// Git's notice of a binary file whose Persian name makes it wider than the
// details panel is elided inside the panel: it was cut at the panel's edge
// ("…png diff"). Notices that begin alike paint alike.
TEST_F(ScriptsHistoryPageTest, TheNoticeOfABinaryFileWiderThanThePanelIsElidedInsideIt)
{
    const std::string pictures[] = { longPersianName() + "_15.png", longPersianName() + "_16.png",
        longPersianName(true) + "_15.png" };
    repo = sandbox.makeRepo("long-persian-pictures");
    for (const std::string& picture : pictures)
        sandbox.writeFile(repo, picture, std::string("\x01\0picture", 9));
    merge = sandbox.commitAll(repo, "pictures");
    open();
    std::vector<vantor::test::AreaPixels> notices;
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const auto noticeOf = [&]() -> glimra::ui::Label* {
            for (auto* label : allWidgets<glimra::ui::Label>(page()->detailPanel()))
                if (label->text().starts_with("Binary files ") && label->text().find(picture) != std::string::npos)
                    return label;
            return nullptr;
        };
        ASSERT_NE(noticeOf(), nullptr);
        glimra::ui::Label* notice = noticeOf();
        ASSERT_LT(notice->width(), notice->preferredSize().width) << "the notice is wider than the panel";
        const glimra::gfx::Bitmap painted = frame();
        const glimra::ui::Rect area = vantor::test::shownArea(*notice);
        ASSERT_EQ(area.width(), notice->width()) << "the notice shows";
        EXPECT_TRUE(endsInside(painted, area)) << "the notice is cut at the panel's edge";
        notices.push_back(vantor::test::copyArea(painted, area));
    }
    EXPECT_EQ(vantor::test::firstDifferentLine(notices[0], notices[1]), -1) << "notices that begin alike paint otherwise";
    EXPECT_NE(vantor::test::firstDifferentLine(notices[0], notices[2]), -1) << "notices that begin otherwise paint alike";
}

TEST_F(ScriptsHistoryPageTest, WritesPicturesOfTheDetailsOfLongPersianNamesLightAndDark)
{
    const auto folder = fs::current_path() / "pictures";
    fs::create_directories(folder);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        repo = sandbox.makeRepo(dark ? "dark-long-names" : "light-long-names");
        sandbox.writeFile(repo, longPersianName() + "_15.txt", "x\n");
        sandbox.writeFile(repo, longPersianName() + "_15.png", std::string("\x01\0picture", 9));
        merge = sandbox.commitAll(repo, longPersianName());
        sandbox.branch(repo, "תיקון-באג-בממשק-המשתמש-עם-שם-ארוך-מאוד", merge);
        open();
        const auto file = folder / (std::string("history-page-long-persian-names-") + (dark ? "dark" : "light") + ".png");
        EXPECT_TRUE(frame().writePng(file.string()));
        std::cout << "picture: " << file.string() << '\n';
    }
}

// A Hebrew branch too long for its commit's row is the last badge the row
// shows, and shows its beginning, from the right where it starts, its end
// elided: the badges of branches that begin alike paint alike, and that of
// one beginning otherwise paints otherwise. The cell's edge cut the badge
// where the name begins, so its first letter was lost.
TEST_F(ScriptsHistoryPageTest, TheLastBadgeOfARowShowsTheBeginningOfAHebrewBranch)
{
    const std::string branches[] = {
        "תיקון-באג-בממשק-המשתמש-עם-שם-ארוך-מאוד", // "fix-bug-in-the-user-interface-with-a-very-long-name"
        "תיקון-באג-בממשק-המשתמש-עם-שם-ארוך-יותר", // ...ending otherwise
        "שינוי-באג-בממשק-המשתמש-עם-שם-ארוך-מאוד", // ...beginning otherwise
    };
    repo = sandbox.makeRepo("long-branches");
    std::vector<std::string> bearers; // a commit between each two: rows of one background
    for (const std::string& branch : branches) {
        bearers.push_back(sandbox.commitFile(repo, "notes.txt", branch + "\n", "notes"));
        sandbox.branch(repo, branch, bearers.back());
        sandbox.commitFile(repo, "other.txt", branch + "\n", "other");
    }
    merge = sandbox.headId(repo);
    open();
    native().moveMouse({ 1, 1 }); // no row under the pointer
    const auto picture = frame();
    const auto badgeLine = [&](const std::string& id) { return badgesPart(picture, id); };
    ASSERT_EQ(rowOf(bearers[0]) % 2, rowOf(bearers[1]) % 2);
    ASSERT_EQ(rowOf(bearers[0]) % 2, rowOf(bearers[2]) % 2);
    EXPECT_EQ(vantor::test::firstDifferentLine(badgeLine(bearers[0]), badgeLine(bearers[1])), -1)
        << "badges of branches that begin alike paint otherwise: the badge shows the name's end";
    EXPECT_NE(vantor::test::firstDifferentLine(badgeLine(bearers[0]), badgeLine(bearers[2])), -1)
        << "badges of branches that begin otherwise paint alike: the badge shows nothing of the name's beginning";
}

// The first rows of a history written in Chinese draw glyphs that no warm-up
// of the usual characters renders: workers render those of the first screen's
// subjects, authors and initials while the rows wait, so that the frame that
// first paints them renders none itself (tens of microseconds a glyph).
TEST_F(ChineseHistoryPageTest, TheFrameThatFirstPaintsChineseRowsRendersNoGlyphOfItsOwn)
{
    makeChineseHistory();
    glimra::gfx::GlyphCache::forThisThread().clear();
    /**
     * Whether this thread's cache holds every glyph the rows' subjects,
     * authors, initials and ref badges (the branch 功能/登录's) draw, where
     * they draw them.
     */
    const auto rowGlyphsKept = [&] {
        auto* pager = page()->commitPager();
        const float messageWidth = float(page()->badgeCellWidth()); // the table may not be laid out yet
        const auto current = page()->historyTable() ? page()->historyTable()->currentRow() : std::nullopt;
        std::size_t missing = 0;
        const auto count = [&](const glimra::gfx::TextBlob::Run& run, float x) {
            missing += glimra::gfx::PrerenderedGlyphs().requestMissing(run, x);
        };
        for (std::size_t row = 0; row < pager->rowCount(); ++row) {
            const auto commit = pager->commitAt(row);
            if (!commit)
                continue;
            vantor::desktop::forEachCommitCellTextRun(commit->subject, commit->author, current == row, count); // the current one in bold
            const bool isHead = std::string_view(commit->id.data(), commit->id.size()) == page()->snapshot().headHash;
            vantor::desktop::forEachRefBadgeTextRun(messageWidth, isHead, commit->branches, commit->remotes, commit->tags, count);
        }
        return missing == 0;
    };
    // git may hand the Chinese commit, the last, over in a batch after the
    // first rows: the frame that first paints its row is the one that counts.
    const auto chineseRowShown = [&] {
        const auto row = page()->commitPager() ? page()->commitPager()->rowOf(chinese) : std::nullopt;
        const CommitRowWidget* widget = row ? rowWidget(*row) : nullptr;
        return widget && widget->commit();
    };
    ASSERT_NO_FATAL_FAILURE(
        expectTheRowsToFindTheirGlyphsRendered(openAndPaintUntilTheRowsShow(rowGlyphsKept, chineseRowShown)));
    EXPECT_EQ(rowWidget(rowOf(chinese))->commit()->subject, std::string(vantor::test::chineseSubject));
}

// A history in scripts that are shaped, whose HEAD lies below the middle of
// the first screen: the table centres HEAD's row and draws its subject in
// bold, though git names HEAD only after the first commits come. Workers
// find the faces of those scripts and ready their shaping, and render the
// glyphs of the rows the table may show first, each subject in both weights,
// while the rows wait: the frame that first paints them renders none itself.
TEST_F(ScriptsHistoryPageTest, TheFrameThatFirstPaintsShapedRowsAroundHeadRendersNoGlyphOfItsOwn)
{
    using namespace vantor::test;
    makeScriptsHistory();
    // Newer commits on a side branch push HEAD's row down: the table scrolls to centre it.
    const std::string subjects[] = { std::string(hebrewSubject), std::string(arabicSubject), std::string(devanagariSubject) };
    std::string stream;
    for (int i = 0; i < 12; ++i)
        stream += importedCommit("refs/heads/side", i == 0 ? merge : "", subjects[i % 3] + " " + std::to_string(i), "side.txt");
    importAndCheckOut(repo, stream, "main");
    ASSERT_EQ(sandbox.headId(repo), merge);
    glimra::gfx::GlyphCache::forThisThread().clear();

    /** Whether this thread's cache holds every glyph of the subjects, authors and initials of the rows in view. */
    const auto shownGlyphsKept = [&] {
        auto* table = page()->historyTable();
        const auto range = table ? table->visibleRange() : std::nullopt;
        if (!range)
            return false;
        std::size_t missing = 0;
        const auto count = [&](const glimra::gfx::TextBlob::Run& run, float x) {
            missing += glimra::gfx::PrerenderedGlyphs().requestMissing(run, x);
        };
        for (std::size_t row = range->first; row <= range->second; ++row) {
            if (const auto commit = page()->commitPager()->commitAt(row))
                vantor::desktop::forEachCommitCellTextRun(commit->subject, commit->author, table->currentRow() == row, count);
        }
        return missing == 0;
    };
    const auto headRowShown = [&] {
        const auto row = page()->commitPager() ? page()->commitPager()->rowOf(merge) : std::nullopt;
        const CommitRowWidget* widget = row ? rowWidget(*row) : nullptr;
        return widget && widget->commit();
    };
    const FirstRowsFrame frame = openAndPaintUntilTheRowsShow(shownGlyphsKept, headRowShown);
    ASSERT_NO_FATAL_FAILURE(expectTheRowsToFindTheirGlyphsRendered(frame));
    if (!frame.snapshotInTheFrame) {
        // Measured and drawn from one layout each, which the rows' warm-up made.
        EXPECT_EQ(frame.complexLayoutsByTheFrame, 0u);
    }
    ASSERT_EQ(rowOf(merge), 12u);
    const auto range = page()->historyTable()->visibleRange();
    ASSERT_TRUE(range);
    EXPECT_GT(range->first, 0u) << "the table centred HEAD's row";
    EXPECT_EQ(page()->historyTable()->currentRow(), 12u);
}

// The faces that draw Chinese rows are opened by workers while the window is
// made, before any row needs them: the frame that first shows such rows would
// open them otherwise, milliseconds each. Nothing Chinese is shown here.
TEST_F(ChineseHistoryPageTest, TheFacesOfChineseRowsAreOpenedBeforeAnyRowNeedsThem)
{
    glimra::ui::FontCollection& fonts = glimra::ui::TextResources::current()->fonts();
    const auto knowsEveryWeight = [&] {
        return std::ranges::all_of(std::array { 400, 500, 700 },
            [&](int weight) { return fonts.knowsTypeface("Noto Sans CJK SC", { weight, 5, 0 }); });
    };
    EXPECT_TRUE(runUntil(knowsEveryWeight, std::chrono::seconds(20)));
    EXPECT_EQ(fonts.matchTypeface("Noto Sans CJK SC", { 700, 5, 0 }).style().weight, 700);
}
