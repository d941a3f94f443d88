#include "desktop/pathCheck/pathReport.h"

#include "tests/support/gitSandbox.h"
#include "tests/support/pathCheckStandIn.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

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
