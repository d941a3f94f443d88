#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantor::testing {

/**
 * A child process started in the background, its standard input /dev/null
 * and its output written to `outputStem`.out and .err. argv[0] is searched on
 * PATH; `extraEnv` applies as for runProcess. Destroying it kills the child
 * and waits for it.
 */
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        const std::filesystem::path& outputStem);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    /** The exit code (128 + signal when killed); kills the process when it runs longer than `limit`. */
    int wait(std::chrono::seconds limit = std::chrono::seconds(60));
    /** True while the child runs; once it has ended, wait() returns its exit code at once. */
    bool isRunning();
    /** Asks the child to end (SIGTERM) and waits for it; SIGKILL after `limit`. */
    int terminate(std::chrono::seconds limit = std::chrono::seconds(10));

    pid_t pid() const { return m_pid; }
    std::string out() const { return read(m_out); }
    std::string err() const { return read(m_err); }

private:
    static std::string read(const std::string& path);

    pid_t m_pid = -1;
    std::optional<int> m_exitCode; // once reaped
    std::string m_out;
    std::string m_err;
};

} // namespace vantor::testing
