#include "foundation/settingsStore.h"
#include "desktop/git/gitExecutableInUse.h"
#include "desktop/git/gitProcessRunner.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/heldDatabase.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"

#include "tests/desktop/loader/loaderTestSupport.h"

#include <chrono>
#include <string>
#include <vector>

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
// read before; the runs after it do not ask the database again for a pause,
// until the list changes. The lock is held until every run is done, so each
// read of the list fails and says so in the log.
TEST_F(ConstructionTest, AListThatCannotBeReadIsNotAskedForAtEveryGitRun)
{
    using Clock = std::chrono::steady_clock;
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
    HeldDatabase other(sandbox.path("vantor.db"));
    struct GitRun {
        Clock::time_point start, end;
        bool askedForTheList; // and was refused
    };
    std::vector<GitRun> runs;
    for (int n = 0; n < 10; ++n) {
        LogCapture log(sandbox.path("log" + std::to_string(n) + ".txt"));
        const auto start = Clock::now();
        EXPECT_EQ(run(loader.loadVersion(sandbox.root())).value(), "2.0.first") << "run " << n;
        const auto end = Clock::now();
        runs.push_back({start, end, log.text().find("cannot read the git installations") != std::string::npos});
    }
    other.release();

    ASSERT_TRUE(runs.front().askedForTheList) << "the changed list was not read";
    // Waiting the lock out, the first run would have taken the store's whole wait for it.
    EXPECT_LT(runs.front().end - runs.front().start, vantor::SettingsStore::lockWait) << "the first run waited for the lock";
    // The pause begins when a read fails, within its run: a run that ended sooner after that run began asked too soon.
    Clock::time_point lastAsked = runs.front().start;
    for (std::size_t n = 1; n < runs.size(); ++n) {
        if (!runs[n].askedForTheList)
            continue;
        EXPECT_GE(runs[n].end - lastAsked, GitExecutableInUse::rereadPause) << "run " << n << " asked for the list again";
        lastAsked = runs[n].start;
    }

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
