// The destination texts derived from what is typed, and the one rule that
// tells whether a new repository's folder is free.

#include "desktop/startPages/destinationSection.h"
#include "desktop/startPages/newRepositoryPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace vantor::desktop;

// Checks the rules that turn typed text into a destination: the folder name taken from a URL, the
// expansion of a leading tilde, and the verdict on whether a path is free. The first two are
// tables of input and expected text. The last examines real entries in a temporary folder, and one
// failed check that is made up without touching the disk.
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
    // Copied into a string before HOME is changed, as setenv may invalidate the pointer from
    // getenv. The optional keeps an unset HOME apart from an empty one, so the end can restore
    // either.
    const std::optional<std::string> home = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("HOME", "/home/ann", 1);
    struct Case {
        const char* text;
        const char* path;
    };
    // `~work` is not read as another user's home, as a shell would: the rest is simply put below
    // HOME. A tilde further along stays as it is.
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

TEST(DestinationState, OnlyNotFoundIsFree)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("vantor-destination-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "taken");
    std::ofstream(root / "file") << "x";
    // The target `nowhere` is never created, so the link dangles. It must still count as taken,
    // which means the entry itself is examined and not what it points to.
    std::filesystem::create_symlink(root / "nowhere", root / "dangling");
    const auto stateOf = [](const std::filesystem::path& path) { return destinationState(examinePath(path, PathQuestion::entry)); };

    EXPECT_EQ(stateOf(root / "free").kind, DestinationState::Free);
    EXPECT_EQ(stateOf(root / "taken").kind, DestinationState::Exists);
    EXPECT_EQ(stateOf(root / "file").kind, DestinationState::Exists);
    EXPECT_EQ(stateOf(root / "dangling").kind, DestinationState::Exists) << "a link is taken even when it leads nowhere";
    const DestinationState underFile = stateOf(root / "file" / "name");
    EXPECT_EQ(underFile.kind, DestinationState::Unknown) << "a file where a folder should be cannot be answered";
    EXPECT_EQ(underFile.reason, "Not a directory");
    const DestinationState unchecked = destinationState(std::unexpected(std::string("the check was killed")));
    EXPECT_EQ(unchecked.kind, DestinationState::Unknown) << "no answer never calls a folder free";
    EXPECT_EQ(unchecked.reason, "the check was killed");
    std::filesystem::remove_all(root);
}
