// The commit history model on a generated repository of a million commits
// (16 long-lived branches interleaving, merges, 0.1% of commits dated before
// their parents, 200 tags), and on two wide ones (see Shape). Every figure is
// printed beside its goal, its verdict and the load average, and the
// streaming figures beside `git log` with the same arguments, timed in the
// same run. The memory figures weigh the
// store with its index and lane checkpoints alone (storeMemory), and the
// whole model a pager and its table hold once idle (modelMemory).
//
// The repositories are made once with git fast-import and kept in
// $VANTOR_BENCH_DIR (default /tmp/vantor-bench); VANTOR_BENCH_COMMITS,
// VANTOR_BENCH_WIDE_COMMITS and VANTOR_BENCH_GITLIKE_COMMITS change their
// sizes.

#include "bench/benchFixture.h"
#include "bench/benchMain.h"
#include "bench/benchVerdict.h"
#include "bench/gitLogTiming.h"
#include "bench/threadCpuTime.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/history/commitStore.h"
#include "desktop/history/graphLayout.h"
#include "desktop/history/historySearch.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/history/fakeTable.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vantor::bench::skip;
using vantor::bench::threadCpuMilliseconds;
using vantor::bench::threadUsage;
using vantor::bench::ThreadUsage;
using vantor::bench::waitLimit;
using vantor::desktop::CommitPager;
using vantor::desktop::CommitStore;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/** How many commits a generated history has: the number in the environment variable `variable`, or `fallback`. */
std::size_t commitCount(const char* variable, std::size_t fallback)
{
    const char* text = std::getenv(variable);
    return text ? std::stoul(text) : fallback;
}

std::filesystem::path gitExecutable()
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');) {
        auto candidate = std::filesystem::path(directory) / "git";
        if (!directory.empty() && std::filesystem::exists(candidate))
            return candidate;
    }
    return "/usr/bin/git";
}

/**
 * The bench histories: "long" (a million commits of 16 interleaving
 * branches), "wide" (hundreds of topic branches open at once, forked from
 * old commits and merged much later, a ref each: several hundred lanes) and
 * "git-like" (shaped after git's own history: hundreds of short topics open
 * at once, a merge every few commits, subjects of 50 to 70 bytes, thousands
 * of authors).
 */
enum class Shape { Long, Wide, GitLike };

const char* shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Long:
        return "long";
    case Shape::Wide:
        return "wide";
    case Shape::GitLike:
        return "git-like";
    }
    return "?";
}

