/*
 * Turns git failures into std::error_code values through two categories. Fixed reasons map a
 * GitError value to a constant message; git's own wording goes into a process-wide table, and the
 * code's value is the position there. Reading a message later looks that position up again, so
 * entries are only appended, under a mutex. When the table is full, the wording is dropped and the
 * caller's fixed reason is used.
 */
#include "desktop/git/gitError.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace vantor::desktop {

const std::error_category& gitErrorCategory()
{
    class GitErrorCategory final : public std::error_category {
    public:
        const char* name() const noexcept override { return "vantor.git"; }
        std::string message(int value) const override
        {
            switch (static_cast<GitError>(value)) {
            case GitError::gitNotFound:
                return "git executable not found";
            case GitError::commandFailed:
                return "git command failed";
            case GitError::cancelled:
                return "git operation cancelled";
            case GitError::refNotFound:
                return "git ref not found";
            case GitError::notARepository:
                return "not a git repository";
            case GitError::bareRepository:
                return "bare repository has no working tree";
            case GitError::missingFolder:
                return "repository folder not found";
            case GitError::brokenGitFile:
                return "broken .git file";
            case GitError::unknownRevision:
                return "unknown revision";
            case GitError::unreadableConfiguration:
                return "git cannot read its configuration";
            }
            return "unknown git error";
        }
    };
    // Error codes compare categories by address, so every caller must get this one object.
    static const GitErrorCategory category;
    return category;
}

std::error_code makeGitErrorCode(GitError value)
{
    return {static_cast<int>(value), gitErrorCategory()};
}

namespace {

/** Value n stands for the n-th distinct words given; 0 stays success. */
class GitWordsCategory final : public std::error_category {
public:
    static constexpr std::size_t capacity = 256;

    const char* name() const noexcept override { return "vantor.git.words"; }
    std::string message(int value) const override
    {
        std::lock_guard lock(m_mutex);
        // Checked before the subtraction below, since 0 or a negative value would index outside
        // the table.
        if (value < 1 || static_cast<std::size_t>(value) > m_words.size())
            return "unknown git error";
        return m_words[static_cast<std::size_t>(value) - 1];
    }
    /** The value of `words`, 0 when the table is full. */
    int valueOf(std::string_view words) const
    {
        std::lock_guard lock(m_mutex);
        // Search and append share one lock; otherwise two threads could add the same words twice
        // and get unequal codes.
        const auto known = std::ranges::find(m_words, words);
        if (known != m_words.end())
            return static_cast<int>(known - m_words.begin()) + 1;
        // With 256 entries stored, known words still return their value above; only a new wording
        // gets 0.
        if (m_words.size() == capacity)
            return 0;
        m_words.emplace_back(words);
        return static_cast<int>(m_words.size());
    }

private:
    // Mutable because error_code refers to its category as const, yet valueOf must add words.
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_words;
};

} // namespace

std::error_code makeGitWordsErrorCode(std::string_view words, GitError otherwise)
{
    static const GitWordsCategory category;
    const int value = category.valueOf(words);
    return value ? std::error_code(value, category) : makeGitErrorCode(otherwise);
}

} // namespace vantor::desktop
