// The history table as the history page paints it: graph lanes with curved
// edges and shaded nodes, subjects, short ids, ref badges, author discs and
// dates, in a 1920×1080 window on the offscreen backend.
// - a full frame after scrolling one row: goal under 8 ms (thread CPU);
// - the first frame of a new window on a new thread, whose glyph, text, paint
//   and shader caches are all cold: goal under 8 ms (thread CPU);
// - scrolling one page of rows (binds included): goal under 4 ms.
// The rows are made up, so the figures measure painting, not git: twelve
// lanes open and a badge every few rows, or rows shaped like git's own
// history at its widest (sixty lanes open, a merge every few rows, lanes
// forking off and joining, long subjects, many authors) with the graph
// column wide enough to show every lane, or the same with 534 lanes open, as
// git's history with all its refs has, in a graph column as wide as the page
// lets it grow. Each shape comes in Latin script (script:0), with subjects
// and authors in Chinese, Japanese and Korean (script:1), whose glyphs the
// CJK face of the font fallback draws, and in Hebrew and Arabic (script:2),
// laid out right to left and shaped. Each figure prints its verdict, the load
// average and a CPU probe beside it, and the wall time, system time and page
// faults of its longest frame.

#include "common/textHelpers.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/window.h"

#include "bench/benchMain.h"
#include "bench/benchVerdict.h"
#include "bench/threadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vantor::desktop;