/** The generated repository, made on first use and kept for later runs. */
const std::filesystem::path& benchRepo(Shape kind = Shape::Long)
{
    auto make = [](Shape kind) {
        const char* root = std::getenv("VANTOR_BENCH_DIR");
        vantor::testing::HistoryShape shape;
        std::string name;
        if (kind == Shape::Long) {
            shape.commits = commitCount("VANTOR_BENCH_COMMITS", 1'000'000);
            shape.branches = 16;
            shape.mergeChance = 0.02;
            shape.skewChance = 0.001;
            shape.tags = 200;
            name = "history-" + std::to_string(shape.commits) + "-v1";
        } else if (kind == Shape::Wide) {
            shape.commits = commitCount("VANTOR_BENCH_WIDE_COMMITS", 200'000);
            shape.openTopics = 400;
            shape.topicLength = 400;
            shape.topicForkAge = 20000;
            shape.skewChance = 0.002;
            shape.tags = 2000;
            shape.seed = 7;
            name = "wide-" + std::to_string(shape.commits) + "-v1";
        } else {
            shape.commits = commitCount("VANTOR_BENCH_GITLIKE_COMMITS", 200'000);
            shape.openTopics = 300;
            shape.topicMinLength = 1;
            shape.keepMergedTopics = false;
            shape.topicLength = 12;
            shape.topicForkAge = 1000;
            shape.skewChance = 0.002;
            shape.tags = 1000;
            shape.longSubjects = true;
            shape.authors = 2000;
            shape.seed = 11;
            name = "gitlike-" + std::to_string(shape.commits) + "-v1";
        }
        shape.writeCommitGraph = true;
        auto dir = std::filesystem::path(root ? root : "/tmp/vantor-bench") / name;
        if (!std::filesystem::exists(dir / ".complete")) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            auto init = vantor::testing::runProcess({"git", "-C", dir.string(), "init", "-q", "-b", "main"});
            if (init.exitCode != 0)
                throw std::runtime_error("git init failed: " + init.err);
            std::fprintf(stderr, "generating %zu commits in %s ...\n", shape.commits, dir.c_str());
            vantor::testing::generateHistory(dir, shape);
            vantor::bench::writeFixtureFile(dir / ".complete", "ok\n");
        }
        return dir;
    };
    if (kind == Shape::Long) {
        static const std::filesystem::path longRepo = make(Shape::Long);
        return longRepo;
    }
    if (kind == Shape::Wide) {
        static const std::filesystem::path wideRepo = make(Shape::Wide);
        return wideRepo;
    }
    static const std::filesystem::path gitLikeRepo = make(Shape::GitLike);
    return gitLikeRepo;
}

/**
 * Makes the bench history of `shape` unless it is there; false, with the
 * benchmark skipped saying why, when it cannot be made (a bench folder that
 * cannot be written, a full disk). Every benchmark asks first: the history is
 * made on first use, and a throw from there would end the program.
 */
bool benchRepoMade(benchmark::State& state, Shape shape = Shape::Long)
{
    return vantor::bench::fixtureMade(state, [shape] { benchRepo(shape); });
}

/**
 * While alive, git ignores the repository's commit-graph file (through the
 * environment, which the loader's git runs inherit).
 */
class WithoutCommitGraph {
public:
    WithoutCommitGraph()
    {
        ::setenv("GIT_CONFIG_COUNT", "1", 1);
        ::setenv("GIT_CONFIG_KEY_0", "core.commitGraph", 1);
        ::setenv("GIT_CONFIG_VALUE_0", "false", 1);
    }
    ~WithoutCommitGraph()
    {
        ::unsetenv("GIT_CONFIG_COUNT");
        ::unsetenv("GIT_CONFIG_KEY_0");
        ::unsetenv("GIT_CONFIG_VALUE_0");
    }
};

std::vector<std::string> logArguments()
{
    return vantor::bench::historyStreamLogArguments();
}

double timeGitLog(bool piped, Shape shape)
{
    return vantor::bench::timeGitLogSeconds(benchRepo(shape), piped);
}

/** Time from starting `git log` with the stream's arguments to its first byte of output; none when it printed nothing within the wait limit. */
std::optional<double> gitFirstByteMilliseconds(Shape shape)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args {"git", "-C", benchRepo(shape).string()};
    auto log = logArguments();
    args.insert(args.end(), log.begin(), log.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment {"GIT_FLUSH=0"};
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    auto start = Clock::now();
    int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start git");
    pollfd output {fds[0], POLLIN, 0};
    char byte;
    ssize_t got = 0;
    if (::poll(&output, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(waitLimit).count())) == 1)
        got = ::read(fds[0], &byte, 1);
    double ms = milliseconds(Clock::now() - start);
    ::kill(pid, SIGKILL); // never waited on for long: a git that ignored SIGTERM would hold the wait below
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != 1)
        return std::nullopt;
    return ms;
}

void report(benchmark::State& state, const char* figure, double value, const char* unit, double goal, const char* rule)
{
    const double probe = vantor::bench::cpuProbeMilliseconds();
    state.counters[figure] = value;
    state.counters["goal"] = goal;
    state.counters["ratio"] = value / goal;
    state.counters["cpuProbeMs"] = probe;
    std::printf("  %-44s %10.2f %-3s  goal %s %8.2f %-3s  ratio %.2f  %s  (%s; %s)\n", figure, value, unit, rule, goal, unit,
                value / goal, value <= goal ? "ok" : "MISSED", vantor::bench::loadAverage().c_str(),
                vantor::bench::cpuProbeText(probe).c_str());
    std::fflush(stdout);
}

/** Prints and sets as counters what the kernel took of the slices: see SliceSystemTime. */
void reportSystemTime(benchmark::State& state, const vantor::bench::SliceSystemTime& slices)
{
    slices.report(state);
    std::printf("  %-44s %10.2f ms   (%ld page faults)\n", "system time of the longest UI slice", slices.longest.systemMs,
                slices.longest.pageFaults);
    std::printf("  %-44s %10.2f ms   (%ld page faults; %ld slices over 1 ms, %ld page faults in all)\n",
                "most system time of any UI slice", slices.mostSystem.systemMs, slices.mostSystem.pageFaults,
                slices.slicesOverAMillisecond, slices.pageFaults);
    if (vantor::bench::kernelTimeSamplePeriodUs() != 0)
        std::printf("  %-44s %10.2f ms\n", "CPU time of it no sample saw", slices.longestUnsampledMs());
}

