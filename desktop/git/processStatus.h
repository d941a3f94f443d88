#pragma once

// What the kernel says of a process now, from /proc/<pid>/stat: enough to
// tell one that waits in the kernel where no signal reaches it (a file
// system that stopped answering) and the process group it belongs to.

#include <sys/types.h>

namespace vantor::desktop {

struct ProcessStatus {
    char state = 0;   // 'R', 'S', 'D', 'Z' …; 0 when there is no such process
    pid_t group = -1; // its process group

    /** Sleeps uninterruptibly in the kernel ("D"): a signal reaches it only once that wait ends. */
    bool waitsInKernel() const { return state == 'D'; }
};

/** What /proc/<pid>/stat says of process `pid` now. */
ProcessStatus processStatus(pid_t pid);

} // namespace vantor::desktop
