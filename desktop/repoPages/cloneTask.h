#pragma once

#include "desktop/repoPages/cloneProgressTracker.h"
#include "desktop/repoPages/gitRepoCloner.h"
#include "desktop/repoPages/submoduleFailures.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace boost::asio {
class cancellation_signal;
}

namespace vantor::desktop {

/**
 * One running clone of the clone page: GitRepoCloner::run with git started
 * through the git process layer (credentials through its askpass helper),
 * git's output turned into a percentage that only grows and into the last
 * error line, and a cancel that stops git and leaves no half-made folder. A
 * clone whose main repository is complete but whose submodule failed keeps
 * the main repository, as git does.
 *
 * Threads: the clone runs on a strand over the worker executor. Both
 * callbacks run on the UI executor: `progress` for each higher percentage,
 * always before `finished`, which comes once. cancel() may be called from any
 * thread, also after the end (it then does nothing). The task keeps itself
 * alive until the clone has ended.
 */
class CloneTask : public std::enable_shared_from_this<CloneTask> {
public:
    struct Callbacks {
        /** A higher percentage; may exceed 100 late in a clone with submodules (clamp when shown). */
        std::function<void(int percent)> progress;
        /**
         * `failure` is set when the clone threw (cancelled, git could not
         * start); otherwise `exitCode` is git's. `errorText` is git's last
         * authentication or error line, without its "fatal: " prefix
         * (authentication lines whole), made fit to show (readableWords);
         * empty when there was none, and after a failure but "Stopped"
         * where cancel() stopped the clone.
         * `repositoryKept`: git failed only after the main repository was
         * complete, which stays on disk as git keeps it: `errorText` then
         * names each failed submodule and why (SubmoduleFailures), or says
         * that the checkout of the files failed, and why.
         */
        std::function<void(std::exception_ptr failure, int exitCode, std::string errorText, bool repositoryKept)> finished;
    };

    static std::shared_ptr<CloneTask> start(CloneArgs args, const boost::asio::any_io_executor& workerExecutor,
                                            const boost::asio::any_io_executor& uiExecutor, Callbacks callbacks);

    /**
     * Cancels the clone: git's process group is asked to stop (git then
     * removes what it made) and killed when it does not; a destination folder
     * that the clone created is removed, and what the clone wrote into one that
     * was empty is taken out of it (GitRepoCloner). `finished` then reports the failure.
     */
    void cancel();

    /** git's process id while it runs, 0 otherwise. */
    pid_t gitProcessId() const { return m_gitProcessId->load(); }

    /** Takes one line of git's output; called by git's two output readers. */
    void handleLine(std::string line);

    CloneTask(const boost::asio::any_io_executor& workerExecutor, const boost::asio::any_io_executor& uiExecutor,
              bool recurseSubmodules, Callbacks callbacks);

private:
    void launch(CloneArgs args);
    void finish(std::exception_ptr failure, int exitCode);
    /** git has a complete repository to keep when it fails now; under m_linesMutex. */
    bool keepsRepository() const { return m_submodules.submodulesReached() || m_checkoutFailed; }

    boost::asio::strand<boost::asio::any_io_executor> m_strand;
    boost::asio::any_io_executor m_uiExecutor;
    Callbacks m_callbacks;
    std::shared_ptr<std::atomic<pid_t>> m_gitProcessId = std::make_shared<std::atomic<pid_t>>(0);
    std::shared_ptr<boost::asio::cancellation_signal> m_cancelSignal;

    // The two readers of git's output may run on different threads: the tracker,
    // the submodule failures and the error text take one line at a time.
    std::mutex m_linesMutex;
    CloneProgressTracker m_tracker;
    SubmoduleFailures m_submodules;
    bool m_checkoutFailed = false; // git kept the repository whose files it could not check out
    std::string m_errorText;
    std::atomic<bool> m_stopped = false; // cancel() was called
};

} // namespace vantor::desktop
