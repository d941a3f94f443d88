#pragma once

// Whether this host lets KernelTimeSampler tell a thread's time in the kernel
// from its time computing: the figures that rely on it are worth what this
// check finds. How well it does depends on the host (a busy one gives the
// thread's virtual CPU to others and moves page faults about), so the check
// says what it found beside the figures instead of failing a test.

#include "bench/kernelTimeSampler.h"
#include "bench/threadCpuTime.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace vantor::bench {

/** Spends about `ms` of this thread's CPU time, in the kernel when asked: pages mapped, written and unmapped. */
inline void spendCpuTime(double ms, bool inTheKernel)
{
    const double end = threadCpuMilliseconds() + ms;
    volatile double sum = 0;
    while (threadCpuMilliseconds() < end) {
        if (inTheKernel) {
            constexpr std::size_t bytes = 1 << 20;
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED)
                continue;
            for (std::size_t i = 0; i < bytes; i += 4096)
                static_cast<volatile char*>(pages)[i] = 1;
            munmap(pages, bytes);
        } else {
            for (int i = 0; i < 10000; ++i)
                sum = sum + i * 0.5;
        }
    }
}

struct KernelTimeSelfCheck {
    double computingKernelMs = 0; // sampled in the kernel while only computing: the odd timer interrupt
    double inTheKernelMs = 0;     // sampled in the kernel while mapping pages: most of it
    double cpuMs = 0;             // the thread's CPU time over both
    double sampledMs = 0;         // that CPU time as the samples count it
    unsigned long long lostSamples = 0;

    /** Less than a tenth of computing read as kernel time, over two fifths of the mapping, and every period sampled. */
    bool tellsKernelFromComputing() const
    {
        return computingKernelMs < 10 && inTheKernelMs > 40 && sampledMs > 0.8 * cpuMs && sampledMs < 1.2 * cpuMs
            && lostSamples == 0;
    }

    std::string describe() const
    {
        char text[200];
        std::snprintf(text, sizeof text,
            "kernel sampling: %.1f ms in the kernel of 100 ms computing, %.1f of 100 ms mapping pages; %.1f of %.1f ms CPU sampled, %llu lost",
            computingKernelMs, inTheKernelMs, sampledMs, cpuMs, lostSamples);
        return text;
    }
};

/** Spends 100 ms computing, then 100 ms mapping pages, under `sampler`, and tells what it read. */
inline KernelTimeSelfCheck checkKernelTimeSampling(KernelTimeSampler& sampler)
{
    KernelTimeSelfCheck check;
    const double before = sampler.kernelMs();
    const double sampledBefore = sampler.sampledMs();
    const double cpuBefore = threadCpuMilliseconds();
    spendCpuTime(100, false);
    check.computingKernelMs = sampler.kernelMs() - before;
    spendCpuTime(100, true);
    check.inTheKernelMs = sampler.kernelMs() - before - check.computingKernelMs;
    check.cpuMs = threadCpuMilliseconds() - cpuBefore;
    check.sampledMs = sampler.sampledMs() - sampledBefore;
    check.lostSamples = sampler.lostSamples();
    return check;
}

} // namespace vantor::bench
