// Large files under the client's limits, as the diff panes read them on a
// worker (the loader's diff, then its rows built): the time and the peak
// growth of resident memory each read costs, on
// - a tracked text file of 200 MiB rewritten whole, first as the panes read
//   it (its size is told, its diff not read), then as "Show diff anyway"
//   reads it (git's whole diff, the first 48 MiB of it kept);
// - a tracked file grown to 2 GiB (a hole: no disk and no time to make), as
//   the panes read it;
// - a conflicted text of 200 MiB, as the conflict page asks its size first.
// Goals, each printed beside its figure: a read as the panes make it ends
// within 1 s and grows memory by less than 64 MiB; the read asked for grows
// it by less than 400 MiB whatever git takes. The files are made once in
// $VANTOR_BENCH_DIR (default /tmp/vantor-bench) and kept for later runs.

#include "bench/benchFixture.h"
#include "bench/benchVerdict.h"
#include "desktop/kit/loadPreparedDiff.h"
#include "desktop/loader/gitRepoLoader.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/peakMemory.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vantor::desktop;
using Clock = std::chrono::steady_clock;
using vantor::bench::verdict;

constexpr std::uint64_t largeTextBytes = 200u << 20;

fs::path benchFolder()
{
    const char* root = std::getenv("VANTOR_BENCH_DIR");
    return fs::path(root ? root : "/tmp/vantor-bench") / "large-files-v1";
}

void git(const fs::path& repo, std::vector<std::string> args)
{
    args.insert(args.begin(), {"git", "-C", repo.string(), "-c", "user.name=Bench", "-c", "user.email=bench@example.com"});
    auto result = vantor::testing::runProcess(args);
    if (result.exitCode != 0)
        throw std::runtime_error("git failed: " + result.err);
}

/** Lines of about 50 bytes up to `bytes`, each saying `word`. */
void writeText(const fs::path& file, std::uint64_t bytes, const std::string& word)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string line;
    for (std::uint64_t written = 0, i = 0; written < bytes; ++i) {
        line = word + " line " + std::to_string(i) + " of the generated text abcdefghijklmnop\n";
        out << line;
        written += line.size();
    }
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

/**
 * The repository: rewritten.txt committed and then rewritten whole, grown.txt
 * committed small and then grown to 2 GiB, and conflicted.txt left in a
 * merge's conflict at 200 MiB.
 */
const fs::path& largeFilesRepo()
{
    static const fs::path repo = [] {
        const fs::path dir = benchFolder();
        if (fs::exists(dir / ".complete"))
            return dir;
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::fprintf(stderr, "making the large files in %s ...\n", dir.c_str());
        git(dir, {"init", "-q", "-b", "main"});
        writeText(dir / "rewritten.txt", largeTextBytes, "old");
        writeText(dir / "conflicted.txt", largeTextBytes, "base");
        std::ofstream(dir / "grown.bin") << "small\n";
        git(dir, {"add", "."});
        git(dir, {"commit", "-q", "-m", "base"});
        git(dir, {"checkout", "-q", "-b", "topic"});
        writeText(dir / "conflicted.txt", largeTextBytes, "theirs");
        git(dir, {"commit", "-q", "-am", "theirs"});
        git(dir, {"checkout", "-q", "main"});
        writeText(dir / "conflicted.txt", largeTextBytes, "ours");
        git(dir, {"commit", "-q", "-am", "ours"});
        vantor::testing::runProcess({"git", "-C", dir.string(), "merge", "-q", "topic"}); // stops on the conflict
        writeText(dir / "rewritten.txt", largeTextBytes, "new");
        if (::truncate((dir / "grown.bin").c_str(), off_t(2) << 30) != 0)
            throw std::runtime_error("cannot grow grown.bin");
        vantor::bench::writeFixtureFile(dir / ".complete", "ok\n");
        return dir;
    }();
    return repo;
}

