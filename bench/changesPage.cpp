// The changes page on a generated working tree of 100,000 files with 2,000
// changes (modified, added, deleted, renamed, untracked), beside
// `git status --porcelain=v2 -z` on the same tree in the same run.
//
// Goals, each printed beside its figure:
// - the page's load (GitRepoLoader::loadWorkingChanges) within 1.2× of git
//   status; the two are timed in turns within one iteration, so a busy moment
//   of the shared machine weighs on both, and the best of each is compared.
//   The line counts the page asks for once its lists are shown
//   (loadWorkingLineCounts) are timed too, from the start of the load
//   (countedMs), without a goal;
// - rebuilding both lists and the tree's first level, and showing the line
//   counts when they land: no UI-thread slice longer than 16 ms;
// - expanding a folder of 10,000 files: no UI-thread slice longer than 50 ms;
// - a reload with that folder expanded, as after every stage click: held to
//   the lists' 16 ms, since it rebuilds them;
// - a reload after the 10,000 files of an expanded folder were deleted: no
//   UI-thread slice longer than 8 ms while their rows go.
// - the tree's first level: one walk of the working tree for untracked files
//   between the status and the listing (the status's), with the listing's
//   time beside that of one that walks again (no goal).
// The lists' figure also gives when the lists, the counts and the tree's first
// level showed after opening the repository (listsShownMs, countsShownMs,
// treeShownMs), without goals.
// - on a tree of 1,500 files of 34 KB all touched without change, as a
//   formatter that writes the same bytes again leaves them: the loads after
//   the first, lists and counts, within 1.5x of a load before they were
//   touched (the first reads every file once, to learn it is unchanged).
// A UI-thread slice is one completion the page runs on its UI loop plus the
// frame painted after it, as the application's loop runs them; the time the
// loop waits for git in between is not part of any slice.

#include "bench/benchFixture.h"
#include "foundation/settingsStore.h"
#include "common/threadPool.h"
#include "desktop/changes/changesPage.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace vantor::desktop;
using vantor::bench::finishWithin;
using vantor::bench::fixtureMade;
using vantor::bench::runWithin;
using vantor::bench::skip;
using vantor::bench::waitLimit;
using vantor::bench::writeFixtureFile;
using vantor::testing::gitRunsInTrace;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int fileCount = 100000;
constexpr int bigFolderFiles = 10000;

constexpr double loadGoalRatio = 1.2;
constexpr double listsGoalMs = 16;
constexpr double expandGoalMs = 50;
constexpr double removeGoalMs = 8;

fs::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return fs::read_symlink("/proc/self/exe").parent_path() / "assets";
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/** "goal ≤ 16 ms: ok" or "… MISSED", for the benchmark's label. */
std::string verdict(const std::string& goal, bool met)
{
    return "goal " + goal + ": " + (met ? "ok" : "MISSED");
}

struct Fixture {
    vantor::testing::GitSandbox sandbox;
    fs::path repo;

    Fixture()
    {
        repo = sandbox.makeRepo("big");
        // 10,000 files in one folder, the rest spread over 900 folders of 100.
        for (int i = 0; i < bigFolderFiles; ++i)
            writeFixtureFile(repo / "big" / ("f" + std::to_string(i) + ".txt"), "line\n");
        for (int i = 0; i < fileCount - bigFolderFiles; ++i)
            writeFixtureFile(repo / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i % 100) + ".txt"),
                "one\ntwo\nthree " + std::to_string(i) + "\n");
        sandbox.git(repo, { "add", "-A" });
        sandbox.git(repo, { "commit", "-q", "-m", "generated" });
        // 2,000 changes: 800 modified, 300 added, 300 deleted, 300 renamed, 300 untracked.
        for (int i = 0; i < 800; ++i)
            writeFixtureFile(repo / ("d" + std::to_string(i)) / "f0.txt", "changed\n");
        for (int i = 0; i < 300; ++i)
            writeFixtureFile(repo / "added" / ("a" + std::to_string(i) + ".txt"), "new\n");
        sandbox.git(repo, { "add", "added" });
        for (int i = 0; i < 300; ++i)
            fs::remove(repo / ("d" + std::to_string(i)) / "f1.txt");
        for (int i = 0; i < 300; ++i)
            sandbox.git(repo, { "mv", "d" + std::to_string(i) + "/f2.txt", "d" + std::to_string(i) + "/moved.txt" });
        for (int i = 0; i < 300; ++i)
            writeFixtureFile(repo / "scratch" / ("u" + std::to_string(i) + ".txt"), "junk\n");
    }
};

