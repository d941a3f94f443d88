// The side-by-side diff viewer alone on a 20,000-line diff in which every line
// changed:
// - opening it from the text (parse, display rows, sizing) stays under 16 ms,
//   one UI-thread slice, as a host that parses on the UI thread pays it;
// - opening it from a diff prepared on a worker (prepareDiff), as the history
//   and changes pages do, costs the UI thread only the hand-over;
// - a 1920 × 1080 frame of the viewer scrolled into the middle stays under
//   8 ms in band mode, and in word mode, whose comparisons run only for the
//   rows on screen (compared rows/frame shows it); also when every line ends
//   in a comment written in Chinese (chinese:1), which the fallback draws.
// Both openings loop warm: the first open in a process also grows the heap,
// which made it ten times dearer; bench_historyPageFigures measures the pages
// themselves, cold and warm. The goals hold the UI thread's CPU time, the
// worst iteration counted; each prints its verdict and the load average. Runs
// on the offscreen backend; the fonts come from the build's assets folder.

#include "diff/diffViewerWidget.h"
#include "diff/preparedDiff.h"
#include "diff/unifiedDiffParser.h"

#include "bench/benchVerdict.h"
#include "bench/threadCpuTime.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

using namespace glimra::ui;
using namespace vantor::diff;

namespace {

constexpr int lineCount = 20'000;

std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

/** The diff; with `chinese`, each line ends in a comment written in Chinese, drawn by the fallback's CJK face. */
std::string makeEveryLineChanged(bool chinese)
{
    std::string diff = "diff --git a/big.cpp b/big.cpp\n--- a/big.cpp\n+++ b/big.cpp\n@@ -1,20000 +1,20000 @@\n";
    for (int i = 0; i < lineCount; ++i)
        diff += "-    const int value" + std::to_string(i) + " = compute(left, right, " + std::to_string(i) + ");"
            + (chinese ? " // 旧的计算结果\n" : "\n");
    for (int i = 0; i < lineCount; ++i)
        diff += "+    const auto value" + std::to_string(i) + " = compute(right, left, " + std::to_string(i * 3) + ");"
            + (chinese ? " // 新的计算结果\n" : "\n");
    return diff;
}

const std::string& everyLineChanged(bool chinese = false)
{
    static const std::string text = makeEveryLineChanged(false);
    static const std::string inChinese = makeEveryLineChanged(true);
    return chinese ? inChinese : text;
}

struct Scene {
    offscreen::OffscreenApplication app;
    Window window { Rect { 0, 0, 1920, 1080 }, "diff" };
    ScrollView* scroll = nullptr;
    DiffViewerWidget* viewer = nullptr;

    Scene(std::int32_t mode, bool chinese)
    {
        app.fonts().loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
        scroll = window.addChild(std::make_unique<ScrollView>(0, 0, 1920, 1080));
        scroll->setContent(open(mode, chinese));
        window.setVisible(true);
        app.offscreen().processPending();
    }

    std::unique_ptr<DiffViewerWidget> open(std::int32_t mode, bool chinese)
    {
        auto made = std::make_unique<DiffViewerWidget>();
        DiffViewerColors colors;
        colors.background = 0xFF1E1E1E;
        colors.addedBackground = 0x2330D158;
        colors.removedBackground = 0x23FF453A;
        colors.addedWordHighlight = 0x5A30D158;
        colors.removedWordHighlight = 0x5AFF453A;
        colors.bandChanged = 0x64FFD60A;
        made->setColors(colors);
        made->setViewMode(mode);
        made->setDiff(parseFileDiff(everyLineChanged(chinese)));
        made->setGeometry({ 0, 0, 1900, made->contentHeight() });
        viewer = made.get();
        return made;
    }
};

void BM_DiffViewerOpen20kChangedLines(benchmark::State& state)
{
    everyLineChanged();
    offscreen::OffscreenApplication app;
    app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
    double worst = 0;
    for (auto _ : state) {
        const double start = vantor::bench::threadCpuMilliseconds();
        DiffViewerWidget viewer;
        viewer.setColors(DiffViewerColors {});
        viewer.setDiff(parseFileDiff(everyLineChanged()));
        benchmark::DoNotOptimize(viewer.contentHeight());
        worst = std::max(worst, vantor::bench::threadCpuMilliseconds() - start);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::verdict(worst <= 16, "every open <= 16 ms CPU (one UI-thread slice)"));
}
BENCHMARK(BM_DiffViewerOpen20kChangedLines)->Unit(benchmark::kMillisecond);

void BM_DiffViewerOpenPrepared20kChangedLines(benchmark::State& state)
{
    offscreen::OffscreenApplication app;
    app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
    for (auto _ : state) {
        state.PauseTiming();
        PreparedDiff prepared = prepareDiff(everyLineChanged()); // the worker's part
        auto viewer = std::make_unique<DiffViewerWidget>();
        state.ResumeTiming();
        viewer->setColors(DiffViewerColors {});
        viewer->setDiff(std::move(prepared));
        benchmark::DoNotOptimize(viewer->contentHeight());
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
    }
    state.SetLabel("the UI thread's part of the pages' open");
}
BENCHMARK(BM_DiffViewerOpenPrepared20kChangedLines)->Unit(benchmark::kMillisecond);

void frames(benchmark::State& state, std::int32_t mode)
{
    Scene scene(mode, state.range(0) != 0);
    const int h = scene.viewer->rowHeight();
    int row = lineCount / 2;
    std::size_t compared = 0;
    double worst = 0;
    for (auto _ : state) {
        const double start = vantor::bench::threadCpuMilliseconds();
        row = (row + 60) % (lineCount - 100); // a new screenful each frame
        scene.scroll->setScrollY(row * h);
        scene.window.update();
        scene.app.offscreen().processPending();
        worst = std::max(worst, vantor::bench::threadCpuMilliseconds() - start);
    }
    for (std::size_t i = 0; i < scene.viewer->rows().size(); ++i)
        compared += scene.viewer->hasWordDiff(i);
    state.counters["compared rows/frame"] = benchmark::Counter(double(compared), benchmark::Counter::kAvgIterations);
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::verdict(worst <= 8, "every frame <= 8 ms CPU"));
}

void BM_DiffViewerFrame1080pBands(benchmark::State& state) { frames(state, DiffViewerWidget::Bands); }
BENCHMARK(BM_DiffViewerFrame1080pBands)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DiffViewerFrame1080pWords(benchmark::State& state) { frames(state, DiffViewerWidget::WordHighlights); }
BENCHMARK(BM_DiffViewerFrame1080pWords)->ArgName("chinese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
