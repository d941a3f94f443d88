/*
 * Starts git commands as coroutines on worker executors and brings their outcome back to the UI
 * executor. run checks for git and a free repository, registers a task, stores an Operation under
 * the task's id and calls doSpawn, which looks it up there and wraps the process runner.
 * onCommandFinished removes that entry, then settles the task or, after a refused login, stores a
 * fresh Operation under the same id and spawns again. Worker and UI share the command, the cancel
 * signal, the process id and the refusing server through shared pointers, so these outlive the map
 * entry.
 */
#include "desktop/commands/gitRepoCommandRunner.h"

#include "common/ifAlive.h"
#include "desktop/commands/gitCommandResult.h"
#include "desktop/commands/gitRepoCommand.h"
#include "desktop/git/taskRegistry.h"
#include "desktop/git/gitOutputParsers.h"
#include "glimra/common/logging.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

constexpr const char* gitNotFoundMessage = "git executable not found";
constexpr const char* busyMessage = "Another git operation is already running for this repository";
/** A run the user stopped, which did not fail: it was not let finish. */
constexpr const char* stoppedMessage = "Stopped";

/** Cancels once: a second request while git is being ended would cut the termination short. */
std::function<void()> makeCancel(std::shared_ptr<asio::cancellation_signal> signal, asio::any_io_executor worker)
{
    return [signal = std::move(signal), worker = std::move(worker), requested = false]() mutable {
        if (std::exchange(requested, true))
            return;
        cancelGitProcess(signal, worker);
    };
}

/**
 * Carries a command's progress to the UI thread, batched: while one hand-off
 * is pending, newer percentages only replace the value it will deliver.
 */
struct ProgressRelay {
    std::atomic<int> latest { 0 };
    std::atomic<bool> pending { false };
};

// The by-value parameters live in this coroutine's frame, so the command stays alive until its
// execute has ended, even when the runner and its map of operations are gone by then.
asio::awaitable<GitCommandResult> executeCommand(std::shared_ptr<IGitRepoCommand> command,
                                                 std::filesystem::path repository, GitProcessRunner runner)
{
    co_return co_await command->execute(std::move(repository), std::move(runner));
}

// Rethrows because an exception_ptr can be inspected only by catching it. The pointer must not be
// null, so callers test it first.
std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& failure) {
        return failure.code().message(); // what() carries a source location
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown exception";
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& failure) {
        return failure.code() == asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

} // namespace

GitRepoCommandRunner::GitRepoCommandRunner(std::function<asio::any_io_executor()> nextWorkerExecutor,
                                           asio::any_io_executor uiExecutor, vantor::SettingsStore* settings,
                                           TaskRegistry* registry)
    : m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_git(settings)
    , m_registry(registry)
    , m_alive(std::make_shared<bool>(true))
{
}

GitRepoCommandRunner::~GitRepoCommandRunner()
{
    m_alive.reset(); // completions and progress still on their way find it gone
}

void GitRepoCommandRunner::setCredentialProvider(CredentialProvider provider)
{
    m_credentialProvider = std::move(provider);
}

std::uint64_t GitRepoCommandRunner::run(std::unique_ptr<IGitRepoCommand> command, std::filesystem::path repository,
                                        std::function<void()> onSuccess, FinishedCallback onFinished,
                                        bool background)
{
    if (m_git.path().empty()) {
        glimra::logWarning() << "GitRepoCommandRunner::run: " << gitNotFoundMessage;
        return refuse(*command, gitNotFoundMessage, background, onFinished);
    }
    // Shared from here on, because the stored operation, the coroutine and the completion each
    // hold the command.
    std::shared_ptr<IGitRepoCommand> shared = std::move(command);
    // Check and registration both happen in this one call on the UI thread with no suspension
    // between them, so no other run slips in after the answer.
    if (!m_registry->canStart(shared->concurrency(), repository)) {
        glimra::logInfo() << "GitRepoCommandRunner::run: '" << shared->title()
                          << "' blocked; another operation is running for " << repository;
        return refuse(*shared, busyMessage, background, onFinished);
    }

    // Built before the task is added, because the task's cancel callback needs this operation's
    // signal and worker. The repository is copied here and moved only into addTask.
    Operation operation = newOperation(shared, repository, std::move(onSuccess), std::move(onFinished));
    std::uint64_t id = m_registry->addTask(shared->title(), makeCancel(operation.cancelSignal, operation.worker),
                                           shared->concurrency(), std::move(repository), background);
    installProgress(*shared, id);
    // Must precede doSpawn, which finds the operation by its id and does nothing when there is
    // none.
    m_operations.insert_or_assign(id, std::move(operation));
    doSpawn(id, {});
    return id;
}

