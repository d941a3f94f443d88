// The changes page's line counts and a commit's details read within a diff's
// limits: a file with a version past DiffLimits::fileBytes is never handed
// to a git run that reads files whole (its numstat, its patch), and says its
// size instead; the files beside it keep their counts and patches. The limit
// is lowered so that a few KiB stand for GiBs; git's trace shows what each
// run was given.

#include "tests/desktop/loader/loaderTestSupport.h"

#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/patchExcerpts.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>

namespace vantor::testing {
namespace {

using desktop::DetailInfo;
using desktop::DiffLimits;
using desktop::FileChange;
using desktop::WorkingChanges;
using desktop::WorkingFileChange;
using desktop::WorkingLineCounts;

constexpr DiffLimits countLimits{1024, 4u << 20, 20'000, 64u << 20};

std::string linesSaying(int count, const std::string& word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " " + std::to_string(i) + "\n";
    return text;
}

class LargeFileCountsTest : public LoaderTest {
protected:
    /** The lists with their counts read within `limits`, as the changes page ends up showing them. */
    WorkingChanges changes(const std::filesystem::path& repo, DiffLimits limits)
    {
        auto lists = run(loader.loadWorkingChanges(repo));
        if (!lists)
            throw std::runtime_error("loadWorkingChanges failed: " + lists.error().message());
        auto counts = run(loader.loadWorkingLineCounts(repo, limits));
        if (!counts)
            throw std::runtime_error("loadWorkingLineCounts failed: " + counts.error().message());
        desktop::applyLineCounts(*lists, *counts);
        return *lists;
    }

    /** git's own counts of `path`, read whole: "added\tremoved". */
    std::string gitCounts(const std::filesystem::path& repo, std::vector<std::string> diff, const std::string& path)
    {
        diff.insert(diff.end(), {"--numstat", "--", path});
        const std::string line = sandbox.git(repo, diff);
        return line.substr(0, line.rfind('\t'));
    }

    /** The runs of the trace that read files whole: every numstat listing and patch. */
    std::vector<std::string> readingRuns() const
    {
        std::vector<std::string> runs;
        for (std::string& line : gitRunsTraced(trace, ""))
            if (line.find("--numstat") != std::string::npos || line.find("--unified") != std::string::npos)
                runs.push_back(std::move(line));
        return runs;
    }

    /** A repository with one commit of `smallFiles`, each of `small`, and `largeFiles`, each of `large`. */
    std::filesystem::path repoWith(std::initializer_list<const char*> smallFiles,
                                   std::initializer_list<const char*> largeFiles)
    {
        auto repo = sandbox.makeRepo("repo");
        for (const char* name : smallFiles)
            sandbox.writeFile(repo, name, small);
        for (const char* name : largeFiles)
            sandbox.writeFile(repo, name, large);
        sandbox.commitAll(repo, "base");
        return repo;
    }

    std::filesystem::path trace = sandbox.path("trace.log");
    const std::string small = linesSaying(10, "small");
    const std::string large = linesSaying(200, "large"); // past countLimits
};

/** A folder of some 3.9 KiB, nested as deep as a path goes, for many long paths from few files. */
std::string deepFolder()
{
    std::string folder;
    while (folder.size() < 3800) {
        folder.append(200, 'd');
        folder += '/';
    }
    return folder;
}

const WorkingFileChange* changeAt(const std::vector<WorkingFileChange>& list, const std::string& path)
{
    auto found = std::ranges::find(list, path, &WorkingFileChange::path);
    return found == list.end() ? nullptr : &*found;
}

const FileChange* detailFile(const DetailInfo& detail, const std::string& path)
{
    auto found = std::ranges::find_if(detail.files, [&](const FileChange& f) { return f.directory + f.fileName == path; });
    return found == detail.files.end() ? nullptr : &*found;
}

TEST_F(LargeFileCountsTest, FilesPastTheLimitAreLeftOutOfEveryCountAndSayTheirSize)
{
    // "*.txt" grows past the limit too: read as a pattern, its exclusion would take every other text along.
    auto repo = repoWith({"edited.txt", "grown.txt", "*.txt"}, {"shrunk.txt", "deleted.txt"});
    sandbox.writeFile(repo, "edited.txt", linesSaying(11, "small"));
    sandbox.writeFile(repo, "grown.txt", large);
    sandbox.writeFile(repo, "*.txt", large + "more\n");
    sandbox.writeFile(repo, "shrunk.txt", small);
    std::filesystem::remove(repo / "deleted.txt");
    sandbox.writeFile(repo, "staged large.txt", large + large);
    sandbox.writeFile(repo, "staged small.txt", small);
    sandbox.git(repo, {"add", "--", "staged large.txt", "staged small.txt"});

    std::filesystem::remove(trace);
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    const WorkingChanges shown = changes(repo, countLimits);

    struct Case {
        std::string path;
        bool staged;
        std::optional<std::uint64_t> largeSize; // none: counted
    };
    const Case cases[] = {
        {"edited.txt", false, std::nullopt},
        {"grown.txt", false, large.size()},          // the working tree's file
        {"*.txt", false, large.size() + 5},
        {"shrunk.txt", false, large.size()},         // the index's version
        {"deleted.txt", false, large.size()},
        {"staged large.txt", true, 2 * large.size()},
        {"staged small.txt", true, std::nullopt},
    };
    const std::vector<std::string> runs = readingRuns();
    ASSERT_EQ(runs.size(), 2u) << ::testing::PrintToString(runs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WorkingFileChange* change = changeAt(c.staged ? shown.staged : shown.unstaged, c.path);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->largeSize, c.largeSize);
        const std::string counted = std::to_string(change->added) + "\t" + std::to_string(change->removed);
        if (c.largeSize)
            EXPECT_EQ(counted, "0\t0");
        else
            EXPECT_EQ(counted, gitCounts(repo, c.staged ? std::vector<std::string>{"diff", "--cached"}
                                                         : std::vector<std::string>{"diff"}, c.path))
                << "counted as git counts it";
        // The side's numstat run leaves a large file out, a counted one in.
        const auto side = std::ranges::find_if(runs, [&](const std::string& run) {
            return (run.find("--cached") != std::string::npos) == c.staged;
        });
        ASSERT_NE(side, runs.end());
        EXPECT_EQ(side->find(":(exclude,literal)" + c.path) != std::string::npos, c.largeSize.has_value()) << *side;
    }
}

TEST_F(LargeFileCountsTest, WithNothingPastTheLimitTheCountsRunAsEver)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", linesSaying(10, "a"), "base");
    sandbox.writeFile(repo, "a.txt", linesSaying(12, "a"));
    std::filesystem::remove(trace);
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    const WorkingChanges shown = changes(repo, desktop::readableDiffLimits);
    ASSERT_EQ(shown.unstaged.size(), 1u);
    EXPECT_EQ(shown.unstaged[0].added, 2);
    EXPECT_FALSE(shown.unstaged[0].largeSize);
    for (const std::string& run : readingRuns())
        EXPECT_EQ(run.find("exclude"), std::string::npos) << run;
}

// git cannot hash a FIFO that stands where it tracks a file: its numstat
// fails whole. The FIFO is left out, unread, and the others are counted.
TEST_F(LargeFileCountsTest, AFifoInPlaceOfATrackedFileLeavesTheOtherCounts)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(repo, "pipe", "was a file\n");
    sandbox.writeFile(repo, "edited.txt", "one\n");
    sandbox.commitAll(repo, "base");
    std::filesystem::remove(repo / "pipe");
    ASSERT_EQ(::mkfifo((repo / "pipe").c_str(), 0600), 0);
    sandbox.writeFile(repo, "edited.txt", "one\ntwo\n");