/**
 * A pager on the bench repository with its UI thread played by the caller:
 * every piece of UI work is timed as one slice.
 */
struct UiSide {
    vantor::testing::UiQueue ui;
    vantor::UiExecutionContext uiContext {[this](std::function<void()> work) { ui.post(std::move(work)); }};
    /** The real loader, counting the streams it starts and timing the queries of a splice. */
    struct CountingLoader : vantor::desktop::GitRepoLoader {
        CountingLoader()
            : GitRepoLoader(gitExecutable(), {})
        {
        }
        std::atomic<int> wholeStreams = 0;
        std::atomic<int> streamsFromBase = 0;
        std::atomic<double> spliceGitMs = 0; // merge base, refs, restream and newest page, as the pager ran them
        std::atomic<std::size_t> excludedTips = 0;

        struct Run {
            std::string what;
            Clock::time_point start, end;
        };
        std::mutex runsMutex;
        std::vector<Run> spliceRuns; // each git run of the splice

        template<typename T>
        boost::asio::awaitable<T> timed(std::string what, boost::asio::awaitable<T> query)
        {
            auto start = Clock::now();
            T result = co_await std::move(query);
            auto end = Clock::now();
            spliceGitMs += milliseconds(end - start);
            std::lock_guard lock(runsMutex);
            spliceRuns.push_back({std::move(what), start, end});
            co_return result;
        }

        /** From the start of the splice's first git run to the end of its last: some run side by side. */
        double spliceGitSpanMs()
        {
            std::lock_guard lock(runsMutex);
            if (spliceRuns.empty())
                return 0;
            auto first = spliceRuns.front().start, last = spliceRuns.front().end;
            for (const Run& run : spliceRuns) {
                first = std::min(first, run.start);
                last = std::max(last, run.end);
            }
            return milliseconds(last - first);
        }
        Result<void> streamCommits(std::filesystem::path repo, std::optional<std::string> ref, std::size_t skip,
                                   std::function<void(vantor::desktop::ParsedCommitBatch)> sink,
                                   std::vector<std::string> excluded) override
        {
            if (excluded.empty()) {
                ++wholeStreams;
                return GitRepoLoader::streamCommits(std::move(repo), std::move(ref), skip, std::move(sink), {});
            }
            ++streamsFromBase;
            excludedTips = excluded.size();
            return timed("restream", GitRepoLoader::streamCommits(std::move(repo), std::move(ref), skip, std::move(sink),
                                                                  std::move(excluded)));
        }
        Result<std::string> mergeBase(std::filesystem::path repo, std::string first, std::string second) override
        {
            return timed("merge base", GitRepoLoader::mergeBase(std::move(repo), std::move(first), std::move(second)));
        }
        Result<vantor::desktop::RefMap> loadRefMap(std::filesystem::path repo) override
        {
            return timed("refs", GitRepoLoader::loadRefMap(std::move(repo)));
        }
        Result<vantor::desktop::ParsedCommitBatch> loadCommitPage(std::filesystem::path repo, std::string start,
                                                                  std::size_t count) override
        {
            return timed("newest commits", GitRepoLoader::loadCommitPage(std::move(repo), std::move(start), count));
        }
    };
    CountingLoader loader;
    vantor::ThreadPool pool {4};
    std::unique_ptr<CommitPager> pager;
    std::unique_ptr<vantor::testing::FakeTable> table;
    std::vector<double> slices;     // thread CPU time of each piece of UI work, milliseconds
    std::vector<double> wallSlices; // the same pieces in wall time (a busy machine preempts)
    std::vector<std::size_t> rowsAfter; // indexed rows after each piece
    std::vector<ThreadUsage> usages;    // the system time and page faults of each piece

    UiSide()
    {
        pager = std::make_unique<CommitPager>(&loader, [this] { return pool.nextExecutor(); },
                                              boost::asio::any_io_executor(uiContext.executor()),
                                              std::vector<int> {120, 500, 160, 120}, [](auto&&...) {});
        pager->setRowWidget<vantor::testing::RecordingRowWidget>();
        table = std::make_unique<vantor::testing::FakeTable>(pager.get(), 40);
    }
    ~UiSide()
    {
        pager.reset();
        table.reset();
    }

