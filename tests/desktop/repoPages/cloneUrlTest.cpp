// What the clone page reads out of a typed URL: whether it is one, the task's
// title, and credentials written into it.

#include "desktop/repoPages/cloneUrl.h"

#include <gtest/gtest.h>

using namespace vantor::desktop;

TEST(IsGitUrl, AcceptsTheFiveSchemesOnlyWithSomethingAfterThem)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        { "https://example.org/team/tool.git", true },
        { "git@example.org:team/tool.git", true },
        { "ssh://git@example.org/tool", true },
        { "git://127.0.0.1:9418/tool", true },
        { "http://x", true }, // one byte after the prefix is enough
        { "https://", false }, { "git@", false }, { "ssh://", false }, // a prefix alone
        { "HTTPS://example.org/tool", false }, // case-sensitive
        { " https://example.org/tool", false }, // not trimmed
        { "/home/ann/tool", false }, { "file:///home/ann/tool", false }, { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGitUrl(c.text), c.accepted) << c.text;
}

TEST(CloneTaskTitle, NamesTheRepositoryAfterTheLastSlash)
{
    struct Case {
        const char* url;
        const char* title;
    };
    const Case cases[] = {
        { "https://example.org/org/repo.git", "Clone repo" },
        { "https://example.org/org/repo", "Clone repo" },
        { "git@example.org:org/repo.git", "Clone repo" },
        { "https://example.org/org/", "Clone https://example.org/org/" }, // nothing after the last slash
        { "git@example.org:repo.git", "Clone git@example.org:repo" }, // no slash at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(cloneTaskTitle(c.url), c.title) << c.url;
}

TEST(SplitUrlCredentials, TakesTheUserInformationOutOfTheUrl)
{
    struct Case {
        const char* typed;
        const char* url;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        { "https://ann:s3cret@example.org/team/tool.git", "https://example.org/team/tool.git", "ann", "s3cret" },
        // Percent-encoded reserved characters come back as themselves.
        { "https://ann%40corp:p%3Aw%2Fd%20x@example.org/tool", "https://example.org/tool", "ann@corp", "p:w/d x" },
        // A raw '@' in the password: the last one before the path ends the user information.
        { "https://ann:p@ss@example.org/tool", "https://example.org/tool", "ann", "p@ss" },
        { "https://ann@example.org/tool", "https://example.org/tool", "ann", "" }, // a name alone
        { "https://example.org/users/@ann/tool", "https://example.org/users/@ann/tool", "", "" }, // '@' in the path
        { "git@example.org:team/tool.git", "git@example.org:team/tool.git", "", "" }, // scp-like: no user information
        { "https://example.org", "https://example.org", "", "" },
        { "https://ann:%zz@example.org/t", "https://example.org/t", "ann", "%zz" }, // malformed escape kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const UrlCredentials split = splitUrlCredentials(c.typed);
        EXPECT_EQ(split.url, c.url);
        EXPECT_EQ(split.username, c.username);
        EXPECT_EQ(split.password, c.password);
    }
}
