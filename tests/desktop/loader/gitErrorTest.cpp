/*
 * Pins down how git errors compare and what they say, first for the fixed codes and then for codes
 * that carry git's own text. Codes of the second kind have a category of their own and share a
 * table that lives as long as the process, so equal words give equal codes. That table is bounded,
 * and the last test shows what a caller gets once it is full.
 */
#include "desktop/git/gitError.h"

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    // The values are written as numbers, so an enumerator that moved to another place would show
    // up here. Those outside 1 to 10 share one text, 0 included.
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
        {10, "git cannot read its configuration"},
        {0, "unknown git error"},
        {11, "unknown git error"},
        {-1, "unknown git error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(category.message(c.value), c.message);
    }
}

TEST(GitError, GitsOwnWordsAreTheMessageAndEqualWordsTheSameCode)
{
    using vantor::desktop::makeGitWordsErrorCode;
    std::error_code first = makeGitWordsErrorCode("bad config line 1 in file /home/ann/.gitconfig",
                                                  GitError::unreadableConfiguration);
    EXPECT_EQ(first.message(), "bad config line 1 in file /home/ann/.gitconfig");
    EXPECT_STREQ(first.category().name(), "vantor.git.words");
    EXPECT_TRUE(static_cast<bool>(first));
    // The words alone make the identity: another fallback with the same words gives the same code,
    // and one changed digit in the words gives a different one.
    EXPECT_EQ(first, makeGitWordsErrorCode("bad config line 1 in file /home/ann/.gitconfig", GitError::commandFailed));
    EXPECT_NE(first, makeGitWordsErrorCode("bad config line 2 in file /home/ann/.gitconfig", GitError::commandFailed));
    // A code made from words does not equal its fallback either, so a comparison with an
    // enumerator does not recognise it.
    EXPECT_NE(first, GitError::unreadableConfiguration);
}

TEST(GitError, PastABoundNewWordsFallBackToTheGivenCode)
{
    // Words are kept for the life of the process: filling the table here would leave
    // every later test of this process with the fallback, so a child process fills it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh: no thread of earlier tests in it
    auto fill = [] {
        using vantor::desktop::makeGitWordsErrorCode;
        const std::error_code first = makeGitWordsErrorCode("bad config line 1 in file /home/ann/.gitconfig",
                                                            GitError::unreadableConfiguration);
        std::error_code last;
        // 300 different texts are more than the table takes, so the last call returns the plain
        // fallback code, while the first code still finds its words.
        for (int i = 0; i < 300; ++i)
            last = makeGitWordsErrorCode("words " + std::to_string(i), GitError::unreadableConfiguration);
        // EXPECT_EXIT matches its pattern against the child's stderr, so the result has to be
        // printed there.
        std::fprintf(stderr, "last: %s; first: %s\n", last.message().c_str(), first.message().c_str());
        std::exit(0);
    };
    EXPECT_EXIT(fill(), ::testing::ExitedWithCode(0),
                "last: git cannot read its configuration; first: bad config line 1 in file /home/ann/.gitconfig");
    // The flag belongs to the whole process, so the style found at the start is put back for the
    // tests that follow.
    GTEST_FLAG_SET(death_test_style, style);
}
