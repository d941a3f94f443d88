#pragma once

// What a PathCheckExecutor's threads and its channels share; every field is
// guarded by State::mutex. Private to the two classes.

#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace vantor {

struct PathCheckExecutor::ChannelState {
    boost::asio::any_io_executor answerExecutor;
    PathCheckExecutor::Request request; // asked and not yet taken by a thread; empty when none
    std::uint64_t asked = 0;           // raised by every request and every cancel
    std::uint64_t settled = 0;         // `asked` when last answered or cancelled
    bool queued = false;               // in State::waiting
    bool closed = false;               // the channel is gone
};

struct PathCheckExecutor::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<ChannelState>> waiting; // channels with a request, oldest first
    std::vector<bool> busy;                            // per thread: running a check
    bool stopping = false;
};

} // namespace vantor
