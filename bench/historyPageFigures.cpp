// The history page's speed goals as a user meets them: the real main window
// on the offscreen backend with its worker pool, real git, and a UI loop that
// turns as the application's does (the posts queued so far, the due timers,
// then a frame of every dirty window). Each turn is timed: it is one slice in
// which the UI thread takes no input.
//
// - Opening the generated million-commit repository (bench_historyPager makes
//   it in $VANTOR_BENCH_DIR, default /tmp/vantor-bench), and its wide history
//   of thousands of refs, to the first frame whose table shows real commit
//   rows with their lanes: goal at most 150 ms; and until their ref badges
//   show too, which should be the same frame.
// - Typing a search while the million commits stream in: no UI slice longer
//   than 8 ms from the first keystroke until the history is indexed, with the
//   popup searching again as rows come in; the indexing time beside git log's.
// - Selecting a commit that changed 1,000 files: the details panel shows the
//   file list at most 100 ms after git answered, and no UI slice from the
//   click until then is longer than 8 ms.
// - A file of 20,000 lines, every one changed, opened by the history page (a
//   commit that changed it) and by the changes page (its unstaged diff): no
//   UI slice longer than 8 ms, and word comparisons only for rows painted;
//   opened by the stashes page (a stash that holds the change): no UI slice
//   longer than 8 ms.
// - The "Changes" tab opened on a repository whose working tree changed a
//   file of 20,000 lines, until its lists, counts and tree show: no UI slice
//   longer than 8 ms.
// - A history page opened and followed until it is idle, on each history
//   bench_historyPager makes: no UI slice longer than 8 ms.
// - The same as the first act of a fresh process (this program started anew
//   with an argument that makes it the child), on 10,000 generated commits,
//   on the wide history, on 10,000 commits written in Chinese, on 10,000
//   written in Hebrew and Arabic and on 10,000 written in Devanagari with
//   emoji: no UI slice
//   longer than 8 ms, the frame that first paints real rows included, with
//   every cache and the heap cold.
//
// The first rows are the best and the median of the runs; the slices are the
// worst of all runs, the first of which meets a cold heap and cold caches
// (firstSliceMs); each goal's verdict, "ok" or "MISSED", and the load average
// are printed beside them. The 8 ms goals
// hold the UI thread's CPU time per slice (longestCpuSliceMs), which a busy
// machine does not stretch, the thread's own page faults and TLB flushes in
// it; the worst slice's wall time is printed beside it (longestCpuSliceWallMs),
// and what the kernel took of the slices (longestSliceSystemMs: the longest
// slice's system time, with its page faults; mostSliceSystemMs: the most of
// any slice). A CPU probe (cpuProbeMs) beside each verdict tells a slow phase
// of the host from a real miss.
// Where VANTOR_BENCH_KERNEL_SAMPLE_US samples the kernel time, the figures
// are worth what BM_KernelTimeSamplerSelfCheck finds this host lets the
// sampler tell. The CPU time of the worst slice that no sample saw
// (longestSliceUnsampledMs) is printed beside the verdict, and the most a
// slice's samples saw the thread run (longestRunningSliceMs) is a counter:
// this virtual machine charges a thread the time the host holds its virtual
// CPU, up to 19 ms in a slice of 0.13 ms of work, but the samples can also
// miss part of the thread's own page faults and TLB flushes, which the user
// waits for all the same: neither is taken off the CPU time the goals hold.
// The sampling costs the thread some 8 % of its CPU at 250 us.
// VANTOR_BENCH_TURNS=ms prints every longer turn to stderr while it runs,
// with its system time, its page faults and the glyphs the UI thread had to
// render in it.

#include "foundation/settingsStore.h"
#include "bench/benchFixture.h"
#include "bench/benchMain.h"
#include "bench/benchMainWindow.h"
#include "bench/benchVerdict.h"
#include "bench/freshProcessSlices.h"
#include "bench/kernelTimeSelfCheck.h"
#include "bench/gitLogTiming.h"
#include "bench/threadCpuTime.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/changes/changesPage.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/historyPage/detailPatches.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/kit/searchBox.h"
#include "desktop/mainWindow/mainWindow.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "desktop/stashes/stashesPage.h"
#include "diff/diffViewerWidget.h"
#include "glimra/gfx/prerenderedGlyphs.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/label.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/windowImpl.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/process.h"
#include "tests/support/widgetSearch.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using vantor::testing::allWidgets;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantor::bench::threadCpuMilliseconds;
using vantor::bench::threadUsage;
using vantor::bench::ThreadUsage;
using vantor::desktop::HistoryPage;
namespace fs = std::filesystem;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

using vantor::bench::verdict;

/**
 * The label of a benchmark held to the goal of no UI slice over 8 ms of the UI
 * thread's CPU time: whether the worst slice met it, which runs count, the
 * worst slice's figures, the load.
 */
std::string uiSliceVerdict(benchmark::State& state, const vantor::bench::SliceSystemTime& slices, const std::string& runs)
{
    return vantor::bench::cpuSliceVerdict(state, slices, 8, "slices <= 8 ms CPU " + runs);
}

// [SECTION] The UI loop

/** VANTOR_BENCH_TURNS=ms prints every turn longer than that, split into posted work and frame, to stderr, with the glyphs rendered in it. */
std::optional<Clock::duration> reportTurnsAbove()
{
    const char* text = std::getenv("VANTOR_BENCH_TURNS");
    if (!text)
        return std::nullopt;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(std::atof(text)));
}

/**
 * Turns the application's loop on this thread the way Application::exec does,
 * timing each turn. Work reaches it through post() (the UI executor's post
 * function), which also wakes it; anything posted to the application
 * directly is picked up within a millisecond.
 */
class TimedUiLoop {
public:
    explicit TimedUiLoop(glimra::ui::offscreen::OffscreenApplication& app)
        : m_app(app)
    {
    }

