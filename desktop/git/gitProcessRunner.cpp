#include "desktop/git/gitProcessRunner.h"

#include "foundation/applicationPaths.h"
#include "foundation/settingsStore.h"
#include "desktop/git/childProcess.h"
#include "desktop/git/gitProcess.h"
#include "desktop/git/gitChildEnvironment.h"
#include "desktop/git/standardInputFile.h"
#include "common/searchPath.h"
#include "desktop/git/askpassChannel.h"
#include "common/uniqueFd.h"
#include "glimra/common/logging.h"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <string_view>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

namespace {

/** How long output is still read after git has exited. */
constexpr auto outputGraceAfterExit = 250ms;
/** How long git gets to clean up (lock files) after SIGTERM before SIGKILL. */
constexpr auto terminationGrace = 2000ms;

/**
 * The environment of every git child, with what the askpass helper needs when
 * there are credentials; the caller's `extraEnv` comes last and wins.
 */
std::vector<std::string> spawnEnvironment(const AskpassChannel* askpass, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> extra;
    if (askpass) {
        // git asks the helper for what it lacks; only the path of the private file travels here.
        auto helper = askpassHelperPath();
        if (isExecutableFile(helper))
            extra.push_back("GIT_ASKPASS=" + helper.string());
        else
            glimra::logWarning() << "spawnGitProcess: no askpass helper at " << helper
                                 << "; git cannot be given the credentials";
        extra.push_back("VANTOR_ASKPASS_CHANNEL=" + askpass->file().string());
    }
    extra.insert(extra.end(), extraEnv.begin(), extraEnv.end());
    return gitChildEnvironment(extra);
}

std::string joinedForLog(const std::vector<std::string>& args)
{
    std::string text;
    for (const auto& arg : args) {
        if (!text.empty())
            text.push_back(' ');
        text.append(arg);
    }
    return maskUrlCredentials(text);
}

/** Stores 0 into the holder when the call ends, however it ends. */
class ProcessIdReset {
public:
    explicit ProcessIdReset(GitProcessIdHolder holder)
        : m_holder(std::move(holder))
    {
    }
    ~ProcessIdReset()
    {
        if (m_holder)
            m_holder->store(0);
    }

private:
    GitProcessIdHolder m_holder;
};

bool isOperationAborted(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const boost::system::system_error& error) {
        return error.code() == asio::error::operation_aborted;
    } catch (...) {
        return false;
    }
}

/**
 * Reads both pipes to their end, however much git and the programs it starts
 * (a hook, a filter) write: only git's exit decides how the run ends, as in a
 * terminal. Nothing of it is kept here: the handlers keep what they need.
 * Standard error goes to `deliverErrors` when it is set, else to `deliver`.
 */
asio::awaitable<void> drainBoth(ChildProcess& child, std::function<void(std::string)> deliver,
                                ErrorLineHandler deliverErrors)
{
    // Named: g++ 12 mishandles temporaries inside an awaited expression.
    auto output = drainPipeToLines(child.standardOutput(), deliver);
    auto errorOutput = deliverErrors ? drainPipeToErrorLines(child.standardError(), std::move(deliverErrors))
                                     : drainPipeToLines(child.standardError(), std::move(deliver));
    // Their end (EOF included) is not examined: only the exit code decides.
    (void)co_await (std::move(output) && std::move(errorOutput));
}

/** Returns a moment after git has exited; git stays unreaped, so its process group can still be ended. */
asio::awaitable<void> exitThenGrace(ChildProcess& child)
{
    co_await child.exited();
    asio::steady_timer grace(co_await asio::this_coro::executor, outputGraceAfterExit);
    co_await grace.async_wait(asio::use_awaitable);
}

/** Reads both pipes while git runs; yields its exit code. Throws when cancelled or when a handler throws. */
asio::awaitable<int> collectOutput(ChildProcess& child, std::function<void(std::string)> deliver,
                                   ErrorLineHandler deliverErrors)
{
    auto executor = co_await asio::this_coro::executor;
    auto [order, drainFailure, exitFailure] =
        co_await asio::experimental::make_parallel_group(
            asio::co_spawn(executor, drainBoth(child, std::move(deliver), std::move(deliverErrors)), asio::deferred),
            asio::co_spawn(executor, exitThenGrace(child), asio::deferred))
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);

    auto cancellation = co_await asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != asio::cancellation_type::none)
        throw boost::system::system_error(asio::error::operation_aborted, "throw_if_cancelled");
    if (order[0] == 0) { // the usual way: both pipes ended
        if (drainFailure)
            std::rethrow_exception(drainFailure);
        co_return co_await child.wait();
    }
    // git has exited but something it started still holds a pipe: the drains were cut off.
    if (drainFailure && !isOperationAborted(drainFailure))
        std::rethrow_exception(drainFailure);
    if (exitFailure)
        std::rethrow_exception(exitFailure);
    // Nobody is left to end what git started (a killed git cannot): end the group it leaves behind.
    co_return co_await child.terminate(0ms);
}

