/*
 * Starts a file system program as a child process and waits until its output says that it serves.
 * Failures the constructor foresees do not throw: they leave a reason in m_unavailable, and the
 * object can still be destroyed. The constructor, a test and the destructor all end the program
 * through stop(), which works once and then does nothing.
 */
#include "tests/support/fuseMount.h"

#include <sys/mount.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>

namespace vantor::testing {

std::size_t linesStartingWith(const std::string& text, std::string_view start)
{
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.starts_with(start);
    return count;
}

FuseMount::FuseMount(const std::string& program, const std::vector<std::string>& folders)
{
    // Looked for beside the running test program, whatever the working directory is.
    const std::filesystem::path programPath = std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
    if (!std::filesystem::exists(programPath)) {
        m_unavailable = program + " was not built (libfuse3-dev is missing)";
        return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data())) {
        m_unavailable = "cannot make a folder for " + program;
        return;
    }
    m_folder = folder;
    m_mountPoint = m_folder / "mount";
    std::filesystem::create_directory(m_mountPoint);
    std::vector<std::string> arguments { programPath.string(), m_mountPoint.string() };
    for (const std::string& name : folders) {
        std::filesystem::create_directory(m_folder / name);
        arguments.push_back((m_folder / name).string());
    }
    // The process id goes last, after however many folders there are.
    arguments.push_back(std::to_string(::getpid()));
    m_daemon = std::make_unique<BackgroundProcess>(arguments, std::vector<std::string> {}, m_folder / "daemon");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (linesStartingWith(m_daemon->out(), "mounted") == 0) {
        if (!m_daemon->isRunning() || std::chrono::steady_clock::now() > deadline) {
            // err() is read before stop(), which drops the process object it comes from.
            m_unavailable = "cannot mount a FUSE file system (" + m_daemon->err() + ")";
            stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FuseMount::~FuseMount()
{
    // Unmounted before remove_all, which would otherwise walk into the mounted file system.
    stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

void FuseMount::askToEnd() const
{
    if (m_daemon)
        ::kill(m_daemon->pid(), SIGTERM); // as for stop()
}

void FuseMount::stop()
{
    // Null when the program never started or was stopped before.
    if (!m_daemon)
        return;
    // The program unmounts on SIGTERM; its end closes the connection, which fails every call it held.
    m_daemon->terminate(std::chrono::seconds(10));
    m_daemon.reset();
    // Killed before it could unmount: a file system whose program is gone answers every call with an error, and goes now.
    ::umount2(m_mountPoint.c_str(), MNT_DETACH);
}

} // namespace vantor::testing