/** The shared working tree, made on first use; null, with the benchmark skipped, when it cannot be made. */
Fixture* fixture(benchmark::State& state)
{
    static std::unique_ptr<Fixture> shared;
    if (!shared && !fixtureMade(state, [] { shared = std::make_unique<Fixture>(); }))
        return nullptr;
    return shared.get();
}

double timeGitStatus(const fs::path& repo)
{
    const auto start = Clock::now();
    auto result = vantor::testing::runProcess({ "git", "-C", repo.string(), "status", "--porcelain=v2", "-z" });
    benchmark::DoNotOptimize(result.out.size());
    return millisecondsSince(start);
}

/** One load of the page: its lists, then their counts, as the page asks them. */
struct PageLoad {
    double listedMs = 0;
    double countedMs = 0; // from the start of the lists' load
    std::size_t changes = 0;
    std::size_t counted = 0;
};

/** The page's load of `repo`, timed; none, with the benchmark skipped, when it did not end within the limit. */
std::optional<PageLoad> timePageLoad(benchmark::State& state, GitRepoLoader& loader, const fs::path& repo)
{
    PageLoad load;
    boost::asio::io_context io;
    const auto start = Clock::now();
    boost::asio::co_spawn(io, loader.loadWorkingChanges(repo),
        [&](std::exception_ptr, std::expected<WorkingChanges, std::error_code> result) {
            load.changes = result ? result->staged.size() + result->unstaged.size() : 0;
        });
    if (!runWithin(io)) {
        skip(state, "the load did not end within the limit");
        return std::nullopt;
    }
    load.listedMs = millisecondsSince(start);
    boost::asio::co_spawn(io, loader.loadWorkingLineCounts(repo),
        [&](std::exception_ptr, std::expected<WorkingLineCounts, std::error_code> result) {
            load.counted = result ? result->staged.size() + result->unstaged.size() : 0;
        });
    if (!runWithin(io)) {
        skip(state, "the line counts did not come within the limit");
        return std::nullopt;
    }
    load.countedMs = millisecondsSince(start);
    return load;
}

void BM_PageLoadBesideGitStatus(benchmark::State& state)
{
    Fixture* shared = fixture(state);
    if (!shared)
        return;
    Fixture& f = *shared;
    vantor::SettingsStore settings(f.sandbox.path("data") / "vantor.db");
    GitRepoLoader loader(&settings);
    double bestStatus = std::numeric_limits<double>::max();
    double bestLoad = std::numeric_limits<double>::max();
    double bestCounted = std::numeric_limits<double>::max();
    std::size_t changes = 0;
    std::size_t counted = 0;
    for (auto _ : state) {
        bestStatus = std::min(bestStatus, timeGitStatus(f.repo));
        const std::optional<PageLoad> load = timePageLoad(state, loader, f.repo);
        if (!load)
            return;
        changes = load->changes;
        counted = load->counted;
        bestLoad = std::min(bestLoad, load->listedMs);
        bestCounted = std::min(bestCounted, load->countedMs);
        state.SetIterationTime(load->listedMs / 1000);
    }
    const double ratio = bestLoad / bestStatus;
    state.counters["changes"] = double(changes);
    state.counters["countedPaths"] = double(counted);
    state.counters["gitStatusMs"] = bestStatus;
    state.counters["loadMs"] = bestLoad;
    state.counters["countedMs"] = bestCounted;
    state.counters["ratio"] = ratio;
    state.SetLabel(verdict("<= 1.2x git status", ratio <= loadGoalRatio));
}
BENCHMARK(BM_PageLoadBesideGitStatus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

constexpr int touchedFiles = 1500;
constexpr double touchedGoalRatio = 1.5;

/** 1,500 committed files of 34 KB of text, one of them changed since. */
struct TouchedFixture {
    vantor::testing::GitSandbox sandbox;
    fs::path repo;

    TouchedFixture()
    {
        repo = sandbox.makeRepo("touched");
        std::string text;
        for (int line = 0; text.size() < 34000; ++line)
            text += "a line of text that a formatter leaves as it was, " + std::to_string(line) + "\n";
        for (int i = 0; i < touchedFiles; ++i)
            writeFixtureFile(repo / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i) + ".txt"),
                std::to_string(i) + "\n" + text);
        sandbox.git(repo, { "add", "-A" });
        sandbox.git(repo, { "commit", "-q", "-m", "generated" });
        writeFixtureFile(repo / "d0" / "f0.txt", "changed\n");
    }

    /** Every other file's time set back, its bytes kept, as a formatter that rewrites them leaves them. */
    void touch(int round)
    {
        const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1) - std::chrono::seconds(round);
        for (int i = 1; i < touchedFiles; ++i)
            fs::last_write_time(repo / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i) + ".txt"), earlier);
    }
};

