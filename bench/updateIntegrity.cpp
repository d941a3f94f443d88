// Hashing a downloaded installer and parsing a large appcast, the two pieces
// of update work whose cost grows with their input.

#include "bench/benchFixture.h"
#include "update/appcast.h"
#include "update/integrity.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

/** Writes an installer of `megabytes` into the temporary folder; throws naming the file when it cannot. */
std::filesystem::path writeInstaller(std::int64_t megabytes)
{
    // The process id in the name keeps two runs at the same time from writing over each other's
    // file.
    const auto path = vantor::bench::temporaryFolder() / ("vantor-bench-installer-" + std::to_string(::getpid()));
    std::ofstream file(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Since 131 is odd, the narrowed values go through all 256 bytes before repeating: 17, 148, 23
    // and so on.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 17);
    for (int64_t megabyte = 0; megabyte < megabytes; ++megabyte)
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only then, as on a full disk.
    file.close();
    if (!file) {
        // With an error code, a failed removal does not throw in place of the error below.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::runtime_error("cannot write the installer to hash at " + path.string());
    }
    return path;
}

void hashInstaller(benchmark::State& state)
{
    std::filesystem::path path;
    // The file is made once, before the timed loop. On a failed write there is nothing left to
    // remove, as writeInstaller deletes its partial file before throwing.
    if (!vantor::bench::fixtureMade(state, [&] { path = writeInstaller(state.range(0)); }))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(vantor::update::sha256File(path));
    // The argument counts units of 1 << 20 bytes, so 16 adds 16,777,216 bytes for each iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0) * (1 << 20));
    std::filesystem::remove(path);
}
BENCHMARK(hashInstaller)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

void parseAppcast(benchmark::State& state)
{
    std::string feed = R"({"entries":[)";
    for (int64_t i = 0; i < state.range(0); ++i) {
        // JSON allows no trailing comma, so one goes before each entry but the first.
        if (i)
            feed += ',';
        // Versions rise through the feed, from 1.0.0-rc.1 to 1.999.0-rc.1 for 1000 entries, all in
        // the channel the loop looks up.
        feed += R"({"version":"1.)" + std::to_string(i) + R"(.0-rc.1","channel":"stable","releaseNotes":"Fixes and improvements",)"
            R"("artifacts":[{"os":"windows","arch":"x64","kind":"msi","url":"https://x/a.msi","sha256":"00","size":1000},)"
            R"({"os":"linux","arch":"x64","kind":"deb","url":"https://x/a.deb","sha256":"11","size":1000}]})";
    }
    feed += "]}";
    // Parsing and the lookup are timed together; building the feed is not.
    for (auto _ : state) {
        auto appcast = vantor::update::Appcast::parse(feed);
        benchmark::DoNotOptimize(appcast->latestEntryForChannel("stable"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(feed.size()));
}
BENCHMARK(parseAppcast)->Arg(10)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
