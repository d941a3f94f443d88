// The commit pager as the data source of the framework's own virtual table,
// on the offscreen backend: the rows the table binds are the history's rows,
// through streaming, scrolling, column changes and an update after HEAD moved.

#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/virtualTableView.h"
#include "glimra/ui/window.h"
#include "tests/desktop/history/pager/pagerTestSupport.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/historyBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

using glimra::ui::VirtualTableView;
using vantor::testing::PagerTest;
using vantor::testing::RecordingRowWidget;
using vantor::testing::gitLogIds;

namespace {

class CommitPagerTable : public PagerTest {
protected:
    static constexpr int visibleRows = 8;

    CommitPagerTable()
    {
        app.fonts().loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        window.setVisible(true);
        std::vector<VirtualTableView::Column> columns {{"Graph", 80}, {"Message", 300}, {"Author", 120}};
        table = window.addChild(std::make_unique<VirtualTableView>(pager.get(), std::move(columns)));
        table->setGeometry({0, 0, 600, table->headerHeight() + visibleRows * table->rowHeight()});
    }

    ~CommitPagerTable() override { pager->setView<VirtualTableView>(nullptr); }

    /** Each bound row and the commit id its widget shows ("" for a placeholder). */
    std::map<std::size_t, std::string> boundRows()
    {
        std::map<std::size_t, std::string> shown;
        table->forEachBoundRow([&](std::size_t row, glimra::ui::Widget* widget) {
            auto& rowWidget = static_cast<RecordingRowWidget&>(*widget);
            EXPECT_EQ(rowWidget.rowIndex, row);
            shown[row] = rowWidget.commit ? std::string(rowWidget.commit->id.data(), rowWidget.commit->id.size()) : "";
        });
        return shown;
    }

    /** Every bound row shows the commit git log prints at that row. */
    void expectBoundRowsMatch(const std::vector<std::string>& log)
    {
        auto shown = boundRows();
        ASSERT_FALSE(shown.empty());
        for (const auto& [row, id] : shown) {
            ASSERT_LT(row, log.size());
            EXPECT_EQ(id, log[row]) << "row " << row;
        }
    }

    void paint() { app.offscreen().processPending(); }

private:
    struct PrivateFonts {
        PrivateFonts() { vantor::test::usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window {glimra::ui::Rect {0, 0, 800, 600}, "history"};
    VirtualTableView* table = nullptr;
};

} // namespace

TEST_F(CommitPagerTable, TheTableShowsTheHistoryThroughStreamScrollAndUpdate)
{
    auto repo = vantor::testing::HistoryBuilder(sandbox, sandbox.makeRepo("repo"))
                    .commits(30)
                    .branch("side", "HEAD~10")
                    .on("side").commits(5, "side")
                    .on("main")
                    .repo();

    // The history page's order: reset first, the table comes later.
    pager->resetAndRestream(repo, "--all");
    pager->kickoffTotalCount();
    pager->setView(table);
    ASSERT_TRUE(settle());
    auto log = gitLogIds(sandbox, repo);
    EXPECT_EQ(table->rowCount(), log.size());
    expectBoundRowsMatch(log);
    EXPECT_TRUE(boundRows().contains(0));
    paint();

    // Scrolling binds the rows that come into view from the store.
    table->scrollView()->setScrollY(20 * table->rowHeight());
    paint();
    EXPECT_TRUE(boundRows().contains(22));
    EXPECT_FALSE(boundRows().contains(0));
    expectBoundRowsMatch(log);

    // New column widths reach every bound row widget.
    table->setColumns({{"Graph", 50}, {"Message", 200}, {"Author", 90}});
    table->forEachBoundRow([](std::size_t, glimra::ui::Widget* widget) {
        EXPECT_EQ(static_cast<RecordingRowWidget&>(*widget).widths, (std::vector<int> {50, 200, 90}));
    });

    // A new commit: the rows are read again and replaced in place.
    std::string head = sandbox.headId(repo);
    sandbox.commitFile(repo, "new", "1", "new on main");
    pager->updateFrom(head, sandbox.headId(repo));
    ASSERT_TRUE(settle());
    paint();
    log = gitLogIds(sandbox, repo);
    EXPECT_EQ(table->rowCount(), log.size());
    expectBoundRowsMatch(log);
    table->scrollView()->setScrollY(0);
    paint();
    expectBoundRowsMatch(log);
    EXPECT_EQ(boundRows().at(0), log[0]);
}

// A new ref map rebinds (and so repaints) only the rows on screen whose
// labels it changes; the others keep what they show, which is still what
// git says of every row.
TEST_F(CommitPagerTable, NewRefsRebindOnlyTheRowsWhoseLabelsTheyChange)
{
    auto repo = vantor::testing::HistoryBuilder(sandbox, sandbox.makeRepo("repo")).commits(20).repo();
    pager->resetAndRestream(repo, "--all");
    pager->setView(table);
    ASSERT_TRUE(settle());
    paint();
    const auto log = gitLogIds(sandbox, repo);
    const auto bindsPerRow = [&] {
        std::map<std::size_t, int> binds;
        table->forEachBoundRow([&](std::size_t row, glimra::ui::Widget* widget) {
            binds[row] = static_cast<RecordingRowWidget&>(*widget).commitsSet;
        });
        return binds;
    };
    // Each bound row's branches and tags, as shown and as git names them.
    const auto labelsShown = [&] {
        std::map<std::size_t, std::string> shown;
        table->forEachBoundRow([&](std::size_t row, glimra::ui::Widget* widget) {
            const auto& commit = static_cast<RecordingRowWidget&>(*widget).commit;
            std::string labels;
            for (const auto& name : commit ? commit->branches : std::vector<std::string> {})
                labels += "refs/heads/" + name + "\n";
            for (const auto& name : commit ? commit->tags : std::vector<std::string> {})
                labels += "refs/tags/" + name + "\n";
            shown[row] = labels;
        });
        return shown;
    };
    const auto labelsInGit = [&] {
        std::map<std::size_t, std::string> named;
        table->forEachBoundRow([&](std::size_t row, glimra::ui::Widget*) {
            named[row] = sandbox.git(repo, { "for-each-ref", "--points-at", log[row], "--format=%(refname)",
                                                "refs/heads", "refs/tags" });
        });
        return named;
    };

    struct Step {
        const char* what;
        std::vector<std::string> git;
        std::optional<std::size_t> rebound;
        std::string labelsOfRow3;
    };
    const Step steps[] = {
        { "a tag on row 3", { "tag", "v1", log[3] }, 3, "refs/tags/v1\n" },
        { "a second tag on the same commit", { "tag", "v2", log[3] }, 3, "refs/tags/v1\nrefs/tags/v2\n" },
        { "a branch made at row 5", { "branch", "topic", log[5] }, 5, "refs/tags/v1\nrefs/tags/v2\n" },
        { "nothing changed", {}, std::nullopt, "refs/tags/v1\nrefs/tags/v2\n" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.git.empty())
            sandbox.git(repo, step.git);
        const auto before = bindsPerRow();
        const auto expected = labelsInGit();
        pager->reloadRefMap();
        ASSERT_TRUE(runUntil([&] { return labelsShown() == expected && !pager->hasRunningWork(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(labelsShown(), expected);
        EXPECT_EQ(labelsShown().at(3), step.labelsOfRow3);
        const auto after = bindsPerRow();
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [row, binds] : after)
            EXPECT_EQ(binds - before.at(row), row == step.rebound ? 1 : 0) << "row " << row;
        expectBoundRowsMatch(log);
    }
}
