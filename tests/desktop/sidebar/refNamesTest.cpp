// The sidebar's texts and names derived from refs, and the rule of the
// recent-repositories list, as pure functions.

#include "desktop/sidebar/recentRepositories.h"
#include "desktop/sidebar/refNames.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantor::desktop;
namespace fs = std::filesystem;

TEST(RefNames, FullNamesNameExactlyOneKindAndComeBack)
{
    const struct {
        RefName ref;
        const char* fullName;
    } cases[] = {
        { { RefKind::localBranch, "x" }, "refs/heads/x" },
        { { RefKind::tag, "x" }, "refs/tags/x" }, // same short name, another ref
        { { RefKind::remoteBranch, "origin/feature/x" }, "refs/remotes/origin/feature/x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(c.ref.fullName(), c.fullName);
        EXPECT_EQ(refNameFromFullName(c.fullName), c.ref);
    }
    for (const char* other : { "HEAD", "refs/heads/", "refs/stash", "main", "refs/notes/x" })
        EXPECT_FALSE(refNameFromFullName(other).has_value()) << other;
}

TEST(RefNames, GroupingSplitsOnceAtTheFirstSeparatorOfTheChosenKind)
{
    const struct {
        const char* name;
        bool bySlash, byDash;
        std::optional<std::size_t> split;
    } cases[] = {
        { "feature/a", false, false, std::nullopt }, // nothing chosen: plain rows
        { "feature/a", true, false, 7 },
        { "fix-123", false, true, 3 },
        { "feature/a-b", false, true, 9 },  // dash only: folder "feature/a"
        { "hotfix-2/x", true, true, 8 },    // the slash wins over an earlier dash
        { "a/b/c", true, false, 1 },        // one folder level: "a" and "b/c"
        { "plain", true, true, std::nullopt },
        { "", true, true, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refGroupPrefixLength(c.name, c.bySlash, c.byDash), c.split);
    }
}

TEST(RefNames, LabelsCarryAheadAndBehindOnlyWhenThereAreAny)
{
    EXPECT_EQ(branchLabel("main", 2, 3), "main (↑2 ↓3)");
    EXPECT_EQ(branchLabel("topic", 1, 0), "topic (↑1)");
    EXPECT_EQ(branchLabel("old", 0, 4), "old (↓4)");
    EXPECT_EQ(branchLabel("even", 0, 0), "even");
    // A Hebrew name isolated: its counts stay after it instead of going to its left.
    EXPECT_EQ(branchLabel("תיקון", 2, 0), "\u2068תיקון\u2069 (↑2)");
    EXPECT_EQ(branchLabel("תיקון", 0, 0), "תיקון");
}

TEST(RefNames, ARemoteTrackingNameSplitsAtTheLongestConfiguredRemoteThatPrefixesIt)
{
    using Split = std::optional<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        std::vector<std::string> remotes;
        Split split;
    } cases[] = {
        { "origin/feature/x", { "origin" }, Split { { "origin", "feature/x" } } },
        // A remote's own name may hold a '/': the first one tells nothing.
        { "team/origin/x", { "team/origin" }, Split { { "team/origin", "x" } } },
        { "team/origin/x", { "team" }, Split { { "team", "origin/x" } } },
        { "team/origin/x", { "team", "team/origin" }, Split { { "team/origin", "x" } } }, // not the first listed
        { "team/origin/x", { "team/origin", "team" }, Split { { "team/origin", "x" } } },
        { "originx/y", { "origin" }, std::nullopt }, // a remote prefixes only up to its slash
        { "origin/", { "origin" }, std::nullopt },   // no branch after it
        { "elsewhere/x", { "origin" }, std::nullopt },
        { "origin/x", {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitRemoteRef(c.name, c.remotes), c.split);
        EXPECT_EQ(trackingLocalName(c.name, c.remotes), c.split ? c.split->second : std::string(c.name));
    }
}

TEST(RefNames, NamesSortByTheNumbersInThemAndOtherwiseAsGitSortsThem)
{
    const std::vector<std::string> ordered {
        "Feature", // git's byte order: upper case first
        "feature",
        "pr/9",
        "pr/107",
        "pr/108",
        "pr/1074",
        "pr/1074-fix", // a name that goes on after the same number comes after it
        "pr/1074/a",
        "pr/18446744073709551616", // longer than any machine number
        "release-1.2",
        "release-1.10",
        "v007", // the same number: leading zeros keep git's order
        "v07",
        "v7",
        "v7a",
    };
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            EXPECT_EQ(naturalRefLess(ordered[i], ordered[j]), i < j) << ordered[i] << " before " << ordered[j];
        }
    }
}