namespace {

constexpr std::size_t rowCount = 1'000'000;
constexpr int narrowLanes = 12;
constexpr int wideLanes = 60;
constexpr int gitWithAllRefsLanes = 534; // git's own history with every ref a clone can fetch

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

/** A made-up id: hex digit i is (row × rowStep + i × digitStep) mod 16. */
void fillId(CommitRow& commit, std::size_t row, std::size_t rowStep, std::size_t digitStep)
{
    const std::string hex = "0123456789abcdef";
    for (std::size_t i = 0; i < commit.id.size(); ++i)
        commit.id[i] = hex[(row * rowStep + i * digitStep) % 16];
}

CommitRow narrowRow(std::size_t row)
{
    constexpr int lanes = narrowLanes;
    CommitRow commit;
    fillId(commit, row, 7, 13);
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

/**
 * A row of git's own history at its widest: every lane open, the node on a
 * lane that moves about, a merge every third row (a curve down into another
 * lane), every fifth row a lane forking into the node from another lane (a
 * curve from the top), subjects of 50 to 70 bytes, many authors, a ref every
 * few rows.
 */
CommitRow wideRow(std::size_t row, int lanes)
{
    CommitRow commit;
    fillId(commit, row, 11, 7);
    static const char* const firstNames[] = { "Junio", "Jeff", "Ren\xC3\xA9", "\xC3\x86var", "Taylor", "Patrick",
        "Elijah", "Johannes", "Phillip", "Derrick" };
    static const char* const lastNames[] = { "Hamano", "King", "Scharfe", "Bjarmason", "Blau", "Steinhardt", "Newren",
        "Schindelin", "Wood", "Stolee" };
    const std::size_t first = (row * 7) % 10, last = (row * 3 + row / 10) % 10;
    commit.author = std::string(firstNames[first]) + " " + lastNames[last];
    commit.initials = std::string(1, lastNames[first][0]) + lastNames[last][0];
    commit.date = std::to_string(row % 28 + 1) + " days ago";
    static const char* const subjects[] = { "refs: avoid reading the packed refs twice on a cold start",
        "merge-ort: keep the rename cache across the recursive merges",
        "Merge branch 'ps/reftable-iteration' into next",
        "t7600: modernize the test script and drop the useless checks",
        "builtin/log: free the revision walk's pending objects on exit" };
    commit.subject = std::string(subjects[row % 5]) + " (" + std::to_string(row % 997) + ")";
    if (row % 6 == 0)
        commit.branches = { "ps/topic-" + std::to_string(row % 509) };
    if (row % 13 == 0)
        commit.remotes = { "origin/seen" };
    if (row % 31 == 0)
        commit.tags = { "v2." + std::to_string(row % 45) + ".0-rc" + std::to_string(row % 3) };
    commit.nodeLane = std::int32_t((row * 17) % lanes);
    commit.laneCount = lanes;
    commit.colour = commit.nodeLane;
    commit.isMerge = row % 3 == 0;
    const std::int32_t forking = std::int32_t((row * 29 + 5) % lanes);
    for (std::int32_t lane = 0; lane < lanes; ++lane) {
        if (lane == commit.nodeLane)
            commit.edges.push_back({ lane, std::nullopt, lane });
        else if (row % 5 == 0 && lane == forking)
            commit.edges.push_back({ lane, std::nullopt, lane });
        else
            commit.edges.push_back({ lane, lane, lane });
    }
    commit.edges.push_back({ std::nullopt, commit.nodeLane, commit.colour });
    if (commit.isMerge)
        commit.edges.push_back({ std::nullopt, std::int32_t((row * 23 + 11) % lanes), std::int32_t(row % 8) });
    if (row % 5 == 0 && forking != commit.nodeLane)
        commit.edges.push_back({ std::nullopt, forking, forking });
    return commit;
}

/**
 * A row of git's history with all its refs, 534 lanes open: most lanes pass
 * straight through, as in wideRow, but the commits sit on the integration
 * branches' lanes at the left, so a merge reaches across to a topic's lane
 * far to the right, and every fortieth row is a release that thirty topics
 * forked from, their lanes across the whole graph curving into its node.
 */
CommitRow gitWithAllRefsRow(std::size_t row, int lanes)
{
    CommitRow commit = wideRow(row, lanes);
    constexpr int integrationLanes = 12;
    commit.nodeLane = std::int32_t((row * 7) % integrationLanes);
    commit.colour = commit.nodeLane;
    commit.edges.clear();
    const bool release = row % 40 == 0;
    const auto forkedFrom = [&](std::int32_t lane) {
        return release && lane >= integrationLanes && (lane - integrationLanes) % 17 == 0;
    };
    for (std::int32_t lane = 0; lane < lanes; ++lane) {
        if (lane == commit.nodeLane || forkedFrom(lane))
            commit.edges.push_back({ lane, std::nullopt, lane });
        else
            commit.edges.push_back({ lane, lane, lane });
    }
    commit.edges.push_back({ std::nullopt, commit.nodeLane, commit.colour });
    if (commit.isMerge)
        commit.edges.push_back({ std::nullopt, std::int32_t(integrationLanes + (row * 23 + 11) % (lanes - integrationLanes)),
            std::int32_t(row % 8) });
    return commit;
}

/** The row's subject and author written in Chinese, Japanese or Korean, the rest kept. */
CommitRow inCjk(CommitRow commit, std::size_t row)
{
    static const char* const subjects[] = { "修复解析器在空输入时的崩溃", "添加历史视图的搜索功能",
        "重构差异引擎以支持大文件", "合并分支 'feature/登录' 到 main", "更新构建脚本和依赖版本",
        "履歴ビューの検索を高速化する", "커밋 그래프의 레인 계산을 수정" };
    static const char* const authors[] = { "张三", "李四", "王小明", "陈静", "刘洋", "山田太郎", "김민준" };
    commit.subject = std::string(subjects[row % std::size(subjects)]) + " (" + std::to_string(row % 997) + ")";
    commit.author = authors[(row * 3) % std::size(authors)];
    commit.initials = vantor::authorInitials(commit.author);
    return commit;
}

/** The row's subject and author written in Hebrew or Arabic, right to left and, in Arabic, joined; the rest kept. */
CommitRow inRightToLeft(CommitRow commit, std::size_t row)
{
    static const char* const subjects[] = { "תיקון קריסה של המנתח בקלט ריק", "إضافة البحث إلى عرض السجل",
        "שכתוב מנוע ההבדלים לקבצים גדולים", "دمج الفرع 'feature/login' في main", "עדכון סקריפט הבנייה והתלויות",
        "تسريع حساب المسارات في رسم الإيداعات", "מיזוג הענף 'feature/כניסה' אל main" };
    static const char* const authors[] = { "דוד כהן", "أحمد علي", "שרה לוי", "فاطمة حسن", "יוסי מזרחי", "محمد خالد" };
    commit.subject = std::string(subjects[row % std::size(subjects)]) + " (" + std::to_string(row % 997) + ")";
    commit.author = authors[(row * 3) % std::size(authors)];
    commit.initials = vantor::authorInitials(commit.author);
    return commit;
}

/** The script of the rows' subjects and authors. */
enum Script { latin, cjk, rightToLeft };

/**
 * The columns' widths: room for every lane of a wide history; for one
 * wider than the window, the page's first graph width, which the table grows
 * up to its share of the window (the lanes beyond are panned to).
 */
std::vector<int> columnWidths(int lanes)
{
    if (lanes > wideLanes)
        return { 84, 600, 240, 228 };
    if (lanes > narrowLanes)
        return { graphContentWidth(lanes), 600, 240, 228 };
    return { 180, 900, 300, 300 };
}

class Source : public glimra::ui::VirtualTableView::IDataSource {
public:
    Source(int lanes, Script script)
        : lanes(lanes)
        , script(script)
        , widths(columnWidths(lanes))
    {
    }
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
        CommitRow commit = lanes > wideLanes ? gitWithAllRefsRow(row, lanes)
            : lanes > narrowLanes            ? wideRow(row, lanes)
                                             : narrowRow(row);
        if (script == cjk)
            commit = inCjk(std::move(commit), row);
        else if (script == rightToLeft)
            commit = inRightToLeft(std::move(commit), row);
        rowWidget.setCommit(std::move(commit));
    }
    void releaseRow(glimra::ui::Widget& widget, std::size_t) override
    {
        static_cast<CommitRowWidget&>(widget).setCommit(std::nullopt);
    }

    int lanes;
    Script script;
    std::vector<int> widths;
    std::string head = std::string(40, 'a');
    CommitHistoryTableView* table = nullptr;
};

struct Scene {
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 1920, 1080 }, "history" };
    Source source;
    CommitHistoryTableView* table = nullptr;

    /** The window with its table, laid out and bound, not yet shown: showing it paints its first frame. */
    Scene(int lanes, Script script)
        : source(lanes, script)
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
        table->setWidestGraphContentWidth(graphContentWidth(lanes));
        table->setGraphContentWidth(graphContentWidth(lanes));
        table->reloadData();
        table->setSelectedRow(500'000);
    }
    /** Shows the window, which paints its first frame, and what that frame posted. */
    void show()
    {
        window.setVisible(true);
        paint();
    }
    void paint() { app.offscreen().processPending(); }
    void scrollTo(int y) { table->scrollView()->setScrollY(y); }
};

