#include "desktop/pathCheck/pathReport.h"

#include "common/mountPoints.h"
#include "common/pathCheckProgress.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/hungShare.h"
#include "tests/support/pathCheckStandIn.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

using vantor::desktop::PathQuestion;
using vantor::desktop::PathReport;
namespace fs = std::filesystem;

namespace {

/** The report the program prints for `question` about `path`. */
std::optional<PathReport> askProgram(PathQuestion question, const fs::path& path)
{
    const auto run = vantor::testing::runProcess(
        { vantor::testing::realPathCheckProgram().string(), std::string(vantor::desktop::pathQuestionName(question)), path.string() });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return vantor::desktop::decodePathReport(run.out);
}

} // namespace

TEST(PathReport, EveryReportReadsBackAsWritten)
{
    const PathReport reports[] = {
        { 0, 0, true, std::nullopt },
        { ENOENT, ENOENT, false, std::nullopt },
        { 0, ENOENT, false, std::nullopt }, // a link that leads nowhere
        { 0, 0, true, fs::path("/work/a=b\nc") }, // a folder name may hold '=' and a line feed
        { 0, 0, true, std::unexpected(std::string("\"/x\" is a bare repository: it has no working tree to show.")) },
        { ENOTDIR, ENOTDIR, false, std::unexpected(std::string()) },
    };
    for (const PathReport& report : reports)
        EXPECT_EQ(vantor::desktop::decodePathReport(vantor::desktop::encodePathReport(report)), report);
}

TEST(PathReport, AnythingElseIsNotAReport)
{
    using namespace std::string_literals;
    const std::string texts[] = {
        ""s,
        "entry=0\0target=0\0"s,                                    // no directory field
        "entry=0\0target=0\0directory=2\0"s,                       // not a flag
        "entry=-1\0target=0\0directory=1\0"s,                      // no errno
        "entry=0\0target=0\0directory=1"s,                         // the last field not ended
        "entry=0\0target=0\0directory=1\0entry=2\0"s,              // a field twice
        "entry=0\0target=0\0directory=1\0top=/a\0refused=no\0"s,   // both answers
        "entry=0\0target\0directory=1\0"s,                         // a field without a value
    };
    for (const std::string& text : texts)
        EXPECT_EQ(vantor::desktop::decodePathReport(text), std::nullopt) << text;
}

// The program run as the client runs it: what stands at the path, and for a
// working tree which top folder opens.
TEST(PathCheckProgram, ReportsWhatStandsAtThePathAndItsWorkingTree)
{
    vantor::testing::GitSandbox sandbox;
    const fs::path repo = sandbox.makeRepo("work");
    fs::create_directories(repo / "src");
    std::ofstream(sandbox.path("notes.txt")) << "notes\n";
    fs::create_symlink(sandbox.path("nowhere"), sandbox.path("dangling"));
    fs::create_symlink(repo, sandbox.path("linked"));

    struct Case {
        fs::path path;
        PathReport entry;
    };
    const Case cases[] = {
        { repo / "src", { 0, 0, true, std::nullopt } },
        { sandbox.path("notes.txt"), { 0, 0, false, std::nullopt } },
        { sandbox.path("missing"), { ENOENT, ENOENT, false, std::nullopt } },
        { sandbox.path("notes.txt") / "x", { ENOTDIR, ENOTDIR, false, std::nullopt } },
        { sandbox.path("dangling"), { 0, ENOENT, false, std::nullopt } },
        { sandbox.path("linked"), { 0, 0, true, std::nullopt } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(askProgram(PathQuestion::entry, c.path), c.entry);
        PathReport withTree = c.entry;
        withTree.workingTree = vantor::desktop::examinePath(c.path, PathQuestion::workingTree).workingTree;
        EXPECT_EQ(askProgram(PathQuestion::workingTree, c.path), withTree);
    }
    const auto tree = askProgram(PathQuestion::workingTree, repo / "src");
    ASSERT_TRUE(tree && tree->workingTree && *tree->workingTree);
    EXPECT_EQ(fs::canonical(**tree->workingTree), fs::canonical(repo));
    const auto none = askProgram(PathQuestion::workingTree, sandbox.path("missing"));
    ASSERT_TRUE(none && none->workingTree && !*none->workingTree);
    EXPECT_NE(none->workingTree->error().find("does not exist"), std::string::npos) << none->workingTree->error();
}

TEST(PathCheckProgram, AWrongCallIsRefused)
{
    const std::string program = vantor::testing::realPathCheckProgram().string();
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>> {
             { program }, { program, "entry" }, { program, "size", "/" }, { program, "entry", "/", "/" } }) {
        const auto run = vantor::testing::runProcess(argv);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("usage: vantor-path-check")) << run.err;
    }
}

