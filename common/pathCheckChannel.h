#pragma once

#include "common/pathCheckExecutor.h"

#include <boost/asio/any_io_executor.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantor {

/**
 * One asker's line to a PathCheckExecutor: the open page's check of the typed
 * path, say. Only the newest request counts: asking again, cancelling or
 * destroying the channel kills the check still running for an older request,
 * and drops its answer.
 *
 * The answer runs on `answerExecutor` (the UI executor), and only while the
 * channel lives, so it may capture the object that owns the channel. Ask,
 * cancel and destroy on the thread the answers run on.
 */
class PathCheckChannel {
public:
    /** What the check program printed when it exited with 0; otherwise why there is no answer, in words. */
    using Answer = std::function<void(std::expected<std::string, std::string>)>;

    PathCheckChannel(PathCheckExecutor& executor, boost::asio::any_io_executor answerExecutor);
    ~PathCheckChannel();

    PathCheckChannel(const PathCheckChannel&) = delete;
    PathCheckChannel& operator=(const PathCheckChannel&) = delete;

    /**
     * Runs the executor's check program with `arguments` in a child process,
     * then `answer` on the answer executor. `place` is the path the check is
     * to reach: its file system, as written, is the one whose waiting checks
     * bound it until the program says which one it has reached. Checks asked
     * without one are bounded together until then.
     */
    void ask(const std::filesystem::path& place, std::vector<std::string> arguments, Answer answer);
    void ask(std::vector<std::string> arguments, Answer answer) { ask({}, std::move(arguments), std::move(answer)); }

    /** Drops the answer still to come and kills its check. */
    void cancel();

    /** Whether an answer is still to come: asked, and neither answered nor cancelled since. */
    bool isWaiting() const;

private:
    std::shared_ptr<PathCheckExecutor::State> m_executor;
    std::shared_ptr<PathCheckExecutor::ChannelState> m_channel;
};

} // namespace vantor
