#include "foundation/childProcess.h"

#include "glimra/common/processLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace vantor {

namespace {

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

std::expected<pid_t, std::error_code> spawnDetached(const std::vector<std::string>& argv,
                                                    const ChildProcessOptions& options,
                                                    std::function<void(int waitStatus)> onExit)
{
    glimra::LaunchOptions launch;
    launch.mode = glimra::LaunchOptions::Mode::Detached;
    launch.searchPath = true;
    launch.newSession = true;
    launch.unsetEnvironment = options.unsetEnvironment;
    launch.workingDirectory = options.workingDirectory;
    launch.onExit = std::move(onExit);
    return glimra::launchProcess(argv, launch);
}

std::expected<CapturedOutput, std::error_code> runCapturingOutput(const std::vector<std::string>& argv)
{
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));

    glimra::LaunchOptions launch;
    launch.searchPath = true;
    launch.standardOutput = pipe[1];
    auto pid = glimra::launchProcess(argv, launch);
    close(pipe[1]);
    if (!pid) {
        close(pipe[0]);
        return std::unexpected(pid.error());
    }

    CapturedOutput result;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(pipe[0], buffer, sizeof buffer);
        if (count > 0)
            result.out.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipe[0]);
    result.waitStatus = waitFor(*pid);
    return result;
}

std::optional<std::string> findProgram(std::string_view program)
{
    auto runnable = [](const std::string& file) {
        std::error_code error;
        return std::filesystem::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string_view::npos)
        return runnable(std::string(program)) ? std::optional<std::string>(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + '/' + std::string(program);
        if (runnable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string describeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return "exit code " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus))
        return "signal " + std::to_string(WTERMSIG(waitStatus));
    return "status " + std::to_string(waitStatus);
}

} // namespace vantor
