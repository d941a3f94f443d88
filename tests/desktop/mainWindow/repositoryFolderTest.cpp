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

    struct Case {
        fs::path given;
        std::string says;
    };
    const Case cases[] = {
        { {}, "No folder was given." },
        { sandbox.path("missing"), "does not exist" },
        { repo / "file.txt", "is not a folder" },
        { bare, "is a bare repository" },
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
