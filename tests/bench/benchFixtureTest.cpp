// A benchmark whose fixture cannot be written, or whose wait runs out, is
// skipped with the reason instead of waiting for what never comes, or ending
// the program.

#include "bench/benchFixture.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

/** The runs a benchmark program reports, kept instead of printed. */
class KeptRuns : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { kept.insert(kept.end(), runs.begin(), runs.end()); }

    std::vector<Run> kept;
};

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(WriteFixtureFile, WritesTheFileAndItsFolders)
{
    vantor::testing::GitSandbox sandbox;
    const auto file = sandbox.path("deep") / "er" / "f.txt";
    vantor::bench::writeFixtureFile(file, "line\n");
    EXPECT_EQ(readText(file), "line\n");
}

TEST(WriteFixtureFile, AFullDiskIsAnErrorNamingTheFile)
{
    // /dev/full opens as any file does and refuses every byte with ENOSPC, as a full disk.
    try {
        vantor::bench::writeFixtureFile("/dev/full", std::string(100000, 'x'));
        FAIL() << "the failed write went unnoticed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
    }
}

TEST(RunWithin, WorkThatOutlastsTheLimitEndsTheWait)
{
    boost::asio::io_context io;
    boost::asio::steady_timer never(io, 1h);
    never.async_wait([](boost::system::error_code) {});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(vantor::bench::runWithin(io, 50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);

    never.cancel();
    EXPECT_TRUE(vantor::bench::runWithin(io, 30s)) << "once the work ends, so does the wait";
}

TEST(BenchmarkFixture, AFixtureThatCannotBeWrittenSkipsTheBenchmark)
{
    int iterations = 0;
    benchmark::RegisterBenchmark("writesOntoAFullDisk", [&iterations](benchmark::State& state) {
        if (!vantor::bench::fixtureMade(state, [] { vantor::bench::writeFixtureFile("/dev/full", "line\n"); }))
            return;
        for (auto _ : state)
            ++iterations;
    })->Iterations(3);
    KeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::ClearRegisteredBenchmarks();

    ASSERT_EQ(runs.kept.size(), 1u);
    EXPECT_TRUE(runs.kept[0].error_occurred);
    EXPECT_NE(runs.kept[0].error_message.find("/dev/full"), std::string::npos) << runs.kept[0].error_message;
    EXPECT_EQ(iterations, 0);
}

// The benchmark programs make their fixtures in the temporary folder and in
// $VANTOR_BENCH_DIR. When those cannot be written, each benchmark is skipped
// naming the folder, and the program ends well instead of aborting.
TEST(BenchmarkPrograms, SkipWhatTheyCannotWriteAndEndWell)
{
    vantor::testing::GitSandbox sandbox;
    const auto file = sandbox.path("a file");
    vantor::bench::writeFixtureFile(file, "not a folder\n");
    const auto unwritable = file / "folder"; // beneath a file: nobody can write there, root included
    struct Case {
        const char* program;
        const char* filter; // the benchmarks that write
    };
    const Case cases[] = {
        { "bench_historyPager", "." },
        { "bench_historyPageFigures", "-SelfCheck" }, // the sampler's check writes nothing
        { "bench_gitRepoLoaderStream", "." },
        { "bench_settingsStore", "." },
        { "bench_updateIntegrity", "hashInstaller" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const auto run = vantor::testing::runProcess(
            { (std::filesystem::path(VANTOR_BENCH_PROGRAMS_DIR) / c.program).string(),
              std::string("--benchmark_filter=") + c.filter, "--benchmark_format=json" },
            {}, { "TMPDIR=" + unwritable.string(), "VANTOR_BENCH_DIR=" + unwritable.string() });
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const boost::json::value report = boost::json::parse(run.out);
        const boost::json::array& benchmarks = report.at("benchmarks").as_array();
        EXPECT_FALSE(benchmarks.empty());
        for (const boost::json::value& benchmark : benchmarks) {
            const std::string name(benchmark.at("name").as_string());
            SCOPED_TRACE(name);
            EXPECT_TRUE(benchmark.at("error_occurred").as_bool());
            const std::string message(benchmark.at("error_message").as_string());
            EXPECT_NE(message.find(unwritable.string()), std::string::npos) << message;
        }
    }
}
