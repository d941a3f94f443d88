#pragma once

#include "tests/support/backgroundProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantor::testing {

/**
 * A FUSE file system served by a stand-in program built next to the test
 * programs where libfuse3 is installed, mounted on a folder of its own outside
 * every sandbox, so that no clean-up walks into it. The program is run as
 * `program MOUNTPOINT [FOLDER...] PARENTPID`, with a folder made for each of
 * `folders`, and says "mounted" once it serves. stop() and the destructor end
 * it and unmount it, also after a failed test; the program ends with the test
 * program too.
 */
class FuseMount {
public:
    FuseMount(const std::string& program, const std::vector<std::string>& folders = {});
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    /** Empty when the file system is mounted; otherwise why it is not, for a test to skip with. */
    const std::string& unavailable() const { return m_unavailable; }
    /** Where it is mounted. */
    const std::filesystem::path& path() const { return m_mountPoint; }
    /** One of the folders given to the program. */
    std::filesystem::path folder(const std::string& name) const { return m_folder / name; }
    /** What the program printed so far. */
    std::string out() const { return m_daemon ? m_daemon->out() : std::string(); }

    /** Ends the program now and unmounts the file system. */
    void stop();
    /**
     * Asks the program to end, from any thread, while nobody stops it: it
     * unmounts, and every call it held fails. stop() still waits for it.
     */
    void askToEnd() const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_mountPoint;
    std::unique_ptr<BackgroundProcess> m_daemon;
    std::string m_unavailable;
};

/** How many lines of `text` start with `start`. */
std::size_t linesStartingWith(const std::string& text, std::string_view start);

} // namespace vantor::testing