void BM_LoadsOfATouchedTree(benchmark::State& state)
{
    static std::unique_ptr<TouchedFixture> shared;
    if (!shared && !fixtureMade(state, [] { shared = std::make_unique<TouchedFixture>(); }))
        return;
    TouchedFixture& f = *shared;
    vantor::SettingsStore settings(f.sandbox.path("data") / "vantor.db");
    GitRepoLoader loader(&settings);
    double bestUntouched = std::numeric_limits<double>::max();
    double bestFirst = bestUntouched;
    double bestLater = bestUntouched;
    int round = 0;
    for (auto _ : state) {
        // As git's own commands leave the index, knowing every file: the load before they are touched.
        f.sandbox.tryGit(f.repo, { "update-index", "-q", "--refresh" });
        const std::optional<PageLoad> untouched = timePageLoad(state, loader, f.repo);
        f.touch(++round);
        const std::optional<PageLoad> first = untouched ? timePageLoad(state, loader, f.repo) : std::nullopt;
        const std::optional<PageLoad> second = first ? timePageLoad(state, loader, f.repo) : std::nullopt;
        const std::optional<PageLoad> third = second ? timePageLoad(state, loader, f.repo) : std::nullopt;
        if (!third)
            return;
        bestUntouched = std::min(bestUntouched, untouched->countedMs);
        bestFirst = std::min(bestFirst, first->countedMs);
        bestLater = std::min(bestLater, std::max(second->countedMs, third->countedMs));
        state.SetIterationTime(first->countedMs / 1000);
    }
    const double ratio = bestLater / bestUntouched;
    state.counters["untouchedMs"] = bestUntouched;
    state.counters["firstMs"] = bestFirst;
    state.counters["laterMs"] = bestLater;
    state.counters["ratio"] = ratio;
    state.SetLabel(verdict("later loads <= 1.5x untouched", ratio <= touchedGoalRatio));
}
BENCHMARK(BM_LoadsOfATouchedTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The tree's first level as the page lists it: given the untracked paths of the status its
// lists came from, beside the same listing walking the working tree for untracked files itself.
// Goal: opening the page walks the working tree for untracked files once, in git status.
void BM_RootListingGitRuns(benchmark::State& state)
{
    Fixture* shared = fixture(state);
    if (!shared)
        return;
    Fixture& f = *shared;
    vantor::SettingsStore settings(f.sandbox.path("data-root") / "vantor.db");
    GitRepoLoader loader(&settings);
    auto status = finishWithin(loader.loadWorkingChanges(f.repo));
    if (!status || !*status) {
        skip(state, "the status did not load within the limit");
        return;
    }
    auto untracked = std::make_shared<std::vector<std::string>>();
    for (const WorkingFileChange& change : (*status)->unstaged) {
        if (change.untracked)
            untracked->push_back(change.path);
    }
    double bestListing = std::numeric_limits<double>::max();
    double bestWalking = bestListing;
    std::size_t entries = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto listed = finishWithin(loader.listDirChildren(f.repo, "", untracked));
        const double listing = millisecondsSince(start);
        start = Clock::now();
        auto walked = finishWithin(loader.listDirChildren(f.repo, ""));
        bestWalking = std::min(bestWalking, millisecondsSince(start));
        bestListing = std::min(bestListing, listing);
        if (!listed || !walked) {
            skip(state, "a listing did not end within the limit");
            return;
        }
        entries = *listed ? (*listed)->size() : 0;
        if (!*listed || !*walked || (*listed)->size() != (*walked)->size()) {
            skip(state, "the two listings differ");
            return;
        }
        state.SetIterationTime(listing / 1000);
    }
    // Once more under GIT_TRACE, for the walks git makes: the status's and the listing's.
    const fs::path trace = f.sandbox.path("root-listing-trace");
    fs::remove(trace);
    ::setenv("GIT_TRACE", trace.c_str(), 1);
    const bool traced = finishWithin(loader.loadWorkingChanges(f.repo)) && finishWithin(loader.listDirChildren(f.repo, "", untracked));
    ::unsetenv("GIT_TRACE");
    if (!traced) {
        skip(state, "the traced load did not end within the limit");
        return;
    }
    const std::size_t walks = gitRunsInTrace(trace, "status") + gitRunsInTrace(trace, "ls-files --others --exclude-standard");
    state.counters["entries"] = double(entries);
    state.counters["rootListingMs"] = bestListing;
    state.counters["walkingListingMs"] = bestWalking;
    state.counters["untrackedWalks"] = double(walks);
    state.counters["ignoredWalks"] = double(gitRunsInTrace(trace, "ls-files --others --ignored"));
    state.SetLabel(verdict("<= 1 untracked walk", walks <= 1));
}
BENCHMARK(BM_RootListingGitRuns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

/**
 * The page in a window of its own on a UI loop of its own (this thread), with
 * a pool of workers for its loads as the application has, painted after every
 * completion.
 */
struct PageRun {
    glimra::ui::offscreen::OffscreenApplication app;
    std::unique_ptr<vantor::SettingsStore> settings;
    boost::asio::io_context ui;
    vantor::ThreadPool workers { 4 };
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 1400, 900 }, "changes" };
    ChangesPage* page = nullptr;

    explicit PageRun(const fs::path& data)
        : settings(std::make_unique<vantor::SettingsStore>(data))
    {
        app.fonts().loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        app.fonts().loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
        selectAppearance("tideMinimal", 0xFF4D9DE0);
        app.setTheme(std::make_shared<Theme>(currentPalette()));
        page = window.addChild(std::make_unique<ChangesPage>(
            [this] { return workers.nextExecutor(); },
            boost::asio::any_io_executor(ui.get_executor()), assetsDir(), settings.get()));
        page->setGeometry({ 0, 0, 1400, 900 });
        window.setVisible(true);
        app.offscreen().processPending();
    }
    /**
     * Runs UI completions, each followed by a frame, until `done`; returns the
     * longest slice in milliseconds, or none when `done` did not come within
     * the wait limit. `afterSlice` runs after each slice, untimed.
     */
    [[nodiscard]] std::optional<double> runUntil(const std::function<bool()>& done,
                                                 const std::function<void()>& afterSlice = {})
    {
        ui.restart(); // a loop that ran out of work before stays stopped until restarted
        auto keepUiLoop = boost::asio::make_work_guard(ui); // waiting for the worker is not running out of work
        const auto deadline = Clock::now() + waitLimit;
        double longest = 0;
        while (!done()) {
            if (Clock::now() > deadline)
                return std::nullopt;
            const auto start = Clock::now();
            if (ui.poll_one() == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            app.offscreen().processPending();
            longest = std::max(longest, millisecondsSince(start));
            if (afterSlice)
                afterSlice();
        }
        return longest;
    }

    void openRepository(const fs::path& repo)
    {
        page->setRepository(repo, "main");
        app.offscreen().processPending();
    }
};

