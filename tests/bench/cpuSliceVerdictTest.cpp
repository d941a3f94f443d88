// A goal of the UI thread's CPU time per slice judges a slice by that CPU
// time, all the thread's own work in it. The kernel-time samples can miss
// part of the thread's own page faults and TLB flushes as well as the host's
// hold on its virtual CPU: what they saw is printed beside the verdict, with
// the slice's wall time, and never passes a slice.

#include "bench/benchVerdict.h"
#include "bench/threadCpuTime.h"
#include "tests/bench/inABenchmark.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

/** The label cpuSliceVerdict gives `slices` held to `boundMs`. */
std::string verdictOf(const vantor::bench::SliceSystemTime& slices, double boundMs)
{
    std::string label;
    vantor::testing::runInABenchmark(
        [&](benchmark::State& state) { label = vantor::bench::cpuSliceVerdict(state, slices, boundMs, "slices <= 8 ms CPU"); });
    return label;
}

} // namespace

TEST(CpuSliceVerdict, JudgesASliceByItsCpuTimeWhateverTheSamplesSaw)
{
    struct Case {
        const char* what;
        double cpuMs;
        vantor::bench::ThreadUsage usage; // system time, page faults, sampled
        double wallMs;
        unsigned samplePeriodUs;
        bool met;
    };
    const Case cases[] = {
        // 3 ms of page faults of its own, 0.5 ms of which no sample saw: 8.0 ms sampled running.
        { "over the bound by its own page faults, which the samples missed in part", 8.5, { 3.0, 700, 7.75 }, 8.75, 250, false },
        { "over the bound, hardly sampled", 12.5, { 0.25, 0, 3.0 }, 30, 250, false },
        { "over the bound, unsampled", 8.25, { 0.5, 20, 0 }, 8.5, 0, false },
        { "within the bound, stretched by a busy machine", 7.5, { 0.25, 2, 7.25 }, 19.0, 250, true },
        { "at the bound", 8.0, { 0.25, 2, 8.0 }, 8.25, 250, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vantor::bench::SliceSystemTime slices;
        slices.samplePeriodUs = c.samplePeriodUs;
        slices.add(c.cpuMs, c.usage, c.wallMs);
        slices.add(1.0, { 0, 0, 1.0 }, 40); // a longer wait, but little work
        const std::string label = verdictOf(slices, 8);
        EXPECT_TRUE(label.starts_with(c.met ? "ok " : "MISSED ")) << label;
        char worst[64];
        std::snprintf(worst, sizeof worst, "worst slice %.2f ms CPU in %.2f ms wall", c.cpuMs, c.wallMs);
        EXPECT_NE(label.find(worst), std::string::npos) << label;
    }
}

TEST(CpuSliceVerdict, PrintsWhatTheSamplesMissedBesideTheVerdict)
{
    vantor::bench::SliceSystemTime slices;
    slices.samplePeriodUs = 250;
    slices.add(8.5, { 3.0, 700, 7.75 }, 8.75);
    EXPECT_NE(verdictOf(slices, 8).find("8.50 ms CPU in 8.75 ms wall, 0.50 ms of it unsampled"), std::string::npos)
        << verdictOf(slices, 8);
    slices.samplePeriodUs = 0;
    EXPECT_EQ(verdictOf(slices, 8).find("unsampled"), std::string::npos) << "unsampled figures have nothing to tell";
}
