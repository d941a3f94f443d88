#include "desktop/git/gitError.h"

#include <string>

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
            }
            return "unknown git error";
        }
    };
    static const GitErrorCategory category;
    return category;
}

std::error_code makeGitErrorCode(GitError value)
{
    return {static_cast<int>(value), gitErrorCategory()};
}

} // namespace vantor::desktop