// onFinished runs inside this call, so a caller of run hears of the refusal before it has received
// the task's id.
std::uint64_t GitRepoCommandRunner::refuse(const IGitRepoCommand& command, const std::string& message,
                                           bool background, const FinishedCallback& onFinished)
{
    // Class 0 and no repository: a refused start never holds anything else back.
    std::uint64_t id = m_registry->addTask(command.title(), {}, 0, {}, background);
    m_registry->failTask(id, message);
    // Callers clear their busy state here, so they hear of a refusal like of any failure.
    if (onFinished)
        onFinished(TaskStatus::failed);
    return id;
}

// Used for first runs and retries alike: each gets its own signal, a process id of 0, an empty
// refusing server and the next worker executor, so nothing of an ended run carries over.
GitRepoCommandRunner::Operation GitRepoCommandRunner::newOperation(std::shared_ptr<IGitRepoCommand> command,
                                                                   std::filesystem::path repository,
                                                                   std::function<void()> onSuccess,
                                                                   FinishedCallback onFinished)
{
    return Operation {
        .command = std::move(command),
        .cancelSignal = std::make_shared<asio::cancellation_signal>(),
        .processId = std::make_shared<std::atomic<pid_t>>(0),
        .repository = std::move(repository),
        .onSuccess = std::move(onSuccess),
        .onFinished = std::move(onFinished),
        .worker = m_nextWorkerExecutor(),
    };
}

// Installed once per command: a retry reuses both the command object and the id, so the callback
// still fits. It captures no this, since a report may arrive from the worker after the runner is
// destroyed.
void GitRepoCommandRunner::installProgress(IGitRepoCommand& command, std::uint64_t id)
{
    command.onProgress = [relay = std::make_shared<ProgressRelay>(), ui = m_uiExecutor, registry = m_registry, id,
                          alive = std::weak_ptr<bool>(m_alive)](int percent) {
        // The value is stored before the flag is tested, and the UI side clears the flag before it
        // reads the value. Say 40 is on its way when 55 arrives: the worker stores 55, sees
        // pending set and returns, and the hand-off delivers 55. Were the value read before the
        // flag is cleared, 55 could land between the two steps and be lost.
        relay->latest.store(percent);
        if (relay->pending.exchange(true))
            return; // the hand-off on its way will carry this value
        asio::post(ui, [relay, registry, id, alive] {
            relay->pending.store(false);
            int latest = relay->latest.load();
            if (!alive.expired())
                registry->setProgress(id, latest);
        });
    };
}

