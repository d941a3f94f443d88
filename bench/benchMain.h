#pragma once

// What the main of a benchmark program of the history page does: the heap
// tuned as the client's main tunes it, then what BENCHMARK_MAIN does.

#include "common/heapTuning.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace vantor::bench {

/**
 * Tunes the heap as the client's main does, unless VANTOR_BENCH_UNTUNED_HEAP
 * is set: the same program then measures the allocator's defaults beside it.
 */
inline void tuneHeapAsTheClientDoes()
{
    if (!std::getenv("VANTOR_BENCH_UNTUNED_HEAP"))
        vantor::tuneProcessHeap();
}

/** Runs the benchmarks the command line selects; main's exit code. */
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vantor::bench
