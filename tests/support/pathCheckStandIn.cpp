/*
 * Generates a shell script and steers its running copies purely through files in the given folder.
 * A copy delays while the hold file exists, and a hanging copy appends its pid to a log that
 * hungChecks() parses and waitForHungChecks() polls. The object itself keeps just paths, so checks
 * started by any process are counted.
 */
#include "tests/support/pathCheckStandIn.h"

#include "tests/support/process.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vantor::testing {

namespace {

/** The text in single quotes for /bin/sh. */
std::string quoted(const std::filesystem::path& path)
{
    // A quote inside the path closes the string, adds an escaped quote and reopens it: a'b becomes
    // 'a'\''b'.
    std::string text = "'";
    for (char c : path.string())
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

} // namespace

std::filesystem::path realPathCheckProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantor-path-check";
}

PathCheckStandIn::PathCheckStandIn(const std::filesystem::path& folder)
    : m_hungFolder(folder / "hung")
    , m_failingFolder(folder / "failing")
    , m_holdFile(folder / "hold")
    , m_hungLog(folder / "hung.log")
{
    const std::string hung = quoted(m_hungFolder);
    const std::string failing = quoted(m_failingFolder);
    // The empty loop leaves the last argument in path. Each case matches the folder itself or
    // anything below it, but no sibling such as "hungry". Because exec keeps the pid, the $$
    // logged before it is that of the sleep.
    m_program = writeScript(folder, "path-check",
        "for path; do :; done\n"
        "case \"$path\" in\n"
        + hung + "|" + hung + "/*)\n"
        "    echo $$ >> " + quoted(m_hungLog) + "\n"
        "    exec sleep infinity ;;\n"
        + failing + "|" + failing + "/*) exit 3 ;;\n"
        "esac\n"
        "while [ -e " + quoted(m_holdFile) + " ]; do sleep 0.01; done\n"
        "exec " + quoted(realPathCheckProgram()) + " \"$@\"\n");
}

void PathCheckStandIn::hold() { std::ofstream(m_holdFile).flush(); }

void PathCheckStandIn::release() { std::filesystem::remove(m_holdFile); }

std::vector<pid_t> PathCheckStandIn::hungChecks() const
{
    std::vector<pid_t> pids;
    // Before the first hang there is no log, and the failed open yields an empty list.
    std::ifstream log(m_hungLog);
    for (pid_t pid = 0; log >> pid;)
        pids.push_back(pid);
    return pids;
}

bool PathCheckStandIn::waitForHungChecks(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (hungChecks().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vantor::testing
