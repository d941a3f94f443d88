// Settings-store calls block their caller (mostly the UI thread) for a round
// trip to the database thread plus the SQLite work; these keep that cost visible.
#include "bench/benchFixture.h"
#include "foundation/settingsStore.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

class TemporaryStore {
public:
    TemporaryStore()
    {
        std::string pattern = (vantor::bench::temporaryFolder() / "vantor-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder at " + pattern + ": " + std::strerror(errno));
        m_folder = pattern;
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

} // namespace

BENCHMARK_MAIN();
