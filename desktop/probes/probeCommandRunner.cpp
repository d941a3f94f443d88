#include "desktop/probes/probeCommandRunner.h"

#include "desktop/git/childProcess.h"
#include "desktop/git/errorOutput.h"
#include "desktop/git/gitChildEnvironment.h"
#include "desktop/git/gitProcess.h"
#include "desktop/probes/probeTextParsers.h"
#include "glimra/common/logging.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace vantor::desktop {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// How long the output may stay open after the program has exited: a daemon it
// started (gpg starts gpg-agent) can hold a copy of the pipe for good.
constexpr auto outputGracePeriod = std::chrono::milliseconds(500);

/** Throws past the cap, which ends the other drain too: a program printing for ever cannot hold the run. */
asio::awaitable<void> drainCapped(asio::readable_pipe& pipe, std::string& text, bool& overCap)
{
    const auto ended = co_await drainPipe(pipe, text, probeOutputCap);
    if (ended == asio::error::message_size) {
        overCap = true;
        throw boost::system::system_error(ended);
    }
}

/** The error output is read to its end, however long: a program is never stopped for it (ErrorOutput keeps its ends). */
asio::awaitable<void> drainErrors(asio::readable_pipe& pipe, ErrorOutput& errors)
{
    (void)co_await drainErrorPipe(pipe, errors);
}

asio::awaitable<void> drainBoth(ChildProcess& child, std::string& output, ErrorOutput& errors, bool& overCap)
{
    co_await (drainErrors(child.standardError(), errors) && drainCapped(child.standardOutput(), output, overCap));
}

/** Waits for the exit, then for the grace period; ends the drains by outlasting them. */
asio::awaitable<void> exitThenGrace(ChildProcess& child)
{
    co_await child.wait();
    asio::steady_timer grace(co_await asio::this_coro::executor, outputGracePeriod);
    co_await grace.async_wait(asio::use_awaitable);
}

enum class Collected { all, overCap };

/** Reads both streams until they end, or until the grace period after the exit has passed. */
asio::awaitable<Collected> collectOutput(ChildProcess& child, std::string& output, ErrorOutput& errors)
{
    auto executor = co_await asio::this_coro::executor;
    bool overCap = false;
    // The first branch to end decides, also when it ends with an exception: a
    // program over the cap may never exit by itself.
    auto [order, drainFailure, exitFailure] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(executor, drainBoth(child, output, errors, overCap), asio::deferred),
            asio::co_spawn(executor, exitThenGrace(child), asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);

    if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
    if (overCap)
        co_return Collected::overCap;
    if (order[0] == 0 && drainFailure)
        std::rethrow_exception(drainFailure);
    if (order[0] == 1 && exitFailure)
        std::rethrow_exception(exitFailure);
    co_return Collected::all;
}

void logFailedRun(const std::filesystem::path& exe, int exitCode, std::string_view errorText)
{
    glimra::logDebug() << "runCommand: " << exe << " exited with code " << exitCode;
    if (errorText.empty())
        return;
    glimra::logWarning() << exe.filename() << " stderr: " << trimTrailingWhitespace(errorText);
}

enum class Outcome { collected, overCap, timedOut };

/** Collects the output against the program's time limit. Throws when the run is cancelled. */
asio::awaitable<Outcome> collectWithinLimit(ChildProcess& child, std::string& output, ErrorOutput& errors,
                                            std::chrono::milliseconds timeLimit)
{
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer deadline(executor, timeLimit);
    auto [order, collectFailure, collected, timerError] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(executor, collectOutput(child, output, errors), asio::deferred),
            deadline.async_wait(asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    (void)timerError;
    if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted);
    if (order[0] == 1)
        co_return Outcome::timedOut;
    if (collectFailure)
        std::rethrow_exception(collectFailure);
    co_return collected == Collected::all ? Outcome::collected : Outcome::overCap;
}

} // namespace

asio::awaitable<CommandRun> runProgram(std::filesystem::path exe, std::vector<std::string> args,
                                      std::optional<std::vector<std::string>> environment,
                                      std::chrono::milliseconds timeLimit)
{
    glimra::logDebug() << "runCommand: spawning " << exe;
    CommandRun run;
    std::optional<ChildProcess> child;
    try {
        child.emplace(ChildProcess::start(co_await asio::this_coro::executor, exe, args,
                                          environment ? &*environment : nullptr));
    } catch (const boost::system::system_error& error) {
        glimra::logError() << "runCommand: failed to spawn " << exe << ": " << error.code().message();
        run.status = CommandRun::notStarted;
        run.error = error.code().message();
        co_return run;
    }

    std::exception_ptr failure;
    Outcome outcome = Outcome::overCap;
    ErrorOutput errors;
    try {
        outcome = co_await collectWithinLimit(*child, run.output, errors, timeLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    run.error = errors.text();
    if (failure || outcome != Outcome::collected) {
        if (outcome == Outcome::overCap && !failure)
            glimra::logWarning() << "runCommand: " << exe << " output exceeded " << probeOutputCap << " bytes; terminating";
        else if (outcome == Outcome::timedOut && !failure)
            glimra::logWarning() << "runCommand: " << exe << " still ran after " << timeLimit.count()
                                 << " ms; terminating";
        // Ended with everything it started, and reaped before we go on, whatever ended the run.
        co_await asio::this_coro::throw_if_cancelled(false);
        co_await child->terminate(std::chrono::milliseconds(0));
        co_await asio::this_coro::throw_if_cancelled(true);
        if (failure)
            std::rethrow_exception(failure);
        run.status = outcome == Outcome::timedOut ? CommandRun::timedOut : CommandRun::overCap;
        co_return run;
    }

    run.exitCode = co_await child->wait();
    run.status = CommandRun::finished;
    if (run.exitCode != 0)
        logFailedRun(exe, run.exitCode, run.error);
    co_return run;
}

namespace {

asio::awaitable<std::string> outputOf(std::filesystem::path exe, std::vector<std::string> args,
                                      std::optional<std::vector<std::string>> environment,
                                      std::chrono::milliseconds timeLimit)
{
    CommandRun run = co_await runProgram(std::move(exe), std::move(args), std::move(environment), timeLimit);
    if (run.status != CommandRun::finished)
        co_return std::string {};
    co_return std::move(run.output);
}

} // namespace

asio::awaitable<std::string> runCommand(std::filesystem::path exe, std::vector<std::string> args,
                                       std::chrono::milliseconds timeLimit)
{
    // No environment of our own: ssh-add and gpg see what the application sees.
    return outputOf(std::move(exe), std::move(args), std::nullopt, timeLimit);
}

asio::awaitable<std::string> runGitCommand(std::filesystem::path git, std::vector<std::string> args,
                                          std::chrono::milliseconds timeLimit)
{
    return outputOf(std::move(git), std::move(args), gitChildEnvironment(), timeLimit);
}

} // namespace vantor::desktop
