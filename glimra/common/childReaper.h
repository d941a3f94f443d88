#pragma once

// The program's one thread for child processes that nobody waits for in
// place: programs started detached (a terminal, a file manager), file choosers
// whose answer arrives later, and children whose owner let go before they
// exited. It watches every adopted child at once (a pidfd each, and the read
// end of its output when that is captured) and never blocks on any one of
// them, so a program that runs for hours delays no other child's reaping, and
// no caller's thread ever sits in waitpid.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimra {

class ChildReaper {
public:
    /** What became of an adopted child. */
    struct Outcome {
        int waitStatus = -1; // as waitpid gives it; -1 when the child could not be reaped
        std::string output;  // what it wrote to the captured pipe (empty without one): all, or all by the grace
    };
    using OnExit = std::function<void(Outcome)>;

    /**
     * Any thread: takes over `pid`, a child of ours that nothing else waits
     * for. `output` is the read end of a pipe holding the child's stdout, or
     * -1; the reaper owns and closes it, and reads it to its end. Once the
     * child has exited and its output has ended, `onExit` (may be empty) runs
     * on the reaper's thread: keep it short, the other children wait for it.
     * When something the child started keeps the output open after the child
     * has exited, `onExit` runs after a short grace with what came so far; the
     * rest is read and dropped. The child stays unreaped, its group still
     * signallable, until the output ends or `deadline` (when given) passes; at
     * the deadline whatever is left of the group is killed and the output let go.
     */
    static void adopt(pid_t pid, int output = -1, OnExit onExit = {},
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    /**
     * Any thread: takes over `pid`, a child of ours that leads a process
     * group of its own, which was asked to end (SIGTERM). At `killAt`
     * whatever is left of the group is killed (SIGKILL), whether or not the
     * child has exited by then: what it started may outlive it. The child is
     * reaped only after that, so that until the kill its group id cannot
     * pass to a process started meanwhile; one the kill does not end at once
     * (held in the kernel) is reaped when it exits. `heldOutput` are the read
     * ends of the pipes the group writes to: the reaper owns them, reads and
     * drops what comes, and closes them at the kill, so that nothing of the
     * group dies of writing to a closed pipe before its grace has passed.
     */
    static void killGroupAt(pid_t pid, std::chrono::steady_clock::time_point killAt, std::vector<int> heldOutput = {});

    /**
     * Blocks until every group handed to killGroupAt has been killed, each at
     * its time; at once when none waits. The program calls it as it exits:
     * nothing would kill them after.
     */
    static void awaitGroupKills();

    /**
     * Any thread: sends `signal` to the process group led by `pid` (a child
     * started in a session of its own, then adopted) unless the child has
     * been reaped, which waits until its captured output has ended, after it
     * was reported. Until then its pid and group id stay reserved, so the
     * signal never reaches a process that merely reused the number. A SIGKILL
     * after the child has exited also lets go of its output, and a SIGKILL
     * is the kill a group handed to killGroupAt waits for. True when the
     * signal was sent.
     */
    static bool signalGroup(pid_t pid, int signal);
};

} // namespace glimra
