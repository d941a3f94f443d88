#include "desktop/probeCommandRunner.h"

#include "desktop/gitProcess.h"
#include "desktop/probeProcess.h"
#include "desktop/probeTextParsers.h"
#include "glimra/common/logging.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace vantor::desktop {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// How long the output may stay open after the program has exited: a daemon it
// started (gpg starts gpg-agent) can hold a copy of the pipe for good.
constexpr auto outputGracePeriod = std::chrono::milliseconds(500);

struct Capture {
    std::string output;
    std::string error;
    bool overCap = false;
};

/** Drains one stream; past the cap it stops the child so that the other stream ends too. */
asio::awaitable<void> drainCapped(ProbeProcess& child, asio::readable_pipe& pipe, std::string& text, bool& overCap)
{
    const auto ended = co_await drainPipe(pipe, text, probeOutputCap);
    if (ended == asio::error::message_size) {
        overCap = true;
        child.signalGroup(SIGKILL);
    }
}

asio::awaitable<void> drainBoth(ProbeProcess& child, Capture& capture)
{
    co_await (drainCapped(child, child.standardError(), capture.error, capture.overCap)
              && drainCapped(child, child.standardOutput(), capture.output, capture.overCap));
}

/** Waits for the exit, then for the grace period; ends the drains by outlasting them. */
asio::awaitable<void> exitThenGrace(ProbeProcess& child)
{
    co_await child.waitForExit();
    asio::steady_timer grace(co_await asio::this_coro::executor, outputGracePeriod);
    co_await grace.async_wait(asio::use_awaitable);
}

void logFailedRun(const std::filesystem::path& exe, int exitCode, std::string_view errorText)
{
    glimra::logDebug() << "runCommand: " << exe << " exited with code " << exitCode;
    if (errorText.empty())
        return;
    glimra::logWarning() << exe.filename() << " stderr: " << trimTrailingWhitespace(errorText);
}

} // namespace

asio::awaitable<std::string> runCommand(std::filesystem::path exe, std::vector<std::string> args)
{
    glimra::logDebug() << "runCommand: spawning " << exe;
    std::unique_ptr<ProbeProcess> child;
    try {
        child = std::make_unique<ProbeProcess>(co_await asio::this_coro::executor, exe, args, ProbeProcess::StandardError::piped);
    } catch (const std::system_error& error) {
        glimra::logError() << "runCommand: failed to spawn " << exe << ": " << error.code().message();
        co_return std::string {};
    }

    Capture capture;
    co_await (drainBoth(*child, capture) || exitThenGrace(*child));
    if (capture.overCap) {
        glimra::logWarning() << "runCommand: " << exe << " output exceeded " << probeOutputCap << " bytes; terminating";
        co_return std::string {}; // the child was killed; the destructor reaps it
    }

    const int exitCode = co_await child->waitForExit();
    if (exitCode != 0)
        logFailedRun(exe, exitCode, capture.error);
    co_return std::move(capture.output);
}

std::filesystem::path findExecutableOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto separator = folders.find(':');
        const auto folder = folders.substr(0, separator);
        if (!folder.empty()) {
            const auto candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (separator == std::string_view::npos)
            break;
        folders.remove_prefix(separator + 1);
    }
    return {};
}

} // namespace vantor::desktop
