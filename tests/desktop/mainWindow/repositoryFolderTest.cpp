#include "desktop/mainWindow/repositoryFolder.h"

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        auto top = findWorkingTreeTop(c.given);
        ASSERT_FALSE(top.has_value()) << *top;
        EXPECT_NE(top.error().find(c.says), std::string::npos) << top.error();
    }
}
