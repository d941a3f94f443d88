#pragma once

#include "desktop/history/commitRow.h"
#include "desktop/history/parsedCommitBatch.h"
#include "desktop/loader/conflictSides.h"
#include "desktop/loader/detailInfo.h"
#include "desktop/loader/diffText.h"
#include "desktop/loader/dirEntry.h"
#include "desktop/loader/gitRepoLoaderRunner.h"
#include "desktop/loader/mergeFile.h"
#include "desktop/loader/refMap.h"
#include "desktop/loader/repoSnapshot.h"
#include "desktop/loader/stashEntry.h"
#include "desktop/loader/statusInfo.h"
#include "desktop/loader/tagsInfo.h"
#include "desktop/loader/workingChanges.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <system_error>
#include <vector>

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

struct WorkingLineCounts; // gitRepoLoaderHelpers.h

/**
 * The one object through which the pages read a repository. Every operation
 * is a git query written as a lazy coroutine, read-only but for the stats
 * the status queries refresh in the index: calling it only makes
 * the task (its arguments are copied into it); the work starts when the task
 * is awaited or spawned, on that executor (a worker of the thread pool), and
 * never touches the UI. Errors are GitError codes, or git's own words when
 * git failed (GitCommandRunner): a failed read is never an empty answer.
 *
 * The loader holds only the git executable and the runner that starts it; it
 * keeps no state per repository, so any number of tasks may run at once; only
 * the status queries that refresh one index take turns at it, whichever
 * loader made them (IndexRefreshGate). It must outlive every task it made. A cancellation of the awaiting coroutine
 * reaches the git run in progress, which is killed.
 *
 * Names that come from the user or the repository (refs, commit ids, paths)
 * are passed so that git never reads them as options or patterns: revisions
 * after "--end-of-options", paths after "--", pathspecs literal.
 */
class GitRepoLoader {
public:
    template<typename T>
    using Result = boost::asio::awaitable<std::expected<T, std::error_code>>;

    /**
     * Runs the git that findGitExecutable chooses (the installation in use,
     * `store` may be null), chosen again for the next query whenever the user
     * switches the installation. Without one every query that runs git fails
     * with GitError::gitNotFound.
     */
    explicit GitRepoLoader(vantor::SettingsStore* store);

    /** A given git and runner; an empty runner means makeSubprocessRunner(git). Logs nothing. */
    GitRepoLoader(std::filesystem::path git, GitCommandRunner runner);

    virtual ~GitRepoLoader();
    GitRepoLoader(const GitRepoLoader&) = delete;
    GitRepoLoader& operator=(const GitRepoLoader&) = delete;

    /** The git the next query runs; empty when there is none. */
    std::filesystem::path gitPath() const;

    // [SECTION] History queries, used by the commit history model.

    /** Every ref in one git run, grouped by the commit it finally points at. */
    virtual Result<RefMap> loadRefMap(std::filesystem::path repo);

    /**
     * Every ref's name under the object it names, an annotated tag under the
     * object it finally tags (through tags of tags), in one cheap git run
     * beside a log's start. Labels only: what the refs say about the history
     * takes loadRefMap.
     */
    virtual Result<RefMap> loadRefLabels(std::filesystem::path repo);

    /** The commit id `ref` stands for; GitError::refNotFound when it names no commit, git's words when git fails. */
    virtual Result<std::string> resolveRef(std::filesystem::path repo, std::string ref);

    /** The best common ancestor; GitError::refNotFound when there is none, git's words when git fails. */
    virtual Result<std::string> mergeBase(std::filesystem::path repo, std::string first, std::string second);

    /** Commits reachable from `ref` (HEAD when absent). */
    virtual Result<std::size_t> totalCommitCount(std::filesystem::path repo, std::optional<std::string> ref);

    /**
     * The number of commits reachable from `tip` but not from `commit`; with
     * the tip "--all", reachable from any ref. GitError::refNotFound when git
     * answers nothing. Given how many commits `tip` reaches (`tipCount`), it
     * subtracts the commits `commit` reaches instead, which git counts far
     * faster for an old commit of a long history; a count larger than
     * `tipCount` (the refs moved) falls back to the full walk.
     */
    virtual Result<std::size_t> rowIndexOf(std::filesystem::path repo, std::string tip, std::string commit,
                                           std::optional<std::size_t> tipCount);

    /** Up to `count` commits of the history that starts at `start` ("--all": every ref), in git log's order. */
    virtual Result<ParsedCommitBatch> loadCommitPage(std::filesystem::path repo, std::string start, std::size_t count);

