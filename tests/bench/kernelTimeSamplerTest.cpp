// The sampled kernel time tells a thread that lives in system calls from one
// that only computes, where a tick-based account reads either as all or none.
// Its samples also count the thread's CPU time, so that time charged to it
// with no sample can be told apart.

#include "bench/kernelTimeSampler.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <string>
#include <time.h>

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/** Spends about `ms` of this thread's CPU time, in the kernel when asked: pages mapped, written and unmapped. */
void spend(double ms, bool inTheKernel)
{
    const double end = threadCpuMs() + ms;
    volatile double sum = 0;
    while (threadCpuMs() < end) {
        if (inTheKernel) {
            constexpr std::size_t bytes = 1 << 20;
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ASSERT_NE(pages, MAP_FAILED);
            for (std::size_t i = 0; i < bytes; i += 4096)
                static_cast<volatile char*>(pages)[i] = 1;
            munmap(pages, bytes);
        } else {
            for (int i = 0; i < 10000; ++i)
                sum = sum + i * 0.5;
        }
    }
}

} // namespace

TEST(KernelTimeSampler, TellsTimeInTheKernelFromTimeComputing)
{
    vantor::bench::KernelTimeSampler sampler(100);
    if (!sampler.isSampling())
        GTEST_SKIP() << "the kernel lets no thread sample itself here (perf_event_paranoid)";
    EXPECT_EQ(sampler.periodUs(), 100u);

    const double before = sampler.kernelMs();
    const double sampledBefore = sampler.sampledMs();
    const double cpuBefore = threadCpuMs();
    spend(100, false);
    const double computing = sampler.kernelMs() - before;
    spend(100, true);
    const double inTheKernel = sampler.kernelMs() - before - computing;
    const double cpu = threadCpuMs() - cpuBefore;
    const double sampled = sampler.sampledMs() - sampledBefore;

    RecordProperty("computingMs", std::to_string(computing));
    RecordProperty("inTheKernelMs", std::to_string(inTheKernel));
    EXPECT_LT(computing, 10);   // the odd sample on a timer interrupt
    EXPECT_GT(inTheKernel, 40); // page faults and unmapping: most of it
    // Every period of CPU time is a sample, whether in the kernel or not. A
    // virtual CPU held by its host takes a little from the samples; time the
    // host gives to others adds a few, since the sampling timer runs on the
    // wall clock while the thread runs and its CPU clock leaves that out.
    RecordProperty("sampledMs", std::to_string(sampled));
    EXPECT_GT(sampled, 0.8 * cpu);
    EXPECT_LT(sampled, 1.2 * cpu);
    EXPECT_EQ(sampler.lostSamples(), 0u);
}

TEST(KernelTimeSampler, TakesNoSampleWhilePaused)
{
    vantor::bench::KernelTimeSampler sampler(100);
    if (!sampler.isSampling())
        GTEST_SKIP() << "the kernel lets no thread sample itself here (perf_event_paranoid)";
    double whilePaused = 0;
    {
        const auto paused = sampler.paused();
        const double before = sampler.sampledMs();
        spend(20, false);
        whilePaused = sampler.sampledMs() - before;
    }
    const double before = sampler.sampledMs();
    spend(20, false);
    EXPECT_EQ(whilePaused, 0);
    EXPECT_GT(sampler.sampledMs() - before, 10);
}

TEST(KernelTimeSampler, AZeroPeriodSamplesNothing)
{
    vantor::bench::KernelTimeSampler sampler(0);
    EXPECT_FALSE(sampler.isSampling());
    EXPECT_EQ(sampler.periodUs(), 0u);
    spend(5, true);
    EXPECT_EQ(sampler.kernelMs(), 0);
}
