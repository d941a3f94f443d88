// Streaming a generated history of 200,000 commits (16 interleaved branches,
// merges, skewed dates, tags) through the repository
// loader, beside `git log` with the same arguments into /dev/null.
//
// Before measuring, the streamed commits are compared with `git log --all`:
// a mismatch ends the program with an error (it is the check that the stream
// delivers exactly git's commits in git's order on a large history).
//
// Reported: wall time per full stream, commits per second, the time until the
// first batch reached the sink, and the ratio to `git log` alone.

#include "bench/benchFixture.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/history/historyRepoGenerator.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

using namespace vantor::desktop;
using Clock = std::chrono::steady_clock;

constexpr int historySize = 200000;

struct Fixture {
    vantor::testing::GitSandbox sandbox;
    std::filesystem::path repo;
    std::filesystem::path git;
    double gitLogSeconds = 0;
};

std::filesystem::path gitOnPath()
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(path, directory, ':');)
        if (!directory.empty() && std::filesystem::exists(std::filesystem::path(directory) / "git"))
            return std::filesystem::path(directory) / "git";
    return {};
}

struct StreamRun {
    std::size_t commits = 0;
    double firstBatchSeconds = -1;
    double seconds = 0;
    bool ok = false;
    std::vector<PartialSHA1> ids;
};

StreamRun streamOnce(GitRepoLoader& loader, const std::filesystem::path& repo, bool keepIds)
{
    StreamRun result;
    boost::asio::io_context io;
    auto start = Clock::now();
    boost::asio::co_spawn(io,
                          loader.streamCommits(
                              repo, std::string("--all"), 0,
                              [&](ParsedCommitBatch batch) {
                                  if (result.firstBatchSeconds < 0)
                                      result.firstBatchSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                                  result.commits += batch.commits.size();
                                  if (keepIds)
                                      for (const ParsedCommit& commit : batch.commits)
                                          result.ids.push_back(commit.id);
                              },
                              {}),
                          [&](std::exception_ptr error, std::expected<void, std::error_code> value) {
                              result.ok = !error && value.has_value();
                          });
    if (!vantor::bench::runWithin(io))
        result.ok = false;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

std::unique_ptr<Fixture> makeFixture()
{
    auto made = std::make_unique<Fixture>();
    made->repo = made->sandbox.makeRepo("history");
    // glibc's heap trimming makes fast-import crawl on some machines.
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.top_pad=67108864:glibc.malloc.trim_threshold=134217728", 1);
    vantor::testing::HistoryShape shape;
    shape.commits = historySize;
    try {
        vantor::testing::generateHistory(made->repo, shape);
    } catch (...) {
        ::unsetenv("GLIBC_TUNABLES");
        throw;
    }
    ::unsetenv("GLIBC_TUNABLES");
    made->git = gitOnPath();

    std::string logCommand = "git -C '" + made->repo.string()
                             + "' log --all '--pretty=format:%H%x00%an%x00%at%x00%s%x00%P' > /dev/null";
    auto start = Clock::now();
    if (std::system(logCommand.c_str()) != 0)
        std::fprintf(stderr, "git log failed\n");
    made->gitLogSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return made;
}

/**
 * The shared history, made on first use; null, with the benchmark skipped
 * saying why, when it cannot be made (a temporary folder that cannot be
 * written, a full disk).
 */
Fixture* fixture(benchmark::State& state)
{
    static std::unique_ptr<Fixture> instance;
    if (!instance && !vantor::bench::fixtureMade(state, [] { instance = makeFixture(); }))
        return nullptr;
    return instance.get();
}

void streamMatchesGitLog(benchmark::State& state)
{
    Fixture* made = fixture(state);
    if (!made)
        return;
    Fixture& f = *made;
    GitRepoLoader loader(f.git, {});
    for (auto _ : state) {
        StreamRun run = streamOnce(loader, f.repo, true);
        std::string log = f.sandbox.git(f.repo, {"log", "--all", "--format=%H"});
        std::istringstream lines(log);
        std::size_t index = 0;
        bool same = run.ok;
        for (std::string line; same && std::getline(lines, line); ++index)
            same = index < run.ids.size() && parsePartialSHA1(line) == run.ids[index];
        if (!same || index != run.ids.size()) {
            state.SkipWithError("the streamed commits differ from git log --all");
            return;
        }
        state.counters["commits"] = static_cast<double>(run.ids.size());
    }
}
BENCHMARK(streamMatchesGitLog)->Iterations(1)->Unit(benchmark::kMillisecond);

void streamWholeHistory(benchmark::State& state)
{
    Fixture* made = fixture(state);
    if (!made)
        return;
    Fixture& f = *made;
    GitRepoLoader loader(f.git, {});
    double firstBatch = 0;
    double total = 0;
    std::size_t commits = 0;
    for (auto _ : state) {
        StreamRun run = streamOnce(loader, f.repo, false);
        if (!run.ok) {
            state.SkipWithError("the stream failed or did not end within the limit");
            return;
        }
        firstBatch += run.firstBatchSeconds;
        total += run.seconds;
        commits += run.commits;
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["firstBatch_ms"] = firstBatch / iterations * 1000;
    state.counters["commits_per_s"] = benchmark::Counter(static_cast<double>(commits), benchmark::Counter::kIsRate);
    state.counters["gitLog_ms"] = f.gitLogSeconds * 1000;
    state.counters["ratio_to_gitLog"] = total / iterations / f.gitLogSeconds;
}
BENCHMARK(streamWholeHistory)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
