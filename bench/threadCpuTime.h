#pragma once

// What a slice of work costs the thread that ran it: its CPU time, without
// the moments a busy machine preempts it.

#include "bench/kernelTimeSampler.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace vantor::bench {

/** CPU time this thread has used so far, in milliseconds. */
inline double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/**
 * What this thread has cost the system so far: its system time and its page
 * faults, and while sampled, its CPU time as the samples count it.
 */
struct ThreadUsage {
    double systemMs = 0;
    long pageFaults = 0;
    double sampledMs = 0;
};

/**
 * This thread's sampler of its kernel time, made on first use: sampling every
 * VANTOR_BENCH_KERNEL_SAMPLE_US microseconds of its CPU time where set, not
 * at all otherwise (it slows the thread; see KernelTimeSampler).
 */
inline KernelTimeSampler& kernelTimeSamplerOfThisThread()
{
    thread_local KernelTimeSampler sampler([] {
        const char* text = std::getenv("VANTOR_BENCH_KERNEL_SAMPLE_US");
        return text ? unsigned(std::strtoul(text, nullptr, 10)) : 0u;
    }());
    return sampler;
}

/** How often threadUsage() samples the kernel time, in us; 0 where it reads the kernel's account, at its tick. */
inline unsigned kernelTimeSamplePeriodUs() { return kernelTimeSamplerOfThisThread().periodUs(); }

inline ThreadUsage threadUsage()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    const long pageFaults = usage.ru_minflt + usage.ru_majflt;
    KernelTimeSampler& sampler = kernelTimeSamplerOfThisThread();
    if (sampler.isSampling())
        return { sampler.kernelMs(), pageFaults, sampler.sampledMs() };
    return { double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3, pageFaults };
}

/** What `after` cost beyond `before`. */
inline ThreadUsage usageBetween(const ThreadUsage& before, const ThreadUsage& after)
{
    return { after.systemMs - before.systemMs, after.pageFaults - before.pageFaults, after.sampledMs - before.sampledMs };
}

/**
 * Of a slice of `cpuMs` that cost `usage`, the CPU time its samples never saw,
 * beyond the one period a slice may fall between two samples: time the thread
 * was charged while the host held its virtual CPU, and part of the thread's
 * own time in the kernel (see KernelTimeSampler). 0 unless sampled. A
 * diagnosis: which of the two it was, no figure tells.
 */
inline double unsampledMs(double cpuMs, const ThreadUsage& usage, unsigned periodUs)
{
    if (periodUs == 0)
        return 0;
    return std::max(0.0, cpuMs - usage.sampledMs - periodUs / 1e3);
}
inline double unsampledMs(double cpuMs, const ThreadUsage& usage)
{
    return unsampledMs(cpuMs, usage, kernelTimeSamplePeriodUs());
}

/**
 * What the kernel took of the slices of UI work: the system time and page
 * faults of the longest slice (by CPU time), and the most system time any
 * slice took, with that slice's page faults. Unless sampled (see
 * kernelTimeSamplerOfThisThread), the system time is the kernel's own
 * account, which splits user and system time at its 4 ms tick: then one
 * slice's system time is a sample, a few ms where a tick caught the thread
 * in the kernel, none where none did.
 *
 * Sampled, it also keeps the most CPU time of a slice that its samples saw
 * the thread run (longestRunningMs): the slice's CPU time less what no sample
 * saw, the host's hold on its virtual CPU but maybe some of the thread's own
 * page faults and TLB flushes (see KernelTimeSampler). A diagnosis beside the
 * CPU time, never what a goal holds a slice to. Unsampled, that is the
 * longest slice's CPU time.
 */
struct SliceSystemTime {
    double longestCpuMs = 0;
    double longestCpuSliceWallMs = 0; // the wall time of the slice with the most CPU time
    ThreadUsage longest;     // of the slice with the most CPU time
    ThreadUsage mostSystem;  // of the slice with the most system time
    long slicesOverAMillisecond = 0; // of system time
    long pageFaults = 0;             // of all the slices
    double longestRunningMs = 0;     // the most CPU time of one slice its samples saw
    unsigned samplePeriodUs = kernelTimeSamplePeriodUs(); // of the thread whose slices are added