    /** Runs UI work, timing each piece, until `done` holds; false when it did not within the wait limit. */
    [[nodiscard]] bool runUntil(const std::function<bool()>& done)
    {
        auto deadline = Clock::now() + waitLimit;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            Clock::time_point wallStart;
            double cpuStart = 0;
            ThreadUsage usageStart;
            ui.drain(
                [&] {
                    wallStart = Clock::now();
                    cpuStart = threadCpuMilliseconds();
                    usageStart = threadUsage();
                },
                [&] {
                    slices.push_back(threadCpuMilliseconds() - cpuStart);
                    wallSlices.push_back(milliseconds(Clock::now() - wallStart));
                    rowsAfter.push_back(pager ? pager->indexedCount() : 0);
                    usages.push_back(vantor::bench::usageBetween(usageStart, threadUsage()));
                });
            if (!done())
                ui.waitForWork(1ms);
        }
        return true;
    }

    double longestSlice() const { return slices.empty() ? 0 : *std::max_element(slices.begin(), slices.end()); }

    /** The system time and page faults of the slices so far. */
    vantor::bench::SliceSystemTime systemTime() const
    {
        vantor::bench::SliceSystemTime figures;
        for (std::size_t i = 0; i < slices.size(); ++i)
            figures.add(slices[i], usages[i], wallSlices[i]);
        return figures;
    }

    /** Streams the whole history of `repo` into the table, its total count beside, as the history page does. */
    void startWholeHistory(const std::filesystem::path& repo)
    {
        pager->resetAndRestream(repo, "--all");
        pager->kickoffTotalCount();
        pager->setView(table.get());
    }

    /** Forgets the pieces of UI work run so far: the figures start again from the next. */
    void forgetSlices()
    {
        slices.clear();
        wallSlices.clear();
        rowsAfter.clear();
        usages.clear();
    }

    /** The longest slices, CPU time first, with their system time, page faults and the rows indexed after each. */
    std::string longestSlices(std::size_t count) const
    {
        std::vector<std::size_t> order(slices.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return slices[a] > slices[b]; });
        std::string text;
        for (std::size_t i = 0; i < std::min(count, order.size()); ++i) {
            std::size_t at = order[i];
            char line[200];
            std::snprintf(line, sizeof line, "      slice %4zu: %7.2f ms CPU (%.2f system, %ld page faults), %7.2f ms wall, %zu rows after\n",
                          at, slices[at], usages[at].systemMs, usages[at].pageFaults, wallSlices[at], rowsAfter[at]);
            text += line;
        }
        return text;
    }
    double longestWallSlice() const
    {
        return wallSlices.empty() ? 0 : *std::max_element(wallSlices.begin(), wallSlices.end());
    }
    bool idle() { return pager->isStreamComplete() && !pager->hasRunningWork() && ui.size() == 0; }
};

/**
 * The whole history streamed into a pager whose table shows it, on the bench
 * histories with and without their commit-graph (with one, the total count
 * arrives while the first batches are still coming).
 */
