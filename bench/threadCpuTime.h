#pragma once

// What a slice of work costs the thread that ran it: its CPU time, without
// the moments a busy machine preempts it.

#include <sys/resource.h>
#include <time.h>

namespace vantor::bench {

/** CPU time this thread has used so far, in milliseconds. */
inline double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/** What this thread has cost the system so far: its system time and its page faults. */
struct ThreadUsage {
    double systemMs = 0;
    long pageFaults = 0;
};

inline ThreadUsage threadUsage()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return { double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3, usage.ru_minflt + usage.ru_majflt };
}

} // namespace vantor::bench