// One row of scrolling and a whole 1920 × 1080 frame; goal: under 8 ms of
// the thread's CPU time, the worst frame counted. Each run scrolls through
// rows that no run before it showed, a screen of them untimed first: the
// texts the thread keeps laid out from an earlier run hold the faces its
// application found for what the fonts lack (the CJK fallback), while this
// run's application finds them anew and renders their glyphs, which is what
// a first frame pays (BM_HistoryPageFirstFrame), not a frame of scrolling.
void BM_HistoryPageFrame1080p(benchmark::State& state)
{
    static int runs = 0;
    Scene scene(int(state.range(0)), Script(state.range(1)));
    scene.show();
    const int h = scene.table->rowHeight();
    int y = (500'000 + 5'000 * runs++) * h;
    for (const int end = y + scene.table->scrollView()->height(); y < end; y += h) {
        scene.scrollTo(y);
        scene.window.update();
        scene.paint();
    }
    double worst = 0;
    vantor::bench::SliceSystemTime systemTime;
    for (auto _ : state) {
        const auto wallStart = Clock::now();
        const double start = vantor::bench::threadCpuMilliseconds();
        const vantor::bench::ThreadUsage usage = vantor::bench::threadUsage();
        y += h;
        scene.scrollTo(y);
        scene.window.update();
        scene.paint();
        const double cpuMs = vantor::bench::threadCpuMilliseconds() - start;
        systemTime.add(cpuMs, vantor::bench::usageBetween(usage, vantor::bench::threadUsage()), millisecondsSince(wallStart));
        worst = std::max(worst, cpuMs);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::cpuSliceVerdict(state, systemTime, 8, "every frame <= 8 ms CPU"));
}
BENCHMARK(BM_HistoryPageFrame1080p)
    ->ArgNames({ "lanes", "script" })
    ->ArgsProduct({ { narrowLanes, wideLanes, gitWithAllRefsLanes }, { latin, cjk, rightToLeft } })
    ->Unit(benchmark::kMillisecond);

