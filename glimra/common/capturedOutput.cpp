#include "glimra/common/capturedOutput.h"

#include "glimra/common/processLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>

namespace glimra {

std::expected<pid_t, std::error_code> startCapturingOutput(const std::vector<std::string>& argv,
    ChildReaper::OnExit onFinished, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));

    LaunchOptions launch;
    launch.searchPath = true;
    launch.newSession = true; // so a kill reaches whatever it started too
    launch.standardOutput = pipe[1];
    auto pid = launchProcess(argv, launch);
    ::close(pipe[1]);
    if (!pid) {
        ::close(pipe[0]);
        return std::unexpected(pid.error());
    }
    ChildReaper::adopt(*pid, pipe[0], std::move(onFinished), deadline);
    return pid;
}

std::expected<CapturedOutput, std::error_code> runCapturingOutput(const std::vector<std::string>& argv,
                                                                  std::optional<std::chrono::milliseconds> timeLimit)
{
    // Shared with the reaper: a report after the time limit lands here unread.
    auto finished = std::make_shared<std::promise<CapturedOutput>>();
    auto outcome = finished->get_future();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeLimit)
        deadline = std::chrono::steady_clock::now() + *timeLimit;
    auto pid = startCapturingOutput(
        argv, [finished](CapturedOutput output) { finished->set_value(std::move(output)); }, deadline);
    if (!pid)
        return std::unexpected(pid.error());
    if (deadline && outcome.wait_until(*deadline) != std::future_status::ready) {
        ChildReaper::signalGroup(*pid, SIGKILL);
        return std::unexpected(std::make_error_code(std::errc::timed_out));
    }
    auto answer = outcome.get(); // this thread only waits for the news
    if (!deadline)
        ChildReaper::signalGroup(*pid, SIGKILL); // nobody reads what it left behind; gone already when it left nothing
    return answer;
}

} // namespace glimra
