/*
 * Builds real git repositories in a sandbox and checks what the loader reports about them:
 * branches, remotes, tags, operations in progress, and errors for folders or configurations git
 * cannot use. A test first shapes a repository through sandbox, then drives a loader call to its
 * end with run and compares the result with fixed values or with what git answers. Tests that
 * expect success mostly go through essentials, which turns a failed load into an exception, while
 * tests that expect an error call the loader directly. conflictingRepo supplies the diverged
 * history that the sequencer and worktree tests need before they start an operation.
 */
#include "tests/desktop/loader/loaderTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class SnapshotTest : public LoaderTest {
protected:
    // Throws rather than asserting, because gtest's fatal assertions only work in functions that
    // return void. The exception fails the calling test and carries the loader's message with it.
    RepoSnapshot essentials(const std::filesystem::path& repo)
    {
        auto snapshot = run(loader.loadEssentials(repo));
        if (!snapshot)
            throw std::runtime_error("loadEssentials failed: " + snapshot.error().message());
        return *snapshot;
    }

    /** A repository whose branches "main" and "other" change the same line of f.txt. */
    std::filesystem::path conflictingRepo(std::string_view name)
    {
        auto repo = sandbox.makeRepo(name);
        sandbox.commitFile(repo, "f.txt", "base\n", "base");
        // The branch must be made before "ours" is committed. Both branches then fork from "base"
        // and end one commit past it; made later, "other" would already contain "ours" and merging
        // it would be a fast-forward without a conflict.
        sandbox.branch(repo, "other");
        sandbox.commitFile(repo, "f.txt", "ours\n", "ours");
        sandbox.checkout(repo, "other");
        sandbox.commitFile(repo, "f.txt", "theirs\n", "theirs");
        // Callers rely on main being checked out with nothing uncommitted, so that merging or
        // picking "other" stops at f.txt.
        sandbox.checkout(repo, "main");
        return repo;
    }
};

} // namespace

TEST_F(SnapshotTest, CloneWithUpstreamRemotesAndOrigin)
{
    auto origin = sandbox.makeBareRepo("origin.git");
    auto seed = sandbox.cloneRepo(origin, "seed");
    sandbox.commitFile(seed, "a.txt", "a\n", "first");
    sandbox.git(seed, {"push", "-q", "origin", "main"});
    auto work = sandbox.cloneRepo(origin, "work");
    // seed pushes "theirs" after work was cloned, and work commits "ours" without pushing it. Once
    // work has fetched, main and origin/main each hold one commit the other lacks, which gives
    // ahead 1 and behind 1.
    sandbox.commitFile(seed, "b.txt", "b\n", "theirs");
    sandbox.git(seed, {"push", "-q", "origin", "main"});
    sandbox.commitFile(work, "c.txt", "c\n", "ours");
    sandbox.git(work, {"fetch", "-q"});
    sandbox.branch(work, "feature/x");
    sandbox.git(work, {"remote", "add", "upstream", "https://example.com/up/project.git"});
    sandbox.git(work, {"remote", "set-url", "--push", "upstream", "git@example.com:me/project.git"});
    // Has to come after the fetch, which still needs the local bare repository. Changing the URL
    // only edits the configuration, so the origin/main already fetched stays and the counts still
    // hold.
    sandbox.git(work, {"remote", "set-url", "origin", "https://example.com/team/project.git"});

    RepoSnapshot snapshot = essentials(work);
    EXPECT_TRUE(snapshot.loaded);
    EXPECT_EQ(snapshot.repoPath, work.string());
    EXPECT_EQ(snapshot.currentBranch, "main");
    EXPECT_TRUE(snapshot.hasUpstream);
    EXPECT_EQ(snapshot.ahead, 1);
    EXPECT_EQ(snapshot.behind, 1);
    EXPECT_EQ(snapshot.originName, "project");
    EXPECT_EQ(snapshot.originOwnerPath, "example.com/team/");
    EXPECT_TRUE(snapshot.headResolved);
    EXPECT_EQ(snapshot.headHash, sandbox.headId(work));
    EXPECT_EQ(snapshot.detail.hash, snapshot.headHash);
    EXPECT_EQ(snapshot.sequencerState, SequencerState::none);

    ASSERT_EQ(snapshot.branches.size(), 2u);
    // The checks by index rely on name order: feature/x stands before main even though main is the
    // branch checked out.
    EXPECT_EQ(snapshot.branches[0].name, "feature/x");
    EXPECT_FALSE(snapshot.branches[0].hasUpstream);
    EXPECT_FALSE(snapshot.branches[0].isHead);
    EXPECT_EQ(snapshot.branches[1].name, "main");
    EXPECT_EQ(snapshot.branches[1].upstream, "origin/main");
    EXPECT_TRUE(snapshot.branches[1].isHead);

    ASSERT_EQ(snapshot.remotes.size(), 2u);
    EXPECT_EQ(snapshot.remotes[0].name, "origin");
    EXPECT_EQ(snapshot.remotes[0].branches, std::vector<std::string>{"main"}); // origin/HEAD left out
    // origin has no push address of its own, so its fetch address has to appear in both fields.
    EXPECT_EQ(snapshot.remotes[0].fetchUrl, snapshot.remotes[0].pushUrl);
    EXPECT_EQ(snapshot.remotes[1].name, "upstream");
    EXPECT_EQ(snapshot.remotes[1].fetchUrl, "https://example.com/up/project.git");
    EXPECT_EQ(snapshot.remotes[1].pushUrl, "git@example.com:me/project.git");
    // upstream was added but not fetched, so it has no remote branches; it must be listed all the
    // same.
    EXPECT_TRUE(snapshot.remotes[1].branches.empty());
}

