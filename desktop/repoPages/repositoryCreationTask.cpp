/*
 * Runs one repository creation on a strand and reports its end on the UI executor. start() posts
 * launch() to the strand; launch() arms the deadline and spawns the initializer's coroutine with a
 * runner that sends its git commands through the process layer. cancel() and the deadline both end
 * in stop(), which keeps the first reason and emits the cancellation signal. finish() then turns
 * the outcome, the stop reason and git's last error line into one result. The mutable fields need
 * no lock, because the handlers that touch them all run on the strand.
 */
#include "desktop/repoPages/repositoryCreationTask.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

namespace vantor::desktop {

namespace {

// Whole seconds are told as seconds and anything else in milliseconds, so nothing is rounded away:
// 120000 gives "120 s", 1500 gives "1500 ms".
std::string durationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

} // namespace

std::shared_ptr<RepositoryCreationTask> RepositoryCreationTask::start(InitArgs args, const boost::asio::any_io_executor& workerExecutor,
                                                                      const boost::asio::any_io_executor& uiExecutor,
                                                                      std::chrono::milliseconds timeLimit, Finished finished)
{
    auto task = std::make_shared<RepositoryCreationTask>(workerExecutor, uiExecutor, timeLimit, std::move(finished));
    // The constructor cannot use shared_from_this(), so the work starts here. Posting it also
    // means that a cancel() right after start() queues behind launch() and finds the signal's slot
    // already connected.
    boost::asio::post(task->m_strand, [task, args = std::move(args)]() mutable { task->launch(std::move(args)); });
    return task;
}

RepositoryCreationTask::RepositoryCreationTask(const boost::asio::any_io_executor& workerExecutor,
                                               const boost::asio::any_io_executor& uiExecutor,
                                               std::chrono::milliseconds timeLimit, Finished finished)
    : m_strand(boost::asio::make_strand(workerExecutor))
    , m_uiExecutor(uiExecutor)
    , m_timeLimit(timeLimit)
    , m_finished(std::move(finished))
    , m_cancelSignal(std::make_shared<boost::asio::cancellation_signal>())
    , m_deadline(m_strand)
{
}

void RepositoryCreationTask::launch(InitArgs args)
{
    // The runner, the deadline and the completion hold the task until the creation has ended.
    NewRepoCommandRunner runner = [self = shared_from_this(), git = args.gitExecutable](std::vector<std::string> arguments) {
        // git hands its lines over on the strand the creation runs on.
        auto onLine = [self](std::string line) {
            // A later error line replaces an earlier one, also across several git commands of the
            // same creation.
            if (isGitErrorLine(line))
                self->m_errorLine = stripGitErrorPrefix(line);
        };
        return spawnGitProcess(git, std::move(arguments), nullptr, std::move(onLine), {}, {});
    };
    m_deadline.expires_after(m_timeLimit);
    m_deadline.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        // finish() cancels the timer, which ends the wait with an error; only a real expiry may
        // stop the creation.
        if (!error)
            self->stop(StopReason::timedOut);
    });
    auto completion = [self = shared_from_this()](std::exception_ptr exception, std::expected<void, InitFailure> created) {
        self->finish(exception, std::move(created));
    };
    // The completion is bound to the strand as well, so finish() cannot run at the same time as a
    // line handler or stop().
    boost::asio::co_spawn(m_strand, GitRepoInitializer::run(std::move(args), std::move(runner)),
                          boost::asio::bind_cancellation_slot(m_cancelSignal->slot(),
                                                              boost::asio::bind_executor(m_strand, std::move(completion))));
}

void RepositoryCreationTask::cancel()
{
    boost::asio::post(m_strand, [self = shared_from_this()] { self->stop(StopReason::cancelled); });
}

void RepositoryCreationTask::stop(StopReason reason)
{
    // Once ended, the signal has no creation to reach; a second stop changes nothing.
    if (m_ended || m_stopReason != StopReason::none)
        return;
    // Stored before the signal goes out, so finish() finds the reason however soon the creation
    // ends.
    m_stopReason = reason;
    // The process layer ends git's process group (SIGTERM, then SIGKILL) and the
    // initializer removes the folder it was making.
    m_cancelSignal->emit(boost::asio::cancellation_type::terminal);
}

void RepositoryCreationTask::finish(std::exception_ptr exception, std::expected<void, InitFailure> created)
{
    // An expiry or a cancel already queued on the strand now returns early in stop().
    m_ended = true;
    m_deadline.cancel();
    // A creation that completes although a stop was asked for still counts as a success; the stop
    // reason matters only on failure.
    const bool succeeded = !exception && created;
    std::string reason = succeeded ? std::string() : reasonFor(exception, created);
    // The callback is copied into the posted call, which therefore does not need the task to be
    // alive.
    boost::asio::post(m_uiExecutor, [finished = m_finished, succeeded, reason = std::move(reason)]() mutable {
        if (finished)
            finished(succeeded, std::move(reason));
    });
}

std::string RepositoryCreationTask::reasonFor(std::exception_ptr exception, const std::expected<void, InitFailure>& created) const
{
    // The stop reasons come first: a stopped git also ends in an exception or a failure of its
    // own, which would hide the real cause.
    if (m_stopReason == StopReason::cancelled)
        return "cancelled";
    if (m_stopReason == StopReason::timedOut)
        return "git did not finish within " + durationText(m_timeLimit);
    // This has to precede any use of `created`: with an exception it holds only a default value,
    // and error() may not be read from that.
    if (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception& error) {
            return std::string("git could not be run: ") + error.what();
        } catch (...) {
            return "git could not be run";
        }
    }
    if (created.error().gitFailed && !m_errorLine.empty())
        return readableWords(m_errorLine);
    return created.error().reason;
}

} // namespace vantor::desktop
