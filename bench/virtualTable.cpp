// The virtual table over 1,000,000 rows, as the history page drives it:
// - scrolling by one row rebinds exactly one row (binds/op, releases/op ≈ 1);
// - a jump by more than a viewport binds only the new visible band;
// - a full 1920×1080 frame of the table (header, row stripes, four text cells
//   a row) paints in under 8 ms.
// The frame's goal holds the thread's CPU time, the worst frame counted, and
// prints its verdict beside the load average. Runs on the offscreen backend;
// the fonts come from the build's assets folder.

#include "bench/benchVerdict.h"
#include "bench/threadCpuTime.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/virtualTableView.h"
#include "glimra/ui/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace glimra::ui;

namespace {

constexpr std::size_t rowCount = 1'000'000;

std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

// A row of four text cells, painted by the table's style like the history rows.
class CommitRow : public Widget {
public:
    explicit CommitRow(std::shared_ptr<TableStyle> style)
        : m_style(std::move(style))
    {
    }
    void show(std::size_t row)
    {
        m_cells[0] = "3f2a" + std::to_string(row % 9973) + "c9";
        m_cells[1] = "Merge branch 'feature/row-" + std::to_string(row % 211) + "' into main: tidy the loader";
        m_cells[2] = row % 3 ? "Ann Lee" : "Jörg Müller";
        m_cells[3] = "2024-0" + std::to_string(1 + row % 9) + "-1" + std::to_string(row % 10) + " 12:34";
    }

protected:
    void paint(glimra::gfx::Canvas* canvas, const Rect&) override
    {
        static constexpr int widths[] = { 84, 1200, 300, 300 };
        int x = 0;
        for (int i = 0; i < 4; ++i) {
            m_style->paintCellText(canvas, { x, 0, x + widths[i], height() }, m_cells[i]);
            x += widths[i];
        }
    }

private:
    std::shared_ptr<TableStyle> m_style;
    std::string m_cells[4];
};

class Source : public VirtualTableView::IDataSource {
public:
    explicit Source(std::shared_ptr<TableStyle> style)
        : m_style(std::move(style))
    {
    }
    std::size_t rowCount() override { return ::rowCount; }
    std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<CommitRow>(m_style); }
    void bindRow(Widget& widget, std::size_t row) override
    {
        static_cast<CommitRow&>(widget).show(row);
        ++binds;
    }
    void releaseRow(Widget&, std::size_t) override { ++releases; }

    std::int64_t binds = 0;
    std::int64_t releases = 0;

private:
    std::shared_ptr<TableStyle> m_style;
};

struct Scene {
    offscreen::OffscreenApplication app;
    Window window { Rect { 0, 0, 1920, 1080 }, "history" };
    std::shared_ptr<TableStyle> style = currentTheme()->tableStyle();
    Source source { style };
    VirtualTableView* table = nullptr;

    Scene()
    {
        app.fonts().loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        std::vector<VirtualTableView::Column> columns {
            { "Graph", 84, true, false, true, false },
            { "Message", 1200, true, false, true, false },
            { "Author", 300, true, false, true, false },
            { "Date", 300, true, false, false, false },
        };
        table = window.addChild(std::make_unique<VirtualTableView>(&source, std::move(columns)));
        table->setGeometry({ 0, 0, 1920, 1080 });
        table->reloadData();
        window.setVisible(true);
        app.offscreen().processPending();
    }
    void scrollTo(int y) { table->scrollView()->setScrollY(y); }
    int limit() const { return int(rowCount) * table->rowHeight() - table->scrollView()->height(); }
};

void BM_VirtualTableScrollOneRow(benchmark::State& state)
{
    Scene scene;
    const int h = scene.table->rowHeight();
    int y = 500'000 * h;
    scene.scrollTo(y);
    scene.source.binds = scene.source.releases = 0;
    for (auto _ : state) {
        y += h;
        if (y > scene.limit())
            y = 0; // wrapped: the next pass binds a whole band once
        scene.scrollTo(y);
    }
    state.counters["binds/op"] = benchmark::Counter(double(scene.source.binds), benchmark::Counter::kAvgIterations);
    state.counters["releases/op"]
        = benchmark::Counter(double(scene.source.releases), benchmark::Counter::kAvgIterations);
    state.counters["widgets"] = double(scene.table->rowWidgetCount());
}
BENCHMARK(BM_VirtualTableScrollOneRow);

void BM_VirtualTableJump(benchmark::State& state)
{
    Scene scene;
    const int h = scene.table->rowHeight();
    const auto band = scene.table->visibleRange();
    const double bandRows = band ? double(band->second - band->first + 1) : 0;
    std::size_t row = 0;
    scene.source.binds = 0;
    for (auto _ : state) {
        row = (row + 333'333) % (rowCount - 100); // always more than a viewport away
        scene.scrollTo(int(row) * h);
    }
    state.counters["binds/op"] = benchmark::Counter(double(scene.source.binds), benchmark::Counter::kAvgIterations);
    state.counters["band rows"] = bandRows;
    state.counters["widgets"] = double(scene.table->rowWidgetCount());
}
BENCHMARK(BM_VirtualTableJump);

// One row of scrolling and a whole 1920 × 1080 frame; goal: under 8 ms.
void BM_VirtualTableFrame1080p(benchmark::State& state)
{
    Scene scene;
    const int h = scene.table->rowHeight();
    int y = 700'000 * h;
    double worst = 0;
    for (auto _ : state) {
        const double start = vantor::bench::threadCpuMilliseconds();
        y += h;
        scene.scrollTo(y);
        scene.window.update();
        scene.app.offscreen().processPending();
        worst = std::max(worst, vantor::bench::threadCpuMilliseconds() - start);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::verdict(worst <= 8, "every frame <= 8 ms CPU"));
}
BENCHMARK(BM_VirtualTableFrame1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