TEST_F(SnapshotTest, NamesSharedByBranchesTagsAndRemotesStayWhole)
{
    // git's own short names turn ambiguous names into "heads/dup" and "remotes/origin/main".
    auto origin = sandbox.makeBareRepo("origin.git");
    auto seed = sandbox.cloneRepo(origin, "seed");
    sandbox.commitFile(seed, "a.txt", "a\n", "first");
    sandbox.git(seed, {"push", "-q", "origin", "main"});
    auto work = sandbox.cloneRepo(origin, "work");
    // Together with the next command this makes refs/heads/dup and refs/tags/dup, so "dup" alone
    // no longer names a single ref.
    sandbox.git(work, {"branch", "dup"});
    sandbox.git(work, {"tag", "dup"});
    sandbox.git(work, {"branch", "origin/main"}); // a local branch named like the remote one

    RepoSnapshot snapshot = essentials(work);
    std::vector<std::string> names;
    for (const auto& branch : snapshot.branches)
        names.push_back(branch.name);
    EXPECT_EQ(names, (std::vector<std::string>{"dup", "main", "origin/main"}));
    ASSERT_EQ(snapshot.branches.size(), 3u);
    // Index 1 is main in the order checked above. Its upstream must keep the plain name although a
    // local branch is now called origin/main as well.
    EXPECT_EQ(snapshot.branches[1].upstream, "origin/main");
    EXPECT_TRUE(snapshot.hasUpstream);
    ASSERT_EQ(snapshot.remotes.size(), 1u);
    EXPECT_EQ(snapshot.remotes[0].branches, std::vector<std::string>{"main"});
}

TEST_F(SnapshotTest, DetailsAddTagsStashesVersionStatusAndHeadCommit)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, {"tag", "v1"});
    sandbox.commitFile(repo, "a.txt", "a\nb\n", "second\n\nThe body.");
    sandbox.git(repo, {"tag", "-a", "-m", "release", "v2"});
    // This edit exists only to be stashed. The stash puts a.txt back to its committed text, so the
    // two writes after it are the only changes left in the working tree: one modified file and one
    // untracked file.
    sandbox.writeFile(repo, "a.txt", "changed\n");
    sandbox.git(repo, {"stash", "push", "-q"});
    sandbox.writeFile(repo, "a.txt", "modified\n");
    sandbox.writeFile(repo, "new.txt", "untracked\n");

    auto full = run(loader.load(repo));
    ASSERT_TRUE(full.has_value());
    EXPECT_TRUE(full->loaded);
    // v1 is a lightweight tag and v2 an annotated one. Both kinds must be listed and counted, with
    // the tag on the later commit first.
    EXPECT_EQ(full->tags, (std::vector<std::string>{"v2", "v1"}));
    EXPECT_EQ(full->tagCount, 2);
    EXPECT_EQ(full->stashCount, 1);
    EXPECT_TRUE(std::regex_match(full->gitVersion, std::regex(R"(\d+\.\d+.*)"))) << full->gitVersion;
    EXPECT_FALSE(full->clean);
    EXPECT_EQ(full->modified, 1);
    // The untracked new.txt is what counts as added here; nothing has been staged.
    EXPECT_EQ(full->added, 1);
    EXPECT_FALSE(full->statusKnown);
    EXPECT_EQ(full->detail.hash, sandbox.headId(repo));
    EXPECT_EQ(full->detail.subject, "second");
    EXPECT_EQ(full->detail.body, "The body.");
    // The detail compares HEAD with its parent and ignores the working tree. "second" turns "a"
    // into "a" and "b", so one file with one added line is expected, whatever the uncommitted
    // edits contain.
    ASSERT_EQ(full->detail.files.size(), 1u);
    EXPECT_EQ(full->detail.files[0].fileName, "a.txt");
    EXPECT_EQ(full->detail.totalAdded, 1);
}

