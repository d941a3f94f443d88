#include "desktop/repoPages/cloneTask.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

namespace vantor::desktop {

std::shared_ptr<CloneTask> CloneTask::start(CloneArgs args, const boost::asio::any_io_executor& workerExecutor,
                                            const boost::asio::any_io_executor& uiExecutor, Callbacks callbacks)
{
    auto task = std::make_shared<CloneTask>(workerExecutor, uiExecutor, args.recurseSubmodules, std::move(callbacks));
    task->launch(std::move(args));
    return task;
}

CloneTask::CloneTask(const boost::asio::any_io_executor& workerExecutor, const boost::asio::any_io_executor& uiExecutor,
                     bool recurseSubmodules, Callbacks callbacks)
    : m_strand(boost::asio::make_strand(workerExecutor))
    , m_uiExecutor(uiExecutor)
    , m_callbacks(std::move(callbacks))
    , m_cancelSignal(std::make_shared<boost::asio::cancellation_signal>())
    , m_tracker(recurseSubmodules)
    , m_submodules({})
{
}

void CloneTask::launch(CloneArgs args)
{
    m_submodules = SubmoduleFailures(args.destination);
    // The runner and the completion hold the task until the clone has ended.
    CloneCommandRunner runner = [self = shared_from_this(), git = args.gitExecutable](
                                    std::vector<std::string> arguments, GitCredentials credentials) {
        return spawnGitProcess(git, std::move(arguments), self->m_gitProcessId,
                               [self](std::string line) { self->handleLine(std::move(line)); },
                               std::move(credentials), {});
    };
    CloneKeptAfterFailure keptAfterFailure = [self = shared_from_this()] {
        std::lock_guard lock(self->m_linesMutex);
        return self->keepsRepository();
    };
    // The query after a failed clone reads its own output, which is no part of the clone's.
    GitProcessRunner query = [git = args.gitExecutable](std::vector<std::string> arguments,
                                                        std::function<void(std::string)> onLine, GitRunInput input) {
        return spawnGitProcess(git, std::move(arguments), nullptr, std::move(onLine), {}, std::move(input.environment),
                               std::move(input.standardInput), std::move(input.onErrorLine));
    };
    auto completion = [self = shared_from_this()](std::exception_ptr failure, int exitCode) { self->finish(failure, exitCode); };
    boost::asio::co_spawn(m_strand,
                          GitRepoCloner::run(std::move(args), std::move(runner), std::move(keptAfterFailure), std::move(query)),
                          boost::asio::bind_cancellation_slot(m_cancelSignal->slot(), std::move(completion)));
}

void CloneTask::handleLine(std::string line)
{
    std::lock_guard lock(m_linesMutex);
    // git's own words as it leaves the repository in place (LC_ALL=C); a remote's lines come prefixed.
    if (line == "warning: Clone succeeded, but checkout failed.") {
        m_checkoutFailed = true;
        return;
    }
    m_submodules.onLine(line);
    if (const auto percent = m_tracker.onLine(line)) {
        // Posted under the lock, so the UI sees the percentages in the order they grew.
        if (m_callbacks.progress)
            boost::asio::post(m_uiExecutor, [progress = m_callbacks.progress, percent = *percent] { progress(percent); });
        return;
    }
    if (isAuthenticationFailure(line))
        m_errorText = std::move(line);
    else if (isGitErrorLine(line))
        m_errorText = stripGitErrorPrefix(line);
}

void CloneTask::cancel()
{
    m_stopped = true;
    // The process layer stops git on the cancellation: SIGTERM to its group
    // first (git removes a half-made clone itself), SIGKILL when that is not
    // enough; the cloner then removes the folder it made, or takes what the
    // clone wrote out of the empty one the user made.
    cancelGitProcess(m_cancelSignal, m_strand);
}

void CloneTask::finish(std::exception_ptr failure, int exitCode)
{
    std::string errorText;
    bool repositoryKept = false;
    {
        std::lock_guard lock(m_linesMutex);
        // The same rule by which the cloner kept the folder.
        repositoryKept = !failure && exitCode != 0 && keepsRepository();
        if (failure) {
            // The last error line seen tells nothing of why the clone ended.
            if (m_stopped)
                errorText = "Stopped";
        } else if (repositoryKept && m_checkoutFailed) {
            errorText = "Clone succeeded, but checkout failed" + (m_errorText.empty() ? std::string() : ": " + m_errorText);
        } else if (repositoryKept && m_submodules.any()) {
            errorText = m_submodules.message();
        } else {
            errorText = std::move(m_errorText);
        }
    }
    boost::asio::post(m_uiExecutor, [finished = m_callbacks.finished, failure, exitCode, errorText = readableWords(errorText),
                                     repositoryKept]() mutable {
        if (finished)
            finished(failure, exitCode, std::move(errorText), repositoryKept);
    });
}

} // namespace vantor::desktop
