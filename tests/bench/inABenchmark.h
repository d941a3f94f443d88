#pragma once

// A benchmark's state for a test: what sets a benchmark's counters and label
// needs one, which only a running benchmark has.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace vantor::testing {

/** Runs `body` as the end of a benchmark of one iteration, quietly, with that benchmark's state. */
inline void runInABenchmark(const std::function<void(benchmark::State&)>& body)
{
    benchmark::RegisterBenchmark("inABenchmark", [&body](benchmark::State& state) {
        for (auto _ : state) {
        }
        body(state);
    })->Iterations(1);
    struct Quiet : benchmark::BenchmarkReporter {
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>&) override { }
    } quiet;
    benchmark::RunSpecifiedBenchmarks(&quiet);
    benchmark::ClearRegisteredBenchmarks();
}

} // namespace vantor::testing
