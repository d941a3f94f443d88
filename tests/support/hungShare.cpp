#include "tests/support/hungShare.h"

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>

namespace vantor::testing {

namespace {

std::size_t linesStartingWith(const std::string& text, std::string_view start)
{
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.starts_with(start);
    return count;
}

} // namespace

HungShare::HungShare()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantor-hung-share";
    if (!std::filesystem::exists(program)) {
        m_unavailable = "no hung share here: vantor-hung-share was not built (libfuse3-dev is missing)";
        return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "vantor-hung-share-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        m_unavailable = "no hung share here: cannot make a folder for it";
        return;
    }
    m_folder = folder;
    m_mountPoint = m_folder / "share";
    std::filesystem::create_directory(m_mountPoint);
    m_daemon = std::make_unique<BackgroundProcess>(
        std::vector<std::string> { program.string(), m_mountPoint.string(), std::to_string(::getpid()) },
        std::vector<std::string> {}, m_folder / "daemon");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (linesStartingWith(m_daemon->out(), "mounted") == 0) {
        if (!m_daemon->isRunning() || std::chrono::steady_clock::now() > deadline) {
            m_unavailable = "no hung share here: cannot mount a FUSE file system (" + m_daemon->err() + ")";
            stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

HungShare::~HungShare()
{
    stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::size_t HungShare::heldLookups() const
{
    return m_daemon ? linesStartingWith(m_daemon->out(), "lookup ") : 0;
}

bool HungShare::waitForHeldLookups(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (heldLookups() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void HungShare::stop()
{
    if (!m_daemon)
        return;
    // The daemon unmounts on SIGTERM; its end closes the connection, which fails every held lookup.
    m_daemon->terminate(std::chrono::seconds(10));
    m_daemon.reset();
    // Killed before it could unmount: a share whose daemon is gone answers every call with an error, and goes now.
    ::umount2(m_mountPoint.c_str(), MNT_DETACH);
}

} // namespace vantor::testing