TEST(RefNames, TheMultipleDeletionAsksWithCountedNouns)
{
    EXPECT_EQ(confirmDeleteText({ 2, 0, 1 }), "Are you sure you want to delete 2 local branches, 1 tag?");
    EXPECT_EQ(confirmDeleteText({ 1, 1, 2 }), "Are you sure you want to delete 1 local branch, 1 remote branch, 2 tags?");
    EXPECT_EQ(confirmDeleteText({ 0, 3, 0 }), "Are you sure you want to delete 3 remote branches?");
}

// The window records a working tree's top as its search found it, links
// resolved; the spellings of that text are one row. Rows are compared as
// written: resolving one asks the file system, which for a repository on a
// hung share holds the UI thread until the share answers. A row that names a
// link is therefore a row of its own, which only a hand-edited list holds.
TEST(RecentRepositories, OneRepositoryKeepsOneRowWhateverSpellingOfItsPath)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path repo = sandbox.makeRepo("Project");
    fs::create_directories(sandbox.path("other"));
    fs::create_directory_symlink(repo, sandbox.path("link"));

    auto rows = withRecentRepository({}, repo, "2024-05-01 14:03");
    rows = withRecentRepository(std::move(rows), sandbox.path("other"), "t");
    for (const fs::path& again : { sandbox.path("other") / ".." / "Project", fs::path(repo.string() + "/"), repo / "." }) {
        SCOPED_TRACE(again.string());
        rows = withRecentRepository(std::move(rows), again, "later");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.back().local_path, repo.lexically_normal().string()) << "moved to the end, stored by its key";
        EXPECT_EQ(rows.back().name, "Project");
        EXPECT_EQ(rows.back().last_opened, "later");
    }

    // File names are case-sensitive here: another case is another folder.
    EXPECT_EQ(withoutRecentKey(rows, recordedPathKey(sandbox.path("PROJECT"))).size(), 2u);
    EXPECT_EQ(recordedPathKey(sandbox.path("a\\b")), (sandbox.root() / "a\\b").string()) << "a backslash is a character";

    const std::vector<vantor::RecentRepository> written {
        { std::nullopt, "link", "", sandbox.path("link").string(), "t" },
        { std::nullopt, "Project", "", repo.string() + "/./", "t" },
    };
    const auto without = withoutRecentKey(written, recordedPathKey(repo));
    ASSERT_EQ(without.size(), 1u) << "the key written with a trailing part still matches";
    EXPECT_EQ(without.front().local_path, sandbox.path("link").string()) << "the link was followed";
    EXPECT_EQ(recordedPathKey(sandbox.path("link")), sandbox.path("link").string());
    EXPECT_EQ(recordedPathKey(fs::path("/w/a/../b/")), "/w/b");
}

TEST(RecentRepositories, TheListKeepsTheNewestTwentyAndTheRootIsNamedByItsPath)
{
    std::vector<vantor::RecentRepository> rows;
    for (int i = 0; i < 21; ++i)
        rows = withRecentRepository(std::move(rows), "/nonexistent/repo" + std::to_string(i), "t");
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front().local_path, "/nonexistent/repo1") << "the first one opened is gone";
    EXPECT_EQ(rows.back().local_path, "/nonexistent/repo20");

    rows = withRecentRepository({}, "/", "t");
    EXPECT_EQ(rows.back().name, "/");
    EXPECT_EQ(rows.back().local_path, "/");
}

TEST(RecentRepositories, LabelsFallBackToTheFolderThenThePath)
{
    EXPECT_EQ(recentRepositoryLabel({ std::nullopt, "Shop", "", "/w/shop", "t" }), "Shop  /w/shop");
    EXPECT_EQ(recentRepositoryLabel({ std::nullopt, "", "", "/w/shop", "t" }), "shop  /w/shop");
    EXPECT_EQ(recentRepositoryLabel({ std::nullopt, "", "", "/", "t" }), "/  /");
    const std::string deep = "/very/long/path/that/goes/on/and/on/to/the/project";
    EXPECT_EQ(recentRepositoryLabel({ std::nullopt, "p", "", deep, "t" }), "p  …" + deep.substr(deep.size() - 40));
    // Each isolated: a Hebrew name stays at the left of its path.
    EXPECT_EQ(recentRepositoryLabel({ std::nullopt, "", "", "/w/פרויקט", "t" }), "\u2068פרויקט\u2069  \u2068/w/פרויקט\u2069");
}

TEST(RecentRepositories, LastOpenedIsTheLocalMinuteYearFirst)
{
    const std::string text = formatLastOpened();
    ASSERT_EQ(text.size(), 16u) << text;
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[7], '-');
    EXPECT_EQ(text[10], ' ');
    EXPECT_EQ(text[13], ':');
}
