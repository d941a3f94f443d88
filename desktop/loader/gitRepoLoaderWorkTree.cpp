#include "desktop/loader/gitRepoLoader.h"

#include "common/regularFile.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderDiffOptions.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderIndexRefresh.h"
#include "desktop/loader/gitRepoLoaderLargeFiles.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "glimra/common/logging.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <utility>

namespace vantor::desktop {

using namespace boost::asio::experimental::awaitable_operators;

namespace asio = boost::asio;
using loader::argv;
using loader::failure;
using loader::withRevisions;

namespace {

WorkingFileChange makeChange(const std::string& path, char status)
{
    WorkingFileChange change;
    setChangePath(path, change);
    change.status = status;
    return change;
}

/** `args` followed by "--" and the folder, unless the folder is the top of the tree. */
std::vector<std::string> inFolder(std::vector<std::string> args, const std::string& dir)
{
    if (!dir.empty()) {
        args.push_back("--");
        args.push_back(dir);
    }
    return args;
}

/**
 * Why a conflicted path could not be read, for the page that shows it. A
 * FIFO or a device stands where git left a file: say so, rather than that git
 * failed. A missing file or a folder is what git leaves for some conflicts.
 */
std::error_code conflictTextError(const RegularFileError& error)
{
    if (error.kind == RegularFileError::tooLarge)
        return makeGitWordsErrorCode("the file is " + regularFileErrorText(error) + ": too large to resolve here",
                                     GitError::commandFailed);
    if (error.kind == RegularFileError::notRegular && error.type != std::filesystem::file_type::directory)
        return makeGitWordsErrorCode("cannot read the file: it is " + regularFileErrorText(error), GitError::commandFailed);
    return makeGitErrorCode(GitError::commandFailed);
}

} // namespace

GitRepoLoader::Result<StatusInfo> GitRepoLoader::loadStatus(std::filesystem::path repo)
{
    return step(repo, "details.status", [this, repo]() -> Result<StatusInfo> {
        auto output = co_await loader::statusRefreshingIndex(
            m_runner, gitPath(), repo,
            argv("status", "--porcelain", "--no-renames", "--untracked-files=normal", "--ignore-submodules=all"));
        if (!output)
            co_return std::unexpected(output.error());
        RepoSnapshot counts;
        countStatusLines(*output, counts);
        co_return StatusInfo{counts.clean, counts.added, counts.modified, counts.deleted, counts.conflicted};
    });
}

GitRepoLoader::Result<WorkingChanges> GitRepoLoader::loadWorkingChanges(std::filesystem::path repo)
{
    return step(repo, "changes.working", [this, repo]() -> Result<WorkingChanges> {
        // The branch comes from the same read, so the commit button names what git would commit to
        // even when a checkout elsewhere came after the history last looked.
        // Through a refreshed copy of the index: the counts that follow read no file this status
        // found touched without change.
        auto status = co_await loader::statusRefreshingIndex(
            m_runner, gitPath(), repo,
            argv("status", "--porcelain", "-z", "--branch", "--untracked-files=normal", "--ignore-submodules=all"));
        if (!status)
            co_return std::unexpected(status.error());
        WorkingChanges changes;
        std::string_view entries = *status;
        if (entries.starts_with("## ")) {
            const std::size_t end = std::min(entries.find('\0'), entries.size());
            changes.branch = parseStatusBranchHeader(entries.substr(0, end));
            entries.remove_prefix(std::min(end + 1, entries.size()));
        }
        for (const StatusEntry& entry : parseStatusEntries(entries)) {
            if (entry.x == '?' && entry.y == '?') {
                WorkingFileChange change = makeChange(entry.path, 'A');
                change.untracked = true;
                changes.unstaged.push_back(std::move(change));
            } else if (isUnmerged(entry.x, entry.y)) {
                WorkingFileChange change = makeChange(entry.path, '!');
                change.conflicted = true;
                changes.unstaged.push_back(std::move(change));
            } else {
                if (entry.x != ' ') {
                    WorkingFileChange change = makeChange(entry.path, entry.x);
                    change.oldPath = entry.origPath;
                    changes.staged.push_back(std::move(change));
                }
                if (entry.y != ' ') {
                    WorkingFileChange change = makeChange(entry.path, entry.y);
                    change.oldPath = entry.origPath;
                    changes.unstaged.push_back(std::move(change));
                }
            }
        }
        co_return changes;
    });
}

namespace {

/**
 * The paths of the working tree's changes (a diff-files listing) that a
 * numstat listing must leave out: those too large to read, a version being
 * larger than `limit`, which `large` gets with the size of the larger, and
 * those git cannot read as a file (a FIFO would hold it, a socket fail it).
 */
std::vector<std::string> unstagedPathsToLeaveOut(const std::filesystem::path& repo,
                                                 const std::vector<RawChange>& changes, const LargeFileMap& largeBlobs,
                                                 std::uint64_t limit, LargeFileMap& large)
{
    std::vector<std::string> leftOut;
    for (const RawChange& change : changes) {
        std::optional<std::uint64_t> largest;
        if (auto found = largeBlobs.find(change.oldId); found != largeBlobs.end())
            largest = found->second;
        const loader::WorkTreeEntry entry = loader::workTreeEntry(repo, change.path);
        const bool blobInIndex = isBlobMode(change.oldMode) || isBlobMode(change.newMode);
        if (entry.size && !entry.diffable && !entry.folder && blobInIndex) {
            leftOut.push_back(change.path);
            continue;
        }
        if (entry.size && entry.diffable && *entry.size > limit)
            largest = std::max(largest.value_or(0), *entry.size);
        if (largest) {
            large.emplace(change.path, *largest);
            leftOut.push_back(change.path);
        }
    }
    return leftOut;
}

/**
 * The tree the index's changes are read against: HEAD's, or on a branch
 * without commits the empty tree, as "git diff --cached" takes then.
 */
asio::awaitable<std::expected<std::string, std::error_code>> stagedBase(const GitCommandRunner& runner,
                                                                        std::filesystem::path repo)
{
    // An unborn HEAD answers nothing (GitCommandRunner).
    auto tree = co_await runner(repo, withRevisions(argv("log", "-1", "--format=%T"), argv("HEAD")));
    if (!tree)
        co_return std::unexpected(tree.error());
    if (!tree->empty())
        co_return std::string(loader::withoutLineEnd(*tree));
    // In the repository's object format; git knows the empty tree without storing it.
    auto empty = co_await runner(repo, argv("hash-object", "-t", "tree", "/dev/null"));
    if (!empty)
        co_return std::unexpected(empty.error());
    co_return std::string(loader::withoutLineEnd(*empty));
}

/**
 * The runs of `counting`, the index's numstat listing with rename detection,
 * that read every change of `changes` but `leftOut`, as runsLeavingOut cuts
 * them. `changes` lists no renames: cut into pieces, a file moved between
 * two of them would count as its every line deleted in one and added in the
 * other. Then the moves are first asked of `pairing`, a listing of the
 * index's renames, and each is read in one piece.
 */
asio::awaitable<std::expected<std::vector<std::vector<std::string>>, std::error_code>> stagedCountRuns(
    const GitCommandRunner& runner, std::filesystem::path repo, std::vector<std::string> counting,
    std::vector<std::string> pairing, const std::vector<RawChange>& changes, const std::vector<std::string>& leftOut)
{
    auto runs = runsLeavingOut(counting, changes, leftOut);
    if (runs.size() <= 1)
        co_return runs; // one run pairs every move it reads
    // Rename detection reads added and deleted files whole: the large ones are left out where that fits
    // one command line, else read, as git status reads them to pair the same moves.
    const boost::unordered_flat_set<std::string> large(leftOut.begin(), leftOut.end());
    std::vector<std::string> largeSides;
    for (const RawChange& change : changes)
        if ((change.status == "A" || change.status == "D") && large.contains(change.path))
            largeSides.push_back(change.path);
    std::vector<std::string> renameListing = runExcluding(pairing, largeSides).value_or(pairing);
    auto renames = co_await runner(repo, std::move(renameListing));
    if (!renames)
        co_return std::unexpected(renames.error());
    co_return runsLeavingOut(std::move(counting), withRenamesPaired(changes, parseRawChanges(*renames), leftOut), leftOut);
}

} // namespace

GitRepoLoader::Result<WorkingLineCounts> GitRepoLoader::loadWorkingLineCounts(std::filesystem::path repo,
                                                                              DiffLimits limits)
{
    return step(repo, "changes.lineCounts", [this, repo, limits]() -> Result<WorkingLineCounts> {
        // Plumbing only: "git diff" writes the index back after finding files whose stats alone
        // changed, holding index.lock meanwhile, also with optional locks off; a git ended in that
        // write leaves the lock, which fails the user's next stage or commit. One tree for the
        // index's side throughout, so that its listing and its counts agree however HEAD moves.
        auto base = co_await stagedBase(m_runner, repo);
        if (!base)
            co_return std::unexpected(base.error());
        // Intent-to-add entries are none of the index's changes, as for "git diff --cached".
        const auto stagedAgainstBase = [&base](std::vector<std::string> head) {
            head.push_back("--ita-invisible-in-index");
            return withRevisions(std::move(head), argv(*base));
        };
        // git reads both versions of a file whole to count its lines: first, which files are too
        // large for that, from listings that name the versions without reading them. diff-files
        // compares the index with the working tree's file stats only, where "git diff --raw"
        // reads a file of the same size whole to tell whether it changed.
        std::vector<std::string> stagedListing =
            stagedAgainstBase(argv("diff-index", "--cached", "--raw", "-z", "--no-abbrev"));
        std::vector<std::string> unstagedListing = argv("diff-files", "-z", "--no-abbrev");
        auto [stagedRaw, unstagedRaw, settings] =
            co_await (m_runner(repo, std::move(stagedListing)) && m_runner(repo, std::move(unstagedListing))
                      && loader::readDiffLineSettings(m_runner, repo));
        for (const auto* listing : {&stagedRaw, &unstagedRaw})
            if (!*listing)
                co_return std::unexpected(listing->error());
        if (!settings)
            co_return std::unexpected(settings.error());
        const std::vector<RawChange> stagedChanges = parseRawChanges(*stagedRaw);
        const std::vector<RawChange> unstagedChanges = parseRawChanges(*unstagedRaw);
        std::vector<std::string> ids = loader::blobIdsOf(stagedChanges);
        for (const std::string& id : loader::blobIdsOf(unstagedChanges))
            ids.push_back(id); // the index's side: the working tree's has no id yet
        auto largeBlobs = co_await loader::largeBlobSizes(gitPath(), repo, std::move(ids), limits.fileBytes);
        if (!largeBlobs)
            co_return std::unexpected(largeBlobs.error());
        WorkingLineCounts counts;
        counts.stagedLarge = loader::largeChanges(stagedChanges, *largeBlobs);
        const std::vector<std::string> stagedLeftOut = loader::pathsToLeaveOut(stagedChanges, counts.stagedLarge);
        const std::vector<std::string> unstagedLeftOut =
            unstagedPathsToLeaveOut(repo, unstagedChanges, *largeBlobs, limits.fileBytes, counts.unstagedLarge);

        // Counted as the page's diffs are read: git diff follows the user's settings itself, the
        // plumbing is told them.
        const auto counting = [&settings](std::vector<std::string> command) {
            return loader::withLineOptions(std::move(command), *settings);
        };
        // The index's counts pair renames as the status does, so a staged rename counts what
        // changed in the file, not its every line.
        std::vector<std::string> stagedCounting =
            stagedAgainstBase(counting(loader::withMovesPaired(argv("diff-index", "--cached", "--numstat", "-z"))));
        std::vector<std::string> stagedRenames = stagedAgainstBase(
            loader::withMovesPaired(argv("diff-index", "--cached", "--raw", "-z", "--no-abbrev", "--diff-filter=R")));
        auto stagedRuns = co_await stagedCountRuns(m_runner, repo, std::move(stagedCounting), std::move(stagedRenames),
                                                   stagedChanges, stagedLeftOut);
        if (!stagedRuns)
            co_return std::unexpected(stagedRuns.error());
        auto unstagedRuns =
            runsLeavingOut(counting(argv("diff-files", "--numstat", "-z")), unstagedChanges, unstagedLeftOut);
        // Side by side: the index's runs read no file of the working tree, so they cost the
        // other, which stats every tracked file, little.
        auto [staged, unstaged] = co_await (loader::runEach(m_runner, repo, std::move(*stagedRuns))
                                            && loader::runEach(m_runner, repo, std::move(unstagedRuns)));
        for (const auto* listing : {&staged, &unstaged})
            if (!*listing)
                co_return std::unexpected(listing->error());
        counts.staged = parseNumstat(*staged);
        counts.unstaged = parseNumstat(*unstaged);
        co_return counts;
    });
}

namespace {

/**
 * The paths of `untracked` below `dir`, NUL-separated as `git ls-files -z`
 * prints them; nothing when `dir` lies in a folder that status showed as one
 * untracked entry, whose content it did not list.
 */
std::optional<std::string> untrackedBelow(const std::vector<std::string>& untracked, const std::string& dir)
{
    std::string listing;
    for (const std::string& path : untracked) {
        if (path.ends_with('/') && dir.starts_with(path))
            return std::nullopt;
        if (path.starts_with(dir)) {
            listing += path;
            listing += '\0';
        }
    }
    return listing;
}

asio::awaitable<std::expected<std::string, std::error_code>> alreadyListed(std::string listing)
{
    co_return listing;
}

} // namespace

GitRepoLoader::Result<std::vector<DirEntry>> GitRepoLoader::listDirChildren(std::filesystem::path repo, std::string dir)
{
    return listDirChildren(std::move(repo), std::move(dir), nullptr);
}

GitRepoLoader::Result<std::vector<DirEntry>> GitRepoLoader::listDirChildren(
    std::filesystem::path repo, std::string dir, std::shared_ptr<const std::vector<std::string>> untrackedPaths)
{
    return step(repo, {}, [this, repo, dir = std::move(dir), untrackedPaths]() -> Result<std::vector<DirEntry>> {
        struct Listing {
            std::vector<std::string> args;
            bool ignored;
            bool untracked;
        };
        // Any that fails fails the query: a folder shown without some of its children would look complete.
        const Listing listings[] = {
            {{"ls-files", "-z"}, false, false},
            {{"diff", "--cached", "--diff-filter=D", "--name-only", "-z"}, false, false}, // deletion staged
            {{"ls-files", "--others", "--exclude-standard", "-z"}, false, true},
            {{"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"}, true, true},
        };
        // The untracked files as status listed them, when it listed those of this folder.
        std::optional<std::string> known = untrackedPaths ? untrackedBelow(*untrackedPaths, dir) : std::nullopt;
        // The listings read the repository side by side; their children are merged in the order above,
        // which decides the flags of a folder that several of them reach.
        auto list = [&](const Listing& listing) { return m_runner(repo, inFolder(listing.args, dir)); };
        // Named: g++ 12 mishandles the temporary of a conditional across an await.
        auto untrackedListing = known ? alreadyListed(std::move(*known)) : list(listings[2]);
        auto [tracked, deleted, untracked, ignored] =
            co_await (list(listings[0]) && list(listings[1]) && std::move(untrackedListing) && list(listings[3]));
        std::expected<std::string, std::error_code>* outputs[] = {&tracked, &deleted, &untracked, &ignored};
        std::vector<DirEntry> entries;
        boost::unordered_flat_set<std::string> seenFolders;
        for (std::size_t i = 0; i < std::size(listings); ++i) {
            const auto& output = *outputs[i];
            if (!output)
                co_return std::unexpected(output.error());
            collectDirChildren(*output, dir, listings[i].ignored, listings[i].untracked, entries, seenFolders);
        }
        sortDirEntries(entries);
        co_return entries;
    });
}

GitRepoLoader::Result<std::vector<MergeFile>> GitRepoLoader::loadMergeFiles(std::filesystem::path repo)
{
    return step(repo, "conflicts.mergeFiles", [this, repo]() -> Result<std::vector<MergeFile>> {
        auto output = co_await m_runner(
            repo, argv("status", "--porcelain", "-z", "--untracked-files=no", "--no-renames", "--ignore-submodules=all"));
        if (!output)
            co_return std::unexpected(output.error());
        std::vector<MergeFile> files;
        for (StatusEntry& entry : parseStatusEntries(*output)) {
            if (isUnmerged(entry.x, entry.y))
                files.push_back({std::move(entry.path), 0, classifyConflict(entry.x, entry.y)});
            else if (entry.x != ' ' && entry.x != '?')
                files.push_back({std::move(entry.path), 1, 0});
        }
        co_return files;
    });
}

GitRepoLoader::Result<std::vector<std::string>> GitRepoLoader::loadResolvedConflictPaths(std::filesystem::path repo)
{
    return step(repo, "conflicts.resolved", [this, repo]() -> Result<std::vector<std::string>> {
        auto output = co_await m_runner(repo, argv("ls-files", "--resolve-undo", "-z"));
        if (!output)
            co_return std::unexpected(output.error());
        std::vector<std::string> paths;
        for (StagedEntry& entry : parseStagedEntries(*output)) {
            // A path's stages come together.
            if (paths.empty() || paths.back() != entry.path)
                paths.push_back(std::move(entry.path));
        }
        co_return paths;
    });
}

GitRepoLoader::Result<std::uint64_t> GitRepoLoader::loadConflictFileSize(std::filesystem::path repo, std::string file)
{
    std::optional<std::filesystem::path> full = confineToWorkTree(repo, file);
    std::error_code error;
    const std::uintmax_t size = full ? std::filesystem::file_size(*full, error) : 0;
    if (!full || error)
        co_return failure(GitError::commandFailed);
    co_return std::uint64_t(size);
}

GitRepoLoader::Result<std::string> GitRepoLoader::loadConflictFileText(std::filesystem::path repo, std::string file,
                                                                       std::size_t limit)
{
    StepTimer timer(repo, "conflicts.fileText");
    std::optional<std::filesystem::path> full = confineToWorkTree(repo, file);
    if (!full) {
        glimra::logWarning() << "gitRepoLoader: refusing to read " << std::filesystem::path(file)
                             << ": not inside the working tree " << repo;
        co_return failure(GitError::commandFailed);
    }
    auto content = readRegularFile(*full, limit);
    if (!content) {
        glimra::logWarning() << "gitRepoLoader: cannot read " << *full << ": " << regularFileErrorText(content.error());
        co_return std::unexpected(conflictTextError(content.error()));
    }
    co_return std::move(*content);
}

GitRepoLoader::Result<int> GitRepoLoader::loadConflictMarkerSize(std::filesystem::path repo, std::string file)
{
    return step(repo, "conflicts.markerSize", [this, repo, file = std::move(file)]() -> Result<int> {
        auto output = co_await m_runner(repo, argv("check-attr", "-z", "conflict-marker-size", "--", file));
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseConflictMarkerSize(*output);
    });
}

namespace {

/** The blob ids of stages 2 and 3 in `git ls-files -u -z` output. */
std::pair<std::string, std::string> sideBlobIds(std::string_view output)
{
    std::pair<std::string, std::string> ids;
    for (StagedEntry& entry : parseStagedEntries(output)) {
        if (entry.stage == 2)
            ids.first = std::move(entry.id);
        else if (entry.stage == 3)
            ids.second = std::move(entry.id);
    }
    return ids;
}

} // namespace

GitRepoLoader::Result<ConflictSides> GitRepoLoader::loadConflictSides(std::filesystem::path repo, std::string file)
{
    return step(repo, "conflicts.sides", [this, repo, file = std::move(file)]() -> Result<ConflictSides> {
        auto listing = co_await m_runner(repo, argv("ls-files", "-u", "-z", "--", file));
        if (!listing)
            co_return std::unexpected(listing.error());
        const std::pair<std::string, std::string> ids = sideBlobIds(*listing);
        ConflictSides sides;
        // The stored blobs, not "--filters": that would start the repository's own filter programs.
        const std::pair<const std::string*, std::optional<std::string>*> wanted[] = {{&ids.first, &sides.ours},
                                                                                     {&ids.second, &sides.theirs}};
        for (const auto& [id, side] : wanted) {
            if (id->empty())
                continue;
            auto bytes = co_await m_runner(repo, argv("cat-file", "blob", *id));
            if (!bytes)
                co_return std::unexpected(bytes.error());
            *side = std::move(*bytes);
        }
        co_return sides;
    });
}

} // namespace vantor::desktop
