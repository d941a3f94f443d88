#pragma once

// What a slice of work costs the thread that ran it: its CPU time, without
// the moments a busy machine preempts it.

#include <time.h>

namespace vantor::bench {

/** CPU time this thread has used so far, in milliseconds. */
inline double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace vantor::bench