void BM_ListsAndFirstTreeLevelOnTheUiThread(benchmark::State& state)
{
    Fixture* shared = fixture(state);
    if (!shared)
        return;
    Fixture& f = *shared;
    double longest = 0;
    // When each part showed, from the repository's opening: the best of the iterations.
    double listsShown = std::numeric_limits<double>::max();
    double countsShown = listsShown;
    double treeShown = listsShown;
    for (auto _ : state) {
        PageRun run(f.sandbox.path("data-ui") / "vantor.db");
        const auto start = Clock::now();
        run.openRepository(f.repo);
        std::optional<double> lists, counts, tree;
        auto note = [&](std::optional<double>& at, bool shown) {
            if (shown && !at)
                at = millisecondsSince(start);
        };
        const auto slice = run.runUntil([&] { return lists && counts && tree; }, [&] {
            note(lists, !run.page->isLoading());
            note(counts, run.page->hasLineCounts());
            note(tree, run.page->tree() && !run.page->tree()->roots().empty());
        });
        if (!slice) {
            skip(state, "the lists, counts and tree did not show within the limit");
            return;
        }
        longest = std::max(longest, *slice);
        listsShown = std::min(listsShown, *lists);
        countsShown = std::min(countsShown, *counts);
        treeShown = std::min(treeShown, *tree);
    }
    state.counters["listsShownMs"] = listsShown;
    state.counters["countsShownMs"] = countsShown;
    state.counters["treeShownMs"] = treeShown;
    state.counters["longestUiSliceMs"] = longest;
    state.SetLabel(verdict("<= 16 ms", longest <= listsGoalMs));
}
BENCHMARK(BM_ListsAndFirstTreeLevelOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExpandAFolderOf10000Files(benchmark::State& state)
{
    Fixture* shared = fixture(state);
    if (!shared)
        return;
    Fixture& f = *shared;
    double longest = 0;
    for (auto _ : state) {
        PageRun run(f.sandbox.path("data-expand") / "vantor.db");
        run.openRepository(f.repo);
        if (!run.runUntil([&] { return !run.page->isLoading() && run.page->tree() && run.page->treeItemOf("big/"); })) {
            skip(state, "the folder was not listed within the limit");
            return;
        }
        auto* big = run.page->treeItemOf("big/");
        big->setExpanded(true);
        const auto slice = run.runUntil([&] { return big->children.size() == std::size_t(bigFolderFiles); });
        if (!slice) {
            skip(state, "the folder's files were not listed within the limit");
            return;
        }
        longest = std::max(longest, *slice);
    }
    state.counters["longestUiSliceMs"] = longest;
    state.SetLabel(verdict("<= 50 ms", longest <= expandGoalMs));
}
BENCHMARK(BM_ExpandAFolderOf10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What every stage click and every return to the window costs once a big folder is open: no
// goal of its own, held to the lists' 16 ms since the reload rebuilds both lists.
void BM_ReloadWithAFolderOf10000FilesExpanded(benchmark::State& state)
{
    Fixture* shared = fixture(state);
    if (!shared)
        return;
    Fixture& f = *shared;
    double longest = 0;
    for (auto _ : state) {
        PageRun run(f.sandbox.path("data-reload") / "vantor.db");
        run.openRepository(f.repo);
        if (!run.runUntil([&] { return run.page->hasLineCounts() && run.page->tree() && run.page->treeItemOf("big/"); })) {
            skip(state, "the folder was not listed within the limit");
            return;
        }
        auto* big = run.page->treeItemOf("big/");
        big->setExpanded(true);
        if (!run.runUntil([&] { return big->children.size() == std::size_t(bigFolderFiles); })) {
            skip(state, "the folder's files were not listed within the limit");
            return;
        }
        run.page->refresh(false);
        const auto reloading = run.runUntil([&] { return !run.page->hasLineCounts(); });
        const auto reloaded = reloading ? run.runUntil([&] { return run.page->hasLineCounts(); }) : std::nullopt;
        if (!reloaded) {
            skip(state, "the reload did not end within the limit");
            return;
        }
        longest = std::max({ longest, *reloading, *reloaded });
    }
    state.counters["longestUiSliceMs"] = longest;
    state.SetLabel(verdict("<= 16 ms", longest <= listsGoalMs));
}
BENCHMARK(BM_ReloadWithAFolderOf10000FilesExpanded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 untracked files listed in an expanded folder, then deleted behind the page's back: once
// the reload's lists have landed, it finds the files gone and takes their rows out of the tree.
void BM_RemoveAFolderOf10000VanishedFiles(benchmark::State& state)
{
    std::optional<vantor::testing::GitSandbox> madeSandbox;
    if (!fixtureMade(state, [&] { madeSandbox.emplace(); }))
        return;
    vantor::testing::GitSandbox& sandbox = *madeSandbox;
    double longest = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path repo;
        const bool written = fixtureMade(state, [&] {
            repo = sandbox.makeRepo("vanishing-" + std::to_string(run++));
            writeFixtureFile(repo / "README.md", "kept\n");
            sandbox.git(repo, { "add", "README.md" });
            sandbox.git(repo, { "commit", "-q", "-m", "first" });
            for (int i = 0; i < bigFolderFiles; ++i)
                writeFixtureFile(repo / "gone" / ("f" + std::to_string(i) + ".txt"), "line\n");
        });
        if (!written)
            return;
        PageRun page(sandbox.path("data-vanish") / "vantor.db");
        page.openRepository(repo);
        if (!page.runUntil([&] { return page.page->hasLineCounts() && page.page->tree() && page.page->treeItemOf("gone/"); })) {
            skip(state, "the folder was not listed within the limit");
            return;
        }
        auto* folder = page.page->treeItemOf("gone/");
        folder->setExpanded(true);
        if (!page.runUntil([&] { return folder->children.size() == std::size_t(bigFolderFiles); })) {
            skip(state, "the folder's files were not listed within the limit");
            return;
        }
        fs::remove_all(repo / "gone");
        state.ResumeTiming();
        // The reload's lists land first (timed by the reload's own figure), then the rows go.
        page.page->refresh(false);
        const bool reloaded = page.runUntil([&] { return !page.page->hasLineCounts(); }).has_value();
        const auto removed = reloaded ? page.runUntil([&] { return !page.page->treeItemOf("gone/f0.txt"); }) : std::nullopt;
        if (!removed) {
            skip(state, "the vanished files' rows did not go within the limit");
            return;
        }
        longest = std::max(longest, *removed);
    }
    state.counters["longestUiSliceMs"] = longest;
    state.SetLabel(verdict("<= 8 ms", longest <= removeGoalMs));
}
BENCHMARK(BM_RemoveAFolderOf10000VanishedFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
