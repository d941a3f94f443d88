// Closing a repository gives its memory back: the real main window on the
// offscreen backend opens the million-commit history (bench_historyPager's,
// made here with the same shape when it is missing, in $VANTOR_BENCH_DIR,
// default /tmp/vantor-bench), closes it, and opens a repository of ten
// commits, four times. After each step the heap in use (the allocator's own
// count) and the resident size are read; the goals: after a close, the heap
// holds less than 16 MiB more than before the first opening, and the resident
// size of the fourth cycle's close is within 16 MiB of the first's.

#include "bench/benchFixture.h"
#include "bench/benchMain.h"
#include "bench/benchMainWindow.h"
#include "bench/benchVerdict.h"
#include "common/pathCheckExecutor.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/mainWindow/mainWindow.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "foundation/settingsStore.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantor::bench::verdict;
using vantor::desktop::HistoryPage;

double mib(double bytes)
{
    // 1 << 20 is 1,048,576, and since bytes is a double the division keeps its fraction: 1,572,864
    // bytes give 1.5.
    return bytes / (1 << 20);
}

double heapInUseMiB()
{
    // mallinfo2 has size_t fields, where the older mallinfo has int ones that wrap once a heap
    // passes 2 GiB.
    return mib(double(mallinfo2().uordblks));
}