void streamFullHistory(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    if (!benchRepoMade(state, shape))
        return;
    bool commitGraph = state.range(1) != 0;
    std::optional<WithoutCommitGraph> noGraph;
    if (!commitGraph)
        noGraph.emplace();
    // Beside `git log | cat`, as the stream reads git through a pipe too;
    // both the best of two runs, taken in turns.
    double gitSeconds = 1e9;
    for (auto _ : state) {
        double indexed = 1e9;
        double firstRows = 1e9;
        double longestSlice = 0;
        std::string slowest; // of the run with the longest slice
        vantor::bench::SliceSystemTime systemTime;
        for (int run = 0; run < 2; ++run) {
            gitSeconds = std::min(gitSeconds, timeGitLog(true, shape));
            UiSide side;
            auto start = Clock::now();
            side.startWholeHistory(benchRepo(shape));
            if (!side.runUntil([&] { return side.pager->indexedCount() > 0; })) {
                skip(state, "the pager did not get there within the limit");
                return;
            }
            firstRows = std::min(firstRows, milliseconds(Clock::now() - start));
            if (!side.runUntil([&] { return side.pager->isStreamComplete(); })) {
                skip(state, "the pager did not get there within the limit");
                return;
            }
            indexed = std::min(indexed, std::chrono::duration<double>(Clock::now() - start).count());
            if (!side.runUntil([&] { return side.idle(); })) {
                skip(state, "the pager did not get there within the limit");
                return;
            }
            if (side.longestSlice() >= longestSlice) {
                longestSlice = side.longestSlice();
                slowest = "    the longest, of run " + std::to_string(run + 1) + " of 2:\n" + side.longestSlices(3);
            }
            systemTime.add(side.systemTime());
            if (run == 1) {
                const auto firstByte = gitFirstByteMilliseconds(shape);
                const auto secondFirstByte = firstByte ? gitFirstByteMilliseconds(shape) : std::nullopt;
                if (!secondFirstByte) {
                    skip(state, "git log printed nothing within the limit");
                    return;
                }
                double gitFirstByte = std::min(*firstByte, *secondFirstByte);
                std::printf("\nstream of the %s history, %zu commits, commit-graph %s (git log --all | cat: %.2f s)\n",
                            shapeName(shape), side.pager->indexedCount(), commitGraph ? "used" : "ignored", gitSeconds);
                report(state, "first rows on the UI side", firstRows, "ms", 100, "<=");
                std::printf("  %-44s %10.2f ms\n", "git log's first byte", gitFirstByte);
                report(state, "whole history indexed, time / git log time", indexed / gitSeconds, "x", 1.15, "<=");
                std::printf("  %-44s %10.2f s    git log %.2f s\n", "whole history indexed", indexed, gitSeconds);
                report(state, "longest UI slice while streaming (CPU)", longestSlice, "ms", 8, "<=");
                std::printf("  %-44s %10.2f ms   (%zu slices)\n", "longest UI slice while streaming (wall)",
                            side.longestWallSlice(), side.slices.size());
                reportSystemTime(state, systemTime);
                std::fputs(slowest.c_str(), stdout);
            }
        }
        state.SetIterationTime(indexed);
    }
}
BENCHMARK(streamFullHistory)
    ->ArgNames({"wide", "commitGraph"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** The store and the graph of a whole bench history, as the pager builds them, made once. */
struct IndexedHistory {
    CommitStore store;
    vantor::desktop::GraphLayout graph;
    double storeBytesPerCommit = 0;
    double graphBytesPerCommit = 0;
};

IndexedHistory& indexedHistory(Shape shape)
{
    static std::map<Shape, std::unique_ptr<IndexedHistory>> histories;
    auto& slot = histories[shape];
    if (slot)
        return *slot;
    slot = std::make_unique<IndexedHistory>();
    IndexedHistory& built = *slot;
    std::vector<std::string> argv {"git", "-C", benchRepo(shape).string()};
    auto args = logArguments();
    argv.insert(argv.end(), args.begin(), args.end());
    auto log = vantor::testing::runProcess(argv, {}, {"GIT_FLUSH=0"});
    // Batches as the stream cuts them, laid out as the stream's worker does;
    // each batch is freed once stored, the worker's lanes at the end.
    std::size_t before = heapInUse();
    {
        vantor::desktop::GraphLayout::Stream lanes; // freed before the model is weighed
        std::string_view text = log.out;
        while (!text.empty()) {
            std::size_t cut = text.size() > (1 << 20) ? text.rfind('\n', 1 << 20) + 1 : text.size();
            vantor::desktop::ParsedCommitBatch batch(text.substr(0, cut), 4096);
            text.remove_prefix(cut);
            built.graph.append(vantor::desktop::GraphLayout::extend(lanes, batch));
            built.store.append(batch);
        }
    }
    std::size_t model = heapInUse() - before;
    built.graphBytesPerCommit = double(built.graph.checkpointBytes()) / double(built.store.size());
    built.storeBytesPerCommit = double(model) / double(built.store.size()) - built.graphBytesPerCommit;
    return built;
}

void storeMemory(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    if (!benchRepoMade(state, shape))
        return;
    for (auto _ : state) {
        IndexedHistory& history = indexedHistory(shape);
        std::printf("\nmodel of the %s history, %zu commits (%zu checkpoints)\n", shapeName(shape), history.store.size(),
                    history.graph.checkpoints().size());
        report(state, "store + lane checkpoints + id index, B/commit",
               history.storeBytesPerCommit + history.graphBytesPerCommit, "B", 200, "<=");
        std::printf("  %-44s %10.2f B\n", "of which lane checkpoints", history.graphBytesPerCommit);
    }
}
BENCHMARK(storeMemory)->ArgNames({"shape"})->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

/**
 * Returns once every worker of `pool` has run what was posted to it before
 * (memory handed to workers to free); false when one has not within the wait limit.
 */
[[nodiscard]] bool drainWorkers(vantor::ThreadPool& pool)
{
    std::vector<std::future<void>> done;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        auto reached = std::make_shared<std::promise<void>>();
        done.push_back(reached->get_future());
        boost::asio::post(pool.executor(i), [reached] { reached->set_value(); });
    }
    const auto deadline = Clock::now() + waitLimit;
    return std::ranges::all_of(done, [&](auto& worker) { return worker.wait_until(deadline) == std::future_status::ready; });
}

/**
 * The whole history model as the history page holds it: the heap a pager and
 * its table added by streaming the whole history, once everything is idle
 * (the store with its id index and blocks, the lane checkpoints, the ref
 * labels, what the pager keeps besides), per commit.
 */
void modelMemory(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    if (!benchRepoMade(state, shape))
        return;
    const std::filesystem::path& repo = benchRepo(shape);
    for (auto _ : state) {
        UiSide side;
        if (!drainWorkers(side.pool)) {
            skip(state, "the workers did not drain within the limit");
            return;
        }
        std::size_t before = heapInUse();
        side.startWholeHistory(repo);
        if (!side.runUntil([&] { return side.idle(); }) || !drainWorkers(side.pool)) {
            skip(state, "the history did not stream within the limit");
            return;
        }
        double grown = double(heapInUse()) - double(before);
        std::printf("\nthe whole model of the %s history, %zu commits, as a pager and its table hold it\n", shapeName(shape),
                    side.pager->indexedCount());
        report(state, "store, index, lanes, pager and table, B/commit", grown / double(side.pager->indexedCount()), "B",
               200, "<=");
    }
}
BENCHMARK(modelMemory)->ArgNames({"shape"})->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

void randomRowLanes(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    if (!benchRepoMade(state, shape))
        return;
    IndexedHistory& history = indexedHistory(shape);
    const auto unsampled = vantor::bench::kernelTimeSamplerOfThisThread().paused();
    for (auto _ : state) {
        std::mt19937_64 random(42);
        std::vector<double> micros;     // thread CPU time: a busy machine's preemptions left out
        std::vector<double> wallMicros;
        micros.reserve(10000);
        wallMicros.reserve(10000);
        std::size_t lanes = 0;
        int widest = 0;
        for (int i = 0; i < 10000; ++i) {
            std::size_t row = random() % history.store.size();
            auto start = Clock::now();
            double cpuStart = threadCpuMilliseconds();
            int count = history.graph.rowLanes(row, history.store).laneCount;
            micros.push_back((threadCpuMilliseconds() - cpuStart) * 1000.0);
            wallMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            lanes += std::size_t(count);
            widest = std::max(widest, count);
        }
        benchmark::DoNotOptimize(lanes);
        std::sort(micros.begin(), micros.end());
        std::sort(wallMicros.begin(), wallMicros.end());
        std::printf("\n10,000 rowLanes calls on random rows of the %s history (CPU p50 %.1f us, max %.1f us; %.0f lanes "
                    "on average, %d at most)\n",
                    shapeName(shape), micros[5000], micros.back(), double(lanes) / 10000.0, widest);
        report(state, "rowLanes p99 (CPU)", micros[9900], "us", 50, "<=");
        std::printf("  %-44s %10.2f us   (p50 %.1f us)\n", "rowLanes p99 (wall)", wallMicros[9900], wallMicros[5000]);
    }
}
BENCHMARK(randomRowLanes)->ArgNames({"shape"})->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

void searchPass(benchmark::State& state)
{
    if (!benchRepoMade(state))
        return;
    IndexedHistory& history = indexedHistory(Shape::Long);
    CommitStore::Snapshot rows = history.store.snapshot();
    for (auto _ : state) {
        std::printf("\nsearch passes over %zu commits, on a worker\n", rows.size());
        struct Query {
            const char* label;
            const char* text;
            bool goal;
        };
        for (const Query& query : {Query {"search pass, a word no commit has", "no such words", true},
                                   Query {"search pass, an id prefix no commit has", "f00dfeed", false},
                                   Query {"search pass, a year (date texts)", "1997", false}}) {
            auto start = Clock::now();
            auto results = vantor::desktop::searchCommitStore(rows, query.text, rows.size());
            double ms = milliseconds(Clock::now() - start);
            benchmark::DoNotOptimize(results);
            if (query.goal)
                report(state, query.label, ms, "ms", 150, "<=");
            else
                std::printf("  %-44s %10.2f ms\n", query.label, ms);
        }
    }
}
BENCHMARK(searchPass)->Iterations(1);

void updateAfterNewCommit(benchmark::State& state)
{
    if (!benchRepoMade(state))
        return;
    for (auto _ : state) {
        UiSide side;
        side.startWholeHistory(benchRepo());
        if (!side.runUntil([&] { return side.idle(); })) {
            skip(state, "the pager did not get there within the limit");
            return;
        }
        side.forgetSlices();

        // The UI cost of starting a search.
        auto searchStart = Clock::now();
        side.pager->searchCommitsAsync("no such words", 100, [](auto) {});
        double searchUi = milliseconds(Clock::now() - searchStart);

        auto git = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"git", "-C", benchRepo().string()});
            auto result = vantor::testing::runProcess(args);
            if (result.exitCode != 0)
                throw std::runtime_error("git failed: " + result.err);
            std::string out = result.out;
            while (!out.empty() && out.back() == '\n')
                out.pop_back();
            return out;
        };
        std::string oldHead = git({"rev-parse", "HEAD"});
        std::string newHead = git({"commit-tree", "-p", oldHead, "-m", "one new commit", oldHead + "^{tree}"});
        git({"update-ref", "refs/heads/main", newHead});
        int wholeBefore = side.loader.wholeStreams;
        side.loader.spliceGitMs = 0;
        side.loader.spliceRuns.clear();
        auto start = Clock::now();
        side.pager->updateFrom(oldHead, newHead);
        const bool caughtUp = side.runUntil([&] { return side.idle() && !side.pager->isUpdating(); });
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (!caughtUp) {
            git({"update-ref", "refs/heads/main", oldHead}); // the shared repository as it was
            skip(state, "the update did not end within the limit");
            return;
        }
        bool onTop = side.pager->commitIdAt(0) == newHead;
        bool spliced = side.loader.wholeStreams == wholeBefore;

        // The git runs of the splice as the pager ran them: the merge base, the
        // refs, the commits none of the unchanged tips reaches, git's newest
        // commits, and the refs again for the labels of the new rows.
        double gitMs = side.loader.spliceGitSpanMs();
        git({"update-ref", "refs/heads/main", oldHead});

        std::printf("\nafter one new commit (%s; %s, %zu commits left out of the restream; caught up in %.2f s)\n",
                    onTop ? "shown on top" : "NOT SHOWN",
                    spliced ? "spliced at the merge base" : "THE WHOLE HISTORY WAS READ AGAIN",
                    side.loader.excludedTips.load(), wall);
        report(state, "git time of the update", gitMs, "ms", 200, "<=");
        std::printf("  %-44s %10.2f ms\n", "of which git's runs, one after another", side.loader.spliceGitMs.load());
        auto began = side.loader.spliceRuns.empty() ? Clock::now() : side.loader.spliceRuns.front().start;
        for (const auto& run : side.loader.spliceRuns)
            began = std::min(began, run.start);
        for (const auto& run : side.loader.spliceRuns)
            std::printf("      %-20s from %7.2f ms to %7.2f ms\n", run.what.c_str(), milliseconds(run.start - began),
                        milliseconds(run.end - began));
        report(state, "longest UI slice of the update (CPU)", side.longestSlice(), "ms", 8, "<=");
        std::printf("  %-44s %10.2f ms\n", "longest UI slice of the update (wall)", side.longestWallSlice());
        reportSystemTime(state, side.systemTime());
        std::fputs(side.longestSlices(3).c_str(), stdout);
        std::printf("  %-44s %10.3f ms\n", "UI cost of starting a search", searchUi);
    }
}
BENCHMARK(updateAfterNewCommit)->Iterations(1)->Unit(benchmark::kMillisecond);

