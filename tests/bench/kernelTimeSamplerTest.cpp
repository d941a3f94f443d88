// The sampler behind the benchmarks' system-time counters, and the way a
// fresh process hands its counters to the parent's figures. How well the
// sampler tells kernel time from computing depends on the host: the
// benchmark program checks that itself (BM_KernelTimeSamplerSelfCheck) and
// says what it found; here is only what holds on any host.

#include "bench/freshProcessSlices.h"
#include "bench/kernelTimeSampler.h"
#include "bench/kernelTimeSelfCheck.h"
#include "bench/threadCpuTime.h"
#include "tests/bench/inABenchmark.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

/** The counters `system` sets on a benchmark. */
std::map<std::string, double> countersOf(const vantor::bench::SliceSystemTime& system)
{
    std::map<std::string, double> counters;
    vantor::testing::runInABenchmark([&](benchmark::State& state) {
        system.report(state);
        for (const auto& [name, counter] : state.counters)
            counters[name] = counter.value;
    });
    return counters;
}

/** Slices whose every field differs from the others and from zero. */
vantor::bench::SliceSystemTime everyFieldSet()
{
    vantor::bench::SliceSystemTime system;
    system.samplePeriodUs = 100; // sampled: the running figure differs from the CPU time
    system.add(7.25, { 0.5, 3, 7.0 }, 9.5);
    system.add(2.5, { 3.75, 12, 2.25 }, 3.25);
    system.add(1.5, { 1.25, 4, 1.0 }, 1.75);
    return system;
}

} // namespace

TEST(KernelTimeSampler, TakesNoSampleWhilePaused)
{
    vantor::bench::KernelTimeSampler sampler(100);
    if (!sampler.isSampling())
        GTEST_SKIP() << "the kernel lets no thread sample itself here (perf_event_paranoid)";
    double whilePaused = 0;
    {
        const auto paused = sampler.paused();
        const double before = sampler.sampledMs();
        vantor::bench::spendCpuTime(20, false);
        whilePaused = sampler.sampledMs() - before;
    }
    EXPECT_EQ(whilePaused, 0);
    // Sampling again: whatever the host gives, the next periods of CPU time are sampled.
    const double before = sampler.sampledMs();
    for (int ms = 0; ms < 10'000 && sampler.sampledMs() == before; ++ms)
        vantor::bench::spendCpuTime(1, false);
    EXPECT_GT(sampler.sampledMs(), before) << "no sample after the pause ended";
}

TEST(KernelTimeSampler, AZeroPeriodSamplesNothing)
{
    vantor::bench::KernelTimeSampler sampler(0);
    EXPECT_FALSE(sampler.isSampling());
    EXPECT_EQ(sampler.periodUs(), 0u);
    vantor::bench::spendCpuTime(5, true);
    EXPECT_EQ(sampler.kernelMs(), 0);
}

TEST(SliceSystemTime, AddsEachSliceToItsCounts)
{
    const vantor::bench::SliceSystemTime system = everyFieldSet();
    EXPECT_EQ(system.longestCpuMs, 7.25);
    EXPECT_EQ(system.longestCpuSliceWallMs, 9.5);
    EXPECT_EQ(system.longest.systemMs, 0.5);
    EXPECT_EQ(system.mostSystem.systemMs, 3.75);
    EXPECT_EQ(system.mostSystem.pageFaults, 12);
    EXPECT_EQ(system.slicesOverAMillisecond, 2);
    EXPECT_EQ(system.pageFaults, 19);
}

// A fresh process's child measures its own slices and hands them over as a
// line of text: every counter the parent reports from them is the child's.
// The count of slices over a millisecond of system time once read 0 beside
// a slice of 3.75 ms, since the line left it out.
TEST(FreshProcessSlices, TheParentReportsEveryCounterTheChildMeasured)
{
    const vantor::bench::FreshProcessSlices child { 6.5, 9.75, everyFieldSet() };
    const std::string output = "some line the client printed\n" + child.toLine();
    const auto read = vantor::bench::FreshProcessSlices::fromOutput(output);
    ASSERT_TRUE(read.has_value()) << output;
    EXPECT_EQ(read->firstRowsCpuMs, 6.5);
    EXPECT_EQ(read->longestWallMs, 9.75);

    vantor::bench::SliceSystemTime parent;
    parent.add(read->system);
    const auto childCounters = countersOf(child.system);
    EXPECT_EQ(countersOf(parent), childCounters);
    EXPECT_EQ(childCounters.at("slicesOver1MsSystem"), 2);
    EXPECT_EQ(childCounters.at("slicePageFaults"), 19);
    EXPECT_EQ(parent.longestCpuMs, 7.25);
    EXPECT_EQ(parent.longestCpuSliceWallMs, 9.5);
    EXPECT_EQ(parent.longest.sampledMs, 7.0);
    EXPECT_EQ(parent.mostSystem.sampledMs, 2.25);
}

// Sampled, a slice is also measured, as a diagnosis, by the CPU time its
// samples saw the thread run: of a slice charged 12.5 ms the samples saw 3,
// and the longest running slice is another, of 6 ms. The child hands that
// figure to the parent too.
TEST(SliceSystemTime, KeepsTheLongestSliceTheSamplesSawRunningBesideItsCpuTime)
{
    vantor::bench::SliceSystemTime child;
    child.samplePeriodUs = 250;
    child.add(12.5, { 0.25, 0, 3.0 }, 30);
    child.add(6.0, { 0.5, 0, 5.9 }, 6.5);
    child.add(1.0, { 0, 0, 0.5 }, 1.5);
    EXPECT_EQ(child.longestCpuMs, 12.5);
    EXPECT_DOUBLE_EQ(child.longestUnsampledMs(), 9.25);
    EXPECT_DOUBLE_EQ(child.longestRunningMs, 6.0);

    const auto read = vantor::bench::FreshProcessSlices::fromOutput(vantor::bench::FreshProcessSlices { 3, 13, child }.toLine());
    ASSERT_TRUE(read.has_value());
    vantor::bench::SliceSystemTime parent;
    parent.add(read->system);
    EXPECT_DOUBLE_EQ(parent.longestRunningMs, 6.0);
    EXPECT_DOUBLE_EQ(parent.longestUnsampledMs(), 9.25);
    EXPECT_EQ(countersOf(parent).at("longestRunningSliceMs"), 6.0);

    vantor::bench::SliceSystemTime unsampled;
    unsampled.samplePeriodUs = 0;
    unsampled.add(12.5, { 0.25, 0, 0 }, 13);
    EXPECT_EQ(unsampled.longestRunningMs, 12.5) << "without samples, every slice is the client's";
}

TEST(FreshProcessSlices, OutputWithoutAWholeLineReadsAsNone)
{
    const std::string whole = vantor::bench::FreshProcessSlices { 1, 2, everyFieldSet() }.toLine();
    for (const std::string& output : { std::string(), std::string("the table never showed real rows\n"),
             whole.substr(0, whole.size() / 2), std::string("slices: 1 2 x\n") }) {
        SCOPED_TRACE(output);
        EXPECT_FALSE(vantor::bench::FreshProcessSlices::fromOutput(output).has_value());
    }
}
