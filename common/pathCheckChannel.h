#pragma once

#include "common/pathCheckExecutor.h"

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace vantor {

/**
 * One asker's line to a PathCheckExecutor: the open page's check of the typed
 * path, say. Only the newest request counts. A request asked while an older
 * one still waits for a thread takes its place; the answer of a check that
 * was running when a newer one was asked, or when the channel was cancelled
 * or destroyed, is dropped.
 *
 * The check runs on a thread of the executor and must own what it reads
 * (capture by value). The answer runs on `answerExecutor` (the UI executor),
 * and only while the channel lives, so it may capture the object that owns
 * the channel. Ask, cancel and destroy on the thread the answers run on.
 */
class PathCheckChannel {
public:
    PathCheckChannel(PathCheckExecutor& executor, boost::asio::any_io_executor answerExecutor);
    ~PathCheckChannel();

    PathCheckChannel(const PathCheckChannel&) = delete;
    PathCheckChannel& operator=(const PathCheckChannel&) = delete;

    /** Runs `check()` on a check thread, then `answer(result)` on the answer executor, unless dropped. */
    template<typename Check, typename Answer>
    void ask(Check check, Answer answer)
    {
        submit([check = std::move(check), answer = std::move(answer)]() mutable -> std::function<void()> {
            return [result = check(), answer = std::move(answer)]() mutable { answer(std::move(result)); };
        });
    }

    /** Drops the request still waiting and the answer still to come. */
    void cancel();

    /** Whether an answer is still to come: asked, and neither answered nor cancelled since. */
    bool isWaiting() const;

private:
    void submit(PathCheckExecutor::Request request);

    std::shared_ptr<PathCheckExecutor::State> m_executor;
    std::shared_ptr<PathCheckExecutor::ChannelState> m_channel;
};

} // namespace vantor
