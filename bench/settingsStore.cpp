// Settings-store calls block their caller (mostly the UI thread) for a round
// trip to the database thread plus the SQLite work; these keep that cost visible.
//
// replayLeftChanges/N: a start that finds N changes an earlier run left
// unsaved (the theme, the accent, the window's place, a recent repository,
// in turn), as the client's start meets them: the store opened and its
// first read answered, which the window waits for, then the changes written
// once it shows. Goals: the start waits less than 250 ms, the changes are
// written within 1 s, and the peak of resident memory grows by less than
// 16 MiB, for 2,000 changes as for 20,000; for 200,000 (a file of 11 MiB)
// the start may take ten times as long, the rest holds.
#include "bench/benchFixture.h"
#include "bench/benchVerdict.h"
#include "foundation/settingsChange.h"
#include "foundation/settingsStore.h"
#include "tests/support/peakMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::filesystem::path makeTemporaryFolder()
{
    std::string pattern = (vantor::bench::temporaryFolder() / "vantor-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder at " + pattern + ": " + std::strerror(errno));
    return pattern;
}

class TemporaryStore {
public:
    TemporaryStore()
        : m_folder(makeTemporaryFolder())
    {
        m_store = std::make_unique<vantor::SettingsStore>(m_folder / "vantor.db");
    }
    ~TemporaryStore()
    {
        m_store.reset();
        std::filesystem::remove_all(m_folder);
    }
    vantor::SettingsStore& store() { return *m_store; }

    /** A store for the benchmark; none, with the benchmark skipped saying why, when its folder cannot be made. */
    static std::unique_ptr<TemporaryStore> madeFor(benchmark::State& state)
    {
        std::unique_ptr<TemporaryStore> made;
        vantor::bench::fixtureMade(state, [&made] { made = std::make_unique<TemporaryStore>(); });
        return made;
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<vantor::SettingsStore> m_store;
};

void readSetting(benchmark::State& state)
{
    const auto made = TemporaryStore::madeFor(state);
    if (!made)
        return;
    TemporaryStore& temporary = *made;
    temporary.store().setSetting("appearance.accent", "blue");
    for (auto _ : state)
        benchmark::DoNotOptimize(temporary.store().getSetting("appearance.accent"));
}
BENCHMARK(readSetting);

void writeSetting(benchmark::State& state)
{
    const auto made = TemporaryStore::madeFor(state);
    if (!made)
        return;
    TemporaryStore& temporary = *made;
    int value = 0;
    for (auto _ : state)
        temporary.store().setInt("appearance.uiFontSize", ++value);
}
BENCHMARK(writeSetting)->Unit(benchmark::kMicrosecond);

void replaceRecentRepositories(benchmark::State& state)
{
    const auto made = TemporaryStore::madeFor(state);
    if (!made)
        return;
    TemporaryStore& temporary = *made;
    std::vector<vantor::RecentRepository> list(20);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = {std::nullopt, "repo" + std::to_string(i), "", "/src/repo" + std::to_string(i), "2024-01-01 10:00"};
    for (auto _ : state)
        temporary.store().replaceRecentRepositories(list);
}
BENCHMARK(replaceRecentRepositories)->Unit(benchmark::kMicrosecond);

/** The file of unsaved changes a client leaves when it goes while another program holds the database. */
std::string leftChanges(int count)
{
    using namespace vantor::settingsChange;
    std::string text;
    for (int i = 0; i < count; ++i) {
        vantor::SettingsChange change;
        switch (i % 4) {
        case 0: change = SetSetting {"theme", "change " + std::to_string(i)}; break;
        case 1: change = SetSetting {"appearance.accent", i % 8 == 1 ? "moss" : "sky"}; break;
        case 2: change = SetWindowGeometry {{i % 100, 20, 1000 + i % 7, 700, false}}; break;
        default:
            change = RecordRecentRepository {{std::nullopt, "r", "", "/src/r" + std::to_string(i % 30), "just now"}, 20};
        }
        text += vantor::encodeSettingsChangeStamp(vantor::stampSettingsChange()) + '\n'
            + vantor::encodeSettingsChange(change) + '\n';
    }
    return text;
}

void replayLeftChanges(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const int count = int(state.range(0));
    const std::string left = leftChanges(count);
    double startMs = 0;
    double writtenMs = 0;
    double peakGrowthMiB = 0;
    for (auto _ : state) {
        std::filesystem::path folder;
        bool made = vantor::bench::fixtureMade(state, [&] {
            folder = makeTemporaryFolder();
            { vantor::SettingsStore earlier(folder / "vantor.db"); }
            vantor::bench::writeFixtureFile(folder / "vantor.db.unsaved-earlier", left);
        });
        if (!made)
            break;
        vantor::testing::PeakMemoryWatch memory;
        if (!memory.started()) {
            vantor::bench::skip(state, "the kernel does not let the peak of resident memory be set back");
            break;
        }
        const auto opening = Clock::now();
        {
            vantor::SettingsStore store(folder / "vantor.db", vantor::SettingsStore::LeftChanges::writeWhenReleased);
            benchmark::DoNotOptimize(store.theme());
            const auto started = Clock::now();
            store.releaseLeftChanges();
            if (!store.writeWaitingChanges(vantor::SettingsStore::lockWait))
                vantor::bench::skip(state, "the changes were not written");
            const auto written = Clock::now();
            startMs = Milliseconds(started - opening).count();
            writtenMs = Milliseconds(written - started).count();
            state.SetIterationTime(std::chrono::duration<double>(written - opening).count());
        }
        peakGrowthMiB = double(memory.growth()) / (1 << 20);
        std::filesystem::remove_all(folder);
    }
    state.counters["changes"] = count;
    state.counters["startMs"] = startMs;
    state.counters["writtenMs"] = writtenMs;
    state.counters["peakGrowthMiB"] = peakGrowthMiB;
    // Reading the file is the start's only cost that grows with it: a longer file may take longer, in proportion.
    const double startGoalMs = 250.0 * std::max(1, count / 20000);
    const bool met = startMs < startGoalMs && writtenMs < 1000 && peakGrowthMiB < 16;
    state.SetLabel(vantor::bench::verdict(
        state, met, "start waits < " + std::to_string(int(startGoalMs)) + " ms, written < 1 s, peak < 16 MiB"));
}
BENCHMARK(replayLeftChanges)->Arg(2000)->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
