#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace vantor::testing {

/**
 * A stand-in for the client's path check program: a /bin/sh script that runs
 * the real one (vantor-path-check, built next to the test programs), except
 *  - for a path inside hungFolder() (the path is the last argument), which
 *    it never answers, as on a share that stopped answering: it sleeps until
 *    killed, and notes its pid first;
 *  - for a path inside failingFolder(), for which it exits with 3 at once;
 *  - while hold() is in force, when it waits before asking, as on a slow share.
 */
class PathCheckStandIn {
public:
    /** Writes the script into `folder` (made when missing). */
    explicit PathCheckStandIn(const std::filesystem::path& folder);

    const std::filesystem::path& program() const { return m_program; }
    /** Not made: nothing has to be there for a check of a path in it to hang. */
    const std::filesystem::path& hungFolder() const { return m_hungFolder; }
    const std::filesystem::path& failingFolder() const { return m_failingFolder; }

    /** Checks started from now on wait until release(); the ones waiting go on then. */
    void hold();
    void release();

    /** The pids of the checks that started hanging so far, oldest first. */
    std::vector<pid_t> hungChecks() const;
    /** Waits (up to a generous limit) until `count` checks have started hanging. */
    bool waitForHungChecks(std::size_t count) const;

private:
    std::filesystem::path m_program;
    std::filesystem::path m_hungFolder;
    std::filesystem::path m_failingFolder;
    std::filesystem::path m_holdFile;
    std::filesystem::path m_hungLog;
};

/** The real path check program next to the running test program. */
std::filesystem::path realPathCheckProgram();

} // namespace vantor::testing
