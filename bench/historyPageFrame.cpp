// The history table as the history page paints it: graph lanes with curved
// edges and shaded nodes, subjects, short ids, ref badges, author discs and
// dates, in a 1920×1080 window on the offscreen backend.
// - a full frame after scrolling one row: goal under 8 ms;
// - scrolling one page of rows (binds included): goal under 4 ms.
// The rows are made up (twelve lanes open, a badge every few rows), so the
// figures measure painting, not git.

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vantor::desktop;

namespace {

constexpr std::size_t rowCount = 1'000'000;
constexpr int lanes = 12;

std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

CommitRow madeUpRow(std::size_t row)
{
    CommitRow commit;
    const std::string hex = "0123456789abcdef";
    for (std::size_t i = 0; i < commit.id.size(); ++i)
        commit.id[i] = hex[(row * 7 + i * 13) % 16];
    commit.author = row % 3 ? "Ann Lee" : "J\xC3\xB6rg M\xC3\xBCller";
    commit.initials = row % 3 ? "AL" : "JM";
    commit.date = "Mar 1" + std::to_string(row % 10) + ", 2024";
    commit.subject = "Merge branch 'feature/row-" + std::to_string(row % 211) + "' into main: tidy the loader";
    if (row % 7 == 0)
        commit.branches = { "feature/row-" + std::to_string(row % 211) };
    if (row % 11 == 0)
        commit.remotes = { "origin/main" };
    if (row % 29 == 0)
        commit.tags = { "v" + std::to_string(row % 40) + ".0" };
    commit.nodeLane = std::int32_t(row % lanes);
    commit.laneCount = lanes;
    commit.colour = commit.nodeLane;
    commit.isMerge = row % 5 == 0;
    for (std::int32_t lane = 0; lane < lanes; ++lane) {
        if (lane == commit.nodeLane)
            continue;
        commit.edges.push_back({ lane, lane, lane });
    }
    commit.edges.push_back({ commit.nodeLane, std::nullopt, commit.colour });
    commit.edges.push_back({ std::nullopt, (commit.nodeLane + 1) % lanes, commit.colour });
    return commit;
}

class Source : public glimra::ui::VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return ::rowCount; }
    std::unique_ptr<glimra::ui::Widget> createRowWidget() override
    {
        return std::make_unique<CommitRowWidget>(widths,
            [this](glimra::gfx::Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column, const CommitRow& commit,
                std::size_t row) {
                CommitCellContext context { .headHash = head };
                if (table) {
                    context.isCurrentRow = table->currentRow() == row;
                    context.graphPanOffset = table->graphPanOffset();
                }
                paintCommitCell(canvas, cell, column, commit, context);
            });
    }
    void bindRow(glimra::ui::Widget& widget, std::size_t row) override
    {
        auto& rowWidget = static_cast<CommitRowWidget&>(widget);
        rowWidget.setRowIndex(row);
        rowWidget.setCommit(madeUpRow(row));
    }
    void releaseRow(glimra::ui::Widget& widget, std::size_t) override
    {
        static_cast<CommitRowWidget&>(widget).setCommit(std::nullopt);
    }

    std::vector<int> widths { 180, 900, 300, 300 };
    std::string head = std::string(40, 'a');
    CommitHistoryTableView* table = nullptr;
};

struct Scene {
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 1920, 1080 }, "history" };
    Source source;
    CommitHistoryTableView* table = nullptr;

    Scene()
    {
        app.fonts().loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
        selectAppearance("tideMinimal", 0xFF4D9DE0);
        app.setTheme(std::make_shared<Theme>(currentPalette()));
        std::vector<glimra::ui::VirtualTableView::Column> columns;
        const char* titles[] = { "Graph", "Message", "Author", "Date" };
        for (int i = 0; i < 4; ++i)
            columns.push_back({ titles[i], source.widths[std::size_t(i)], true, false, true, false });
        auto made = std::make_unique<CommitHistoryTableView>(&source, std::move(columns));
        auto style = std::make_shared<glimra::ui::TableStyle>(*made->style());
        style->rowHeight = 52;
        made->setStyle(style);
        table = window.addChild(std::move(made));
        source.table = table;
        table->setGeometry({ 0, 0, 1920, 1080 });
        table->setGraphColumn(0);
        table->setGraphContentWidth(graphContentWidth(lanes));
        table->reloadData();
        table->setSelectedRow(500'000);
        window.setVisible(true);
        app.offscreen().processPending();
    }
    void scrollTo(int y) { table->scrollView()->setScrollY(y); }
};

// One row of scrolling and a whole 1920 × 1080 frame; goal: under 8 ms.
void BM_HistoryPageFrame1080p(benchmark::State& state)
{
    Scene scene;
    const int h = scene.table->rowHeight();
    int y = 500'000 * h;
    for (auto _ : state) {
        y += h;
        scene.scrollTo(y);
        scene.window.update();
        scene.app.offscreen().processPending();
    }
    state.SetLabel("goal: under 8 ms a frame");
}
BENCHMARK(BM_HistoryPageFrame1080p)->Unit(benchmark::kMillisecond);

// One page of rows scrolled in: every visible row bound anew, not painted; goal: under 4 ms.
void BM_HistoryPageScrollOnePage(benchmark::State& state)
{
    Scene scene;
    const int page = scene.table->scrollView()->height();
    const int limit = scene.table->scrollView()->maxScrollY();
    int y = 0;
    for (auto _ : state) {
        y += page;
        if (y > limit)
            y = 0;
        scene.scrollTo(y);
    }
    state.SetLabel("goal: under 4 ms a page");
}
BENCHMARK(BM_HistoryPageScrollOnePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