TEST_F(SnapshotTest, SequencerStatesMadeForReal)
{
    struct Case {
        const char* name;
        std::function<void(GitSandbox&, const std::filesystem::path&)> setUp;
        SequencerState expected;
    };
    // Each setUp starts on main in a fresh conflictingRepo. Commands that stop at a conflict go
    // through tryGit, because git then exits with an error status although the stop is just what
    // the case wants.
    const Case cases[] = {
        {"nothing in progress", [](GitSandbox&, const std::filesystem::path&) {}, SequencerState::none},
        {"conflicting merge", [](GitSandbox& s, const std::filesystem::path& r) { s.tryGit(r, {"merge", "other"}); },
         SequencerState::merge},
        {"cherry-pick", [](GitSandbox& s, const std::filesystem::path& r) { s.tryGit(r, {"cherry-pick", "other"}); },
         SequencerState::cherryPick},
        {"revert",
         [](GitSandbox& s, const std::filesystem::path& r) {
             // After this commit HEAD~1 is "ours". Because "later" changed the same line again,
             // undoing "ours" conflicts and the revert stays open; reverting the newest commit
             // would simply succeed and leave nothing in progress.
             s.commitFile(r, "f.txt", "later\n", "later");
             s.tryGit(r, {"revert", "--no-edit", "HEAD~1"});
         },
         SequencerState::revert},
        {"rebase -i stopped at an edit",
         [](GitSandbox& s, const std::filesystem::path& r) {
             // git runs the sequence editor on its to-do file, where sed turns the first "pick"
             // into "edit". The rebase then applies that commit and pauses, so no conflict is
             // needed to stop it.
             s.tryGit(r, {"-c", "sequence.editor=sed -i 1s/^pick/edit/", "rebase", "-i", "HEAD~1"});
         },
         SequencerState::rebase},
        {"bisect", [](GitSandbox& s, const std::filesystem::path& r) { s.git(r, {"bisect", "start"}); },
         SequencerState::bisect},
        {"merge --squash",
         [](GitSandbox& s, const std::filesystem::path& r) {
             // main now holds base, "ours" and "side file". side starts from HEAD~1, which is
             // "ours", and adds h.txt, so the two branches diverge but touch different files and
             // the merge goes through.
             s.commitFile(r, "g.txt", "g\n", "side file");
             s.git(r, {"checkout", "-q", "-b", "side", "HEAD~1"});
             s.commitFile(r, "h.txt", "h\n", "h");
             // A squash merge stages the result and waits for a commit without writing MERGE_HEAD,
             // so it cannot be recognised in the way an ordinary merge is.
             s.git(r, {"merge", "--squash", "main"});
         },
         SequencerState::squashMerge},
        {"cherry-pick of two commits, the first resolved by a plain commit",
         [](GitSandbox& s, const std::filesystem::path& r) {
             s.checkout(r, "other");
             s.commitFile(r, "g.txt", "g\n", "second pick");
             s.checkout(r, "main");
             // other~1 is "theirs", which conflicts with "ours" and stops the run while "second
             // pick" is still queued. With a single commit, the plain commit below would end the
             // cherry-pick.
             s.tryGit(r, {"cherry-pick", "other~1", "other"});
             s.writeFile(r, "f.txt", "resolved\n");
             s.git(r, {"commit", "-qam", "resolved"}); // leaves the sequencer's to-do, not CHERRY_PICK_HEAD
         },
         SequencerState::cherryPick},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A repository per case, repo0, repo1 and so on, keeps an unfinished operation from
        // leaking into the next case.
        auto repo = conflictingRepo("repo" + std::to_string(index++));
        c.setUp(sandbox, repo);
        EXPECT_EQ(essentials(repo).sequencerState, c.expected);
    }
}

TEST_F(SnapshotTest, LinkedWorktreeIsReadFromItsOwnGitFolder)
{
    auto repo = conflictingRepo("repo");
    auto linked = sandbox.path("linked");
    // git keeps HEAD and MERGE_HEAD of a linked worktree in a folder of its own below the main
    // repository's .git/worktrees. The merge started next is therefore in progress in linked only,
    // and the main working tree must still report none.
    sandbox.git(repo, {"worktree", "add", "-q", "-b", "side", linked.string(), "main"});
    sandbox.tryGit(linked, {"merge", "other"});

    RepoSnapshot snapshot = essentials(linked);
    EXPECT_EQ(snapshot.currentBranch, "side");
    EXPECT_EQ(snapshot.sequencerState, SequencerState::merge);
    EXPECT_EQ(essentials(repo).sequencerState, SequencerState::none);
}