    /** Any thread. `m_afterWork`, when set, runs after each piece of work with the time it was posted. */
    void post(std::function<void()> work)
    {
        m_app.post([this, work = std::move(work), posted = Clock::now()] {
            work();
            if (m_afterWork)
                m_afterWork(posted);
        });
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_wake.notify_one();
    }

    /** Turns until `done` holds after a turn; false after `limit`. */
    [[nodiscard]] bool runUntil(const std::function<bool()>& done, Clock::duration limit = 120s)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            turn();
            if (done())
                return true;
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, 1ms, [this] { return m_woken; });
            m_woken = false;
        }
        return false;
    }

    /** Something done on the UI thread outside a turn (a click, a call), timed as a slice of its own. */
    void slice(const std::function<void()>& work)
    {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        const ThreadUsage usageStart = threadUsage();
        work();
        record(Clock::now() - start, threadCpuMilliseconds() - cpuStart, vantor::bench::usageBetween(usageStart, threadUsage()));
    }

    void resetSlices()
    {
        m_longest = {};
        m_longestCpuMs = 0;
        m_systemTime = {};
    }
    /** The longest slice since resetSlices, in wall time. */
    double longestSliceMs() const { return milliseconds(m_longest); }
    /** The longest slice since resetSlices, in the UI thread's CPU time. */
    double longestCpuSliceMs() const { return m_longestCpuMs; }
    /** What the kernel took of the slices since resetSlices. */
    const vantor::bench::SliceSystemTime& systemTime() const { return m_systemTime; }
    void setAfterWork(std::function<void(Clock::time_point)> afterWork) { m_afterWork = std::move(afterWork); }

private:
    void turn()
    {
        auto& platform = m_app.platform();
        const auto start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        const std::size_t glyphsBefore = glimra::gfx::glyphsRenderedByDrawsOnThisThread();
        const ThreadUsage usageBefore = threadUsage();
        // The offscreen clock is virtual: moved on in step with the real one, timers fire as they would.
        m_app.offscreen().advanceClock(std::chrono::duration_cast<std::chrono::milliseconds>(start - m_lastTurn));
        m_lastTurn = start;
        platform.drainPosts();
        const auto drained = Clock::now();
        const auto windows = platform.nativeWindows();
        for (glimra::ui::Window::Impl* window : windows)
            window->paintPending();
        const double cpu = threadCpuMilliseconds() - cpuStart;
        const ThreadUsage usage = vantor::bench::usageBetween(usageBefore, threadUsage());
        record(Clock::now() - start, cpu, usage);
        if (m_reportAbove && Clock::now() - start > *m_reportAbove) {
            std::fprintf(stderr, "turn at %.6f s of %.2f ms (%.2f ms CPU, %.2f of it system, %.2f unsampled, %ld page faults): posted work %.2f ms, frame %.2f ms, %zu glyphs rendered\n",
                std::chrono::duration<double>(start.time_since_epoch()).count(),
                milliseconds(Clock::now() - start), cpu, usage.systemMs, vantor::bench::unsampledMs(cpu, usage), usage.pageFaults,
                milliseconds(drained - start), milliseconds(Clock::now() - drained),
                glimra::gfx::glyphsRenderedByDrawsOnThisThread() - glyphsBefore);
        }
    }

    void record(Clock::duration slice, double cpuMs, const ThreadUsage& usage)
    {
        m_longest = std::max(m_longest, slice);
        m_longestCpuMs = std::max(m_longestCpuMs, cpuMs);
        m_systemTime.add(cpuMs, usage, milliseconds(slice));
    }

    glimra::ui::offscreen::OffscreenApplication& m_app;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    Clock::time_point m_lastTurn = Clock::now();
    Clock::duration m_longest {};
    double m_longestCpuMs = 0;
    vantor::bench::SliceSystemTime m_systemTime;
    std::function<void(Clock::time_point)> m_afterWork;
    std::optional<Clock::duration> m_reportAbove = reportTurnsAbove();
};

/** The client as it starts: settings, a worker pool, the UI executor on the timed loop, the main window. */
struct Client {
    glimra::ui::offscreen::OffscreenApplication app;
    TimedUiLoop loop { app };
    std::unique_ptr<vantor::SettingsStore> settings;
    vantor::UiExecutionContext uiContext { [this](std::function<void()> work) { loop.post(std::move(work)); } };
    vantor::ThreadPool pool { std::max(2u, std::thread::hardware_concurrency()) }; // as the client sizes it
    vantor::PathCheckExecutor pathChecks { vantor::desktop::pathCheckProgramPath() };
    std::unique_ptr<vantor::desktop::MainWindow> window;

    Client(vantor::testing::GitSandbox& sandbox, const std::string& name)
        : Client(sandbox.path("data-" + name) / "vantor.db")
    {
    }

    explicit Client(const fs::path& settingsFile)
        : settings(std::make_unique<vantor::SettingsStore>(settingsFile))
        , window(makeBenchMainWindow(app, pool, uiContext, *settings, pathChecks))
    {
    }
    ~Client()
    {
        loop.setAfterWork(nullptr);
        window.reset();
    }

    HistoryPage& history() const { return *window->pages().historyPage; }
    glimra::ui::offscreen::OffscreenWindow& native() { return glimra::ui::offscreen::OffscreenApplication::windowOf(*window); }
    bool painted() { return !native().hasPendingPaint(); }

    void click(glimra::ui::Point point)
    {
        native().pressMouse(point, glimra::ui::MouseButton::Left, glimra::ui::KeyModifier::None);
        native().releaseMouse(point, glimra::ui::MouseButton::Left, glimra::ui::KeyModifier::None);
    }

    /** Opens `repo` and waits until the history is streamed and the details of HEAD are shown. */
    bool openAndSettle(const fs::path& repo)
    {
        if (!window->openRepository(repo))
            return false;
        return loop.runUntil([this] {
            HistoryPage& page = history();
            return page.commitPager() && page.commitPager()->isStreamComplete() && !page.commitPager()->hasRunningWork()
                && page.historyTable() && page.historyTable()->currentRow()
                && page.snapshot().detail.hash == page.snapshot().headHash && page.snapshot().statusKnown;
        });
    }