/**
 * The refs read again once the history is complete, as after an operation
 * that moved no HEAD: every ref tip is looked up among the rows, thousands of
 * them on the wide history. Goal: no step of the UI thread from the answer
 * on longer than 1 ms of CPU time, the worst of five reads.
 */
void refsReadAgainAfterTheStream(benchmark::State& state)
{
    auto shape = static_cast<Shape>(state.range(0));
    if (!benchRepoMade(state, shape))
        return;
    for (auto _ : state) {
        UiSide side;
        side.startWholeHistory(benchRepo(shape));
        if (!side.runUntil([&] { return side.idle(); })) {
            skip(state, "the pager did not get there within the limit");
            return;
        }
        const int streams = side.loader.wholeStreams;
        double longest = 0;
        std::string slowest;
        vantor::bench::SliceSystemTime systemTime;
        for (int read = 0; read < 5; ++read) {
            side.forgetSlices();
            side.pager->reloadRefMap();
            if (!side.runUntil([&] { return side.idle(); })) {
                skip(state, "the refs were not applied within the limit");
                return;
            }
            if (side.longestSlice() >= longest) {
                longest = side.longestSlice();
                slowest = "    the longest, of read " + std::to_string(read + 1) + " of 5:\n" + side.longestSlices(3);
            }
            systemTime.add(side.systemTime());
        }
        std::printf("\nthe refs of the %s history read again five times (%s)\n", shapeName(shape),
                    side.loader.wholeStreams == streams ? "the history kept" : "THE HISTORY WAS READ AGAIN");
        report(state, "longest UI step, refs read again (CPU)", longest, "ms", 1, "<=");
        reportSystemTime(state, systemTime);
        std::fputs(slowest.c_str(), stdout);
    }
}
BENCHMARK(refsReadAgainAfterTheStream)->ArgNames({"shape"})->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