TEST_F(SnapshotTest, DetachedHeadIsNamedHead)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 2);
    // HEAD~1 is behind the tip of main, so no branch points at the commit that is checked out.
    sandbox.git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
    LogCapture log(sandbox.path("log.txt"));

    RepoSnapshot snapshot = essentials(repo);
    EXPECT_EQ(snapshot.currentBranch, "HEAD");
    EXPECT_TRUE(snapshot.headResolved);
    EXPECT_EQ(snapshot.headHash, sandbox.revParse(repo, "HEAD"));
    EXPECT_FALSE(snapshot.hasUpstream);
    for (const BranchInfo& branch : snapshot.branches)
        EXPECT_FALSE(branch.isHead);
    // The log must show that the fallback step ran. The colon before the name and the space after
    // it make the search match the whole step name.
    EXPECT_NE(log.text().find(": essentials.headFallback "), std::string::npos);
}

// The changes page reads the branch with git status, the history with the
// snapshot: both name it alike, so comparing the two finds no change that is
// not there.
TEST_F(SnapshotTest, TheStatusReadNamesTheBranchAsTheSnapshotDoes)
{
    const struct {
        const char* state;
        std::function<void(const std::filesystem::path&)> make;
        const char* branch;
    } cases[] = {
        { "on a branch", [&](const auto& repo) { sandbox.makeCommits(repo, 2); }, "main" },
        { "unborn", [](const auto&) {}, "main" },
        { "detached", [&](const auto& repo) {
             sandbox.makeCommits(repo, 2);
             sandbox.git(repo, {"checkout", "-q", "--detach", "HEAD~1"});
         }, "HEAD" },
        { "on a branch named like a file", [&](const auto& repo) {
             sandbox.makeCommits(repo, 1);
             // HEAD.txt begins with the word used for a detached head, so neither reader may judge
             // by the start of the name.
             sandbox.git(repo, {"switch", "-q", "-c", "HEAD.txt"});
         }, "HEAD.txt" },
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        auto repo = sandbox.makeRepo("repo-" + std::to_string(made++));
        c.make(repo);
        auto changes = run(loader.loadWorkingChanges(repo));
        ASSERT_TRUE(changes.has_value());
        EXPECT_EQ(changes->branch, c.branch);
        // Both readers are held to the same expected name, so a change to one that the other does
        // not follow fails here.
        EXPECT_EQ(essentials(repo).currentBranch, c.branch);
    }
}

TEST_F(SnapshotTest, EmptyRepositoryIsAnUnbornBranch)
{
    auto repo = sandbox.makeRepo("empty");
    RepoSnapshot snapshot = essentials(repo);
    EXPECT_TRUE(snapshot.loaded);
    EXPECT_EQ(snapshot.currentBranch, "main");
    EXPECT_FALSE(snapshot.headResolved);
    EXPECT_EQ(snapshot.headHash, "");
    EXPECT_TRUE(snapshot.branches.empty());

    // loadDetails continues from the snapshot that loadEssentials returned. With no commit to
    // describe it must still succeed and leave the commit detail empty.
    auto details = run(loader.loadDetails(snapshot));
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->detail.hash, "");
    EXPECT_TRUE(details->detail.files.empty());
    EXPECT_TRUE(details->clean);
}

TEST_F(SnapshotTest, ACheckedOutBranchNeedsNoFallback)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    LogCapture log(sandbox.path("log.txt"));
    // Called only for the lines it writes to the log, which is why the capture is opened first.
    essentials(repo);
    std::string text = log.text();
    EXPECT_EQ(text.find("essentials.headFallback"), std::string::npos);
    // Each of these steps must leave the repository path, its own name and a time in whole
    // milliseconds, for example "essentials.total 12ms".
    for (const char* step : {"essentials.total", "essentials.sequencerState", "essentials.headHash",
                             "essentials.remotes", "essentials.branches", "essentials.originUrl"})
        EXPECT_TRUE(std::regex_search(text, std::regex("gitRepoLoader: " + repo.string() + ": " + step + " \\d+ms")))
            << step;
}

