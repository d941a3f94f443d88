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
