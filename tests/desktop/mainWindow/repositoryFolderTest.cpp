#include "desktop/mainWindow/repositoryFolder.h"

#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using vantor::desktop::findWorkingTreeTop;
namespace fs = std::filesystem;

TEST(RepositoryFolder, AnyFolderOfAWorkingTreeOpensItsTopFolder)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "src/deep/file.txt", "x\n", "first");
    sandbox.git(repo, { "worktree", "add", "-q", sandbox.path("linked").string() });
    fs::create_directories(sandbox.path("outer/inner"));
    const fs::path nested = sandbox.makeRepo("outer/inner/nested"); // a repository inside a plain folder

    struct Case {
        fs::path given;
        fs::path top;
    };
    const Case cases[] = {
        { repo, repo },
        { repo / "src" / "deep", repo },             // a subfolder opens the top folder
        { repo.string() + "/", repo },                // a trailing separator
        { repo / "src" / ".." / "src", repo },
        { sandbox.path("linked"), sandbox.path("linked") }, // ".git" is a file there
        { nested, nested },
        // A git folder chosen itself opens the working tree it belongs to.
        { repo / ".git", repo },
        { repo / ".git" / "refs" / "heads", repo },
        { repo / ".git" / "worktrees" / "linked", sandbox.path("linked") },
        { sandbox.path("linked") / ".git", sandbox.path("linked") }, // the ".git" file itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        auto top = findWorkingTreeTop(c.given);
        ASSERT_TRUE(top.has_value()) << top.error();
        EXPECT_EQ(fs::canonical(*top), fs::canonical(c.top));
    }
}

// git writes "core.worktree" into a submodule's own git folder; git run
// there reports that folder as the top: so does the search, when the
// working tree's ".git" file leads back to the git folder.
TEST(RepositoryFolder, ASubmodulesGitFolderOpensTheWorkingTreeItsConfigNames)
{
    vantor::testing::GitSandbox sandbox;
    sandbox.git(sandbox.root(), { "config", "--global", "protocol.file.allow", "always" });
    const fs::path lib = sandbox.makeRepo("lib");
    sandbox.commitFile(lib, "lib.txt", "lib\n", "lib");
    const fs::path repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "submodule", "add", "-q", lib.string(), "deps/lib" });
    sandbox.git(repo, { "submodule", "add", "-q", lib.string(), "other" });
    const fs::path gitDir = repo / ".git" / "modules" / "deps" / "lib";
    ASSERT_EQ(sandbox.git(gitDir, { "rev-parse", "--show-toplevel" }), fs::canonical(repo / "deps" / "lib").string() + "\n");
    for (const fs::path& given : { gitDir, repo / "deps" / "lib", repo / "deps" / "lib" / ".git" }) {
        SCOPED_TRACE(given.string());
        auto top = findWorkingTreeTop(given);
        ASSERT_TRUE(top.has_value()) << top.error();
        EXPECT_EQ(fs::canonical(*top), fs::canonical(repo / "deps" / "lib"));
    }

    // Written the ways git's config allows; a tree that does not lead back, or is gone, is refused.
    struct Case {
        std::string config;
        std::optional<fs::path> top;
    };
    const std::string core = "[core]\n\tbare = false\n";
    const Case cases[] = {
        { "[Core]\n\tWorkTree = \"../../../../deps/lib\" # quoted\n", repo / "deps" / "lib" },
        { core + "\tworktree = ../../../../deps/lib ; a comment\n", repo / "deps" / "lib" },
        { core + "\tworktree = " + (repo / "deps" / "lib").string() + "\n", repo / "deps" / "lib" },
        { core + "\tworktree = ../../../../other\n", std::nullopt }, // another repository's tree
        { core + "\tworktree = ../../../../gone\n", std::nullopt },
        { core, std::nullopt },                                    // none named: a bare repository
        { "[core \"x\"]\n\tworktree = ../../../../deps/lib\n", std::nullopt }, // another section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        std::ofstream(gitDir / "config") << c.config;
        auto top = findWorkingTreeTop(gitDir);
        if (c.top) {
            ASSERT_TRUE(top.has_value()) << top.error();
            EXPECT_EQ(fs::canonical(*top), fs::canonical(*c.top));
        } else {
            EXPECT_FALSE(top.has_value()) << *top;
        }
    }
}

TEST(RepositoryFolder, WhatCannotBeOpenedIsSaidInWords)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path bare = sandbox.makeBareRepo("bare.git");
    const fs::path plain = sandbox.path("plain");
    fs::create_directories(plain);
    const fs::path repo = sandbox.makeRepo("repo");
    std::ofstream(repo / "file.txt") << "x";
    const fs::path brokenDotGit = sandbox.path("broken");
    fs::create_directories(brokenDotGit / ".git"); // an empty .git folder is no repository
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "worktree", "add", "-q", sandbox.path("gone").string() });
    fs::remove_all(sandbox.path("gone"));
    std::ofstream(plain / ".git") << "not a link to a git folder\n";
    fs::create_directories(repo / "vendored");
    std::ofstream(repo / "vendored" / ".git") << "gitdir: ../nowhere\n"; // git stops there, so does the search

    struct Case {
        fs::path given;
        std::string says;
    };
    const Case cases[] = {
        { {}, "No folder was given." },
        { sandbox.path("missing"), "does not exist" },
        { repo / "file.txt", "is not a folder" },
        { bare, "is a bare repository" },
        { repo / ".git" / "worktrees" / "gone", "which no longer exists" },
        { plain / ".git", "is not a folder" }, // a ".git" file that names no git folder
        { plain, "is not a git repository" },
        { brokenDotGit, "is not a git repository" },
        { repo / "vendored", "names no git folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        auto top = findWorkingTreeTop(c.given);
        ASSERT_FALSE(top.has_value()) << *top;
        EXPECT_NE(top.error().find(c.says), std::string::npos) << top.error();
    }
}

// A git folder whose "config" is a FIFO (or sits on a hung mount) must not
// hold the caller: the page's check and the window's "Open" both ask.
TEST(RepositoryFolder, AConfigThatIsAFifoIsNeverOpened)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path gitDir = sandbox.path("odd.git");
    vantor::testing::FifoWatchdog watchdog(vantor::testing::makeGitFolderWithFifoConfig(gitDir));
    auto top = findWorkingTreeTop(gitDir);
    EXPECT_FALSE(watchdog.fired()) << "the search waited in opening the FIFO";
    ASSERT_FALSE(top.has_value()) << *top;
    EXPECT_NE(top.error().find("is a bare repository"), std::string::npos) << top.error();
}