    /**
     * Streams the history of `ref` (HEAD when absent; "--all" for every ref) in git log's default
     * order, leaving out the first `skip` commits and everything reachable from
     * any of the `excluded` commits. Batches reach `sink` on the task's thread while git is
     * still writing: the first as soon as the first read holds a commit, then
     * at most every 100 ms or 4096 commits. Ends after git exited. A folder
     * git refuses and an unknown `ref` or excluded commit are errors (GitError
     * notARepository … unknownRevision), never an empty history; any other
     * failure of git is an error in its words, after whatever it printed
     * was delivered.
     */
    virtual Result<void> streamCommits(std::filesystem::path repo, std::optional<std::string> ref, std::size_t skip,
                                       std::function<void(ParsedCommitBatch)> sink, std::vector<std::string> excluded);

    // [SECTION] Commit lists

    /** Rows of base..ref (base..HEAD with only a base; ref alone; HEAD when neither), newest first. */
    Result<std::vector<CommitRow>> loadCommits(std::filesystem::path repo, std::optional<std::string> base,
                                               std::optional<std::string> ref, std::optional<int> maxCount);

    /**
     * The commits an interactive rebase onto `base` replays, oldest first,
     * merges left out; an empty list (not an error) when `base` is not in the
     * history of HEAD.
     */
    Result<std::vector<CommitRow>> loadInteractiveRebaseSteps(std::filesystem::path repo, std::string base);

    // [SECTION] Repository snapshot

    /** Sequencer state, HEAD, remotes, branches and origin of a working tree. */
    Result<RepoSnapshot> loadEssentials(std::filesystem::path repo);

    /** Adds HEAD's details, the git version, the stash count, the tags and the status counts. */
    Result<RepoSnapshot> loadDetails(RepoSnapshot snapshot);

    /** loadEssentials, then loadDetails. */
    Result<RepoSnapshot> load(std::filesystem::path repo);

    /**
     * A commit's details; an unknown commit gives an empty DetailInfo, not an
     * error. A folder git refuses gives its error (notARepository …), and a
     * git that fails (a missing object) its words. The files' counts and
     * patches are read within `limits` as a file diff is: a file with a
     * version past DiffLimits::fileBytes is neither counted nor patched but
     * says its size (FileChange::largeSize), and the patch's excerpts keep at
     * most keptBytes and keptLines of git's patch, which is stopped past
     * countedBytes.
     */
    Result<DetailInfo> loadDetail(std::filesystem::path repo, std::string commit,
                                  DiffLimits limits = readableDiffLimits);

    Result<TagsInfo> loadTags(std::filesystem::path repo);

    /** The version number of the git in use ("2.39.5"); empty when git does not say. */
    Result<std::string> loadVersion(std::filesystem::path repo);

    // [SECTION] Working tree

    /**
     * The status strip's counts. Like loadWorkingChanges, it writes into the
     * index the stats of the files git found touched without change, through
     * a private copy (loader::statusRefreshingIndex), where they are more than
     * a handful: the next reads find them unchanged by their stats instead of
     * reading each again. While another query refreshes the same index it
     * waits for that one, and then reads none of those files again.
     */
    Result<StatusInfo> loadStatus(std::filesystem::path repo);

    /**
     * The changes page's lists, from git status alone, with every line count
     * 0: the counts take two diffs that each walk the whole index or working
     * tree again, so they come separately (loadWorkingLineCounts, then
     * applyLineCounts) and the lists need not wait for them. The status
     * refreshes the index as loadStatus's does, so those diffs read none of
     * the files it found touched without change.
     */
    Result<WorkingChanges> loadWorkingChanges(std::filesystem::path repo);

    /**
     * The added and removed lines of every changed path, staged and unstaged,
     * from git's numstat listings read side by side. A path with a version
     * larger than `limits` lets a file diff read (DiffLimits::fileBytes) is
     * left out of them, unread, and listed with its size instead; so is a
     * working-tree entry that is neither a file nor a link (a FIFO), which
     * git cannot read, without a size. A listing that fails fails the query,
     * in git's words.
     */
    Result<WorkingLineCounts> loadWorkingLineCounts(std::filesystem::path repo,
                                                    DiffLimits limits = readableDiffLimits);

    /**
     * The direct children of folder `dir` of the working tree ("" for the top,
     * else ending in '/'): tracked, deleted in the index, untracked and
     * ignored, folders first, then by name without regard to ASCII case.
     */
    Result<std::vector<DirEntry>> listDirChildren(std::filesystem::path repo, std::string dir);

    /**
     * listDirChildren, given the untracked paths that loadWorkingChanges read
     * for the repository (git status, untracked folders as one entry): a folder
     * they cover takes its untracked children from them instead of walking the
     * working tree for untracked files a second time. A folder inside one that
     * status showed as a single untracked entry is walked as before.
     */
    Result<std::vector<DirEntry>> listDirChildren(std::filesystem::path repo, std::string dir,
                                                  std::shared_ptr<const std::vector<std::string>> untracked);

