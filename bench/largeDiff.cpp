// Large files under the client's limits, as the diff panes read them on a
// worker (the loader's diff, then its rows built): the time and the peak
// growth of resident memory each read costs, on
// - a tracked text file of 200 MiB rewritten whole, first as the panes read
//   it (its size is told, its diff not read), then as "Show diff anyway"
//   reads it (git's whole diff, the first 48 MiB of it kept);
// - a tracked file grown to 2 GiB (a hole: no disk and no time to make), as
//   the panes read it;
// - a conflicted text of 200 MiB, as the conflict page asks its size first;
// - the Changes list of those three files: its rows (git status), then the
//   line counts that load after them, files past a diff's limits left out;
// - the history details of a commit adding a text of 200 MiB in 51,200
//   lines (git would count and patch it under its 100,000 changed lines),
//   and of one adding a file of 2 GiB, as the details panel loads them.
// Goals, each printed beside its figure: a read as the panes make it ends
// within 1 s and grows memory by less than 64 MiB; the read asked for grows
// it by less than 400 MiB whatever git takes; the list's counts and the
// details end within 1 s and grow memory by less than 64 MiB. The files are
// made once in $VANTOR_BENCH_DIR (default /tmp/vantor-bench) and kept for
// later runs.

#include "bench/benchFixture.h"
#include "bench/benchVerdict.h"
#include "desktop/historyPage/detailPatches.h"
#include "desktop/kit/loadPreparedDiff.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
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

fs::path benchRoot()
{
    const char* root = std::getenv("VANTOR_BENCH_DIR");
    return fs::path(root ? root : "/tmp/vantor-bench");
}

fs::path benchFolder()
{
    return benchRoot() / "large-files-v1";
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

/** Lines of `lineBytes` bytes (the line end included) up to `bytes`. */
void writeLongLines(const fs::path& file, std::uint64_t bytes, std::size_t lineBytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string line(lineBytes - 1, 'x');
    line += '\n';
    for (std::uint64_t written = 0, i = 0; written < bytes; written += line.size(), ++i) {
        const std::string number = std::to_string(i) + " ";
        line.replace(0, number.size(), number);
        out << line;
    }
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

/**
 * A history whose last commits add large files: "text" a text of 200 MiB in
 * 51,200 lines of 4 KiB beside a small edit, then "huge" a file of 2 GiB (a
 * hole). Their ids are in the files "text-commit" and "huge-commit".
 */
const fs::path& largeHistoryRepo()
{
    static const fs::path repo = [] {
        const fs::path dir = benchRoot() / "large-history-v1";
        if (fs::exists(dir / ".complete"))
            return dir;
        fs::remove_all(dir);
        fs::create_directories(dir / "repo");
        std::fprintf(stderr, "making the large history in %s ...\n", dir.c_str());
        const fs::path work = dir / "repo";
        git(work, {"init", "-q", "-b", "main"});
        std::ofstream(work / "small.txt") << "one\n";
        git(work, {"add", "."});
        git(work, {"commit", "-q", "-m", "base"});
        writeLongLines(work / "text.txt", largeTextBytes, 4096);
        std::ofstream(work / "small.txt") << "two\n";
        git(work, {"add", "."});
        git(work, {"commit", "-q", "-m", "text"});
        auto head = [&] {
            auto id = vantor::testing::runProcess({"git", "-C", work.string(), "rev-parse", "HEAD"});
            return id.out.substr(0, id.out.find('\n'));
        };
        vantor::bench::writeFixtureFile(dir / "text-commit", head());
        std::ofstream(work / "huge.bin").close();
        if (::truncate((work / "huge.bin").c_str(), off_t(2) << 30) != 0)
            throw std::runtime_error("cannot grow huge.bin");
        git(work, {"add", "huge.bin"});
        git(work, {"commit", "-q", "-m", "huge"});
        vantor::bench::writeFixtureFile(dir / "huge-commit", head());
        vantor::bench::writeFixtureFile(dir / ".complete", "ok\n");
        return dir;
    }();
    return repo;
}

std::string fixtureText(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

/** What the time and the peak growth of a load were, and whether they met the goal of a load made unasked. */
void reportLoad(benchmark::State& state, double ms, double peakGrowthMiB)
{
    state.SetIterationTime(ms / 1000);
    state.counters["ms"] = ms;
    state.counters["peakGrowthMiB"] = peakGrowthMiB;
    state.SetLabel(verdict(state, ms <= 1000 && peakGrowthMiB < 64, "<= 1 s, peak < 64 MiB"));
}

// The rows come from git status alone; the counts follow, and keep the held
// goal: the two texts of 200 MiB and the file of 2 GiB are left out unread.
void BM_ChangesListOfLargeFiles(benchmark::State& state)
{
    if (!vantor::bench::fixtureMade(state, [] { largeFilesRepo(); }))
        return;
    for (auto _ : state) {
        vantor::testing::PeakMemoryWatch memory;
        const auto start = Clock::now();
        auto rows = vantor::testing::runSync(benchLoader().loadWorkingChanges(largeFilesRepo()));
        const auto listed = Clock::now();
        auto counts = vantor::testing::runSync(benchLoader().loadWorkingLineCounts(largeFilesRepo()));
        const auto counted = Clock::now();
        if (!rows || !counts) {
            state.SkipWithError("the list could not be read");
            return;
        }
        applyLineCounts(*rows, *counts);
        std::size_t large = 0;
        for (const WorkingFileChange& change : rows->unstaged)
            large += change.largeSize.has_value();
        state.counters["rowsMs"] = std::chrono::duration<double, std::milli>(listed - start).count();
        state.counters["filesTooLargeToCount"] = double(large);
        reportLoad(state, std::chrono::duration<double, std::milli>(counted - listed).count(),
            double(memory.growth()) / (1 << 20));
    }
}
BENCHMARK(BM_ChangesListOfLargeFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

/** The details of the commit named in the fixture file `idFile`, loaded and parsed as the details panel does. */
void detailsOf(benchmark::State& state, const std::string& idFile)
{
    if (!vantor::bench::fixtureMade(state, [] { largeHistoryRepo(); }))
        return;
    const std::string commit = fixtureText(largeHistoryRepo() / idFile);
    auto loader = std::shared_ptr<GitRepoLoader>(&benchLoader(), [](GitRepoLoader*) {});
    for (auto _ : state) {
        vantor::testing::PeakMemoryWatch memory;
        const auto start = Clock::now();
        auto shown = vantor::testing::runSync(loadShownDetail(loader, largeHistoryRepo() / "repo", commit));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!shown) {
            state.SkipWithError(("the details failed: " + shown.error().message()).c_str());
            return;
        }
        std::size_t large = 0;
        for (const FileChange& file : shown->info.files)
            large += file.largeSize.has_value();
        state.counters["files"] = double(shown->info.files.size());
        state.counters["filesTooLargeToRead"] = double(large);
        reportLoad(state, ms, double(memory.growth()) / (1 << 20));
    }
}

void BM_HistoryDetailsOfA200MiBText(benchmark::State& state)
{
    detailsOf(state, "text-commit");
}
BENCHMARK(BM_HistoryDetailsOfA200MiBText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_HistoryDetailsOfA2GiBFile(benchmark::State& state)
{
    detailsOf(state, "huge-commit");
}
BENCHMARK(BM_HistoryDetailsOfA2GiBFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
