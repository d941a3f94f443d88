#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/** What the new-repository form asks for. */
struct InitArgs {
    std::filesystem::path gitExecutable; // the runner carries its own copy; not read here
    std::filesystem::path destination;   // need not exist: "git init" creates it
    std::string name;                    // README title and "cd" line
    std::string description;             // README paragraph when not empty
    std::string initialBranch;           // empty: git's own default
    std::string commitMessage;           // empty: "Initial commit"
    std::string userName;                // author of the first commit, {name} of the licence
    std::string userEmail;
    std::size_t gitignoreTemplate = 0;   // index into gitignoreTemplates; 0 none
    std::size_t licenseTemplate = 0;     // index into licenseTemplates; 0 none
    bool generateReadme = false;
};

/**
 * Starts git with the given arguments (without the program name) and yields
 * its exit code. A git that cannot be started is an exception.
 */
using NewRepoCommandRunner = std::function<boost::asio::awaitable<int>(std::vector<std::string>)>;

/**
 * Turns a destination folder into a new repository: "git init", the starter
 * files, "git add .", and a first commit (allowed to be empty) with the
 * author identity passed as configuration overrides.
 */
class GitRepoInitializer {
public:
    /**
     * True when the repository was made and committed; false after the first
     * git command that exits non-zero (logged; later steps do not run, and
     * nothing made so far is undone). Exceptions of the runner pass through.
     */
    static boost::asio::awaitable<bool> run(InitArgs args, NewRepoCommandRunner runner);

    /**
     * Writes the chosen ".gitignore", "LICENSE" and "README.md" into the
     * destination, replacing files of those names. Out-of-range template
     * indexes write nothing. A file that cannot be written is logged and
     * skipped: the repository is still created with what could be written.
     */
    static void writeStarterFiles(const InitArgs& args);
};

/**
 * Fills "{year}" with the current local year and "{name}" with `userName`
 * ("<author>" when empty). Inserted text is never searched again, so a name
 * that itself holds a placeholder is written as it stands.
 */
std::string fillLicenseTemplate(std::string_view text, std::string userName);

/**
 * Runs `git` with `args` for repository creation: the program's own
 * environment, a new session, stdin from /dev/null; its output is read and
 * dropped. Yields the exit code (128 + signal for a killed git). Throws
 * boost::system::system_error when git cannot be started.
 */
boost::asio::awaitable<int> runGitCommand(std::filesystem::path gitExecutable, std::vector<std::string> args);

} // namespace vantor::desktop
