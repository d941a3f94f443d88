#pragma once

// What a PathCheckExecutor, its channels and the reaper's reports of its
// checks share; every field is guarded by State::mutex unless it says
// otherwise. Private to the two classes.

#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vantor {

/** One run of the check program. */
struct PathCheckExecutor::Check {
    std::shared_ptr<ChannelState> channel;
    std::uint64_t generation = 0; // the channel's `asked` when it was asked
    std::string fileSystem;       // the device of the file system its path reaches (Mount::device): where it is held, if it is
    pid_t pid = -1;               // once started
    bool ended = false;           // the child has exited (or never started)
    bool abandoned = false;       // killed once its asker moved on; held until it ends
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
    std::map<std::string, std::size_t> heldChecks; // by file system: abandoned and not ended
    std::size_t waitingChannels = 0; // channels with `settled != asked`
    std::vector<std::shared_ptr<Check>> unfinished; // started and not ended: the destructor kills them
    bool stopping = false;

    /** Starts the check; an answer that it cannot start goes to its channel. */
    void start(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, std::vector<std::string> arguments);
    /** Locked: lets go of the channel's running check. Returns the pid to kill, or -1. */
    pid_t abandon(ChannelState& channel);
    /** Locked: posts the answer for `generation` unless the channel has moved on or the executor stops. */
    void post(const std::shared_ptr<State>& self, const std::shared_ptr<ChannelState>& channel, std::uint64_t generation,
              std::expected<std::string, std::string> result);
    /** Locked: the checks held on `fileSystem` (a device; empty for checks asked without a place). */
    std::size_t heldOn(const std::string& fileSystem) const;
    /** Locked: the channel's request is answered or dropped. */
    void settle(ChannelState& channel, std::uint64_t generation);

private:
    /** On the reaper's thread: the check's child has ended. */
    void finish(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, int waitStatus, std::string output);
};

/** Kills what State::abandon let go of; call outside the lock. */
void killCheck(pid_t pid);

} // namespace vantor