    /** Clicks a row of the history table, as a user picks a commit. */
    void clickRow(std::size_t row)
    {
        auto* table = history().historyTable();
        table->scrollToRow(row, true); // binds the row's widget at once
        glimra::ui::Widget* widget = table->rowWidget(row);
        click(widget->windowPosition() + glimra::ui::Point { table->columns()[0].width + 60, 10 });
    }
};


/** A label or a button (the file links) under `root` shows `text` and has been laid out. */
bool showsText(glimra::ui::Widget* root, const std::string& text)
{
    for (auto* label : allWidgets<glimra::ui::Label>(root)) {
        if (label->text() == text && label->width() > 0)
            return true;
    }
    for (auto* button : allWidgets<glimra::ui::PushButton>(root)) {
        if (button->text() == text && button->width() > 0)
            return true;
    }
    return false;
}

/**
 * A sandbox of the benchmark's own (a temporary folder, a home for git); none,
 * with the benchmark skipped saying why, when it cannot be made (a temporary
 * folder that cannot be written).
 */
std::unique_ptr<vantor::testing::GitSandbox> sandboxFor(benchmark::State& state)
{
    std::unique_ptr<vantor::testing::GitSandbox> sandbox;
    vantor::bench::fixtureMade(state, [&sandbox] { sandbox = std::make_unique<vantor::testing::GitSandbox>(); });
    return sandbox;
}

/** One figure over the iterations: the first (cold heap and caches), the best, the median and the worst. */
class Figures {
public:
    void add(double value) { m_values.push_back(value); }
    double first() const { return m_values.empty() ? 0 : m_values.front(); }
    double best() const { return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end()); }
    double worst() const { return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end()); }
    double median() const
    {
        if (m_values.empty())
            return 0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::vector<double> m_values;
};

// [SECTION] What the kernel-time sampler can tell on this host

/**
 * Not a figure of the client: whether the sampler behind the system-time
 * counters tells 100 ms of mapping pages from 100 ms of computing here, and
 * counts every period of CPU time. A busy host or one that holds its virtual
 * CPUs reads less: the label says what it found.
 */
void BM_KernelTimeSamplerSelfCheck(benchmark::State& state)
{
    vantor::bench::KernelTimeSampler sampler(100);
    if (!sampler.isSampling()) {
        state.SkipWithError("the kernel lets no thread sample itself here (perf_event_paranoid)");
        return;
    }
    vantor::bench::KernelTimeSelfCheck check;
    for (auto _ : state)
        check = vantor::bench::checkKernelTimeSampling(sampler);
    state.counters["computingKernelMs"] = check.computingKernelMs;
    state.counters["inTheKernelMs"] = check.inTheKernelMs;
    state.counters["cpuMs"] = check.cpuMs;
    state.counters["sampledMs"] = check.sampledMs;
    state.counters["lostSamples"] = double(check.lostSamples);
    state.SetLabel(verdict(check.tellsKernelFromComputing(), check.describe()));
}
BENCHMARK(BM_KernelTimeSamplerSelfCheck)->Unit(benchmark::kMillisecond)->Iterations(1);

// [SECTION] Opening the million-commit repository

/** A history that bench_historyPager generated, by its folder's name. */
fs::path benchHistory(const std::string& name)
{
    const char* root = std::getenv("VANTOR_BENCH_DIR");
    return fs::path(root ? root : "/tmp/vantor-bench") / name;
}

fs::path millionCommitRepo()
{
    return benchHistory("history-1000000-v1");
}

/** bench_historyPager's wide history: 200,000 commits, hundreds of lanes, about 3,000 refs (1,000 annotated tags). */
fs::path wideHistoryRepo()
{
    return benchHistory("wide-200000-v1");
}

/** Whether bench_historyPager has made `repo`; when it has not, the benchmark is skipped saying so. */
bool historyMade(benchmark::State& state, const fs::path& repo)
{
    if (fs::exists(repo / ".complete"))
        return true;
    state.SkipWithError(("run bench_historyPager first: it makes " + repo.string()).c_str());
    return false;
}

enum class Badges { NotNeeded, Needed };

/** Every visible row of the table is bound to a real commit (and, when asked, one of them has a ref badge). */
bool showsRealRows(HistoryPage& page, Badges badges)
{
    auto* table = page.historyTable();
    auto* pager = page.commitPager();
    if (!table || !pager)
        return false;
    const auto range = table->visibleRange();
    if (!range || pager->rowCount() == 0)
        return false;
    bool badge = false;
    for (std::size_t row = range->first; row <= range->second && row < pager->rowCount(); ++row) {
        auto* widget = dynamic_cast<vantor::desktop::CommitRowWidget*>(table->rowWidget(row));
        if (!widget || !widget->commit() || widget->commit()->edges.empty())
            return false;
        const auto& commit = *widget->commit();
        badge = badge || !commit.branches.empty() || !commit.remotes.empty() || !commit.tags.empty();
    }
    return badge || badges == Badges::NotNeeded;
}

