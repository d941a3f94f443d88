/*
 * Checks which git executables discoverGitPaths lists, and in what order, for a given PATH text
 * and list of fixed candidates. Most tests pass both inputs themselves and point them at small
 * scripts built by makeGit, so the machine's own git plays no part. One test calls it without
 * arguments and so depends on the PATH variable and the real /usr/bin/git. The last test looks at
 * the fixed candidates alone.
 */
#include "desktop/probes/probeGitDiscovery.h"

#include "tests/support/gitTest.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/scopedWorkingFolder.h"

#include <fstream>

using namespace vantor::desktop;
namespace fs = std::filesystem;

namespace {

class GitDiscoveryTest : public vantor::testing::GitTest {
protected:
    // Returns the path as built from the sandbox. Tests compare it directly with canonical
    // results, which works as long as the sandbox's own path contains no link.
    fs::path makeGit(std::string_view folder, fs::perms permissions = fs::perms::owner_all)
    {
        const auto dir = sandbox.path(folder);
        fs::create_directories(dir);
        const auto git = dir / "git";
        std::ofstream(git) << "#!/bin/sh\necho git version 0.0.0\n";
        fs::permissions(git, permissions);
        return git;
    }
};

} // namespace

TEST_F(GitDiscoveryTest, PathOrderFirstThenFixedFolders)
{
    const auto first = makeGit("first");
    const auto second = makeGit("second");
    const auto fixed = makeGit("fixed");
    // The folders are given in the reverse of their creation and alphabetical order, so the
    // expected list can come from PATH order alone.
    const auto path = sandbox.path("second").string() + ":" + sandbox.path("first").string();
    EXPECT_EQ(discoverGitPaths(path, { fixed }), (std::vector<fs::path> { second, first, fixed }));
}

TEST_F(GitDiscoveryTest, EachExecutableIsListedOnceByItsCanonicalPath)
{
    const auto real = makeGit("real");
    fs::create_directories(sandbox.path("linked"));
    fs::create_symlink(real, sandbox.path("linked") / "git");
    fs::create_directory_symlink(sandbox.path("real"), sandbox.path("alias")); // like /bin -> /usr/bin
    const auto root = sandbox.root().string();

    struct Case { std::string name, path; std::vector<fs::path> fixed, expected; };
    const Case cases[] = {
        { "same folder twice, once with a trailing slash", root + "/real:" + root + "/real/", {}, { real } },
        { "a link named git lists its target", root + "/linked", {}, { real } },
        { "a linked folder is the same folder", root + "/alias:" + root + "/real", {}, { real } },
        { "a fixed folder found on PATH keeps its PATH place", root + "/real", { sandbox.path("other") / "git", real }, { real } },
        { "dots are resolved", root + "/real/../real", {}, { real } },
    };
    // Every case leads to the one real file, so a second entry means that two spellings were not
    // recognised as equal. In the case with fixed folders, other/git does not exist and is passed
    // over, and the real file is already listed from PATH.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(discoverGitPaths(c.path, c.fixed), c.expected);
    }
}

TEST_F(GitDiscoveryTest, SkipsWhatIsNotAnExecutableFile)
{
    fs::create_directories(sandbox.path("folder/git")); // a folder named git
    // Readable and writable but not executable.
    makeGit("plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(sandbox.path("broken"));
    fs::create_symlink(sandbox.path("nowhere"), sandbox.path("broken") / "git");
    const auto good = makeGit("good");
    const auto root = sandbox.root().string();

    struct Case { std::string name, path; std::vector<fs::path> expected; };
    // The piece in quotes begins with a quote mark instead of a slash, so it does not name the
    // folder inside the quotes.
    const Case cases[] = {
        { "folder", root + "/folder", {} },
        { "not executable", root + "/plain", {} },
        { "broken link", root + "/broken", {} },
        { "quoted piece is taken literally", "\"" + root + "/good\"", {} },
        { "empty pieces", "::" + root + "/good:", { good } },
        { "no PATH at all", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(discoverGitPaths(c.path, {}), c.expected);
    }
}

TEST_F(GitDiscoveryTest, RelativePathEntriesAreNeverSearched)
{
    // They name the working folder: whatever it holds is no installation (and git would refuse to run it).
    const auto good = makeGit("good");
    makeGit("work/bin");
    makeGit("work");
    // From here "." and "../work" reach work/git, while "bin" and "./bin" reach work/bin/git. Both
    // files are executable, so their absence from the result is due to the relative entries alone.
    vantor::testing::ScopedWorkingFolder inWork(sandbox.path("work"));
    EXPECT_EQ(discoverGitPaths(".:bin:./bin:../work:" + good.parent_path().string(), {}), (std::vector<fs::path> { good }));
}

TEST_F(GitDiscoveryTest, FixedFoldersAloneWhenPathIsEmpty)
{
    const auto fixedA = makeGit("a");
    const auto fixedB = makeGit("b");
    // The missing candidate leaves no gap, and the other two keep their given order.
    EXPECT_EQ(discoverGitPaths("", { sandbox.path("missing") / "git", fixedA, fixedB }),
              (std::vector<fs::path> { fixedA, fixedB }));
}

TEST_F(GitDiscoveryTest, TheMachinesGitIsFoundOnce)
{
    // Debian merges /bin into /usr/bin: both PATH entries and the fixed
    // /usr/bin/git are one executable.
    vantor::testing::ScopedEnvironment path("PATH", "/bin:/usr/bin");
    const auto paths = discoverGitPaths();
    ASSERT_FALSE(paths.empty());
    // PATH entries come before the fixed ones, so this is the git found through /bin. The expected
    // path is made canonical because /usr/bin/git may itself be a link.
    EXPECT_EQ(paths.front(), fs::canonical("/usr/bin/git"));
    EXPECT_EQ(std::count(paths.begin(), paths.end(), fs::canonical("/usr/bin/git")), 1);
}

TEST_F(GitDiscoveryTest, FixedCandidates)
{
    const auto candidates = collectGitPathCandidates();
    // The comparison covers the order too. Nothing here creates .local/bin/git in the sandbox's
    // home, so candidates are listed without regard to whether they exist; dropping missing ones
    // is left to discoverGitPaths.
    EXPECT_EQ(candidates, (std::vector<fs::path> { "/usr/bin/git", "/usr/local/bin/git", sandbox.home() / ".local/bin/git",
                                                   "/home/linuxbrew/.linuxbrew/bin/git", "/snap/bin/git" }));
}