    /** A slice of `cpuMs` of the thread's CPU time, over `wallMs`, that cost `usage`. */
    void add(double cpuMs, const ThreadUsage& usage, double wallMs)
    {
        slicesOverAMillisecond += usage.systemMs > 1;
        pageFaults += usage.pageFaults;
        longestRunningMs = std::max(longestRunningMs, cpuMs - unsampledMs(cpuMs, usage, samplePeriodUs));
        if (cpuMs >= longestCpuMs) {
            longestCpuMs = cpuMs;
            longestCpuSliceWallMs = wallMs;
            longest = usage;
        }
        if (usage.systemMs > mostSystem.systemMs)
            mostSystem = usage;
    }

    /** The worst of this run's and `other`'s. */
    void add(const SliceSystemTime& other)
    {
        slicesOverAMillisecond += other.slicesOverAMillisecond;
        pageFaults += other.pageFaults;
        longestRunningMs = std::max(longestRunningMs, other.longestRunningMs);
        samplePeriodUs = std::max(samplePeriodUs, other.samplePeriodUs);
        if (other.longestCpuMs >= longestCpuMs) {
            longestCpuMs = other.longestCpuMs;
            longestCpuSliceWallMs = other.longestCpuSliceWallMs;
            longest = other.longest;
        }
        if (other.mostSystem.systemMs > mostSystem.systemMs)
            mostSystem = other.mostSystem;
    }

    /**
     * Every field as one line of text, for a child process to hand its own to
     * the parent's figures: fromText() reads it back whole.
     */
    std::string toText() const
    {
        char text[256];
        std::snprintf(text, sizeof text, "%.3f %.3f %ld %.3f %.3f %ld %.3f %ld %ld %.3f %u %.3f", longestCpuMs,
            longest.systemMs, longest.pageFaults, longest.sampledMs, mostSystem.systemMs, mostSystem.pageFaults,
            mostSystem.sampledMs, slicesOverAMillisecond, pageFaults, longestRunningMs, samplePeriodUs,
            longestCpuSliceWallMs);
        return text;
    }
    /** What toText() wrote; nothing where `text` does not begin with all of it. */
    static std::optional<SliceSystemTime> fromText(const char* text)
    {
        SliceSystemTime read;
        if (std::sscanf(text, "%lf %lf %ld %lf %lf %ld %lf %ld %ld %lf %u %lf", &read.longestCpuMs, &read.longest.systemMs,
                &read.longest.pageFaults, &read.longest.sampledMs, &read.mostSystem.systemMs, &read.mostSystem.pageFaults,
                &read.mostSystem.sampledMs, &read.slicesOverAMillisecond, &read.pageFaults, &read.longestRunningMs,
                &read.samplePeriodUs, &read.longestCpuSliceWallMs)
            != 12)
            return std::nullopt;
        return read;
    }

    /** Of the slice with the most CPU time, what no sample saw: see unsampledMs. */
    double longestUnsampledMs() const { return unsampledMs(longestCpuMs, longest, samplePeriodUs); }

    /**
     * Sets the benchmark's counters: the longest slice's wall time, system
     * time and page faults, and the most in any slice.
     */
    void report(benchmark::State& state) const
    {
        state.counters["longestCpuSliceWallMs"] = longestCpuSliceWallMs;
        state.counters["longestSliceSystemMs"] = longest.systemMs;
        state.counters["longestSlicePageFaults"] = double(longest.pageFaults);
        state.counters["mostSliceSystemMs"] = mostSystem.systemMs;
        state.counters["mostSystemSlicePageFaults"] = double(mostSystem.pageFaults);
        state.counters["slicesOver1MsSystem"] = double(slicesOverAMillisecond);
        state.counters["slicePageFaults"] = double(pageFaults);
        state.counters["systemSampleUs"] = samplePeriodUs; // 0: the kernel's account, at its 4 ms tick
        if (samplePeriodUs != 0) {
            state.counters["longestSliceUnsampledMs"] = longestUnsampledMs();
            state.counters["longestRunningSliceMs"] = longestRunningMs;
        }
    }
};

} // namespace vantor::bench