bool canRun(const vantor::GitInstallation& installation)
{
    return !installation.path.empty() && isExecutableFile(installation.path);
}

// The one the user marked in use; when its file is gone or cannot run, the first other
// stored one that can, so a removed git does not stop every operation.
std::filesystem::path usableStoredGit(const std::vector<vantor::GitInstallation>& installations)
{
    auto chosen = std::ranges::find_if(installations, [](const auto& i) { return i.is_primary && canRun(i); });
    if (chosen == installations.end())
        chosen = std::ranges::find_if(installations, canRun);
    return chosen == installations.end() ? std::filesystem::path() : std::filesystem::path(chosen->path);
}

} // namespace

std::filesystem::path findGitExecutable(vantor::SettingsStore* store)
{
    if (store) {
        if (auto stored = usableStoredGit(store->gitInstallations()); !stored.empty())
            return stored;
    }
    return findExecutableOnPath("git");
}

std::filesystem::path findGitExecutableDespiteStoreErrors(vantor::SettingsStore* store)
{
    try {
        return findGitExecutable(store);
    } catch (const std::exception& error) {
        glimra::logWarning() << "cannot read the git installations: " << error.what();
        return findGitExecutable(nullptr);
    }
}

asio::awaitable<int> spawnGitProcess(std::filesystem::path gitExe, std::vector<std::string> args,
                                     GitProcessIdHolder pidHolder, std::function<void(std::string)> onLine,
                                     GitCredentials credentials, std::vector<std::string> extraEnv,
                                     std::string standardInput, ErrorLineHandler onErrorLine)
{
    // Lives until git and everything it started have been waited for or ended.
    std::optional<AskpassChannel> askpass;
    if (!credentials.empty())
        askpass.emplace(credentials);
    auto environment = spawnEnvironment(askpass ? &*askpass : nullptr, extraEnv);
    glimra::logDebug() << "git[" << gitExe.string() << "]: " << joinedForLog(args);

    UniqueFd input = standardInput.empty() ? UniqueFd() : standardInputHolding(standardInput);
    ProcessIdReset resetProcessId(pidHolder);
    ChildProcess child = ChildProcess::start(co_await asio::this_coro::executor, gitExe, args, &environment, input.get());
    input.reset(); // git reads its own copy
    if (pidHolder)
        pidHolder->store(child.id());

    auto deliver = [&onLine](std::string line) {
        glimra::logDebug() << "git: " << maskUrlCredentials(line);
        if (onLine)
            onLine(std::move(line));
    };
    ErrorLineHandler deliverErrors;
    if (onErrorLine) {
        deliverErrors = [&onErrorLine](ErrorLine line) {
            glimra::logDebug() << "git: " << maskUrlCredentials(line.text);
            onErrorLine(std::move(line));
        };
    }
    std::exception_ptr failure;
    try {
        co_return co_await collectOutput(child, deliver, std::move(deliverErrors));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cancelled, or the line handler failed: end git before reporting. The cancellation
    // has been delivered already, so the awaits of the termination must not throw it again.
    co_await asio::this_coro::throw_if_cancelled(false);
    co_await child.terminate(terminationGrace);
    co_await asio::this_coro::throw_if_cancelled(true);
    std::rethrow_exception(failure);
}

void cancelGitProcess(std::shared_ptr<asio::cancellation_signal> signal, const asio::any_io_executor& executor)
{
    asio::post(executor, [signal = std::move(signal)] { signal->emit(asio::cancellation_type::terminal); });
}

std::string maskUrlCredentials(std::string_view text)
{
    std::string masked;
    masked.reserve(text.size());
    for (;;) {
        std::size_t scheme = text.find("://");
        if (scheme == std::string_view::npos)
            break;
        std::size_t authority = scheme + 3;
        // A typed password may hold '?', '#', quotes or '@': the authority runs to the
        // first '/' or blank, and everything before its last '@' is masked.
        std::size_t end = text.find_first_of("/ \t\r\n", authority);
        std::string_view hostPart = text.substr(authority, end == std::string_view::npos ? end : end - authority);
        std::size_t at = hostPart.rfind('@');
        masked.append(text.substr(0, authority));
        if (at != std::string_view::npos) {
            masked.append("***");
            masked.append(hostPart.substr(at));
        } else {
            masked.append(hostPart);
        }
        text.remove_prefix(authority + hostPart.size());
    }
    masked.append(text);
    return masked;
}

} // namespace vantor::desktop