    /**
     * The diff of one file: the index against HEAD when `staged`, else the
     * working tree against the index, read within `limits` (DiffText says
     * what was read and how large the file and its diff are). A file git
     * does not track comes as added, from git's comparison with /dev/null
     * (only a regular file or a link inside the working tree: nothing else
     * is read). Outside a repository an error (notARepository …), never
     * git's comparison of plain files.
     */
    Result<DiffText> loadFileDiff(std::filesystem::path repo, std::string file, bool staged,
                                  DiffLimits limits = readableDiffLimits);

    /**
     * The staged diff of `file`, which the index's changes list as moved
     * from `source`: the two paired as git status and the line counts pair
     * them (loadWorkingLineCounts), so that it shows what the move changed,
     * with DiffExtent::movedFrom `source` and the sizes of HEAD's `source`
     * and the index's `file`. Where git pairs them no more (the repository
     * changed since its changes were listed), loadFileDiff's staged diff of
     * `file`, never a diff of `source`.
     */
    Result<DiffText> loadMovedFileDiff(std::filesystem::path repo, std::string source, std::string file,
                                       DiffLimits limits = readableDiffLimits);

    // [SECTION] Conflicts

    /** The unmerged paths with their conflict kinds, and the paths already resolved and staged. */
    Result<std::vector<MergeFile>> loadMergeFiles(std::filesystem::path repo);

    /**
     * The paths whose conflict the index records as resolved (git's
     * resolve-undo record: staged by add or rm after a merge stopped on
     * them), also those staged as HEAD has them, which status no longer
     * lists. The record goes when the index is written afresh (an abort, a
     * reset, a checkout), but a commit keeps it: it tells a resolution, not
     * that a merge is under way. Each path once, in git's order.
     */
    Result<std::vector<std::string>> loadResolvedConflictPaths(std::filesystem::path repo);

    /**
     * The bytes of a working-tree file, read without git. GitError::commandFailed
     * when the file cannot be read whole, when it is larger than `limit` (the
     * error says so: "too large to resolve here"), or when `file` would lead
     * outside the working tree (an absolute path, "..", a link pointing out).
     */
    Result<std::string> loadConflictFileText(std::filesystem::path repo, std::string file,
                                             std::size_t limit = conflictTextLimit);

    /**
     * The size of the working-tree file loadConflictFileText would read, without
     * reading it; GitError::commandFailed where that would fail to open it.
     */
    Result<std::uint64_t> loadConflictFileSize(std::filesystem::path repo, std::string file);

    /**
     * The length of the conflict markers git writes into `file`: its
     * conflict-marker-size attribute, 7 when it sets none.
     */
    Result<int> loadConflictMarkerSize(std::filesystem::path repo, std::string file);

    /**
     * The bytes of both sides of an unmerged path, the blobs of the index as
     * stored (ConflictSides). A side without an index entry is empty.
     */
    Result<ConflictSides> loadConflictSides(std::filesystem::path repo, std::string file);

    // [SECTION] Stashes

    Result<int> loadStashCount(std::filesystem::path repo);
    Result<std::vector<StashEntry>> loadStashes(std::filesystem::path repo);

    /**
     * The files of stash@{index}, untracked ones included, with their line
     * counts. A file with a version larger than `limits` lets a file diff
     * read (DiffLimits::fileBytes) is not counted, unread, and says its size
     * (WorkingFileChange::largeSize), as in loadWorkingLineCounts.
     */
    Result<std::vector<WorkingFileChange>> loadStashFiles(std::filesystem::path repo, int index,
                                                          DiffLimits limits = readableDiffLimits);

    /**
     * One file's diff between stash@{index} and its first parent, read within
     * `limits` as loadFileDiff reads; an untracked file kept in the stash
     * comes as added, from the stash's third parent.
     */
    Result<DiffText> loadStashFileDiff(std::filesystem::path repo, int index, std::string file,
                                       DiffLimits limits = readableDiffLimits);

private:
    /**
     * The frame every query shares: GitError::gitNotFound without git, else
     * `body()` awaited, timed under `label` (untimed when empty), with an
     * exception it throws turned into an error value (cancelled, or
     * commandFailed). `body` lives in this frame while its task runs. Defined
     * in gitRepoLoaderSupport.h.
     */
    template<typename Body>
    std::invoke_result_t<Body&> step(std::filesystem::path repo, std::string_view label, Body body);

    std::shared_ptr<GitExecutableInUse> m_gitInUse; // null: m_gitPath, given
    std::filesystem::path m_gitPath;
    GitCommandRunner m_runner;
};

} // namespace vantor::desktop