    const WorkingChanges shown = changes(repo, desktop::readableDiffLimits);
    const WorkingFileChange* edited = changeAt(shown.unstaged, "edited.txt");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->added, 1);
    const WorkingFileChange* pipe = changeAt(shown.unstaged, "pipe");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->added + pipe->removed, 0);
    EXPECT_FALSE(pipe->largeSize) << "not read, but no size to tell";
}

TEST_F(LargeFileCountsTest, ACommitsDetailsLeaveOutFilesPastTheLimitAndKeepTheOthers)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.writeFile(repo, "edited.txt", linesSaying(5, "edit"));
    sandbox.writeFile(repo, "moved from.txt", large);
    const std::string root = sandbox.commitAll(repo, "base");
    sandbox.writeFile(repo, "edited.txt", linesSaying(6, "edit"));
    sandbox.writeFile(repo, "added.txt", large + large);
    sandbox.git(repo, {"mv", "moved from.txt", "moved to.txt"});
    const std::string commit = sandbox.commitAll(repo, "large and small");

    std::filesystem::remove(trace);
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    auto detail = run(loader.loadDetail(repo, commit, countLimits));
    ASSERT_TRUE(detail) << detail.error().message();
    ASSERT_EQ(detail->files.size(), 3u);

    const FileChange* edited = detailFile(*detail, "edited.txt");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(std::pair(edited->added, edited->removed), std::pair(1, 0));
    EXPECT_FALSE(edited->largeSize);
    EXPECT_EQ(edited->patch, "@@ -3,3 +3,4 @@ edit 1\n edit 2\n edit 3\n edit 4\n+edit 5\n");
    EXPECT_EQ(std::pair(detail->totalAdded, detail->totalRemoved), std::pair(1, 0)) << "the large files are not counted";
    struct Case {
        std::string path;
        std::string status;
        std::uint64_t size;
    };
    const Case cases[] = {{"added.txt", "A", 2 * large.size()}, {"moved to.txt", "R", large.size()}};
    const std::vector<std::string> runs = readingRuns();
    ASSERT_EQ(runs.size(), 2u) << "the numstat and the patch: " << ::testing::PrintToString(runs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FileChange* file = detailFile(*detail, c.path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->status, c.status);
        EXPECT_EQ(file->largeSize, c.size);
        EXPECT_EQ(file->added + file->removed, 0);
        EXPECT_EQ(file->patch, "");
        for (const std::string& run : runs)
            EXPECT_NE(run.find(":(exclude,literal)" + c.path), std::string::npos) << run;
    }
    for (const std::string& run : runs)
        EXPECT_NE(run.find(":(exclude,literal)moved from.txt"), std::string::npos) << "a rename's source too: " << run;

    // The same commit within the usual limits reads every file.
    auto whole = run(loader.loadDetail(repo, commit));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->totalAdded, 401);
    for (const FileChange& file : whole->files)
        EXPECT_FALSE(file.largeSize) << file.fileName;
    EXPECT_EQ(root.size(), 40u);
}

