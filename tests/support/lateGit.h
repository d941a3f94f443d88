#pragma once

#include <filesystem>
#include <string>

namespace vantor::testing {

/**
 * A git that answers one chosen run late: a /bin/sh script in `folder` that
 * runs the real git for every run, and for the next run whose arguments hold
 * the text given to holdNext (arguments joined by spaces) keeps git's output
 * back until release(). That run reads the repository when it starts and
 * answers with what it read then, as a slow read of a large repository does.
 * The destructor releases a run still held.
 */
class LateGit {
public:
    LateGit(std::filesystem::path folder, std::filesystem::path realGit);
    ~LateGit();
    LateGit(const LateGit&) = delete;
    LateGit& operator=(const LateGit&) = delete;

    /** The script, to stand where git is looked for. */
    const std::filesystem::path& program() const { return m_program; }

    /** Holds back the answer of the next run whose arguments hold `arguments`. */
    void holdNext(const std::string& arguments);
    /** The run held has read the repository and waits to answer. */
    bool isHolding() const;
    /** Lets the run held answer. */
    void release();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_program;
};

} // namespace vantor::testing