TEST_F(SnapshotTest, FoldersThatAreNoWorkingTreeAreErrors)
{
    auto bare = sandbox.makeBareRepo("bare.git");
    std::filesystem::create_directories(sandbox.path("plain"));
    sandbox.writeFile(sandbox.root(), "file.txt", "x");
    // A .git file should hold a "gitdir:" line leading to the real git folder. garbage has no such
    // line and dangling points to a folder that does not exist; both must be told apart from
    // plain, which has no .git at all.
    sandbox.writeFile(sandbox.root(), "garbage/.git", "not what git writes\n");
    sandbox.writeFile(sandbox.root(), "dangling/.git", "gitdir: " + sandbox.path("moved-away").string() + "\n");
    struct Case { std::filesystem::path folder; GitError error; };
    const Case cases[] = {
        {sandbox.path("missing"), GitError::missingFolder},
        {sandbox.path("file.txt"), GitError::notARepository},
        {sandbox.path("plain"), GitError::notARepository},
        {bare, GitError::bareRepository},
        {bare / "refs", GitError::bareRepository}, // inside a git folder: no working tree either
        {sandbox.path("garbage"), GitError::brokenGitFile},
        {sandbox.path("dangling"), GitError::brokenGitFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        auto snapshot = run(loader.loadEssentials(c.folder));
        ASSERT_FALSE(snapshot.has_value());
        EXPECT_EQ(snapshot.error(), c.error) << snapshot.error().message();
    }
}

// git stops before any command when it cannot read a configuration file:
// that is no bare repository, and only git's own words say which file.
TEST_F(SnapshotTest, AConfigurationGitCannotReadIsReportedInGitsOwnWords)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const std::filesystem::path userConfig = sandbox.home() / ".gitconfig";
    const std::filesystem::path repoConfig = repo / ".git" / "config";
    // Kept both to build the broken version and to put the file back after each case.
    const std::string repoConfigText = sandbox.readFile(repo, ".git/config");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"an unclosed section", userConfig, "[user\n", "bad config line 1 in file " + userConfig.string()},
        {"a value git cannot use", userConfig, "[core]\n\tbare = maybe\n",
         "bad boolean config value 'maybe' for 'core.bare'"},
        {"the repository's own file", repoConfig, repoConfigText + "[core\n",
         "bad config line " + std::to_string(std::ranges::count(repoConfigText, '\n') + 1) + " in file .git/config"},
    };
    const std::string userConfigText = sandbox.readFile(sandbox.home(), ".gitconfig");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the stream empties the file first, and the temporary is closed at the end of the
        // statement, so git finds the complete new text on disk.
        std::ofstream(c.file) << c.text;
        auto snapshot = run(loader.loadEssentials(repo));
        ASSERT_FALSE(snapshot.has_value());
        EXPECT_EQ(snapshot.error().message(), c.message);
        auto status = run(loader.loadStatus(repo));
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message(), c.message) << "every query says the same";
        // Both files are written back whichever one was broken, so the next case meets only its
        // own fault.
        std::ofstream(userConfig) << userConfigText;
        std::ofstream(repoConfig) << repoConfigText;
    }

    // A configuration file git cannot read at all.
    std::filesystem::remove(userConfig);
    // A directory in the file's place makes reading fail before any parsing, so git's message has
    // neither a line number nor a file name. The file has to be removed first, as the directory
    // takes its name.
    std::filesystem::create_directory(userConfig);
    auto snapshot = run(loader.loadEssentials(repo));
    ASSERT_FALSE(snapshot.has_value());
    EXPECT_EQ(snapshot.error().message(), "unknown error occurred while reading the configuration files");
}

TEST_F(SnapshotTest, WithoutGitEveryLoadSaysSo)
{
    auto repo = sandbox.makeRepo("repo");
    // With no path to git, the two loads that start from a folder must report gitNotFound.
    GitRepoLoader noGit({}, {});
    EXPECT_EQ(run(noGit.loadEssentials(repo)).error(), GitError::gitNotFound);
    EXPECT_EQ(run(noGit.load(repo)).error(), GitError::gitNotFound);
    // loadDetails behaves differently: without git it still succeeds and returns the snapshot it
    // was given, so essentials already read are not lost.
    RepoSnapshot given;
    given.currentBranch = "kept";
    EXPECT_EQ(run(noGit.loadDetails(given))->currentBranch, "kept");

    // Here a path is given but no program is there. The failure shows up only when the command is
    // run, hence commandFailed and not gitNotFound.
    GitRepoLoader vanishedGit(sandbox.path("no-git"), {});
    EXPECT_EQ(run(vanishedGit.loadEssentials(repo)).error(), GitError::commandFailed);
}