// A stash's files as the Stashes page lists them: one past the limit, a
// tracked file or an untracked one the stash keeps, says its size and is
// left out of every count, whether the stash keeps untracked files or not;
// the files beside it are counted as git counts them.
TEST_F(LargeFileCountsTest, AStashsFilesPastTheLimitAreLeftOutOfItsCountsAndSayTheirSize)
{
    auto repo = repoWith({"edited.txt", "grown.txt", "*.txt"}, {"shrunk.txt", "moved from.txt"});
    sandbox.writeFile(repo, "edited.txt", linesSaying(11, "small"));
    sandbox.writeFile(repo, "grown.txt", large);
    sandbox.git(repo, {"stash", "push", "-q"}); // tracked files only: no third parent
    sandbox.writeFile(repo, "edited.txt", linesSaying(13, "small"));
    // "*.txt" grows past the limit too: read as a pattern, its exclusion would take every other text along.
    sandbox.writeFile(repo, "*.txt", large + "more\n");
    sandbox.writeFile(repo, "shrunk.txt", small);
    sandbox.git(repo, {"mv", "moved from.txt", "moved to.txt"});
    sandbox.writeFile(repo, "kept large.txt", large + large);
    sandbox.writeFile(repo, "kept small.txt", small);
    sandbox.git(repo, {"stash", "push", "-q", "--include-untracked"});

    struct Case {
        int stash;
        std::string path;
        std::optional<std::uint64_t> largeSize; // none: counted
    };
    const Case cases[] = {
        {1, "edited.txt", std::nullopt},
        {1, "grown.txt", large.size()},
        {0, "edited.txt", std::nullopt},
        {0, "*.txt", large.size() + 5},
        {0, "shrunk.txt", large.size()},
        {0, "moved to.txt", large.size()},
        {0, "kept large.txt", 2 * large.size()},
        {0, "kept small.txt", std::nullopt},
    };
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    for (int stash : {0, 1}) {
        SCOPED_TRACE(stash);
        std::filesystem::remove(trace);
        auto files = run(loader.loadStashFiles(repo, stash, countLimits));
        ASSERT_TRUE(files) << files.error().message();
        EXPECT_EQ(files->size(), stash == 0 ? 6u : 2u);
        const std::vector<std::string> runs = readingRuns();
        ASSERT_FALSE(runs.empty());
        const std::string listing = sandbox.git(
            repo, {"stash", "show", "--include-untracked", "--numstat", "stash@{" + std::to_string(stash) + "}"});
        for (const Case& c : cases) {
            if (c.stash != stash)
                continue;
            SCOPED_TRACE(c.path);
            const WorkingFileChange* file = changeAt(*files, c.path);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->largeSize, c.largeSize);
            const std::string counted = std::to_string(file->added) + "\t" + std::to_string(file->removed);
            if (c.largeSize)
                EXPECT_EQ(counted, "0\t0");
            else
                EXPECT_NE(listing.find(counted + "\t" + c.path + "\n"), std::string::npos)
                    << "counted as git counts it: " << listing;
            for (const std::string& run : runs)
                EXPECT_EQ(run.find(":(exclude,literal)" + c.path) != std::string::npos, c.largeSize.has_value()) << run;
        }
        for (const std::string& run : runs)
            EXPECT_EQ(run.find(":(exclude,literal)moved from.txt") != std::string::npos, stash == 0)
                << "a rename's source too: " << run;
    }

    // Within the usual limits every file is read, by git's own listing of the stash.
    std::filesystem::remove(trace);
    auto whole = run(loader.loadStashFiles(repo, 0));
    ASSERT_TRUE(whole);
    for (const WorkingFileChange& file : *whole)
        EXPECT_FALSE(file.largeSize) << file.path;
    const WorkingFileChange* kept = changeAt(*whole, "kept large.txt");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->added, 400);
    const std::vector<std::string> runs = readingRuns();
    ASSERT_EQ(runs.size(), 1u) << ::testing::PrintToString(runs);
    EXPECT_NE(runs[0].find("stash show --include-untracked --numstat"), std::string::npos) << runs[0];
}