// The first frame of a new window on a new thread: every per-thread cache
// (glyph images, text widths, fonts, paints, shaders) and the faces are cold.
// Goal: under 8 ms of the thread's CPU time, the worst of the runs.
void BM_HistoryPageFirstFrame(benchmark::State& state)
{
    const int lanes = int(state.range(0));
    const Script script = Script(state.range(1));
    double worst = 0;
    vantor::bench::SliceSystemTime systemTime;
    for (auto _ : state) {
        double cpuMs = 0;
        std::thread([&] {
            Scene scene(lanes, script);
            const auto wallStart = Clock::now();
            const double start = vantor::bench::threadCpuMilliseconds();
            const vantor::bench::ThreadUsage usage = vantor::bench::threadUsage();
            scene.show();
            cpuMs = vantor::bench::threadCpuMilliseconds() - start;
            systemTime.add(cpuMs, vantor::bench::usageBetween(usage, vantor::bench::threadUsage()), millisecondsSince(wallStart));
        }).join();
        state.SetIterationTime(cpuMs / 1000);
        worst = std::max(worst, cpuMs);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::cpuSliceVerdict(state, systemTime, 8, "first frame <= 8 ms CPU, worst of the runs"));
}
BENCHMARK(BM_HistoryPageFirstFrame)
    ->ArgNames({ "lanes", "script" })
    ->ArgsProduct({ { narrowLanes, wideLanes, gitWithAllRefsLanes }, { latin, cjk, rightToLeft } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// One page of rows scrolled in: every visible row bound anew, not painted; goal: under 4 ms.
void BM_HistoryPageScrollOnePage(benchmark::State& state)
{
    Scene scene(narrowLanes, latin);
    scene.show();
    const int page = scene.table->scrollView()->height();
    const int limit = scene.table->scrollView()->maxScrollY();
    int y = 0;
    double worst = 0;
    vantor::bench::SliceSystemTime systemTime;
    for (auto _ : state) {
        const auto wallStart = Clock::now();
        const double start = vantor::bench::threadCpuMilliseconds();
        const vantor::bench::ThreadUsage usage = vantor::bench::threadUsage();
        y += page;
        if (y > limit)
            y = 0;
        scene.scrollTo(y);
        const double cpuMs = vantor::bench::threadCpuMilliseconds() - start;
        systemTime.add(cpuMs, vantor::bench::usageBetween(usage, vantor::bench::threadUsage()), millisecondsSince(wallStart));
        worst = std::max(worst, cpuMs);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::cpuSliceVerdict(state, systemTime, 4, "every page <= 4 ms CPU"));
}
BENCHMARK(BM_HistoryPageScrollOnePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    vantor::bench::tuneHeapAsTheClientDoes();
    return vantor::bench::runBenchmarks(argc, argv);
}
