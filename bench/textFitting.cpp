// Fitting and wrapping text cost what the line costs to lay out once, not a
// layout of every prefix:
// - fitTextToWidth, which the search results and tasks popups fit their rows
//   with, cuts a line of 300 bytes, 1 KB and 4 KB in Hebrew and in Latin to a
//   336-pixel row within 1 ms each. Laying out every prefix, it took 5.8 ms,
//   69 ms and 1.1 s in Hebrew and 140 ms for 4 KB of Latin.
// - wrapText breaks a Hebrew and a Latin line of 4 KB and 16 KB into 400-pixel
//   lines within 1 ms a kilobyte. Measuring every break's prefix, 4 KB of
//   Hebrew took 49 ms and 16 KB 450 ms.
// - a search results popup of commits whose subjects are 4 KB long, in Hebrew
//   and in Latin, paints within the 8 ms frame: its first paint, which fits
//   every row, and the paints after it (the highlight moving), which keep the
//   rows' fitted texts.
// Each figure is the worst iteration's CPU time on this thread; each prints
// its verdict with the load average. On the offscreen backend, with the
// shipped fonts and the machine's own for Hebrew.

#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/textFitting.h"

#include "bench/benchVerdict.h"
#include "bench/threadCpuTime.h"
#include "glimra/ui/font.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textWrap.h"
#include "glimra/ui/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace glimra::ui;
using vantor::desktop::SearchResult;
using vantor::desktop::SearchResultsPopup;

namespace {

std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

/** Words of the script repeated to `bytes` at most, cut after a whole word. */
std::string lineOf(bool hebrew, std::size_t bytes)
{
    const std::string words = hebrew ? "תיקון באג בקובץ הראשי של הפרויקט " : "Fix the parser in the main module ";
    std::string line;
    while (line.size() + words.size() <= bytes)
        line += words;
    return line;
}

const char* scriptName(bool hebrew) { return hebrew ? "Hebrew" : "Latin"; }

struct Application {
    offscreen::OffscreenApplication app;

    Application()
    {
        app.fonts().loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
    }
};

/**
 * The worst CPU time of `run` over the benchmark's iterations, as its counter
 * and against `goalMs`. Callers run it once before, which loads the faces and
 * warms the caches, as a running client has them.
 */
template<typename Run>
void holdToGoal(benchmark::State& state, double goalMs, const std::string& goal, Run run)
{
    double worst = 0;
    for (auto _ : state) {
        const double start = vantor::bench::threadCpuMilliseconds();
        run();
        worst = std::max(worst, vantor::bench::threadCpuMilliseconds() - start);
    }
    state.counters["worstCpuMs"] = worst;
    state.SetLabel(vantor::bench::verdict(state, worst <= goalMs, goal));
}

// Arguments: the script (1 Hebrew, 0 Latin) and the line's bytes.
void BM_FitTextToWidth(benchmark::State& state)
{
    Application application;
    const bool hebrew = state.range(0) != 0;
    const std::string line = lineOf(hebrew, std::size_t(state.range(1)));
    const Font font("", 400, 0, 13);
    const auto fit = [&] {
        benchmark::DoNotOptimize(vantor::desktop::fitTextToWidth(line, font, 336,
            vantor::desktop::WhenNothingFits::drawEllipsis));
    };
    fit();
    holdToGoal(state, 1, std::string(scriptName(hebrew)) + ": every fit <= 1 ms CPU", fit);
}
BENCHMARK(BM_FitTextToWidth)
    ->ArgNames({ "hebrew", "bytes" })
    ->ArgsProduct({ { 1, 0 }, { 300, 1024, 4096 } })
    ->Unit(benchmark::kMillisecond);

// Arguments: the script (1 Hebrew, 0 Latin) and the line's bytes.
void BM_WrapText(benchmark::State& state)
{
    Application application;
    const bool hebrew = state.range(0) != 0;
    const std::string line = lineOf(hebrew, std::size_t(state.range(1)));
    const Font font("", 400, 0, 14);
    const TextMeasurer measure(font);
    const double goal = double(state.range(1)) / 1024;
    const auto wrap = [&] { benchmark::DoNotOptimize(wrapText(line, 400, measure)); };
    wrap();
    holdToGoal(state, goal,
        std::string(scriptName(hebrew)) + ": every wrap <= 1 ms CPU a kilobyte (" + std::to_string(int(goal)) + " ms)",
        wrap);
}
BENCHMARK(BM_WrapText)
    ->ArgNames({ "hebrew", "bytes" })
    ->ArgsProduct({ { 1, 0 }, { 4096, 16384 } })
    ->Unit(benchmark::kMillisecond);

/** Twenty commits whose subjects are 4 KB long, Hebrew and Latin in turn. */
std::vector<SearchResult> longSubjects()
{
    std::vector<SearchResult> results;
    for (int i = 0; i < 20; ++i) {
        const std::string id = "1e8f38c" + std::to_string(i % 10);
        results.push_back({ SearchResult::Kind::Commit, lineOf(i % 2 == 0, 4096),
            id + " \xC2\xB7 " + (i % 2 == 0 ? "עמית כהן" : "Ann Lee") + " \xC2\xB7 2 years ago", id, true });
    }
    return results;
}

// Argument: 1 for the first paint of a popup just filled, 0 for a repaint of one painted before.
void BM_SearchResultsPopupPaint(benchmark::State& state)
{
    Application application;
    Window window { Rect { 0, 0, 800, 600 }, "search" };
    window.setVisible(true);
    application.app.offscreen().processPending();
    const bool first = state.range(0) != 0;
    const std::vector<SearchResult> results = longSubjects();
    auto popup = std::make_unique<SearchResultsPopup>(&window);
    window.openPopup(popup.get());
    popup->setResults(results);
    application.app.offscreen().processPending(); // the first paint of the process loads the faces
    holdToGoal(state, 8, first ? "every first paint <= 8 ms CPU" : "every repaint <= 8 ms CPU", [&] {
        if (first) {
            state.PauseTiming();
            popup->close();
            popup = std::make_unique<SearchResultsPopup>(&window);
            window.openPopup(popup.get());
            state.ResumeTiming();
            popup->setResults(results);
        } else {
            popup->selectNext();
        }
        application.app.offscreen().processPending();
    });
    popup->close();
}
BENCHMARK(BM_SearchResultsPopupPaint)->ArgName("first")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