// Many files past the limit: their sizes are asked of one git run, however
// many there are, not of one run each.
TEST_F(LargeFileCountsTest, TheSizesOfManyFilesAreAskedOfOneRun)
{
    constexpr int count = 300;
    auto repo = sandbox.makeRepo("repo");
    for (int i = 0; i < count; ++i)
        sandbox.writeFile(repo, "committed/" + std::to_string(i), large + std::to_string(i));
    sandbox.commitAll(repo, "base");
    for (int i = 0; i < count; ++i) {
        sandbox.writeFile(repo, "committed/" + std::to_string(i), small); // the index's version is the large one
        sandbox.writeFile(repo, "staged/" + std::to_string(i), large + large + std::to_string(i));
    }
    sandbox.git(repo, {"add", "staged"});

    std::filesystem::remove(trace);
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    const WorkingChanges shown = changes(repo, countLimits);
    ASSERT_EQ(shown.staged.size(), std::size_t(count));
    ASSERT_EQ(shown.unstaged.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string digits = std::to_string(i);
        const WorkingFileChange* staged = changeAt(shown.staged, "staged/" + digits);
        ASSERT_NE(staged, nullptr);
        EXPECT_EQ(staged->largeSize, 2 * large.size() + digits.size());
        const WorkingFileChange* shrunk = changeAt(shown.unstaged, "committed/" + digits);
        ASSERT_NE(shrunk, nullptr);
        EXPECT_EQ(shrunk->largeSize, large.size() + digits.size());
    }
    EXPECT_EQ(gitRunsInTrace(trace, "cat-file"), 1u);
}

