#include "desktop/git/gitError.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

using vantor::desktop::GitError;
using vantor::desktop::makeGitErrorCode;

TEST(GitError, CodesCompareByCategoryAndValue)
{
    std::error_code cancelled = makeGitErrorCode(GitError::cancelled);
    EXPECT_EQ(cancelled, makeGitErrorCode(GitError::cancelled));
    EXPECT_EQ(cancelled, GitError::cancelled);
    EXPECT_NE(cancelled, GitError::commandFailed);
    // A cancelled await reports operation_aborted; it must not pass for our code 3, nor must 3 elsewhere.
    EXPECT_NE(cancelled, std::error_code(boost::asio::error::operation_aborted, std::system_category()));
    EXPECT_NE(cancelled, std::error_code(3, std::generic_category()));
    EXPECT_TRUE(static_cast<bool>(cancelled));
}

TEST(GitError, CategoryNamesAndMessages)
{
    const std::error_category& category = makeGitErrorCode(GitError::gitNotFound).category();
    EXPECT_STREQ(category.name(), "vantor.git");
    struct Case { int value; const char* message; };
    const Case cases[] = {
        {1, "git executable not found"},
        {2, "git command failed"},
        {3, "git operation cancelled"},
        {4, "git ref not found"},
        {5, "not a git repository"},
        {6, "bare repository has no working tree"},
        {7, "repository folder not found"},
        {8, "broken .git file"},
        {9, "unknown revision"},
        {0, "unknown git error"},
        {10, "unknown git error"},
        {-1, "unknown git error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(category.message(c.value), c.message);
    }
}
