// The texts the clone and destination fields derive from what is typed.

#include "desktop/repoPages/cloneUrl.h"
#include "desktop/repoPages/destinationSection.h"
#include "desktop/repoPages/newRepositoryPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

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

TEST(FolderNameFromUrl, TakesTheLastComponentWithoutGit)
{
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        { "https://example.org/team/tool.git", "tool" }, { "https://example.org/team/tool.git/", "tool" },
        { "git@example.org:tool.git", "tool" }, { "https://example.org/team/tool", "tool" },
        { "https://example.org/team/tool.GIT", "tool.GIT" }, // exact case only
        { ".git", ".git" }, { "a.git", "a" }, // ".git" alone stays; anything before it is a name
        { "git@example.org:", "" }, { "///", "" }, { "https://x/tool \t\n", "tool" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderNameFromUrl(c.url), c.name) << c.url;
}

TEST(ExpandHomePath, ExpandsOnlyALeadingTilde)
{
    const char* saved = std::getenv("HOME");
    const std::optional<std::string> home = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("HOME", "/home/ann", 1);
    struct Case {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        { "~", "/home/ann" }, { "~/work", "/home/ann/work" }, { "~work", "/home/ann/work" },
        { "/srv/~/x", "/srv/~/x" }, { "work/~", "work/~" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandHomePath(c.text).string(), c.path) << c.text;
    setenv("HOME", "", 1);
    EXPECT_EQ(expandHomePath("~/work").string(), "~/work") << "an empty HOME leaves the text as typed";
    if (home)
        setenv("HOME", home->c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(QueryDestination, OnlyNotFoundIsFree)
{
    const auto root = std::filesystem::temp_directory_path() / ("vantor-destination-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "taken");
    std::ofstream(root / "file") << "x";
    std::filesystem::create_symlink(root / "nowhere", root / "dangling");

    EXPECT_EQ(queryDestination(root / "free").kind, DestinationState::Free);
    EXPECT_EQ(queryDestination(root / "taken").kind, DestinationState::Exists);
    EXPECT_EQ(queryDestination(root / "file").kind, DestinationState::Exists);
    EXPECT_EQ(queryDestination(root / "dangling").kind, DestinationState::Exists) << "a link is taken even when it leads nowhere";
    const DestinationState underFile = queryDestination(root / "file" / "name");
    EXPECT_EQ(underFile.kind, DestinationState::Unknown) << "a file where a folder should be cannot be answered";
    EXPECT_TRUE(underFile.error);
    std::filesystem::remove_all(root);
}