void GitRepoCommandRunner::doSpawn(std::uint64_t id, GitCredentials credentials)
{
    auto found = m_operations.find(id);
    if (found == m_operations.end())
        return;
    const Operation& operation = found->second;
    bool hadCredentials = !credentials.empty();

    // Every spawn, retries included, takes the installation configured at that moment.
    GitProcessRunner runner = [git = m_git.path(), processId = operation.processId,
                               credentials = std::move(credentials), refusingServer = operation.refusingServer](
                                  std::vector<std::string> args, std::function<void(std::string)> onLine,
                                  GitRunInput input) {
        // The retry's credentials are for the server that refused, and for it only.
        auto noteRefusal = [refusingServer](std::string_view line) {
            if (auto url = authenticationFailureUrl(line))
                *refusingServer = std::move(*url);
        };
        std::function<void(std::string)> watchLines = [noteRefusal, handler = std::move(onLine)](std::string line) {
            noteRefusal(line);
            if (handler)
                handler(std::move(line));
        };
        ErrorLineHandler watchErrors;
        // Wrapped only if the command gave an error handler; otherwise the empty one is passed on
        // and refusals are noted from the lines that reach watchLines.
        if (input.onErrorLine) {
            watchErrors = [noteRefusal, handler = std::move(input.onErrorLine)](ErrorLine line) {
                noteRefusal(line.text);
                handler(std::move(line));
            };
        }
        // A command may call its runner several times in one execute, so the credentials are
        // copied for each process and not moved out of the closure.
        return spawnGitProcess(git, std::move(args), processId, std::move(watchLines), credentials,
                               std::move(input.environment), std::move(input.standardInput), std::move(watchErrors));
    };

    Completion completion { id,         operation.command,  operation.repository, operation.onSuccess,
                            operation.onFinished, hadCredentials, operation.refusingServer };
    // keep holds the cancellation signal until the handler is gone: the coroutine is bound to its
    // slot, and destroying the runner drops the map's reference while the coroutine may still be
    // running.
    auto finish = [this, completion = std::move(completion), keep = operation.cancelSignal](
                      std::exception_ptr error, GitCommandResult result) mutable {
        onCommandFinished(std::move(completion), error, std::move(result));
    };
    // The coroutine runs on the worker, but its completion is bound to the UI executor, so
    // onCommandFinished can touch the map and the registry without locks.
    asio::co_spawn(operation.worker, executeCommand(operation.command, operation.repository, std::move(runner)),
                   asio::bind_cancellation_slot(operation.cancelSignal->slot(),
                                                asio::bind_executor(m_uiExecutor, vantor::ifAlive(m_alive, std::move(finish)))));
}

void GitRepoCommandRunner::onCommandFinished(Completion completion, std::exception_ptr error, GitCommandResult result)
{
    // Erased before any callback runs; a retry puts a new operation back under the same id. The
    // completion has its own copies, so nothing below needs the old entry.
    m_operations.erase(completion.id);
    const auto& command = *completion.command;

    if (error) {
        const bool stopped = isCancellation(error);
        if (stopped)
            glimra::logInfo() << "GitRepoCommandRunner: '" << command.title() << "' cancelled";
        else
            glimra::logWarning() << "GitRepoCommandRunner: '" << command.title() << "' failed: " << describe(error);
        m_registry->failTask(completion.id, stopped ? stoppedMessage : command.failureTitle());
        if (completion.onFinished)
            completion.onFinished(TaskStatus::failed);
        return;
    }
    if (result.exitCode == 0) {
        // The registry is told first, then the callbacks run. They are called from the by-value
        // completion, and no member of the runner is used after them.
        m_registry->completeTask(completion.id);
        if (completion.onSuccess)
            completion.onSuccess();
        if (completion.onFinished)
            completion.onFinished(TaskStatus::succeeded);
        return;
    }
    // A run that already carried credentials is not asked about again: its second refusal falls
    // through to the failure below. So does a prompt the user declines.
    if (result.authenticationFailed && m_credentialProvider && !completion.hadCredentials) {
        // Taken before the prompt, because the runner may be destroyed while it is open; after
        // that, m_alive itself could not be read.
        std::weak_ptr<bool> alive = m_alive;
        auto answer = m_credentialProvider(command.title()); // modal: other work may run meanwhile
        if (alive.expired())
            return;
        if (answer) {
            // The callbacks can be moved out here because this branch returns without using them.
            Operation operation = newOperation(completion.command, completion.repository,
                                               std::move(completion.onSuccess), std::move(completion.onFinished));
            // The task's old cancel callback belongs to the signal of the run that has ended, so
            // it is replaced before the new spawn starts.
            m_registry->restartTask(completion.id, makeCancel(operation.cancelSignal, operation.worker));
            m_operations.insert_or_assign(completion.id, std::move(operation));
            doSpawn(completion.id, GitCredentials { *completion.refusingServer, std::move(answer->first),
                                                    std::move(answer->second) });
            return; // the retry's own completion runs the callbacks
        }
    }
    // What git, or a hook it ran, wrote may hold bytes that are no text: summed up, not shown a glyph each.
    std::string message = readableWords(result.errorMessage);
    if (message.empty())
        // A refused login (also with the credentials just asked for) is named as such, not as any failure.
        message = result.authenticationFailed ? std::string("Authentication failed") : command.failureTitle();
    m_registry->failTask(completion.id, std::move(message));
    if (completion.onFinished)
        completion.onFinished(TaskStatus::failed);
}

} // namespace vantor::desktop
