// A repository's own configuration can name programs for git to start. A
// repository may come from anywhere (an archive, a shared drive), and opening
// it only reads it: no read-only query of the loader may start one of them,
// nor leave a file behind in the working tree.
#include "tests/desktop/loader/loaderTestSupport.h"

#include "desktop/loader/gitRepoLoaderHelpers.h"

#include <fstream>
#include <functional>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace fs = std::filesystem;

namespace {

// The spy programs and the tests meet in one log: a spy appends a line to it when it starts, and a
// test that finds the log empty knows that no spy ran. A test builds the repository first, which
// also sets `base`, then names the spies in its configuration, removes the log and only then
// queries.
class RepositoryProgramsTest : public LoaderTest {
protected:
    /** A program that, whenever it starts, notes its name and arguments in ran() and leaves a stray file where it runs. */
    fs::path spyProgram(const std::string& name)
    {
        // The C++ side fills in the name and the log's path; `$*` is left for the shell. The log
        // is appended to, so two spies started by one query both show. The stray file has a
        // relative path and so lands in whatever folder git started the program in.
        return writeScript(sandbox.path("programs"), name,
                           "echo \"" + name + " $*\" >> '" + ran().string() + "'\n"
                           ": > vantor-stray-" + name + "\n"
                           "exit 1\n");
    }
    fs::path ran() const { return sandbox.path("ran.log"); }
    std::string ranText() const
    {
        // A log that does not exist reads as empty text, so removing the file is all it takes to
        // reset it.
        std::ifstream in(ran());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /**
     * Something for every query to read: a merge stopped with a text and a
     * binary conflict and a file merged cleanly, a stash, a tag of a tag, an
     * unstaged change and an untracked file.
     */
    fs::path busyRepository()
    {
        auto repo = sandbox.makeRepo("repo");
        sandbox.writeFile(repo, "text.txt", "base\n");
        // The length is given because a plain literal would end at the leading NUL: 1 + 4 letters
        // make 5 bytes. That NUL is what makes git treat the file as binary.
        sandbox.writeFile(repo, "image.bin", std::string("\0base", 5));
        sandbox.writeFile(repo, "edited.txt", "one\n");
        base = sandbox.commitAll(repo, "base");
        sandbox.git(repo, {"tag", "-a", "-m", "release", "v1"});
        sandbox.git(repo, {"tag", "-a", "-m", "signed off", "v1-approved", "v1"});
        // Branched before "ours" is committed, so both sides change text.txt and image.bin from
        // the same base and the merge below must conflict.
        sandbox.branch(repo, "topic");
        sandbox.writeFile(repo, "text.txt", "ours\n");
        sandbox.writeFile(repo, "image.bin", std::string("\0ours", 5));
        sandbox.commitAll(repo, "ours");
        sandbox.writeFile(repo, "stashed.txt", "stashed\n");
        // A plain stash push leaves untracked files out, so the new file has to be staged first.
        sandbox.git(repo, {"add", "stashed.txt"});
        sandbox.git(repo, {"stash", "push", "-q", "-m", "aside"});
        sandbox.checkout(repo, "topic");
        sandbox.writeFile(repo, "text.txt", "theirs\n");
        sandbox.writeFile(repo, "image.bin", std::string("\0theirs", 7));
        // Only topic has this file, so the merge stages it without a conflict; it is what the
        // staged diff query reads.
        sandbox.writeFile(repo, "clean.txt", "clean\n");
        sandbox.commitAll(repo, "theirs");
        sandbox.checkout(repo, "main");
        // The conflict makes git exit with an error, which is wanted here. HEAD stays on the
        // "ours" commit, and the index holds the sides of both conflicts.
        EXPECT_NE(sandbox.tryGit(repo, {"merge", "topic"}).exitCode, 0);
        // These two changes come last, so that none of the commits above takes them in.
        sandbox.writeFile(repo, "edited.txt", "two\n");
        sandbox.writeFile(repo, "new/untracked.txt", "new\n");
        return repo;
    }

    std::string base;
};

} // namespace

TEST_F(RepositoryProgramsTest, NoQueryStartsAProgramTheRepositoryNames)
{
    auto repo = busyRepository();
    const std::string head = sandbox.headId(repo);
    // Ties the files to the driver `spy`; without these lines the diff.spy and filter.spy settings
    // below would apply to no path.
    sandbox.writeFile(repo, ".gitattributes", "*.txt diff=spy\n*.bin filter=spy\n");
    fs::create_directories(sandbox.path("hooks"));
    for (const char* hook : {"post-index-change", "reference-transaction"})
        fs::copy_file(spyProgram(hook), sandbox.path("hooks") / hook);
    // What a hostile .git/config may name. A clean filter is left out: git runs it whenever it
    // hashes a changed file again, and has no switch against that.
    const std::pair<std::string, std::string> settings[] = {
        {"core.fsmonitor", spyProgram("fsmonitor").string()},
        {"filter.spy.smudge", spyProgram("smudge").string()},
        {"diff.spy.textconv", spyProgram("textconv").string()},
        {"diff.spy.command", spyProgram("diff-command").string()},
        {"diff.external", spyProgram("external-diff").string()},
        {"core.hooksPath", sandbox.path("hooks").string()},
        {"core.pager", spyProgram("pager").string()},
        {"gpg.program", spyProgram("gpg").string()},
        {"core.sshCommand", spyProgram("ssh").string()},
        {"credential.helper", spyProgram("credential").string()},
    };
    for (const auto& [name, value] : settings)
        sandbox.git(repo, {"config", name, value});
    // The git commands of the setup ran while spies were already being configured; whatever they
    // started must not count against the first query.
    fs::remove(ran());

    auto ok = [](const auto& result) { return result.has_value(); };
    struct Query {
        const char* name;
        std::function<bool()> run;
    };
    const Query queries[] = {
        {"loadRefMap", [&] { return ok(run(loader.loadRefMap(repo))); }},
        {"resolveRef", [&] { return ok(run(loader.resolveRef(repo, "v1-approved"))); }},
        {"mergeBase", [&] { return ok(run(loader.mergeBase(repo, "main", "topic"))); }},
        {"totalCommitCount", [&] { return ok(run(loader.totalCommitCount(repo, std::nullopt))); }},
        {"rowIndexOf", [&] { return ok(run(loader.rowIndexOf(repo, "--all", base, std::nullopt))); }},
        {"loadCommitPage", [&] { return ok(run(loader.loadCommitPage(repo, "--all", 10))); }},
        {"streamCommits", [&] { return ok(run(loader.streamCommits(repo, "--all", 0, [](ParsedCommitBatch) {}, {}))); }},
        {"loadCommits", [&] { return ok(run(loader.loadCommits(repo, std::nullopt, std::nullopt, 10))); }},
        {"loadInteractiveRebaseSteps", [&] { return ok(run(loader.loadInteractiveRebaseSteps(repo, base))); }},
        {"load", [&] { return ok(run(loader.load(repo))); }}, // loadEssentials, then loadDetails
        {"loadDetail", [&] { return ok(run(loader.loadDetail(repo, head))); }},
        {"loadTags", [&] { return ok(run(loader.loadTags(repo))); }},
        {"loadVersion", [&] { return ok(run(loader.loadVersion(repo))); }},
        {"loadStatus", [&] { return ok(run(loader.loadStatus(repo))); }},
        {"loadWorkingChanges", [&] { return ok(run(loader.loadWorkingChanges(repo))); }},
        {"loadWorkingLineCounts", [&] { return ok(run(loader.loadWorkingLineCounts(repo))); }},
        {"listDirChildren", [&] { return ok(run(loader.listDirChildren(repo, ""))); }},
        {"loadFileDiff", [&] { return ok(run(loader.loadFileDiff(repo, "edited.txt", false))); }},
        {"loadFileDiff staged", [&] { return ok(run(loader.loadFileDiff(repo, "clean.txt", true))); }},
        {"loadMergeFiles", [&] { return ok(run(loader.loadMergeFiles(repo))); }},
        {"loadConflictFileText", [&] { return ok(run(loader.loadConflictFileText(repo, "text.txt"))); }},
        {"loadConflictMarkerSize", [&] { return ok(run(loader.loadConflictMarkerSize(repo, "text.txt"))); }},
        {"loadConflictSides", [&] { return ok(run(loader.loadConflictSides(repo, "image.bin"))); }},
        {"loadStashCount", [&] { return ok(run(loader.loadStashCount(repo))); }},
        {"loadStashes", [&] { return ok(run(loader.loadStashes(repo))); }},
        {"loadStashFiles", [&] { return ok(run(loader.loadStashFiles(repo, 0))); }},
        {"loadStashFileDiff", [&] { return ok(run(loader.loadStashFileDiff(repo, 0, "stashed.txt"))); }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        // The query has to succeed as well: one that failed early would start no spy and prove
        // nothing.
        EXPECT_TRUE(query.run());
        EXPECT_EQ(ranText(), "");
        // Emptied after every query, so that a spy's line is reported under the query that started
        // it.
        fs::remove(ran());
    }
    // Walks .git too, as git may start a program there.
    for (const auto& entry : fs::recursive_directory_iterator(repo))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vantor-stray-")) << entry.path();
}

TEST_F(RepositoryProgramsTest, ConflictSidesAreTheStoredBlobsWithoutTheRepositoryFilters)
{
    auto repo = busyRepository();
    sandbox.writeFile(repo, ".gitattributes", "*.bin filter=spy\n");
    // Git prefers `process` to `smudge` when a filter has both; with both set, either way of
    // filtering would be logged.
    sandbox.git(repo, {"config", "filter.spy.process", spyProgram("process").string()});
    sandbox.git(repo, {"config", "filter.spy.smudge", spyProgram("smudge").string()});
    fs::remove(ran());

    auto sides = run(loader.loadConflictSides(repo, "image.bin"));
    ASSERT_TRUE(sides.has_value());
    EXPECT_EQ(sides->ours, std::string("\0ours", 5));
    EXPECT_EQ(sides->theirs, std::string("\0theirs", 7));
    // The bytes alone would not show that a filter ran: the spies exit with 1, and git passes
    // content on unfiltered when a filter that is not marked required fails. Only the log tells.
    EXPECT_EQ(ranText(), "");
}
