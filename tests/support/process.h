#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

namespace vantor::testing {

struct ProcessResult {
    int exitCode = -1; // 128 + signal when the child was killed by a signal
    std::string out;
    std::string err;
};

/**
 * Runs a program to completion and collects its output. For tests and
 * benchmarks only: it blocks, and it has no time limit.
 *
 * argv[0] is searched on PATH. `extraEnv` entries ("NAME=value") replace or
 * extend the current environment; an entry "NAME" without '=' removes NAME.
 * `input` is written to the child's standard input, which is otherwise /dev/null.
 */
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workingDirectory = {},
                         const std::vector<std::string>& extraEnv = {},
                         std::string_view input = {});

/** The environment of this process with `extraEnv` applied as runProcess does. */
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extraEnv);

/** Writes an executable /bin/sh script `name` into `folder` (created) and returns its path. */
inline std::filesystem::path writeScript(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& body)
{
    std::filesystem::create_directories(folder);
    auto path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

/** True once `pid` no longer runs (gone, or a zombie left for init); waits up to `timeout`. */
inline bool processEnds(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/**
 * True once this process has no child left, running or waiting to be reaped;
 * waits up to `timeout`. A run ended with its process group is reaped only
 * once what was left of the group has been killed, a grace after it was asked to end.
 */
inline bool noChildLeft(std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    siginfo_t info {};
    while (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return errno == ECHILD;
}

/** True once `pid`, a child of this process, has been reaped: a zombie is not; waits up to `timeout`. */
inline bool childReaped(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    siginfo_t info {};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return errno == ECHILD;
}

/** The state ('R', 'S', 'Z' …) and process group of `pid` now; state 0 and group -1 when there is no such process. */
inline std::pair<char, pid_t> processStateAndGroup(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return { 0, -1 };
    // After the name in parentheses: state, parent, group.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t group = -1;
    fields >> state >> parent >> group;
    return { state, group };
}

/** The process group of `pid`; -1 when there is no such process. */
inline pid_t processGroupOf(pid_t pid)
{
    return processStateAndGroup(pid).second;
}

/** The ids of the processes now in /proc, zombies included. */
inline std::vector<pid_t> processIds()
{
    std::vector<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return ids;
}

/** The processes of process group `group` now running, zombies left out. */
inline std::vector<pid_t> processesInGroup(pid_t group)
{
    std::vector<pid_t> found;
    for (pid_t pid : processIds()) {
        const auto [state, itsGroup] = processStateAndGroup(pid);
        if (itsGroup == group && state != 'Z')
            found.push_back(pid);
    }
    return found;
}

/** Kills whatever of process group `group` runs, until nothing does: what a failed test left. */
inline void killWhatIsLeftOfGroup(pid_t group)
{
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> left = processesInGroup(group);
        if (left.empty())
            return;
        for (pid_t pid : left)
            ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/** The process groups of the running processes whose pids name files in `folder`. */
inline std::vector<pid_t> groupsOfPidsNamedIn(const std::filesystem::path& folder)
{
    std::vector<pid_t> groups;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const pid_t group = processGroupOf(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        if (group > 0)
            groups.push_back(group);
    }
    return groups;
}

/**
 * Kills, when it goes, what is left of the groups of the processes whose pids
 * name files in a folder: a test that fails, or stops at an assertion, leaves
 * nothing running.
 */
class LeftGroupsKiller {
public:
    explicit LeftGroupsKiller(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
    }
    ~LeftGroupsKiller()
    {
        for (pid_t group : groupsOfPidsNamedIn(m_folder))
            killWhatIsLeftOfGroup(group);
    }
    LeftGroupsKiller(const LeftGroupsKiller&) = delete;
    LeftGroupsKiller& operator=(const LeftGroupsKiller&) = delete;

private:
    std::filesystem::path m_folder;
};

/** Whether `file` exists within `timeout`: a process started elsewhere tells so what it did. */
inline bool fileAppears(const std::filesystem::path& file, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** True once no process of process group `group` runs; waits up to `timeout`. */
inline bool groupEnds(pid_t group, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!processesInGroup(group).empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** Whether `pid` waits in open() for the other end of a FIFO, as a reader of a FIFO with no writer does. */
inline bool waitsToOpenAFifo(pid_t pid)
{
    std::ifstream channel("/proc/" + std::to_string(pid) + "/wchan");
    std::string waitsIn;
    std::getline(channel, waitsIn);
    return waitsIn == "wait_for_partner";
}

/**
 * The processes now running (zombies left out) with every one of
 * `arguments` among their command-line arguments: a test finds a child it
 * did not start itself, such as a git run the program started.
 */
inline std::vector<pid_t> processesRunningWith(const std::vector<std::string>& arguments)
{
    std::vector<pid_t> found;
    for (pid_t pid : processIds()) {
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::vector<std::string> argv;
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            argv.push_back(argument);
        const bool all = !argv.empty() && std::ranges::all_of(arguments, [&](const std::string& wanted) {
            return std::ranges::find(argv, wanted) != argv.end();
        });
        if (all && !processEnds(pid, std::chrono::milliseconds(0)))
            found.push_back(pid);
    }
    return found;
}

} // namespace vantor::testing
