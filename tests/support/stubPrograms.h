#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantor::testing {

/**
 * Stand-ins for desktop helper programs (xdg-open, gdbus, terminals, zenity).
 * Each stub is a /bin/sh script in one folder that records every run: its
 * working folder, the GIT_TERMINAL_PROMPT it saw ("unset" when absent) and its
 * arguments. Point PATH at folder() to make only the stubs visible.
 */
class StubPrograms {
public:
    struct Run {
        std::string workingDirectory;
        std::string gitTerminalPrompt;
        std::vector<std::string> arguments;
    };

    explicit StubPrograms(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

    /**
     * Adds a stub that prints `output`, exits with `exitCode` and, with
     * `waitForRelease`, first waits until release(name) is called.
     */
    void add(const std::string& name, int exitCode = 0, const std::string& output = {}, bool waitForRelease = false);
    void release(const std::string& name);
    /** The process id of a run of `name` that waits for its release; waits (up to a generous limit) for one to start. */
    pid_t waitForWaitingRun(const std::string& name);

    /** The finished runs of `name`, oldest first; waits (up to a generous limit) until there are `count`. */
    std::vector<Run> waitForRuns(const std::string& name, std::size_t count);
    /** The runs of `name` that have finished by now. */
    std::vector<Run> runs(const std::string& name);

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_records;
};

} // namespace vantor::testing