/** The file systems a run of the program said it reached, in order. */
std::vector<std::string> reachedIn(std::string said)
{
    std::vector<std::string> reached;
    for (const vantor::PathCheckProgress& record : vantor::takePathCheckProgress(said))
        reached.push_back(record.fileSystem);
    return reached;
}

// Before it asks anything the program walks the path and says on its
// standard error which file system each step reaches, named by its device.
// A check that then waits on a share is known to wait there, whatever text
// led there: a link, or a link into it followed by "..".
TEST(PathCheckProgram, SaysWhichFileSystemEachStepReaches)
{
    vantor::testing::HungShare share; // answers every name at its root, and what stands there
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    vantor::testing::GitSandbox sandbox;
    const fs::path home = sandbox.root();
    fs::create_symlink(share.path(), home / "nas");
    fs::create_symlink(share.path().lexically_relative(home), home / "rel");
    fs::create_symlink("nas", home / "chain");
    fs::create_symlink(share.path() / "inside", home / "into");
    fs::create_directories(home / "dir");
    fs::create_symlink("../chain", home / "dir" / "inner");
    const std::vector<vantor::Mount> mounts = vantor::readMountTable();
    const vantor::Mount* onShare = vantor::mountHolding(mounts, share.path());
    const vantor::Mount* aboveShare = vantor::mountHolding(mounts, share.path().parent_path());
    ASSERT_TRUE(onShare && aboveShare && onShare->device != aboveShare->device);

    struct Case {
        const char* what;
        fs::path path;
        const vantor::Mount* reached;
    };
    const Case cases[] = {
        { "an absolute link", home / "nas" / "a", onShare },
        { "a relative link", home / "rel" / "b", onShare },
        { "a link to a link", home / "chain" / "c", onShare },
        { "a link in a folder, to a link above it", home / "dir" / "inner" / "d", onShare },
        { "a link into the share, then up by \"..\"", home / "into" / ".." / "e", onShare },
        { "the share itself", share.path() / "f", onShare },
        { "a relative path", "nas/g", onShare },
        { "out of the share again", home / "nas" / "h" / ".." / "..", aboveShare },
        { "a name that only begins like a link", home / "nasty", aboveShare },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = vantor::testing::runProcess(
            { vantor::testing::realPathCheckProgram().string(), "entry", c.path.string() }, home);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> reached = reachedIn(run.err);
        ASSERT_FALSE(reached.empty()) << run.err;
        EXPECT_EQ(reached.back(), c.reached->device) << run.err;
        EXPECT_EQ(std::ranges::adjacent_find(reached), reached.end()) << "a file system said twice in a row: " << run.err;
    }
}

// Paced by its asker, the program waits for a go-ahead after each file
// system it says it has reached, before it takes a step there; without one
// it asks nothing more, and prints no report.
TEST(PathCheckProgram, PacedItTakesNoStepOnAFileSystemBeforeItsAskerSaysSo)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::string program = vantor::testing::realPathCheckProgram().string();
    const fs::path path = share.path() / "a";
    const auto unpaced = vantor::testing::runProcess({ program, "entry", path.string() });
    ASSERT_EQ(unpaced.exitCode, 0) << unpaced.err;
    const std::vector<std::string> reached = reachedIn(unpaced.err);
    ASSERT_FALSE(reached.empty()) << unpaced.err;

    const std::string paced = std::string(vantor::pathCheckPacedVariable) + "=1";
    for (std::size_t goAheads = 0; goAheads < reached.size(); ++goAheads) {
        SCOPED_TRACE(goAheads);
        const auto run = vantor::testing::runProcess({ program, "entry", path.string() }, {}, { paced },
                                                     std::string(goAheads, vantor::pathCheckGoAhead));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(reachedIn(run.err), std::vector(reached.begin(), reached.begin() + std::ptrdiff_t(goAheads) + 1));
    }
    const auto run = vantor::testing::runProcess({ program, "entry", path.string() }, {}, { paced },
                                                 std::string(reached.size(), vantor::pathCheckGoAhead));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, unpaced.out);
}
