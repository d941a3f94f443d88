#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "desktop/git/gitProcessRunner.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"

#include "tests/desktop/loader/loaderTestSupport.h"

#include <chrono>
#include <future>
#include <thread>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class ConstructionTest : public LoaderTest {
protected:
    vantor::SettingsStore store{sandbox.path("vantor.db")};
};

} // namespace

TEST_F(ConstructionTest, ReadsRunTheInstallationInUseAsWritesDo)
{
    // Stand-ins for two installations: each answers --version with its own name.
    auto installation = [&](const std::string& name) {
        return writeScript(sandbox.path(name), "git", "echo 'git version 2.0." + name + "'\n").string();
    };
    const std::string earlier = installation("earlier");
    const std::string chosen = installation("chosen");
    store.replaceGitInstallations({
        {std::nullopt, earlier, "", false},
        {std::nullopt, "", "", true},
        {std::nullopt, chosen, "", true},
    });
    LogCapture log(sandbox.path("log.txt"));
    GitRepoLoader loader(&store);
    EXPECT_EQ(loader.gitPath(), chosen) << "the first row in use that can run; the earlier file is not";
    EXPECT_EQ(loader.gitPath(), findGitExecutable(&store));
    EXPECT_NE(log.text().find("using git at \"" + chosen + "\""), std::string::npos);
    EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.chosen");

    // The one in use is gone: the loader takes the stored one that still runs, not a path that fails every read.
    store.replaceGitInstallations({
        {std::nullopt, earlier, "", false},
        {std::nullopt, "/opt/missing/git", "", true},
    });
    GitRepoLoader afterRemoval(&store);
    EXPECT_EQ(run(afterRemoval.loadVersion(sandbox.root())).value(), "2.0.earlier");
}

// The pages make their loaders once; the user switches the installation later.
TEST_F(ConstructionTest, ALoaderRunsTheInstallationSwitchedToAfterItWasMade)
{
    auto installation = [&](const std::string& name) {
        return writeScript(sandbox.path(name), "git", "echo 'git version 2.0." + name + "'\n").string();
    };
    const std::string first = installation("first");
    const std::string second = installation("second");
    store.replaceGitInstallations({{std::nullopt, first, "", true}, {std::nullopt, second, "", false}});
    GitRepoLoader loader(&store);
    EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.first");

    store.replaceGitInstallations({{std::nullopt, first, "", false}, {std::nullopt, second, "", true}});
    EXPECT_EQ(loader.gitPath(), second);
    EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.second") << "the next query runs the new one";

    store.replaceGitInstallations({});
    EXPECT_EQ(loader.gitPath(), gitOnPath()) << "none stored: the search path's git";
}

// Another program holds the settings database (a second client, a backup
// tool) after the user switched installations: the loader's git runs do not
// wait the lock out. The first gives up on it within a frame and runs the git
// read before; the runs after it do not ask the database again, until the
// list changes.
TEST_F(ConstructionTest, AListThatCannotBeReadIsNotAskedForAtEveryGitRun)
{
    using namespace std::chrono_literals;
    auto installation = [&](const std::string& name) {
        return writeScript(sandbox.path(name), "git", "echo 'git version 2.0." + name + "'\n").string();
    };
    const std::string first = installation("first");
    const std::string second = installation("second");
    store.replaceGitInstallations({{std::nullopt, first, "", true}});
    GitRepoLoader loader(&store);
    ASSERT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.first");

    const std::vector<vantor::GitInstallation> switched {{std::nullopt, first, "", false}, {std::nullopt, second, "", true}};
    store.replaceGitInstallations(switched);
    vantor::SqliteConnection other(sandbox.path("vantor.db").string());
    other.execute("BEGIN EXCLUSIVE");
    // Released long after a frame: a read that waited for the lock would get it, and run the second.
    auto holder = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(1500ms);
        other.execute("ROLLBACK");
    });
    LogCapture log(sandbox.path("log.txt"));
    for (int runs = 0; runs < 10; ++runs)
        EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.first") << "run " << runs;
    holder.get();
    const std::string logged = log.text();
    std::size_t failedReads = 0;
    for (std::size_t at = logged.find("cannot read the git installations"); at != std::string::npos;
         at = logged.find("cannot read the git installations", at + 1))
        ++failedReads;
    EXPECT_EQ(failedReads, 1u) << logged;

    store.replaceGitInstallations(switched);
    EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.second") << "a changed list is read at once";
}

TEST_F(ConstructionTest, WithoutAUsableStoredInstallationThePathDecides)
{
    store.replaceGitInstallations({{std::nullopt, "/opt/other/git", "", true}});
    GitRepoLoader fromPath(&store);
    EXPECT_EQ(fromPath.gitPath(), gitOnPath());

    ScopedEnvironment path("PATH", sandbox.path("empty-bin").string());
    LogCapture log(sandbox.path("log.txt"));
    GitRepoLoader none(&store);
    EXPECT_TRUE(none.gitPath().empty());
    EXPECT_NE(log.text().find("git executable not found"), std::string::npos);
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
    ScopedWorkingFolder inPlanted(planted);
    ScopedEnvironment path("PATH", ":.:bin:" + sandbox.path("empty-bin").string());
    GitRepoLoader loader(&store);
    EXPECT_TRUE(loader.gitPath().empty()) << loader.gitPath();
}