void BM_OpenToFirstPaintedRows(benchmark::State& state)
{
    const fs::path repo = state.range(0) ? wideHistoryRepo() : millionCommitRepo();
    if (!historyMade(state, repo))
        return;
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    Figures firstRows;
    vantor::bench::SliceSystemTime systemTime;
    Figures withBadges;
    Figures badgesAfterRows;
    Figures slices;
    int iteration = 0;
    for (auto _ : state) {
        Client client(sandbox, "open" + std::to_string(iteration++));
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] { client.window->openRepository(repo); });
        const bool shown = client.loop.runUntil(
            [&] { return client.painted() && showsRealRows(client.history(), Badges::NotNeeded); }, 60s);
        const double elapsed = milliseconds(Clock::now() - start);
        // The ref labels are read once the first rows are in: then the badges.
        const bool labelled = shown
            && client.loop.runUntil([&] { return client.painted() && showsRealRows(client.history(), Badges::Needed); }, 60s);
        const double badged = milliseconds(Clock::now() - start);
        state.SetIterationTime(elapsed / 1000);
        if (!shown || !labelled) {
            state.SkipWithError("the table never showed real rows with their badges");
            break;
        }
        firstRows.add(elapsed);
        withBadges.add(badged);
        badgesAfterRows.add(badged - elapsed);
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
    }
    state.counters["firstRowsMs"] = firstRows.best();
    state.counters["firstRowsMedianMs"] = firstRows.median();
    state.counters["withBadgesMs"] = withBadges.best();
    state.counters["withBadgesMedianMs"] = withBadges.median();
    state.counters["badgesAfterRowsMedianMs"] = badgesAfterRows.median();
    state.counters["longestSliceMs"] = slices.worst();
    const bool rowsMet = firstRows.best() <= 150 && firstRows.median() <= 150;
    const bool badgesMet = withBadges.best() <= 150 && withBadges.median() <= 150;
    systemTime.report(state);
    state.SetLabel(verdict(state, rowsMet && badgesMet, "first rows <= 150 ms (best and median of the runs), badges with them"));
}
BENCHMARK(BM_OpenToFirstPaintedRows)->ArgNames({"wide"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// [SECTION] Searching while the history streams

/**
 * The million-commit repository opened, and as soon as its first rows show,
 * a search typed into the toolbar's box for words no commit has (every search
 * reads the whole history indexed so far). The popup opens after the pause
 * in typing and searches again whenever rows come in, until the history is
 * indexed. Without the search (search:0) the same figures give the cost of
 * streaming alone.
 */
void BM_SearchWhileTheHistoryStreams(benchmark::State& state)
{
    const bool search = state.range(0) != 0;
    const fs::path repo = millionCommitRepo();
    if (!historyMade(state, repo))
        return;
    const double gitLogMs = vantor::bench::timeGitLogSeconds(repo, true) * 1000;
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    Figures cpuSlices, typingSlices, followingSlices, wallSlices, indexed, popupAfterPause;
    vantor::bench::SliceSystemTime systemTime;
    int iteration = 0;
    for (auto _ : state) {
        Client client(sandbox, "search" + std::to_string(iteration++));
        const auto start = Clock::now();
        client.loop.slice([&] { client.window->openRepository(repo); });
        if (!client.loop.runUntil([&] { return client.painted() && showsRealRows(client.history(), Badges::NotNeeded); }, 60s)) {
            state.SkipWithError("the table never showed real rows");
            break;
        }
        // From the first keystroke on: the typing, the search's own slices, and the history streaming beside them.
        client.loop.resetSlices();
        glimra::ui::TextField* field = client.window->searchBox()->textField();
        client.loop.slice([&] { field->setFocus(true); });
        Clock::time_point lastKey = Clock::now();
        if (search) {
            for (char c : std::string("no such words")) {
                client.loop.slice([&] { client.native().pressKey(glimra::ui::Key::Character, glimra::ui::KeyModifier::None, std::string(1, c)); });
                lastKey = Clock::now();
            }
        }
        auto* pager = client.history().commitPager();
        const bool popped = !search || client.loop.runUntil([&] {
            return client.window->searchPopup() && client.window->searchPopup()->isOpen();
        });
        const double popupMs = milliseconds(Clock::now() - lastKey);
        const double typingCpuMs = client.loop.longestCpuSliceMs();
        systemTime.add(client.loop.systemTime());
        client.loop.resetSlices();
        const bool complete = popped && client.loop.runUntil([&] { return pager->isStreamComplete(); }, 120s);
        const double indexedMs = milliseconds(Clock::now() - start);
        const bool searched = client.loop.runUntil([&] { return !pager->isSearching(); });
        state.SetIterationTime(indexedMs / 1000);
        if (!complete || !searched) {
            state.SkipWithError("the popup never opened or the history never completed");
            break;
        }
        typingSlices.add(typingCpuMs);
        cpuSlices.add(std::max(typingCpuMs, client.loop.longestCpuSliceMs()));
        followingSlices.add(client.loop.longestCpuSliceMs());
        wallSlices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        indexed.add(indexedMs / gitLogMs);
        popupAfterPause.add(popupMs - 500);
    }
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["untilPopupCpuSliceMs"] = typingSlices.worst();   // the typing, the search, the popup opening
    state.counters["followingCpuSliceMs"] = followingSlices.worst(); // then the streaming and the searches again
    state.counters["longestWallSliceMs"] = wallSlices.worst();
    state.counters["indexedPerGitLog"] = indexed.median();
    state.counters["gitLogMs"] = gitLogMs;
    if (search)
        state.counters["popupAfterPauseMs"] = popupAfterPause.median();
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs; wall beside it)"));
}
BENCHMARK(BM_SearchWhileTheHistoryStreams)->ArgNames({"search"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// [SECTION] Opening a history page, until it is idle

/**
 * A history page opened and followed until the whole history is indexed and
 * nothing runs any more: the stream's slices, the snapshot, status and ref
 * loads, the sidebar they rebuild, every frame. Goal: no slice longer than
 * 8 ms of the UI thread's CPU time, on each of bench_historyPager's
 * histories: the million commits, the wide one (over 500 lanes, 2,700 refs)
 * and the git-like one (long subjects, a merge every few commits). The wall
 * time beside it is what a busy machine stretches it to.
 */
void BM_OpenAHistoryPageUntilIdle(benchmark::State& state)
{
    const fs::path repos[] = { millionCommitRepo(), wideHistoryRepo(), benchHistory("gitlike-200000-v1") };
    const fs::path repo = repos[state.range(0)];
    if (!historyMade(state, repo))
        return;
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    Figures cpuSlices, wallSlices;
    vantor::bench::SliceSystemTime systemTime;
    int iteration = 0;
    for (auto _ : state) {
        Client client(sandbox, "idle" + std::to_string(iteration++));
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] { client.window->openRepository(repo); });
        const bool idle = client.loop.runUntil([&] {
            auto* pager = client.history().commitPager();
            return pager && pager->isStreamComplete() && !pager->hasRunningWork() && client.painted();
        }, 300s);
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        if (!idle) {
            state.SkipWithError("the history never finished streaming");
            break;
        }
        cpuSlices.add(client.loop.longestCpuSliceMs());
        wallSlices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
    }
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["firstCpuSliceMs"] = cpuSlices.first();
    state.counters["longestSliceMs"] = wallSlices.worst();
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs), " + repo.filename().string()));
}
BENCHMARK(BM_OpenAHistoryPageUntilIdle)
    ->ArgNames({ "shape" })
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// [SECTION] Opening a history page in a fresh process