// More files past the limit than their exclusions fit in one command line
// (the system refuses it whole): the counts, a commit's details and a
// stash's files still leave them out and say their sizes, and count every
// other file, whatever its name.
TEST_F(LargeFileCountsTest, MoreFilesPastTheLimitThanACommandLineHoldsAreLeftOutAllTheSame)
{
    // Enough paths to pass the system's limit.
    const std::string folder = deepFolder();
    const std::size_t count = std::size_t(::sysconf(_SC_ARG_MAX)) / folder.size() + 16;
    const std::vector<std::string> counted = {"with space.txt", "new\nline.txt", "*.txt", ":x", "-n"};
    std::vector<std::string> leftOut = {"big *", "big\nline", "-big", ":(top)big"};
    for (std::size_t i = 0; i < count; ++i)
        leftOut.push_back(folder + std::to_string(i));
    auto repo = sandbox.makeRepo("repo");
    for (const std::string& name : counted)
        sandbox.writeFile(repo, name, small);
    sandbox.commitAll(repo, "base");
    // Staged: each large file added, each small one edited; then both edited again.
    const auto edit = [&](const std::string& extra) {
        for (const std::string& name : counted)
            sandbox.writeFile(repo, name, small + extra);
        for (const std::string& name : leftOut)
            sandbox.writeFile(repo, name, large + extra);
    };
    edit("staged\n");
    sandbox.git(repo, {"add", "-A"});
    edit("staged\nunstaged\n");

    const WorkingChanges shown = changes(repo, countLimits);
    const auto check = [&](const std::vector<WorkingFileChange>& files, std::uint64_t largeSize, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(files.size(), counted.size() + leftOut.size());
        for (const std::string& name : counted) {
            const WorkingFileChange* file = changeAt(files, name);
            ASSERT_NE(file, nullptr) << name;
            EXPECT_EQ(std::pair(file->added, file->removed), std::pair(1, 0)) << name;
            EXPECT_FALSE(file->largeSize) << name;
        }
        for (const std::string& name : leftOut) {
            const WorkingFileChange* file = changeAt(files, name);
            ASSERT_NE(file, nullptr) << name;
            EXPECT_EQ(file->largeSize, largeSize) << name;
            EXPECT_EQ(file->added + file->removed, 0) << name;
        }
    };
    check(shown.staged, large.size() + 7, "staged");
    check(shown.unstaged, large.size() + 16, "unstaged");

    const std::string commit = sandbox.commitAll(repo, "large and small");
    auto detail = run(loader.loadDetail(repo, commit, countLimits));
    ASSERT_TRUE(detail) << detail.error().message();
    EXPECT_EQ(detail->files.size(), counted.size() + leftOut.size());
    EXPECT_EQ(std::pair(detail->totalAdded, detail->totalRemoved), std::pair(2 * int(counted.size()), 0));
    for (const std::string& name : counted) {
        const FileChange* file = detailFile(*detail, name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(file->added, 2) << name;
        EXPECT_NE(file->patch.find("+staged"), std::string::npos) << name << ": " << file->patch;
    }
    for (const std::string& name : leftOut) {
        const FileChange* file = detailFile(*detail, name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(file->largeSize, large.size() + 16) << name;
        EXPECT_EQ(file->patch, "") << name;
    }

    edit("staged\nunstaged\nstashed\n");
    sandbox.git(repo, {"stash", "push", "-q"});
    auto stashed = run(loader.loadStashFiles(repo, 0, countLimits));
    ASSERT_TRUE(stashed) << stashed.error().message();
    check(*stashed, large.size() + 24, "stashed");
}

// More files past the limit than their exclusions fit in one command line,
// so that the index's counts are read in pieces: a file moved into another
// folder, whose two names sort apart, counts what the move changed, as git
// diff --cached -M counts it, not its every line added in one piece and lost
// in another, whether the large files beside it were edited or added.
TEST_F(LargeFileCountsTest, AStagedMoveAmongMoreLargeFilesThanACommandLineHoldsCountsAsOneChange)
{
    // Enough paths to pass the pathspecs one run is given.
    const std::string folder = deepFolder();
    const std::size_t count = desktop::pathspecBytesPerRun / folder.size() + 8;
    struct Case {
        const char* what;
        std::size_t largeEdited;
        std::size_t largeAdded;
    };
    const Case cases[] = {
        {"large files edited", count, 0},
        {"large files added", 0, count},
        {"a few large files added beside many edited", count, 3}, // the added ones' exclusions fit a run
    };
    ScopedEnvironment tracing("GIT_TRACE", trace.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto repo = sandbox.makeRepo(c.what);
        sandbox.writeFile(repo, "a/moved.txt", small);
        std::filesystem::create_directory(repo / "z");
        // The edited small files sort between the move's two names, more of them than one piece holds.
        const auto edited = [&](std::size_t i) { return "m/" + folder + std::to_string(i); };
        const auto largeFile = [&](std::size_t i) { return "l/" + folder + std::to_string(i); };
        const std::size_t largeCount = c.largeEdited + c.largeAdded;
        for (std::size_t i = 0; i < count; ++i)
            sandbox.writeFile(repo, edited(i), small);
        for (std::size_t i = 0; i < c.largeEdited; ++i)
            sandbox.writeFile(repo, largeFile(i), large);
        sandbox.commitAll(repo, "base");
        sandbox.git(repo, {"mv", "a/moved.txt", "z/moved.txt"});
        sandbox.writeFile(repo, "z/moved.txt", small + "moved\n");
        for (std::size_t i = 0; i < count; ++i)
            sandbox.writeFile(repo, edited(i), small + "edited\n");
        for (std::size_t i = 0; i < largeCount; ++i)
            sandbox.writeFile(repo, largeFile(i), large + "edited\n");
        sandbox.git(repo, {"add", "-A"});
        ASSERT_EQ(sandbox.git(repo, {"diff", "--cached", "-M", "--numstat", "--", "a/moved.txt", "z/moved.txt"}),
                  "1\t0\t{a => z}/moved.txt\n")
            << "the move, as git pairs it";

        std::filesystem::remove(trace);
        const WorkingChanges shown = changes(repo, countLimits);
        const WorkingFileChange* moved = changeAt(shown.staged, "z/moved.txt");
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->status, 'R');
        EXPECT_EQ(moved->oldPath, "a/moved.txt");
        EXPECT_EQ(std::pair(moved->added, moved->removed), std::pair(1, 0));
        EXPECT_FALSE(moved->largeSize);
        for (std::size_t i : {std::size_t(0), count - 1}) {
            const WorkingFileChange* counted = changeAt(shown.staged, edited(i));
            ASSERT_NE(counted, nullptr);
            EXPECT_EQ(std::pair(counted->added, counted->removed), std::pair(1, 0));
        }
        for (std::size_t i : {std::size_t(0), largeCount - 1}) {
            const WorkingFileChange* past = changeAt(shown.staged, largeFile(i));
            ASSERT_NE(past, nullptr);
            EXPECT_EQ(past->largeSize, large.size() + 7);
        }
        const std::vector<std::string> pieces = gitRunsTraced(trace, "diff-index --cached --numstat");
        EXPECT_GT(pieces.size(), 1u) << "the counts were read in pieces";
        for (const std::string& run : pieces)
            EXPECT_EQ(run.find("l/d"), std::string::npos) << "no large file is read: " << run.substr(0, 200);
    }
}

// A git that writes a patch without end (a stand-in: real git cannot be made
// to cheaply) is stopped once the counted bytes are passed, and the details
// come with the lines kept.
TEST_F(LargeFileCountsTest, ADetailsPatchWithoutEndIsStopped)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "f", "x\n", "base");
    const std::string id(40, 'a');
    const std::filesystem::path fakeGit = writeScript(sandbox.path("fake"), "endless-git",
        "for argument; do\n"
        "  case \"$argument\" in\n"
        "    -s) printf '" + id + "\\000Ann\\000subject\\000\\000Jan 01, 2001\\000body'; exit 0;;\n"
        "    --raw) printf ':100644 100644 " + std::string(40, 'b') + " " + std::string(40, 'c') + " M\\000f\\000'; exit 0;;\n"
        "    --numstat) printf '1\\t0\\tf\\000'; exit 0;;\n"
        "    cat-file) exit 0;;\n"
        "    --unified=3) break;;\n"
        "  esac\n"
        "done\n"
        "echo 'diff --git a/f b/f'\n"
        "echo '@@ -1 +1 @@'\n"
        "exec yes +line\n");
    desktop::GitRepoLoader endless(fakeGit, {});
    constexpr DiffLimits limits{1u << 20, 4096, 100, 256 * 1024};
    auto detail = run(endless.loadDetail(repo, id, limits));
    ASSERT_TRUE(detail) << detail.error().message();
    EXPECT_EQ(detail->hash, id);
    ASSERT_EQ(detail->files.size(), 1u);
    EXPECT_EQ(std::ranges::count(detail->files[0].patch, '\n'), desktop::PatchExcerpts::linesPerFile);
}

} // namespace
} // namespace vantor::testing