struct Read {
    double ms = 0;
    double peakGrowthMiB = 0;
    DiffExtent extent;
    std::size_t rows = 0;
};

/** One read of `file`'s unstaged diff as a pane makes it, on this thread. */
Read readDiff(GitRepoLoader& loader, const std::string& file, DiffLimits limits)
{
    vantor::testing::PeakMemoryWatch memory;
    const auto start = Clock::now();
    auto loader_ = std::shared_ptr<GitRepoLoader>(&loader, [](GitRepoLoader*) {});
    auto shown = vantor::testing::runSync(loadPreparedDiff(loader_, loader.loadFileDiff(largeFilesRepo(), file, false, limits)));
    Read read;
    read.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    read.peakGrowthMiB = double(memory.growth()) / (1 << 20);
    if (!shown)
        throw std::runtime_error("the diff failed: " + shown.error().message());
    read.extent = shown->extent;
    read.rows = shown->diff.rows.size();
    return read;
}

GitRepoLoader& benchLoader()
{
    static GitRepoLoader loader("/usr/bin/git", {});
    return loader;
}

void report(benchmark::State& state, const Read& read, bool asked)
{
    state.SetIterationTime(read.ms / 1000);
    state.counters["ms"] = read.ms;
    state.counters["peakGrowthMiB"] = read.peakGrowthMiB;
    state.counters["rows"] = double(read.rows);
    state.counters["diffMiB"] = double(read.extent.bytes) / (1 << 20);
    state.counters["read"] = double(read.extent.read); // 0 whole, 1 cut, 2 skipped
    const bool met = asked ? read.peakGrowthMiB < 400 : read.ms <= 1000 && read.peakGrowthMiB < 64;
    state.SetLabel(verdict(state, met, asked ? "peak < 400 MiB" : "<= 1 s, peak < 64 MiB"));
}

void BM_LargeRewrittenTextAsThePanesReadIt(benchmark::State& state)
{
    if (!vantor::bench::fixtureMade(state, [] { largeFilesRepo(); }))
        return;
    for (auto _ : state)
        report(state, readDiff(benchLoader(), "rewritten.txt", readableDiffLimits), false);
}
BENCHMARK(BM_LargeRewrittenTextAsThePanesReadIt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LargeRewrittenTextShownAnyway(benchmark::State& state)
{
    if (!vantor::bench::fixtureMade(state, [] { largeFilesRepo(); }))
        return;
    for (auto _ : state)
        report(state, readDiff(benchLoader(), "rewritten.txt", requestedDiffLimits), true);
}
BENCHMARK(BM_LargeRewrittenTextShownAnyway)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_TrackedFileGrownTo2GiBAsThePanesReadIt(benchmark::State& state)
{
    if (!vantor::bench::fixtureMade(state, [] { largeFilesRepo(); }))
        return;
    for (auto _ : state)
        report(state, readDiff(benchLoader(), "grown.bin", readableDiffLimits), false);
}
BENCHMARK(BM_TrackedFileGrownTo2GiBAsThePanesReadIt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LargeConflictedTextSizedFirst(benchmark::State& state)
{
    if (!vantor::bench::fixtureMade(state, [] { largeFilesRepo(); }))
        return;
    for (auto _ : state) {
        vantor::testing::PeakMemoryWatch memory;
        const auto start = Clock::now();
        auto size = vantor::testing::runSync(benchLoader().loadConflictFileSize(largeFilesRepo(), "conflicted.txt"));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double growth = double(memory.growth()) / (1 << 20);
        if (!size) {
            state.SkipWithError("the size could not be read");
            return;
        }
        state.SetIterationTime(ms / 1000);
        state.counters["ms"] = ms;
        state.counters["peakGrowthMiB"] = growth;
        state.counters["fileMiB"] = double(*size) / (1 << 20);
        state.SetLabel(verdict(state, ms <= 1000 && growth < 64, "<= 1 s, peak < 64 MiB"));
    }
}
BENCHMARK(BM_LargeConflictedTextSizedFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
