// The changes page on a generated working tree of 100,000 files with 2,000
// changes (modified, added, deleted, renamed, untracked), beside
// `git status --porcelain=v2 -z` on the same tree in the same run.
//
// Goals: the page's load (GitRepoLoader::loadWorkingChanges) within 1.2× of
// git status; rebuilding both lists and the tree's first level costs the UI
// thread at most 16 ms; expanding a folder of 10,000 files at most 50 ms.
// The UI-thread figures are the longest single slice the UI thread spends
// in the page's completions (reported as counters), not the worker's git time.

#include "app/settingsStore.h"
#include "desktop/changes/changesPage.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/loader/gitRepoLoader.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace vantor::desktop;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int fileCount = 100000;
constexpr int bigFolderFiles = 10000;

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct Fixture {
    vantor::testing::GitSandbox sandbox;
    fs::path repo;

    Fixture()
    {
        repo = sandbox.makeRepo("big");
        // 10,000 files in one folder, the rest spread over 900 folders of 100.
        for (int i = 0; i < bigFolderFiles; ++i)
            writeFile(repo / "big" / ("f" + std::to_string(i) + ".txt"), "line\n");
        for (int i = 0; i < fileCount - bigFolderFiles; ++i)
            writeFile(repo / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i % 100) + ".txt"),
                "one\ntwo\nthree " + std::to_string(i) + "\n");
        sandbox.git(repo, { "add", "-A" });
        sandbox.git(repo, { "commit", "-q", "-m", "generated" });
        // 2,000 changes: 800 modified, 300 added, 300 deleted, 300 renamed, 300 untracked.
        for (int i = 0; i < 800; ++i)
            writeFile(repo / ("d" + std::to_string(i)) / "f0.txt", "changed\n");
        for (int i = 0; i < 300; ++i)
            writeFile(repo / "added" / ("a" + std::to_string(i) + ".txt"), "new\n");
        sandbox.git(repo, { "add", "added" });
        for (int i = 0; i < 300; ++i)
            fs::remove(repo / ("d" + std::to_string(i)) / "f1.txt");
        for (int i = 0; i < 300; ++i)
            sandbox.git(repo, { "mv", "d" + std::to_string(i) + "/f2.txt", "d" + std::to_string(i) + "/moved.txt" });
        for (int i = 0; i < 300; ++i)
            writeFile(repo / "scratch" / ("u" + std::to_string(i) + ".txt"), "junk\n");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_GitStatusPorcelainV2(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto result = vantor::testing::runProcess({ "git", "-C", f.repo.string(), "status", "--porcelain=v2", "-z" });
        benchmark::DoNotOptimize(result.out.size());
    }
}
BENCHMARK(BM_GitStatusPorcelainV2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadWorkingChanges(benchmark::State& state)
{
    Fixture& f = fixture();
    vantor::SettingsStore settings(f.sandbox.path("data") / "vantor.db");
    GitRepoLoader loader(&settings);
    std::size_t changes = 0;
    for (auto _ : state) {
        boost::asio::io_context io;
        boost::asio::co_spawn(io, loader.loadWorkingChanges(f.repo),
            [&](std::exception_ptr, std::expected<WorkingChanges, std::error_code> result) {
                changes = result ? result->staged.size() + result->unstaged.size() : 0;
            });
        io.run();
    }
    state.counters["changes"] = double(changes);
}
BENCHMARK(BM_LoadWorkingChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

/** The page on a UI loop of its own (this thread) with one worker thread for its loads. */
struct PageRun {
    glimra::ui::offscreen::OffscreenApplication app;
    boost::asio::io_context ui;
    boost::asio::io_context worker;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepWorking { worker.get_executor() };
    std::thread workerThread { [this] { worker.run(); } };
    std::unique_ptr<vantor::SettingsStore> settings;
    std::unique_ptr<ChangesPage> page;

    explicit PageRun(const fs::path& data)
        : settings(std::make_unique<vantor::SettingsStore>(data))
    {
        page = std::make_unique<ChangesPage>([this] { return boost::asio::any_io_executor(worker.get_executor()); },
            boost::asio::any_io_executor(ui.get_executor()), fs::path(), settings.get());
        page->setGeometry({ 0, 0, 1400, 900 });
    }
    ~PageRun()
    {
        page.reset();
        keepWorking.reset();
        worker.stop();
        workerThread.join();
    }

    /** Runs UI completions until `done`; returns the longest one in milliseconds. */
    double runUntil(const std::function<bool()>& done)
    {
        double longest = 0;
        while (!done()) {
            const auto start = Clock::now();
            if (ui.run_one_for(std::chrono::milliseconds(50)) == 0)
                continue;
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        ui.restart();
        return longest;
    }
};

void BM_ListsAndFirstTreeLevelOnTheUiThread(benchmark::State& state)
{
    Fixture& f = fixture();
    double longest = 0;
    for (auto _ : state) {
        PageRun run(f.sandbox.path("data-ui") / "vantor.db");
        run.page->setRepository(f.repo, "main");
        longest = std::max(longest, run.runUntil([&] {
            return !run.page->isLoading() && run.page->tree() && !run.page->tree()->roots().empty();
        }));
    }
    state.counters["longestUiSliceMs"] = longest;
}
BENCHMARK(BM_ListsAndFirstTreeLevelOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExpandAFolderOf10000Files(benchmark::State& state)
{
    Fixture& f = fixture();
    double longest = 0;
    for (auto _ : state) {
        PageRun run(f.sandbox.path("data-expand") / "vantor.db");
        run.page->setRepository(f.repo, "main");
        run.runUntil([&] { return !run.page->isLoading() && run.page->tree() && run.page->treeItemOf("big/"); });
        auto* big = run.page->treeItemOf("big/");
        big->setExpanded(true);
        longest = std::max(longest, run.runUntil([&] { return big->children.size() == std::size_t(bigFolderFiles); }));
    }
    state.counters["longestUiSliceMs"] = longest;
}
BENCHMARK(BM_ExpandAFolderOf10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
