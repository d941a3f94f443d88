#pragma once

#include "desktop/git/gitExecutableInUse.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/git/taskStatus.h"

#include <boost/asio/any_io_executor.hpp>

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class IGitRepoCommand;
class TaskRegistry;
struct GitCommandResult;

/**
 * Runs user-level git write operations (IGitRepoCommand objects) against a
 * repository: resolves git, asks the task registry whether the repository is
 * free for the command's concurrency class, registers a task, runs the command
 * as a coroutine on a worker thread and turns its result into the task's final
 * state and the caller's callbacks on the UI thread. After an authentication
 * failure it asks the credential provider (when one is installed) and runs the
 * command once more under the same task with the answer. A run its task's
 * cancel stopped fails as "Stopped", never in the words of a failure.
 *
 * Everything but the command itself runs on the UI thread. Progress reports
 * reach the registry batched: at most one hop to the UI thread is pending per
 * operation, carrying the latest percentage. Destroying the runner abandons
 * running operations: their completions and progress change nothing.
 */
class GitRepoCommandRunner {
public:
    /** Asked with the command's title; answers a user name and a password, or nothing when the user declines. */
    using CredentialProvider = std::function<std::optional<std::pair<std::string, std::string>>(const std::string&)>;

    /**
     * Called once when an operation has ended, with TaskStatus::succeeded or
     * TaskStatus::failed; also when it could not start (no git, a busy
     * repository). Callables without a parameter are accepted too.
     */
    class FinishedCallback {
    public:
        FinishedCallback() = default;
        FinishedCallback(std::nullptr_t) { }
        template<typename F>
            requires std::invocable<F&, TaskStatus>
        FinishedCallback(F callback)
            : m_callback(std::move(callback))
        {
        }
        template<typename F>
            requires(std::invocable<F&> && !std::invocable<F&, TaskStatus>)
        FinishedCallback(F callback)
        {
            if constexpr (std::constructible_from<bool, const F&>) {
                if (!static_cast<bool>(callback))
                    return;
            }
            m_callback = [callback = std::move(callback)](TaskStatus) mutable { callback(); };
        }

        explicit operator bool() const { return static_cast<bool>(m_callback); }
        void operator()(TaskStatus status) const { m_callback(status); }

    private:
        std::function<void(TaskStatus)> m_callback;
    };

    /** `nextWorkerExecutor` must be set; `settings` (may be null) is used only to locate git; `registry` is not owned. */
    GitRepoCommandRunner(std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
                         boost::asio::any_io_executor uiExecutor, vantor::SettingsStore* settings,
                         TaskRegistry* registry);
    ~GitRepoCommandRunner();

    GitRepoCommandRunner(const GitRepoCommandRunner&) = delete;
    GitRepoCommandRunner& operator=(const GitRepoCommandRunner&) = delete;

    void setCredentialProvider(CredentialProvider provider);

    /**
     * Starts `command` (owned from now on) on `repository` and returns the id
     * of the task it registered, at once, also when the start was refused.
     * `onSuccess` runs after a successful operation; `onFinished` after every
     * outcome, after `onSuccess`. The registry has announced the finished task
     * before either runs. A background task stays out of the visible list.
     */
    std::uint64_t run(std::unique_ptr<IGitRepoCommand> command, std::filesystem::path repository,
                      std::function<void()> onSuccess, FinishedCallback onFinished, bool background);

private:
    /** One running operation, from its registration until its completion (a retry stores a fresh one). */
    struct Operation {
        std::shared_ptr<IGitRepoCommand> command; // the running coroutine holds a second reference
        std::shared_ptr<boost::asio::cancellation_signal> cancelSignal; // fresh for every spawn
        GitProcessIdHolder processId;             // fresh for every spawn
        std::filesystem::path repository;
        std::function<void()> onSuccess;
        FinishedCallback onFinished;
        boost::asio::any_io_executor worker; // runs the spawn; its cancellation is emitted there
        // The server git could not authenticate with, as git names it; written by the spawn's
        // line handler, read by its completion.
        std::shared_ptr<std::string> refusingServer = std::make_shared<std::string>();
    };

    /** What the completion of one spawn needs to finish the operation. */
    struct Completion {
        std::uint64_t id = 0;
        std::shared_ptr<IGitRepoCommand> command;
        std::filesystem::path repository;
        std::function<void()> onSuccess;
        FinishedCallback onFinished;
        bool hadCredentials = false;
        std::shared_ptr<std::string> refusingServer;
    };

    Operation newOperation(std::shared_ptr<IGitRepoCommand> command, std::filesystem::path repository,
                           std::function<void()> onSuccess, FinishedCallback onFinished);
    std::uint64_t refuse(const IGitRepoCommand& command, const std::string& message, bool background,
                         const FinishedCallback& onFinished);
    void installProgress(IGitRepoCommand& command, std::uint64_t id);
    void doSpawn(std::uint64_t id, GitCredentials credentials);
    void onCommandFinished(Completion completion, std::exception_ptr error, GitCommandResult result);

    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    GitExecutableInUse m_git;
    TaskRegistry* m_registry;
    std::shared_ptr<bool> m_alive;
    CredentialProvider m_credentialProvider;
    std::unordered_map<std::uint64_t, Operation> m_operations;
};

} // namespace vantor::desktop
