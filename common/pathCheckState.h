#pragma once

// What a PathCheckExecutor, its channels, its watcher thread and the reaper's
// reports of its checks share; every field is guarded by State::mutex unless
// it says otherwise. Private to the two classes.

#include "common/mountPoints.h"
#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"
#include "common/uniqueFd.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vantor {

/** One run of the check program. */
struct PathCheckExecutor::Check {
    std::shared_ptr<ChannelState> channel;
    std::uint64_t generation = 0; // the channel's `asked` when it was asked
    // The file system it is counted on (a device, as Mount::device): the one its place reaches
    // as written, until it says which one it has reached; from then on the last one it said.
    std::string fileSystem;
    bool counted = false; // on `fileSystem`, until it ends or is known to wait on none
    // While it runs and its asker waits: our end of the socket that is its standard error, where
    // it says which file system it has reached, and its standard input, where it is told to go on.
    UniqueFd line;
    std::string said;    // what came on the line and is no whole record yet
    UniqueFd output;     // the read end of its standard output, while it runs and its asker waits
    std::string printed; // what came there so far
    pid_t pid = -1;      // once started
    bool ended = false;  // the child has exited (or never started)
    // Killed: its asker moved on, and it stays counted until it ends, which a hung share may put
    // off for ever; or it reached a file system that holds as many checks as may wait there, and
    // it waited for its go-ahead on none.
    bool abandoned = false;

    /** Closes our ends of its line and output: nothing it says is heard any more. */
    void stopHearing()
    {
        line.reset();
        output.reset();
        said.clear();
        printed.clear();
    }
};

struct PathCheckExecutor::ChannelState {
    boost::asio::any_io_executor answerExecutor;
    PathCheckChannel::Answer answer; // the newest request's; touched on the answer executor's thread only
    std::shared_ptr<Check> running;  // the newest request's check until it ends
    std::uint64_t asked = 0;         // raised by every request and every cancel
    std::uint64_t settled = 0;       // `asked` when last answered or cancelled
    bool closed = false;             // the channel is gone
};

struct PathCheckExecutor::State {
    mutable std::mutex mutex;
    std::filesystem::path program;
    std::size_t maxHeldChecks = 0;
    std::map<std::string, std::size_t> waitingChecks; // by file system: started and not ended
    std::size_t waitingChannels = 0; // channels with `settled != asked`
    std::vector<std::shared_ptr<Check>> unfinished; // started and not ended: the destructor kills them
    bool stopping = false;
    UniqueFd wake;       // an eventfd that wakes the watcher; set before it starts, then only read
    std::thread watcher; // started and joined by the executor

    /** Starts the check; an answer that it cannot start goes to its channel. */
    void start(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, std::vector<std::string> arguments);
    /** Locked: lets go of the channel's running check. Returns it for letGo, or null. */
    std::shared_ptr<Check> abandon(ChannelState& channel);
    /**
     * Outside the lock: kills a check abandon let go of and closes our ends of its pipes. It
     * stays counted where it said it had got: paced, it took no step on a file system it was
     * not counted on yet, and a share the kernel holds it in keeps it until the share answers.
     */
    void letGo(const std::shared_ptr<Check>& check);
    /** The watcher thread: hears what running checks say, counts each on the file system it reaches, paces it. */
    void watch(const std::shared_ptr<State>& self);
    /** Any thread: the watcher looks at the running checks again. */
    void wakeWatcher() const;
    /** Locked: posts the answer for `generation` unless the channel has moved on or the executor stops. */
    void post(const std::shared_ptr<State>& self, const std::shared_ptr<ChannelState>& channel, std::uint64_t generation,
              std::expected<std::string, std::string> result);
    /** Locked: the checks that wait on `fileSystem` (empty for checks asked without a place). */
    std::size_t waitingOn(const std::string& fileSystem) const;
    /** Locked: counts `check` on `fileSystem` from now on. */
    void countOn(Check& check, const std::string& fileSystem);
    /** Locked: `check` waits on no file system any more. */
    void uncount(Check& check);
    /** Locked: the channel's request is answered or dropped. */
    void settle(ChannelState& channel, std::uint64_t generation);

private:
    /** Locked, on the watcher: reads what `check` said and printed; its pid when it is to be killed, else -1. */
    pid_t hear(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check);
    /** Locked: answers `check`'s asker that `fileSystem` holds as many checks as may wait there, and drops the check. */
    void refuse(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, const std::string& fileSystem);
    /** On the reaper's thread: the check's child has ended. */
    void finish(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, int waitStatus);
};

/** Kills a check's process group; call outside the lock. */
void killCheck(pid_t pid);

} // namespace vantor
