#pragma once

// What a PathCheckExecutor, its channels and the reaper's reports of its
// checks share; every field is guarded by State::mutex unless it says
// otherwise. Private to the two classes.

#include "common/mountPoints.h"
#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"
#include "common/uniqueFd.h"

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
    std::string place;            // the path it is to reach, as asked; empty for none
    // The file system it waits on (a device, as Mount::device): the one its place is to reach,
    // and once it is let go the one it had reached by then.
    std::string fileSystem;
    UniqueFd progress;            // the read end of its standard error, where it says which mount it has reached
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
    std::map<std::string, std::size_t> waitingChecks; // by file system: started and not ended
    // Places whose text leads onto another file system than the mount table tells, a link's name
    // say, as a check let go there showed: the file system each leads to. Kept while checks wait there.
    std::map<std::filesystem::path, std::string> leadsTo;
    std::size_t waitingChannels = 0; // channels with `settled != asked`
    std::vector<std::shared_ptr<Check>> unfinished; // started and not ended: the destructor kills them
    bool stopping = false;

    /** Starts the check; an answer that it cannot start goes to its channel. */
    void start(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, std::vector<std::string> arguments);
    /** Locked: lets go of the channel's running check. Returns it for letGo, or null. */
    std::shared_ptr<Check> abandon(ChannelState& channel);
    /**
     * Outside the lock: kills a check abandon let go of, and counts it on the file system it
     * waits on, if it waits: the last one it said it reached before the kill. A share the
     * kernel holds it in keeps it there until the share answers.
     */
    void letGo(const std::shared_ptr<Check>& check);
    /** Locked: the file system a check of `place` (normal and absolute; empty for none) is to reach. */
    std::string fileSystemOf(const std::filesystem::path& place, const std::vector<Mount>& mounts) const;
    /** Locked: posts the answer for `generation` unless the channel has moved on or the executor stops. */
    void post(const std::shared_ptr<State>& self, const std::shared_ptr<ChannelState>& channel, std::uint64_t generation,
              std::expected<std::string, std::string> result);
    /** Locked: the checks that wait on `fileSystem` (empty for checks asked without a place). */
    std::size_t waitingOn(const std::string& fileSystem) const;
    /** Locked: the channel's request is answered or dropped. */
    void settle(ChannelState& channel, std::uint64_t generation);

private:
    /** Locked: one check less waits on `fileSystem`. */
    void endWait(const std::string& fileSystem);
    /** On the reaper's thread: the check's child has ended. */
    void finish(const std::shared_ptr<State>& self, const std::shared_ptr<Check>& check, int waitStatus, std::string output);
};

/** Kills a check's process group; call outside the lock. */
void killCheck(pid_t pid);

} // namespace vantor
