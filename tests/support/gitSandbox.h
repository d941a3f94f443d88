#pragma once

#include "tests/support/process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::testing {

/**
 * A private world for tests that run real git: a temporary folder with its own
 * HOME (and XDG folders) holding a .gitconfig with a user name and email,
 * GIT_CONFIG_NOSYSTEM=1, and none of the GIT_* variables that would point git
 * at another repository. The constructor changes this process's environment
 * and the destructor restores it (the tests of a program may share one
 * process) and removes the folder (kept when VANTOR_KEEP_TEST_DIRS is set).
 *
 * Every git call made through the sandbox gets its own author and committer
 * date, one minute after the previous call's, so ids and log order are the
 * same on every run. Helpers throw std::runtime_error (with git's stderr) when
 * git fails; GoogleTest reports that as a test failure.
 */
class GitSandbox {
public:
    GitSandbox();
    ~GitSandbox();
    GitSandbox(const GitSandbox&) = delete;
    GitSandbox& operator=(const GitSandbox&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path home() const { return m_root / "home"; }

    /** A fresh folder under root() (not created when it exists already). */
    std::filesystem::path path(std::string_view name) const { return m_root / name; }

    // Repositories
    std::filesystem::path makeRepo(std::string_view name);      // git init -b main
    std::filesystem::path makeBareRepo(std::string_view name);  // git init --bare -b main
    std::filesystem::path cloneRepo(const std::filesystem::path& from, std::string_view name);

    // Running git
    /** Runs git with `-C repo`; throws when git exits non-zero. Returns stdout. */
    std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnv = {});
    /** Runs git with `-C repo` and returns whatever happened. */
    ProcessResult tryGit(const std::filesystem::path& repo, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {});

    // Content
    void writeFile(const std::filesystem::path& repo, std::string_view relativePath, std::string_view content);
    std::string readFile(const std::filesystem::path& repo, std::string_view relativePath) const;
    /** Writes one file, stages it and commits; returns the new commit's id. */
    std::string commitFile(const std::filesystem::path& repo, std::string_view relativePath,
                           std::string_view content, std::string_view message);
    /** Stages everything (add -A) and commits; returns the new commit's id. */
    std::string commitAll(const std::filesystem::path& repo, std::string_view message);
    /** Makes `count` commits, each changing one file; returns their ids, oldest first. */
    std::vector<std::string> makeCommits(const std::filesystem::path& repo, int count, std::string_view prefix = "commit");

    // Refs
    std::string headId(const std::filesystem::path& repo);
    std::string revParse(const std::filesystem::path& repo, std::string_view rev);
    void branch(const std::filesystem::path& repo, std::string_view name, std::string_view startPoint = "HEAD");
    void checkout(const std::filesystem::path& repo, std::string_view ref);

    /** The date the next git call gets, as seconds since the epoch. */
    std::int64_t clock() const { return m_clock; }
    void setClock(std::int64_t secondsSinceEpoch) { m_clock = secondsSinceEpoch; }

private:
    std::vector<std::string> dateEnvironment();

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
    std::int64_t m_clock = 1700000000; // 2023-11-14 22:13:20 UTC
};

} // namespace vantor::testing
