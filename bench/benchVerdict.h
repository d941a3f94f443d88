#pragma once

// How a benchmark states a figure held to a goal: whether it met it, and the
// load average and a CPU-speed probe beside it, since a busy machine moves
// every figure, and the host runs this machine's CPUs at speeds up to twice
// apart for minutes at a time.

#include "bench/threadCpuTime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vantor::bench {

/**
 * The CPU time this thread takes for a fixed loop of dependent
 * multiplications, the best of three runs of about 2 ms each at full speed: in
 * a slow phase of the host it reads up to twice as much. Printed beside a
 * figure, it tells a miss in a slow phase from a real one.
 */
inline double cpuProbeMilliseconds()
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = threadCpuMilliseconds();
        std::uint64_t value = 1;
        for (int i = 0; i < 2'000'000; ++i)
            value = value * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(value);
        best = std::min(best, threadCpuMilliseconds() - start);
    }
    return best;
}

/** "cpu probe 2.31 ms", for a probe that read `ms`. */
inline std::string cpuProbeText(double ms)
{
    char text[48];
    std::snprintf(text, sizeof text, "cpu probe %.2f ms", ms);
    return text;
}

/** The load average over one, five and fifteen minutes: "load 1.62 1.80 2.01". */
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return "load " + one + " " + five + " " + fifteen;
}

/** "ok" or "MISSED", the goal, the load average and the CPU probe's reading: the label of a benchmark held to `goal`. */
inline std::string verdict(bool met, const std::string& goal, double probeMs)
{
    return std::string(met ? "ok" : "MISSED") + " goal: " + goal + "; " + loadAverage() + "; " + cpuProbeText(probeMs);
}

/** verdict with a CPU probe taken now. */
inline std::string verdict(bool met, const std::string& goal)
{
    return verdict(met, goal, cpuProbeMilliseconds());
}

/** verdict with a CPU probe taken now, whose reading is also the benchmark's counter cpuProbeMs. */
inline std::string verdict(benchmark::State& state, bool met, const std::string& goal)
{
    const double probe = cpuProbeMilliseconds();
    state.counters["cpuProbeMs"] = probe;
    return verdict(met, goal, probe);
}

/**
 * What the slice a goal of the thread's CPU time per slice was judged by
 * took: "; worst slice 8.52 ms CPU in 9.10 ms wall", and sampled, ", 0.53 ms
 * of it unsampled". The wall time is what a busy machine stretched it to; the
 * unsampled time is the host's hold on the virtual CPU, or the thread's own
 * page faults and TLB flushes that the samples miss in part: a diagnosis,
 * never taken off the CPU time.
 */
inline std::string worstSliceText(const SliceSystemTime& slices)
{
    char text[96];
    std::snprintf(text, sizeof text, "; worst slice %.2f ms CPU in %.2f ms wall", slices.longestCpuMs,
        slices.longestCpuSliceWallMs);
    std::string worst = text;
    if (slices.samplePeriodUs != 0) {
        std::snprintf(text, sizeof text, ", %.2f ms of it unsampled", slices.longestUnsampledMs());
        worst += text;
    }
    return worst;
}

/**
 * The label of a benchmark held to `goal`, no slice over `boundMs` of the
 * thread's CPU time: judged on that CPU time, all the thread's own work in
 * it, its own page faults included, whatever the samples saw; the worst
 * slice's figures beside it (worstSliceText). Sets the slices' counters.
 */
inline std::string cpuSliceVerdict(benchmark::State& state, const SliceSystemTime& slices, double boundMs, const std::string& goal)
{
    slices.report(state);
    return verdict(state, slices.longestCpuMs <= boundMs, goal + worstSliceText(slices));
}

} // namespace vantor::bench
