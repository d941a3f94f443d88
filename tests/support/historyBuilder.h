#pragma once

#include "tests/support/gitSandbox.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::testing {

/**
 * Builds a branchy history by hand in a sandbox repository, one git step per
 * call, in the order written:
 *
 *     HistoryBuilder(sandbox, repo)
 *         .commits(2, "main").branch("topic")
 *         .on("topic").commit("t", "1", "topic 1")
 *         .on("main").merge("topic", "Merge topic")
 *         .tag("v1", "HEAD~1", "release");
 *
 * Every step goes through the sandbox, so each commit gets the next minute of
 * the sandbox's clock and the ids are the same on every run.
 */
class HistoryBuilder {
public:
    HistoryBuilder(GitSandbox& sandbox, std::filesystem::path repo)
        : m_sandbox(sandbox)
        , m_repo(std::move(repo))
    {
    }

    /** `count` commits on the current branch, "<prefix> 1" … "<prefix> count". */
    HistoryBuilder& commits(int count, std::string_view prefix = "commit")
    {
        m_sandbox.makeCommits(m_repo, count, prefix);
        return *this;
    }
    /** One commit writing `content` into `file`. */
    HistoryBuilder& commit(std::string_view file, std::string_view content, std::string_view message)
    {
        m_sandbox.commitFile(m_repo, file, content, message);
        return *this;
    }
    /** A branch at `startPoint`; the current branch stays. */
    HistoryBuilder& branch(std::string_view name, std::string_view startPoint = "HEAD")
    {
        m_sandbox.branch(m_repo, name, startPoint);
        return *this;
    }
    /** A branch at `startPoint`, checked out. */
    HistoryBuilder& branchOff(std::string_view name, std::string_view startPoint)
    {
        m_sandbox.git(m_repo, {"checkout", "-q", "-b", std::string(name), std::string(startPoint)});
        return *this;
    }
    /** Checks out `ref`. */
    HistoryBuilder& on(std::string_view ref)
    {
        m_sandbox.checkout(m_repo, ref);
        return *this;
    }
    /** Merges `branch` into the current one with a merge commit, even when a fast-forward would do. */
    HistoryBuilder& merge(std::string_view branch, std::string_view message)
    {
        m_sandbox.git(m_repo, {"merge", "-q", "--no-ff", "-m", std::string(message), std::string(branch)});
        return *this;
    }
    /** A tag on `target`: annotated with `message`, lightweight without one. */
    HistoryBuilder& tag(std::string_view name, std::string_view target = "HEAD", std::string_view message = {})
    {
        if (message.empty())
            m_sandbox.git(m_repo, {"tag", std::string(name), std::string(target)});
        else
            m_sandbox.git(m_repo, {"tag", "-a", "-m", std::string(message), std::string(name), std::string(target)});
        return *this;
    }

    const std::filesystem::path& repo() const { return m_repo; }

private:
    GitSandbox& m_sandbox;
    std::filesystem::path m_repo;
};

} // namespace vantor::testing
