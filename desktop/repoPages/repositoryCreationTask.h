#pragma once

#include "desktop/repoPages/gitRepoInitializer.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class cancellation_signal;
}

namespace vantor::desktop {

/**
 * How long a creation may take. It makes a few small files and one commit; what
 * can hold it longer is a hook of the user's (a global core.hooksPath) or a
 * signing program waiting for a passphrase, and neither may hold it for ever.
 */
inline constexpr std::chrono::milliseconds defaultCreationTimeLimit { 120000 };

/**
 * One running creation of the new-repository page: GitRepoInitializer::run
 * with every git command started through the git process layer (its cleaned
 * environment, no prompts), git's last error line kept for the message, and a
 * cancel and a time limit that stop git. A folder the creation made is then
 * removed again (GitRepoInitializer::run), so a retry finds it free.
 *
 * Threads: the creation runs on a strand over the worker executor; `finished`
 * runs once on the UI executor. cancel() may be called from any thread, also
 * after the end (it then does nothing). The task keeps itself alive until the
 * creation has ended.
 */
class RepositoryCreationTask : public std::enable_shared_from_this<RepositoryCreationTask> {
public:
    /**
     * `created`, or else `reason`: git's last error line without its
     * "fatal: " prefix (the step that failed when git said nothing), what in
     * the folder would have held git, "cancelled", the time limit that ran
     * out, or why git could not start.
     */
    using Finished = std::function<void(bool created, std::string reason)>;

    static std::shared_ptr<RepositoryCreationTask> start(InitArgs args, const boost::asio::any_io_executor& workerExecutor,
                                                         const boost::asio::any_io_executor& uiExecutor,
                                                         std::chrono::milliseconds timeLimit, Finished finished);

    /** Stops git (its whole process group) and ends the creation as failed. */
    void cancel();

    RepositoryCreationTask(const boost::asio::any_io_executor& workerExecutor, const boost::asio::any_io_executor& uiExecutor,
                           std::chrono::milliseconds timeLimit, Finished finished);

private:
    enum class StopReason { none, cancelled, timedOut };

    void launch(InitArgs args);
    void stop(StopReason reason);
    void finish(std::exception_ptr exception, std::expected<void, InitFailure> created);
    std::string reasonFor(std::exception_ptr exception, const std::expected<void, InitFailure>& created) const;

    boost::asio::strand<boost::asio::any_io_executor> m_strand;
    boost::asio::any_io_executor m_uiExecutor;
    std::chrono::milliseconds m_timeLimit;
    Finished m_finished;
    std::shared_ptr<boost::asio::cancellation_signal> m_cancelSignal;

    // Used on the strand only: git's lines arrive there, and so do the
    // deadline, the cancel and the end.
    boost::asio::steady_timer m_deadline;
    StopReason m_stopReason = StopReason::none;
    bool m_ended = false;
    std::string m_errorLine;
};

} // namespace vantor::desktop