double residentMiB()
{
    // The kernel writes this line as "VmRSS:", padding, a number and "kB". substr(6) drops the
    // label, stod skips the padding and stops at the unit, and dividing by 1024 turns KiB into
    // MiB, so 2048 kB gives 2.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

/** bench_historyPager's million-commit history, made with its shape when missing. */
fs::path millionCommitRepo()
{
    const char* root = std::getenv("VANTOR_BENCH_DIR");
    const fs::path dir = fs::path(root ? root : "/tmp/vantor-bench") / "history-1000000-v1";
    // The marker is written last, after generateHistory returns, so a folder without it holds a
    // history that was cut short; it is deleted and made again from nothing.
    if (fs::exists(dir / ".complete"))
        return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto init = vantor::testing::runProcess({"git", "-C", dir.string(), "init", "-q", "-b", "main"});
    if (init.exitCode != 0)
        throw std::runtime_error("git init failed: " + init.err);
    vantor::testing::HistoryShape shape;
    shape.commits = 1'000'000;
    shape.branches = 16;
    shape.mergeChance = 0.02;
    shape.skewChance = 0.001;
    shape.tags = 200;
    shape.writeCommitGraph = true;
    std::fprintf(stderr, "generating %zu commits in %s ...\n", shape.commits, dir.c_str());
    vantor::testing::generateHistory(dir, shape);
    vantor::bench::writeFixtureFile(dir / ".complete", "ok\n");
    return dir;
}

// The order of the members matters: they are built from top to bottom and destroyed in reverse, so
// the window, which is built from the others, comes last. uiContext's callback captures this, so a
// Client has to stay where it was built.
struct Client {
    glimra::ui::offscreen::OffscreenApplication app;
    std::unique_ptr<vantor::SettingsStore> settings;
    vantor::UiExecutionContext uiContext { [this](std::function<void()> work) { app.post(std::move(work)); } };
    // hardware_concurrency may return 0 when the count is unknown; the pool still gets 2.
    vantor::ThreadPool pool { std::max(2u, std::thread::hardware_concurrency()) };
    vantor::PathCheckExecutor pathChecks { vantor::desktop::pathCheckProgramPath() };
    std::unique_ptr<vantor::desktop::MainWindow> window;

    explicit Client(const fs::path& settingsFile)
        : settings(std::make_unique<vantor::SettingsStore>(settingsFile))
        , window(makeBenchMainWindow(app, pool, uiContext, *settings, pathChecks))
    {
    }
    ~Client() { window.reset(); }

    HistoryPage& history() const { return *window->pages().historyPage; }

    // Drives the UI from the calling thread: each round processes the pending work, tests done,
    // then sleeps 1 ms. The deadline is looked at only between rounds, so one long round can
    // overrun the limit. Returns false when time runs out.
    bool runUntil(const std::function<bool()>& done, Clock::duration limit = 300s)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            app.offscreen().processPending();
            if (done())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    bool openAndSettle(const fs::path& repo)
    {
        if (!window->openRepository(repo))
            return false;
        // The page is asked for its pager and table afresh on each poll, and each pointer is
        // tested before it is used, as either may still be null. Settled means that the stream has
        // ended with no work running, a row is current, the detail shown is the head commit's, and
        // the status is known.
        return runUntil([this] {
            HistoryPage& page = history();
            return page.commitPager() && page.commitPager()->isStreamComplete() && !page.commitPager()->hasRunningWork()
                && page.historyTable() && page.historyTable()->currentRow()
                && page.snapshot().detail.hash == page.snapshot().headHash && page.snapshot().statusKnown;
        });
    }

    /** Lets the work after a close run out: the resident size stops falling (the heap is handed back on a worker). */
    void settleAfterClose()
    {
        // Ends after ten readings in a row, 50 ms apart, without a fall of more than 0.5 MiB, so
        // it takes at least half a second. From 800, a reading of 790 sets quiet back to 0, and
        // 789.8 after it counts as the first quiet one. A rise counts as quiet too.
        double last = residentMiB();
        for (int quiet = 0; quiet < 10;) {
            // The condition is true at once, so this makes a single pass over the pending UI work,
            // letting work posted by other threads run between readings.
            runUntil([] { return true; });
            std::this_thread::sleep_for(50ms);
            const double now = residentMiB();
            quiet = now < last - 0.5 ? 0 : quiet + 1;
            last = now;
        }
    }
};

void BM_OpenLargeCloseOpenSmallCycles(benchmark::State& state)
{
    fs::path large;
    // Held outside the lambda because the small repository and the settings file are used through
    // all the cycles.
    std::unique_ptr<vantor::testing::GitSandbox> sandbox;
    fs::path small;
    if (!vantor::bench::fixtureMade(state, [&] {
            large = millionCommitRepo();
            sandbox = std::make_unique<vantor::testing::GitSandbox>();
            small = sandbox->makeRepo("small");
            sandbox->makeCommits(small, 10);
        }))
        return;
    for (auto _ : state) {
        Client client(sandbox->path("data") / "vantor.db");
        // Start-up work has to run out before the baseline is read, or its memory would be mixed
        // into the figure that each close is compared with.
        client.settleAfterClose();
        const double heapBefore = heapInUseMiB();
        double firstCloseRss = 0;
        double lastCloseRss = 0;
        double worstHeapAfterClose = 0;
        const auto start = Clock::now();
        // One client serves all four cycles, so whatever a close fails to give back adds up. From
        // the second cycle on, the large history is opened while the small one is still open.
        for (int cycle = 1; cycle <= 4; ++cycle) {
            if (!client.openAndSettle(large)) {
                state.SkipWithError("the large history did not settle");
                return;
            }
            const std::string at = std::to_string(cycle);
            state.counters["openHeapMiB" + at] = heapInUseMiB();
            state.counters["openRssMiB" + at] = residentMiB();
            client.window->closeRepository();
            client.settleAfterClose();
            const double heap = heapInUseMiB();
            const double rss = residentMiB();
            state.counters["closedHeapMiB" + at] = heap;
            state.counters["closedRssMiB" + at] = rss;
            // These figures help to explain a high resident size: fordblks is free memory the
            // allocator still holds, hblkhd is what it mapped as separate blocks, and arena is
            // what it obtained other than by such mappings.
            const struct mallinfo2 info = mallinfo2();
            state.counters["closedFreeHeldMiB" + at] = mib(double(info.fordblks));
            state.counters["closedMappedMiB" + at] = mib(double(info.hblkhd));
            state.counters["closedArenaMiB" + at] = mib(double(info.arena));
            // Keeps the largest excess of the four closes. With 40 MiB before and 45, 52, 48 and
            // 47 after, it ends at 12; a heap below the baseline leaves it at 0.
            worstHeapAfterClose = std::max(worstHeapAfterClose, heap - heapBefore);
            (cycle == 1 ? firstCloseRss : lastCloseRss) = rss;
            if (!client.openAndSettle(small)) {
                state.SkipWithError("the small history did not settle");
                return;
            }
            state.counters["smallHeapMiB" + at] = heapInUseMiB();
            state.counters["smallRssMiB" + at] = residentMiB();
        }
        // The time covers all four cycles, including the waits for quiet after each close, but not
        // the client's start.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["heapBeforeMiB"] = heapBefore;
        state.counters["heapKeptAfterCloseMiB"] = worstHeapAfterClose;
        // Cycles 2 to 4 each overwrite lastCloseRss, so the fourth is what remains: 210 MiB after
        // the first close and 220 after the fourth give 10. The first close is the reference, not
        // the start.
        state.counters["closedRssGrowthMiB"] = lastCloseRss - firstCloseRss;
        // Both limits are strict, so exactly 16 MiB fails.
        state.SetLabel(verdict(state, worstHeapAfterClose < 16 && lastCloseRss - firstCloseRss < 16,
            "closed: heap < 16 MiB above the start, resident size not growing by 16 MiB over four cycles"));
    }
}
// UseManualTime makes the reported time the one passed to SetIterationTime. A single iteration is
// enough, as the repetition is in the four cycles.
BENCHMARK(BM_OpenLargeCloseOpenSmallCycles)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Called before the benchmarks run, so it comes ahead of the baseline reading and every later
    // one.
    vantor::bench::tuneHeapAsTheClientDoes();
    return vantor::bench::runBenchmarks(argc, argv);
}
