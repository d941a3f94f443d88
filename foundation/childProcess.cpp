/*
 * Starts detached helper programs through glimra's launcher, kills them by process group, and
 * handles two side jobs: looking a program up on PATH and wording its wait status.
 */
#include "foundation/childProcess.h"

#include "glimra/common/processLauncher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace vantor {

std::expected<pid_t, std::error_code> spawnDetached(const std::vector<std::string>& argv,
                                                    const ChildProcessOptions& options,
                                                    std::function<void(int waitStatus)> onExit)
{
    glimra::LaunchOptions launch;
    launch.mode = glimra::LaunchOptions::Mode::Detached;
    launch.searchPath = true;
    // A session leader also leads a process group numbered like its pid, which is what lets
    // killProcessGroup reach the program's own children.
    launch.newSession = true;
    launch.unsetEnvironment = options.unsetEnvironment;
    launch.onExit = std::move(onExit);
    return glimra::launchProcess(argv, launch);
}

void killProcessGroup(pid_t pid)
{
    glimra::ChildReaper::signalGroup(pid, SIGKILL);
}

std::optional<std::string> findProgram(std::string_view program)
{
    // The file type is checked too, because access() with X_OK also succeeds on a folder that may
    // be entered.
    auto runnable = [](const std::string& file) {
        std::error_code error;
        return std::filesystem::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0;
    };
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string_view::npos)
        return runnable(std::string(program)) ? std::optional<std::string>(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    // An unset PATH reads as no folders at all, so the search finds nothing.
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry stands for the current folder: with "/usr/bin::/bin" the second candidate
        // is "./" and the program's name.
        std::string candidate = (folder.empty() ? "." : folder) + '/' + std::string(program);
        if (runnable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string describeWaitStatus(int waitStatus)
{
    // The code or signal number means something only after its test has passed. On Linux, status
    // 768 (3 * 256) reads as "exit code 3" and status 9 as "signal 9".
    if (WIFEXITED(waitStatus))
        return "exit code " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus))
        return "signal " + std::to_string(WTERMSIG(waitStatus));
    return "status " + std::to_string(waitStatus);
}

} // namespace vantor