/** The argument that makes this program the child of BM_OpenAHistoryPageInAFreshProcess: the repository and the settings file follow. */
constexpr std::string_view firstActArgument = "--open-a-history-page-as-first-act";

/**
 * The child: a client whose first act is opening `repo`, followed until its
 * history page is idle. Every cache and the heap are as cold as a user's
 * newly started client has them. Prints its slices (FreshProcessSlices);
 * 1 and the reason on stderr when the page never got there.
 */
int openAHistoryPageAsFirstAct(const fs::path& repo, const fs::path& settingsFile)
{
    Client client(settingsFile);
    client.loop.resetSlices();
    client.loop.slice([&] { client.window->openRepository(repo); });
    if (!client.loop.runUntil([&] { return client.painted() && showsRealRows(client.history(), Badges::NotNeeded); }, 60s)) {
        std::fprintf(stderr, "the table never showed real rows\n");
        return 1;
    }
    const double firstRowsCpuMs = client.loop.longestCpuSliceMs();
    const bool idle = client.loop.runUntil([&] {
        auto* pager = client.history().commitPager();
        return pager && pager->isStreamComplete() && !pager->hasRunningWork() && client.painted();
    }, 300s);
    if (!idle) {
        std::fprintf(stderr, "the history never finished streaming\n");
        return 1;
    }
    const vantor::bench::FreshProcessSlices slices { firstRowsCpuMs, client.loop.longestSliceMs(), client.loop.systemTime() };
    std::fputs(slices.toLine().c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

/** The script a generated history is written in. */
enum class HistoryScript { latin, chinese, hebrewAndArabic, devanagariAndEmoji };

/** A generated history of `commits` commits in the sandbox, shaped as the history tests' are, in `script`. */
fs::path generatedHistory(vantor::testing::GitSandbox& sandbox, std::size_t commits, HistoryScript script)
{
    const char* prefix = script == HistoryScript::chinese ? "chinese-"
        : script == HistoryScript::hebrewAndArabic      ? "right-to-left-"
        : script == HistoryScript::devanagariAndEmoji   ? "devanagari-emoji-"
                                                        : "generated-";
    const fs::path repo = sandbox.makeRepo(prefix + std::to_string(commits));
    vantor::testing::HistoryShape shape;
    shape.commits = commits;
    shape.chinese = script == HistoryScript::chinese;
    shape.rightToLeft = script == HistoryScript::hebrewAndArabic;
    shape.devanagariAndEmoji = script == HistoryScript::devanagariAndEmoji;
    vantor::testing::generateHistory(repo, shape);
    return repo;
}

/**
 * A history page opened by a process that does nothing before (the same
 * program, started anew each run): the frame that first paints real rows
 * meets cold glyph, text and picture caches and a heap that has never held
 * rows, as in a client the user has just started. Goal: no UI slice longer
 * than 8 ms of CPU from the opening until the page is idle, first rows
 * included, on a generated history of 10,000 commits (shape 0), on the wide
 * one with all its refs (1), on 10,000 commits whose subjects and authors
 * are Chinese (2), whose glyphs come from the fallback's CJK face, on
 * 10,000 commits written in Hebrew and Arabic (3), laid out right to left and
 * shaped, and on 10,000 written in Devanagari with an emoji in each subject
 * (4), shaped into conjuncts and emoji sequences.
 */
void BM_OpenAHistoryPageInAFreshProcess(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    fs::path repo;
    if (state.range(0) != 1) {
        const HistoryScript script = state.range(0) == 2 ? HistoryScript::chinese
            : state.range(0) == 3                        ? HistoryScript::hebrewAndArabic
            : state.range(0) == 4                        ? HistoryScript::devanagariAndEmoji
                                                         : HistoryScript::latin;
        if (!vantor::bench::fixtureMade(state, [&] { repo = generatedHistory(sandbox, 10'000, script); }))
            return;
    } else {
        repo = wideHistoryRepo();
        if (!historyMade(state, repo))
            return;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    Figures cpuSlices, firstRowsSlices, wallSlices;
    vantor::bench::SliceSystemTime systemTime;
    int iteration = 0;
    for (auto _ : state) {
        const fs::path settingsFile = sandbox.path("fresh" + std::to_string(iteration++)) / "vantor.db";
        const auto start = Clock::now();
        const auto child = vantor::testing::runProcess({ self.string(), std::string(firstActArgument), repo.string(),
            settingsFile.string() });
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        const auto slices = child.exitCode == 0 ? vantor::bench::FreshProcessSlices::fromOutput(child.out) : std::nullopt;
        if (!slices) {
            state.SkipWithError(("the fresh process failed (exit " + std::to_string(child.exitCode) + "): " + child.err).c_str());
            break;
        }
        cpuSlices.add(slices->system.longestCpuMs);
        firstRowsSlices.add(slices->firstRowsCpuMs);
        wallSlices.add(slices->longestWallMs);
        systemTime.add(slices->system);
    }
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["firstRowsCpuSliceMs"] = firstRowsSlices.worst();
    state.counters["firstRowsCpuSliceMedianMs"] = firstRowsSlices.median();
    state.counters["longestSliceMs"] = wallSlices.worst();
    state.SetLabel(uiSliceVerdict(state, systemTime,
        "(worst of the runs, a fresh process each, first rows included), " + repo.filename().string()));
}
BENCHMARK(BM_OpenAHistoryPageInAFreshProcess)
    ->ArgNames({ "shape" })
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// [SECTION] Selecting a commit of 1,000 files

constexpr int filesInBigCommit = 1000;

/** 60 lines of a made-up source file; `variant` changes lines 5, 25 and 45. */
std::string sourceText(int file, int variant)
{
    std::string text;
    for (int line = 0; line < 60; ++line) {
        const bool changed = variant && (line == 5 || line == 25 || line == 45);
        text += "    int value" + std::to_string(line) + " = compute(" + std::to_string(file) + ", "
            + std::to_string(changed ? line * 7 + variant : line) + ");\n";
    }
    return text;
}

/**
 * Three commits: 1,000 files added, then every one of them changed in three
 * places (patches of about 30 lines each), then a small commit on top, which
 * is HEAD, so the first details shown are small.
 */
struct ManyFilesRepo {
    fs::path repo;
    std::string bigCommit;

    explicit ManyFilesRepo(vantor::testing::GitSandbox& sandbox)
    {
        repo = sandbox.makeRepo("many-files");
        auto path = [&](int i) { return repo / ("src/module" + std::to_string(i / 40)) / ("file" + std::to_string(i) + ".cpp"); };
        for (int i = 0; i < filesInBigCommit; ++i)
            vantor::bench::writeFixtureFile(path(i), sourceText(i, 0));
        sandbox.commitAll(repo, "add the sources");
        for (int i = 0; i < filesInBigCommit; ++i)
            vantor::bench::writeFixtureFile(path(i), sourceText(i, 1));
        bigCommit = sandbox.commitAll(repo, "change every source\n\nA commit of a thousand files.");
        sandbox.commitFile(repo, "README.md", "small\n", "a small commit");
    }
};

/**
 * The page parses the patches on the detail load's worker, after git answered
 * and before the completion is posted: the time between git's answer and the
 * list is listAfterGitMs plus this.
 */
double patchParseMilliseconds(vantor::testing::GitSandbox& sandbox, const fs::path& repo, const std::string& commit)
{
    vantor::SettingsStore settings(sandbox.path("data-parse") / "vantor.db");
    vantor::desktop::GitRepoLoader loader(&settings);
    boost::asio::io_context io;
    std::optional<vantor::desktop::DetailInfo> detail;
    boost::asio::co_spawn(io, loader.loadDetail(repo, commit),
        [&](std::exception_ptr, std::expected<vantor::desktop::DetailInfo, std::error_code> result) {
            if (result)
                detail = std::move(*result);
        });
    if (!vantor::bench::runWithin(io) || !detail)
        return -1;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(vantor::desktop::parseDetailPatches(detail->files));
        best = std::min(best, milliseconds(Clock::now() - start));
    }
    return best;
}

void BM_SelectACommitOf1000Files(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    std::optional<ManyFilesRepo> made;
    if (!vantor::bench::fixtureMade(state, [&] { made.emplace(sandbox); }))
        return;
    Client client(sandbox, "many");
    if (!client.openAndSettle(made->repo)) {
        state.SkipWithError("the repository never settled");
        return;
    }
    HistoryPage& page = client.history();
    const std::string count = "(" + std::to_string(filesInBigCommit) + ")";
    auto listShown = [&] {
        return page.snapshot().detail.hash == made->bigCommit && client.painted() && showsText(page.detailPanel(), count)
            && showsText(page.detailPanel(), "file0.cpp");
    };
    auto headShown = [&] { return page.snapshot().detail.hash == page.snapshot().headHash && client.painted(); };
    Figures afterAnswer, clickToList, slices, leaveSlices, cpuSlices;
    vantor::bench::SliceSystemTime systemTime;
    for (auto _ : state) {
        // From the small HEAD commit to the big one and back, each time a new
        // load; the first time with the heap and git's caches cold.
        std::optional<Clock::time_point> answered;
        client.loop.setAfterWork([&](Clock::time_point posted) {
            if (!answered && page.snapshot().detail.hash == made->bigCommit)
                answered = posted;
        });
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] { client.clickRow(1); });
        const bool shown = client.loop.runUntil([&] { return answered && listShown(); });
        const auto end = Clock::now();
        client.loop.setAfterWork(nullptr);
        state.SetIterationTime(milliseconds(end - start) / 1000);
        if (!shown) {
            state.SkipWithError("the file list never showed");
            break;
        }
        afterAnswer.add(milliseconds(end - *answered));
        clickToList.add(milliseconds(end - start));
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        double cpu = client.loop.longestCpuSliceMs();

        client.loop.resetSlices();
        client.loop.slice([&] { client.clickRow(0); });
        if (!client.loop.runUntil(headShown)) {
            state.SkipWithError("the details of HEAD never showed again");
            break;
        }
        leaveSlices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(std::max(cpu, client.loop.longestCpuSliceMs()));
    }
    state.counters["listAfterGitMs"] = afterAnswer.worst();
    state.counters["patchParseMs"] = patchParseMilliseconds(sandbox, made->repo, made->bigCommit);
    state.counters["clickToListMs"] = clickToList.median();
    state.counters["firstSliceMs"] = slices.first();
    state.counters["longestSliceMs"] = slices.worst();
    state.counters["leaveSliceMs"] = leaveSlices.worst();
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    const bool met = afterAnswer.worst() <= 100 && cpuSlices.worst() <= 8;
    systemTime.report(state);
    state.SetLabel(verdict(state, met,
        "list <= 100 ms after git, slices <= 8 ms CPU (worst of the runs, selecting and leaving)"
            + vantor::bench::worstSliceText(systemTime)));
}
BENCHMARK(BM_SelectACommitOf1000Files)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// [SECTION] A 20,000-line diff

constexpr int bigFileLines = 20'000;

std::string bigFileText(int variant)
{
    std::string text;
    for (int i = 0; i < bigFileLines; ++i)
        text += "    const int value" + std::to_string(i) + " = compute(left, right, " + std::to_string(i * (variant + 1))
            + ");\n";
    return text;
}

/** big.cpp committed, then changed on every line in a second commit and once more in the working tree. */
struct BigDiffRepo {
    fs::path repo;
    std::string bigCommit;

    explicit BigDiffRepo(vantor::testing::GitSandbox& sandbox)
    {
        repo = sandbox.makeRepo("big-diff");
        vantor::bench::writeFixtureFile(repo / "big.cpp", bigFileText(0));
        sandbox.commitAll(repo, "add big.cpp");
        vantor::bench::writeFixtureFile(repo / "big.cpp", bigFileText(1));
        bigCommit = sandbox.commitAll(repo, "change every line of big.cpp");
        sandbox.commitFile(repo, "README.md", "small\n", "a small commit");
        vantor::bench::writeFixtureFile(repo / "big.cpp", bigFileText(2));
    }
};

std::size_t comparedRows(const std::vector<vantor::diff::DiffViewerWidget*>& viewers)
{
    std::size_t compared = 0;
    for (auto* viewer : viewers) {
        for (std::size_t row = 0; row < viewer->rows().size(); ++row)
            compared += viewer->hasWordDiff(row);
    }
    return compared;
}

void BM_OpenA20000LineDiffOnTheHistoryPage(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    std::optional<BigDiffRepo> made;
    if (!vantor::bench::fixtureMade(state, [&] { made.emplace(sandbox); }))
        return;
    Client client(sandbox, "big-history");
    if (!client.openAndSettle(made->repo)) {
        state.SkipWithError("the repository never settled");
        return;
    }
    HistoryPage& page = client.history();
    Figures slices, leaveSlices, cpuSlices;
    vantor::bench::SliceSystemTime systemTime;
    std::size_t rows = 0, compared = 0;
    for (auto _ : state) {
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] { client.clickRow(1); });
        const bool shown = client.loop.runUntil([&] {
            return page.snapshot().detail.hash == made->bigCommit && client.painted()
                && !allWidgets<vantor::diff::DiffViewerWidget>(page.detailPanel()).empty();
        });
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        if (!shown) {
            state.SkipWithError("the diff never showed");
            break;
        }
        const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(page.detailPanel());
        rows = viewers.front()->rows().size();
        compared = comparedRows(viewers);
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());

        client.loop.resetSlices();
        client.loop.slice([&] { client.clickRow(0); });
        if (!client.loop.runUntil([&] { return page.snapshot().detail.hash == page.snapshot().headHash && client.painted(); })) {
            state.SkipWithError("the details of HEAD never showed again");
            break;
        }
        leaveSlices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());
    }
    state.counters["firstSliceMs"] = slices.first();
    state.counters["longestSliceMs"] = slices.worst();
    state.counters["leaveSliceMs"] = leaveSlices.worst();
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["diffRows"] = double(rows);
    state.counters["comparedRows"] = double(compared);
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs, opening and leaving)"));
}
BENCHMARK(BM_OpenA20000LineDiffOnTheHistoryPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

/** Picks the "Changes" tab on the strip, as a user does. */
vantor::desktop::ChangesPage& clickChangesTab(Client& client)
{
    auto& changes = *static_cast<vantor::desktop::ChangesPage*>(client.window->pages().changesPage);
    const auto& pages = client.window->tabView()->pages();
    const auto index = std::size_t(std::ranges::find(pages, &changes) - pages.begin());
    const auto& tab = client.window->tabStrip()->tabs().at(index);
    client.click(client.window->tabStrip()->windowPosition()
        + glimra::ui::Point { int(tab.x + tab.width / 2), client.window->tabStrip()->height() / 2 });
    return changes;
}

/**
 * Waits until `shown` holds, pressing "Show diff anyway" when the pane first offers it, as a user
 * does: a diff of more lines than the page reads at first is offered before it is shown.
 */
template<typename Shown>
bool showLargeDiff(Client& client, glimra::ui::Widget* pane, Shown shown)
{
    glimra::ui::PushButton* offer = nullptr;
    const auto offered = [&] {
        for (auto* button : allWidgets<glimra::ui::PushButton>(pane)) {
            if (button->text() == "Show diff anyway" && button->width() > 0 && client.painted())
                offer = button;
        }
        return offer != nullptr;
    };
    if (!client.loop.runUntil([&] { return shown() || offered(); }))
        return false;
    if (offer) {
        client.loop.slice([&] {
            client.click(offer->windowPosition() + glimra::ui::Point { offer->width() / 2, offer->height() / 2 });
        });
        return client.loop.runUntil(shown);
    }
    return true;
}

void BM_OpenA20000LineDiffOnTheChangesPage(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    std::optional<BigDiffRepo> made;
    if (!vantor::bench::fixtureMade(state, [&] { made.emplace(sandbox); }))
        return;
    Client client(sandbox, "big-changes");
    if (!client.openAndSettle(made->repo)) {
        state.SkipWithError("the repository never settled");
        return;
    }
    auto& changes = clickChangesTab(client);
    if (!client.loop.runUntil([&] { return !changes.isLoading() && changes.unstagedList() && changes.tree(); })) {
        state.SkipWithError("the changes page never loaded");
        return;
    }
    Figures slices, leaveSlices, cpuSlices;
    vantor::bench::SliceSystemTime systemTime;
    std::size_t rows = 0, compared = 0;
    for (auto _ : state) {
        glimra::ui::TreeView& list = *changes.unstagedList();
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] {
            const auto rect = list.itemRect(list.roots().front().get());
            client.click({ rect->left + 60, (rect->top + rect->bottom) / 2 });
        });
        const bool shown = showLargeDiff(client, changes.diffBody(), [&] {
            return changes.currentDiffPath() == "big.cpp" && client.painted()
                && !allWidgets<vantor::diff::DiffViewerWidget>(changes.diffBody()).empty();
        });
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        if (!shown) {
            state.SkipWithError("the diff never showed");
            break;
        }
        const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(changes.diffBody());
        rows = viewers.front()->rows().size();
        compared = comparedRows(viewers);
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());

        // Nothing selected: the hint replaces the viewer.
        client.loop.resetSlices();
        client.loop.slice([&] { list.setSelectedItems({}); });
        if (!client.loop.runUntil([&] { return changes.currentDiffPath().empty() && client.painted(); })) {
            state.SkipWithError("the diff never made way for the hint");
            break;
        }
        leaveSlices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());
    }
    state.counters["firstSliceMs"] = slices.first();
    state.counters["longestSliceMs"] = slices.worst();
    state.counters["leaveSliceMs"] = leaveSlices.worst();
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["diffRows"] = double(rows);
    state.counters["comparedRows"] = double(compared);
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs, opening and leaving)"));
}
BENCHMARK(BM_OpenA20000LineDiffOnTheChangesPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OpenA20000LineDiffOnTheStashesPage(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    std::optional<BigDiffRepo> made;
    const bool stashed = vantor::bench::fixtureMade(state, [&] {
        made.emplace(sandbox);
        vantor::bench::writeFixtureFile(made->repo / "README.md", "small, changed\n");
        sandbox.git(made->repo, { "stash", "push", "-q", "-m", "every line of big.cpp" });
    });
    if (!stashed)
        return;
    Client client(sandbox, "big-stash");
    if (!client.openAndSettle(made->repo)) {
        state.SkipWithError("the repository never settled");
        return;
    }
    auto& stashes = *static_cast<vantor::desktop::StashesPage*>(client.window->pages().stashesPage);
    client.loop.slice([&] { client.window->showStashes(); });
    if (!client.loop.runUntil([&] { return stashes.fileItem("big.cpp") && stashes.fileItem("README.md") && client.painted(); })) {
        state.SkipWithError("the stashes page never listed the stash's files");
        return;
    }
    const auto clickFile = [&](const std::string& path) {
        glimra::ui::TreeView& files = *stashes.filesTree();
        const auto rect = files.itemRect(stashes.fileItem(path));
        client.click({ rect->left + 60, (rect->top + rect->bottom) / 2 });
    };
    Figures slices, cpuSlices, leaveSlices;
    vantor::bench::SliceSystemTime systemTime;
    std::size_t rows = 0;
    for (auto _ : state) {
        client.loop.resetSlices();
        const auto start = Clock::now();
        client.loop.slice([&] { clickFile("big.cpp"); });
        const bool shown = showLargeDiff(client, stashes.diffHost(), [&] {
            return stashes.currentDiffPath() == "big.cpp" && client.painted()
                && !allWidgets<vantor::diff::DiffViewerWidget>(stashes.diffHost()).empty();
        });
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        if (!shown) {
            state.SkipWithError("the diff never showed");
            break;
        }
        rows = allWidgets<vantor::diff::DiffViewerWidget>(stashes.diffHost()).front()->rows().size();
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());

        // The small file's diff replaces the big one.
        client.loop.resetSlices();
        client.loop.slice([&] { clickFile("README.md"); });
        const bool replaced = client.loop.runUntil([&] {
            const auto viewers = allWidgets<vantor::diff::DiffViewerWidget>(stashes.diffHost());
            return stashes.currentDiffPath() == "README.md" && client.painted() && !viewers.empty()
                && viewers.front()->rows().size() < 10;
        });
        if (!replaced) {
            state.SkipWithError("the small file's diff never showed");
            break;
        }
        leaveSlices.add(client.loop.longestCpuSliceMs());
        systemTime.add(client.loop.systemTime());
    }
    state.counters["firstCpuSliceMs"] = cpuSlices.first();
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["longestSliceMs"] = slices.worst();
    state.counters["leaveCpuSliceMs"] = leaveSlices.worst();
    state.counters["diffRows"] = double(rows);
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs)"));
}
BENCHMARK(BM_OpenA20000LineDiffOnTheStashesPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The Changes tab opened for the first time on a repository whose working tree changed every line of a
// 20,000-line file: from the click until the lists, their line counts and the tree's first level show.
void BM_OpenTheChangesTabWithA20000LineChange(benchmark::State& state)
{
    const auto madeSandbox = sandboxFor(state);
    if (!madeSandbox)
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    std::optional<BigDiffRepo> made;
    if (!vantor::bench::fixtureMade(state, [&] { made.emplace(sandbox); }))
        return;
    Figures slices, cpuSlices;
    vantor::bench::SliceSystemTime systemTime;
    int iteration = 0;
    for (auto _ : state) {
        Client client(sandbox, "changes-tab" + std::to_string(iteration++));
        if (!client.openAndSettle(made->repo)) {
            state.SkipWithError("the repository never settled");
            return;
        }
        client.loop.resetSlices();
        const auto start = Clock::now();
        vantor::desktop::ChangesPage* changes = nullptr;
        client.loop.slice([&] { changes = &clickChangesTab(client); });
        const bool shown = client.loop.runUntil([&] {
            return !changes->isLoading() && changes->hasLineCounts() && changes->unstagedList() && changes->tree()
                && !changes->tree()->roots().empty() && client.painted();
        });
        state.SetIterationTime(milliseconds(Clock::now() - start) / 1000);
        if (!shown) {
            state.SkipWithError("the changes page never showed its lists and tree");
            break;
        }
        slices.add(client.loop.longestSliceMs());
        systemTime.add(client.loop.systemTime());
        cpuSlices.add(client.loop.longestCpuSliceMs());
    }
    state.counters["firstCpuSliceMs"] = cpuSlices.first();
    state.counters["longestCpuSliceMs"] = cpuSlices.worst();
    state.counters["longestSliceMs"] = slices.worst();
    state.SetLabel(uiSliceVerdict(state, systemTime, "(worst of the runs)"));
}
BENCHMARK(BM_OpenTheChangesTabWithA20000LineChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    vantor::bench::tuneHeapAsTheClientDoes();
    if (argc == 4 && argv[1] == firstActArgument)
        return openAHistoryPageAsFirstAct(argv[2], argv[3]);
    return vantor::bench::runBenchmarks(argc, argv);
}
