#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * Reads the output of "git clone --recurse-submodules" for submodules that
 * could not be cloned or checked out. git makes them only after the main
 * repository is cloned and checked out, and when one fails it exits non-zero
 * but keeps the main repository: so does the program, and these failures are
 * what the user is told.
 *
 * A failure is an error line naming a "submodule path"; its reason is that
 * line, or, for git's closing "clone of '<url>' into submodule path '<path>'
 * failed", the first error line since the previous failure, which says what
 * went wrong (say, "repository '<url>' does not exist"; the lines after it
 * only repeat that the clone failed). git tries a failed clone twice; each
 * submodule is told once.
 *
 * Plain data: the caller serialises calls.
 */
class SubmoduleFailures {
public:
    /** `cloneFolder`: the new working tree; submodule paths under it are told relative to it. */
    explicit SubmoduleFailures(std::filesystem::path cloneFolder);

    void onLine(std::string_view line);

    /** git got as far as the submodules: the main repository is complete. */
    bool submodulesReached() const { return m_submodulesReached; }
    bool any() const { return !m_failures.empty(); }

    /** "submodule 'lib' failed: <reason>", one such sentence per failed submodule joined by "; ". */
    std::string message() const;

private:
    struct Failure {
        std::string path;
        std::string reason;
    };

    std::string displayPath(std::string_view path) const;

    std::filesystem::path m_cloneFolder;
    bool m_submodulesReached = false;
    std::string m_firstError; // the first error line since the last that named a submodule
    std::vector<Failure> m_failures;
};

} // namespace vantor::desktop
