#include "app/settingsStore.h"

#include "tests/desktop/loader/loaderTestSupport.h"

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class ConstructionTest : public LoaderTest {
protected:
    vantor::SettingsStore store{sandbox.path("vantor.db")};
};

} // namespace

TEST_F(ConstructionTest, ThePrimaryStoredInstallationWins)
{
    std::filesystem::path git = gitOnPath();
    // The first row is an existing file, but only the primary one counts; a primary row without a path is skipped.
    store.replaceGitInstallations({
        {std::nullopt, git.string(), "", false},
        {std::nullopt, "", "", true},
        {std::nullopt, "/opt/missing/git", "", true},
    });
    LogCapture log(sandbox.path("log.txt"));
    GitRepoLoader loader(&store);
    EXPECT_EQ(loader.gitPath(), "/opt/missing/git"); // not checked: its queries fail when git cannot start
    EXPECT_NE(log.text().find("GitRepoLoader: using git at \"/opt/missing/git\""), std::string::npos);
    auto repo = sandbox.makeRepo("repo");
    EXPECT_EQ(run(loader.loadTags(repo)).error(), GitError::commandFailed);
}

TEST_F(ConstructionTest, WithoutAPrimaryInstallationThePathDecides)
{
    store.replaceGitInstallations({{std::nullopt, "/opt/other/git", "", false}});
    GitRepoLoader fromPath(&store);
    EXPECT_EQ(fromPath.gitPath(), gitOnPath());

    ::setenv("PATH", sandbox.path("empty-bin").c_str(), 1);
    LogCapture log(sandbox.path("log.txt"));
    GitRepoLoader none(&store);
    EXPECT_TRUE(none.gitPath().empty());
    EXPECT_NE(log.text().find("GitRepoLoader: git executable not found"), std::string::npos);
    EXPECT_EQ(run(none.loadTags(sandbox.root())).error(), GitError::gitNotFound);
}

TEST_F(ConstructionTest, AGitInTheCurrentFolderIsNeverRun)
{
    // Empty and relative PATH entries mean the folder the program was started in.
    auto planted = sandbox.path("planted");
    std::filesystem::create_directories(planted / "bin");
    for (const auto& folder : {planted, planted / "bin"}) {
        std::ofstream(folder / "git") << "#!/bin/sh\ntouch ran\n";
        std::filesystem::permissions(folder / "git", std::filesystem::perms::owner_all);
    }
    std::filesystem::current_path(planted);
    ::setenv("PATH", (":.:bin:" + sandbox.path("empty-bin").string()).c_str(), 1);
    GitRepoLoader loader(&store);
    EXPECT_TRUE(loader.gitPath().empty()) << loader.gitPath();
}