/** A jump to the oldest tag right after the first rows: how soon its commit shows, selected. */
void jumpToOldestTag(benchmark::State& state)
{
    if (!benchRepoMade(state))
        return;
    const bool counted = state.range(0) != 0;
    for (auto _ : state) {
        auto oldest = vantor::testing::runProcess({"git", "-C", benchRepo().string(), "for-each-ref", "--sort=creatordate",
                                                   "--count=1", "--format=%(refname:short)", "refs/tags"});
        std::string tag = oldest.out.substr(0, oldest.out.find('\n'));
        auto peeled = vantor::testing::runProcess({"git", "-C", benchRepo().string(), "rev-parse", tag + "^{commit}"});
        std::string id = peeled.out.substr(0, 40);
        auto all = vantor::testing::runProcess({"git", "-C", benchRepo().string(), "rev-list", "--count", "--all"});
        std::size_t total = std::stoul(all.out);

        UiSide side;
        side.startWholeHistory(benchRepo());
        // Right after the first rows, or once git has counted the history (seconds later on a
        // million commits) while the stream still runs.
        if (!side.runUntil([&] { return side.pager->indexedCount() > 0 && (!counted || side.pager->rowCount() == total); })) {
            skip(state, "the pager did not get there within the limit");
            return;
        }
        std::optional<std::expected<std::size_t, std::error_code>> answer;
        // Where the commit's page went after it showed: behind the indexed
        // rows while it floats, where the count places it, where it lands.
        struct Move {
            std::size_t row;
            bool behindIndexedRows;
            double ms;
        };
        std::vector<Move> moves;
        auto start = Clock::now();
        side.pager->setJumpMovedHandler([&](std::size_t, std::size_t row) {
            moves.push_back({row, row == side.pager->indexedCount(), milliseconds(Clock::now() - start)});
        });
        side.pager->rowIndexFor(tag, [&](auto result) { answer = result; });
        if (!side.runUntil([&] { return answer && (!*answer || side.pager->commitIdAt(**answer) == id); })) {
            skip(state, "the pager did not get there within the limit");
            return;
        }
        double shownMs = milliseconds(Clock::now() - start);
        std::size_t indexedThen = side.pager->indexedCount();
        if (!side.runUntil([&] { return side.idle(); })) {
            skip(state, "the pager did not get there within the limit");
            return;
        }
        auto finalRow = side.pager->rowOf(id);
        std::optional<std::size_t> landed;
        if (!moves.empty())
            landed = moves.back().row;

        std::printf("\njump to the oldest tag %s %s (%zu rows indexed when it showed; shown at row %zu, indexed at row "
                    "%s)\n",
                    tag.c_str(), counted ? "once the history is counted" : "right after the first rows", indexedThen,
                    *answer ? **answer : 0, finalRow ? std::to_string(*finalRow).c_str() : "none");
        std::size_t floated = std::count_if(moves.begin(), moves.end(), [](const Move& move) { return move.behindIndexedRows; });
        for (const Move& move : moves) {
            if (!move.behindIndexedRows && move.row != finalRow)
                std::printf("  placed by the history's count at row %zu after %.0f ms (floated behind the indexed rows "
                            "%zu times before)\n", move.row, move.ms, floated);
        }
        if (landed)
            std::printf("  landed on its row %zu after %.0f ms\n", *landed, moves.back().ms);
        report(state, counted ? "jump to the oldest tag, counted history" : "jump to the oldest tag, first rows",
               shownMs, "ms", 300, "<=");
        bool consistent = finalRow && (*finalRow == **answer || landed == finalRow);
        std::printf("  %-44s %s\n", "the selection ends on the commit's row", consistent ? "yes" : "NO");
    }
}
BENCHMARK(jumpToOldestTag)->ArgNames({"counted"})->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    vantor::bench::tuneHeapAsTheClientDoes();
    return vantor::bench::runBenchmarks(argc, argv);
}
