#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

class UnfinishedFolder;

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
 * Why a creation ended without its first commit, in words for the user: the
 * step whose git exited non-zero ("git add failed (exit 1)"), or what in the
 * folder would have held git for ever. With `gitFailed`, git printed its own
 * reason, which the caller, who runs git, can tell instead.
 */
struct InitFailure {
    std::string reason;
    bool gitFailed = false;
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
 *
 * When the creation fails or is cancelled and the destination folder did not
 * exist before, what it made there (the repository, the starter files it
 * wrote) is removed again, and the folder with it, so a retry finds it free;
 * files another program put into the folder meanwhile stay, and the folder
 * with them. A folder that was there before keeps whatever the creation made
 * in it.
 */
class GitRepoInitializer {
public:
    /**
     * Done when the repository was made and committed. Fails (logged; later
     * steps do not run) after the first git command that exits non-zero, and
     * before "git add" when a ".gitignore" or ".gitattributes" in the folder
     * is a FIFO or a device: git would open it and wait for a writer for
     * ever. Exceptions of the runner (git could not start, cancellation) pass
     * through.
     */
    static boost::asio::awaitable<std::expected<void, InitFailure>> run(InitArgs args, NewRepoCommandRunner runner);

    /**
     * Writes the chosen ".gitignore", "LICENSE" and "README.md" into the
     * destination, each only where nothing stands at its name: a file of the
     * user's by that name is kept as it is. Out-of-range template indexes
     * write nothing. A file that cannot be written is logged and skipped:
     * the repository is still created with what could be written (and what
     * stood there). Returns the names of the files it made.
     */
    static std::vector<std::string> writeStarterFiles(const InitArgs& args);

private:
    static boost::asio::awaitable<std::expected<void, InitFailure>> createRepository(const InitArgs& args,
                                                                                      const NewRepoCommandRunner& runner,
                                                                                      UnfinishedFolder& made);
};

/**
 * Fills "{year}" with the current local year and "{name}" with `userName`
 * ("<author>" when empty). Inserted text is never searched again, so a name
 * that itself holds a placeholder is written as it stands.
 */
std::string fillLicenseTemplate(std::string_view text, std::string userName);

} // namespace vantor::desktop
