#include "desktop/loader/gitRepoLoader.h"

// g++ 12 reports the coroutine frames of Boost.Asio as freed by a mismatched
// operator delete; they are not (the frame allocator pairs them itself).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderLargeFiles.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRepoLoaderSupport.h"
#include "desktop/loader/patchExcerpts.h"
#include "glimra/common/logging.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace vantor::desktop {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;
using loader::argv;
using loader::failure;
using loader::outputOrEmpty;
using loader::withRevisions;

namespace {

constexpr std::size_t maxFilesForLineCounts = 1000;
constexpr long maxChangedLinesForPatch = 100000;

std::string lastPathElement(const std::filesystem::path& repo)
{
    std::string name;
    for (const std::filesystem::path& element : repo)
        if (!element.empty() && element != "/")
            name = element.string();
    return name;
}

/** Cuts at every `separator`, keeping empty pieces. */
// [SECTION] Essentials sub-loads. Each writes only its own fields of the snapshot;
// a failed git run leaves them as they were.

asio::awaitable<void> loadSequencerStateInto(const GitCommandRunner& runner, std::filesystem::path repo,
                                             RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.sequencerState");
    std::string output = outputOrEmpty(co_await runner(repo, argv("rev-parse", "--git-dir")));
    std::filesystem::path gitDir(loader::withoutLineEnd(output));
    if (gitDir.empty())
        co_return;
    if (gitDir.is_relative())
        gitDir = repo / gitDir; // git prints ".git" for an ordinary working tree
    if (auto state = detectSequencerState(gitDir))
        snapshot.sequencerState = *state;
}

asio::awaitable<void> loadHeadHash(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.headHash");
    // --verify: on an unborn branch git prints nothing, where plain rev-parse would echo "HEAD".
    std::string id(trimView(outputOrEmpty(co_await runner(repo, argv("rev-parse", "--verify", "-q", "HEAD")))));
    if (id.empty())
        co_return;
    snapshot.headHash = id;
    snapshot.detail.hash = id;
    snapshot.headResolved = true;
}

asio::awaitable<void> loadRemotes(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.remotes");
    for (const std::string& name : splitLines(outputOrEmpty(co_await runner(repo, argv("remote"))))) {
        RemoteInfo remote;
        remote.name = name;
        // Full names: git's short form of an ambiguous name is "remotes/<remote>/<branch>".
        std::string prefix = "refs/remotes/" + name + "/";
        std::string branches = outputOrEmpty(
            co_await runner(repo, argv("for-each-ref", "--format=%(refname)", "refs/remotes/" + name)));
        for (const std::string& line : splitLines(branches))
            if (line.starts_with(prefix) && line.size() > prefix.size() && line.substr(prefix.size()) != "HEAD")
                remote.branches.push_back(line.substr(prefix.size()));
        remote.fetchUrl = trimView(outputOrEmpty(co_await runner(repo, argv("remote", "get-url", "--end-of-options", name))));
        remote.pushUrl = trimView(
            outputOrEmpty(co_await runner(repo, argv("remote", "get-url", "--push", "--end-of-options", name))));
        snapshot.remotes.push_back(std::move(remote));
    }
}

asio::awaitable<void> loadBranches(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.branches");
    std::string output = outputOrEmpty(co_await runner(
        repo,
        argv("for-each-ref", "--format=%(HEAD)\t%(refname)\t%(upstream)\t%(upstream:track)", "refs/heads")));
    for (BranchInfo& branch : parseBranches(output)) {
        if (branch.isHead) {
            snapshot.currentBranch = branch.name;
            snapshot.ahead = branch.ahead;
            snapshot.behind = branch.behind;
            snapshot.hasUpstream = branch.hasUpstream;
        }
        snapshot.branches.push_back(std::move(branch));
    }
}

asio::awaitable<void> loadOriginUrl(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.originUrl");
    std::string url = outputOrEmpty(co_await runner(repo, argv("config", "--get", "remote.origin.url")));
    if (trimView(url).empty())
        co_return;
    std::string name;
    parseRemoteUrl(url, snapshot.originOwnerPath, name);
    if (!name.empty())
        snapshot.originName = std::move(name);
}

/**
 * Why the folder is no working tree, as git refused it (no repository, a
 * missing folder, a broken ".git" file, a configuration it cannot read) or
 * as it answered (a bare repository, a git folder); no error for a working
 * tree. No answer at all is git failing, not a bare repository.
 */
asio::awaitable<void> checkWorkTree(const GitCommandRunner& runner, std::filesystem::path repo, std::error_code& whyNot)
{
    auto answer = co_await runner(repo, argv("rev-parse", "--is-inside-work-tree"));
    if (!answer && answer.error() == GitError::cancelled)
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    if (!answer)
        whyNot = answer.error();
    else if (trimView(*answer) == "false")
        whyNot = makeGitErrorCode(GitError::bareRepository);
    else if (trimView(*answer) != "true")
        whyNot = makeGitErrorCode(GitError::commandFailed);
}

/**
 * Names the branch when none is marked checked out: an unborn branch (no
 * commit yet) still has its name; a detached HEAD is shown as "HEAD".
 */
asio::awaitable<void> loadHeadFallback(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "essentials.headFallback");
    std::string branch(trimView(outputOrEmpty(co_await runner(repo, argv("symbolic-ref", "--short", "-q", "HEAD")))));
    if (!branch.empty())
        snapshot.currentBranch = std::move(branch);
    else if (snapshot.headResolved)
        snapshot.currentBranch = "HEAD";
}

// [SECTION] Commit details

// Fields end with NUL, which git cannot put inside them (names and bodies may hold any other
// control byte); the body goes last, so whatever it holds stays in it.
constexpr const char* detailHeaderFormat = "--format=%H%x00%an%x00%s%x00%P%x00%ad%x00%b";

DetailInfo parseDetailHeader(std::string_view header)
{
    DetailInfo detail;
    std::string_view fields[6];
    for (int i = 0; i < 5; ++i) {
        std::size_t end = header.find('\0');
        if (end == std::string_view::npos)
            return detail;
        fields[i] = header.substr(0, end);
        header.remove_prefix(end + 1);
    }
    fields[5] = header;
    detail.hash = trimView(fields[0]);
    detail.author = sanitizeUtf8(trimView(fields[1]));
    detail.subject = sanitizeUtf8(trimView(fields[2]));
    detail.date = sanitizeUtf8(trimView(fields[4]));
    detail.body = sanitizeUtf8(trimView(fields[5]));
    for (std::string_view parent : splitOn(fields[3], ' '))
        if (std::string_view id = trimView(parent); !id.empty())
            detail.parents.emplace_back(id);
    return detail;
}

/**
 * Gives `files` (one per path of `paths`) the first lines of their patches
 * in `commit`, reading git's patch as it comes within `limits`: the excerpts
 * keep at most keptBytes and keptLines of it, and git is stopped once it
 * wrote more than countedBytes. The patch reads the paths of `changed` but
 * `leftOut`.
 */
asio::awaitable<void> loadPatchExcerpts(std::filesystem::path git, std::filesystem::path repo, std::string commit,
                                        const std::vector<RawChange>& changed, std::vector<std::string> leftOut,
                                        DiffLimits limits, std::vector<FileChange>& files,
                                        const std::vector<std::string>& paths)
{
    // quotePath off: the headers then quote only what the matching has to undo.
    std::vector<std::vector<std::string>> runs = runsLeavingOut(
        withRevisions(argv("-c", "core.quotePath=false", "show", "--format=", "--unified=3", "--first-parent",
                           "--no-ext-diff", "--no-textconv"),
                      argv(commit)),
        changed, leftOut);
    glimra::logInfo() << "git[" << git << "]: show -C " << repo << " " << commit << " within " << limits.countedBytes
                      << " bytes";
    PatchExcerpts excerpts(files, paths, limits.keptBytes, limits.keptLines);
    std::uint64_t read = 0;
    // The runs' patches one after another read as one: each file's section begins with its own header.
    for (std::vector<std::string>& args : runs) {
        const bool stopped = co_await loader::readGitOutput(git, repo, std::move(args), [&](std::string_view chunk) {
            excerpts.feed(chunk);
            read += chunk.size();
            return read <= limits.countedBytes;
        });
        if (stopped)
            break;
    }
    excerpts.finish();
}

asio::awaitable<std::expected<DetailInfo, std::error_code>> loadDetailImpl(const GitCommandRunner& runner,
                                                                           std::filesystem::path git,
                                                                           std::filesystem::path repo, std::string commit,
                                                                           DiffLimits limits)
{
    StepTimer timer(repo, "details.commitDetail");
    if (commit.empty())
        commit = "HEAD";
    auto headerOutput = co_await runner(
        repo, withRevisions(argv("show", "-s", "--date=format:%b %d, %Y \xC2\xB7 %H:%M",
                             detailHeaderFormat),
                            argv(commit)));
    // A folder git refuses and a failed git are errors, never an empty record; git answers an
    // unknown commit with the empty output, which gives the empty record.
    if (!headerOutput)
        co_return std::unexpected(headerOutput.error());
    std::string header = std::move(*headerOutput);
    // The raw listing names each file's two versions, whose sizes tell the files too large to read.
    auto rawListing = co_await runner(
        repo, withRevisions(argv("show", "--raw", "-z", "--no-abbrev", "--first-parent", "--format="), argv(commit)));
    if (!rawListing)
        co_return std::unexpected(rawListing.error());
    std::vector<RawChange> changed = parseRawChanges(*rawListing);
    NumstatMap counts;
    LargeFileMap large;
    std::vector<std::string> leftOut;
    if (changed.size() <= maxFilesForLineCounts) {
        // git reads both versions of a file whole to count or patch it: one too large is left out.
        auto largeBlobs = co_await loader::largeBlobSizes(git, repo, loader::blobIdsOf(changed), limits.fileBytes);
        if (!largeBlobs)
            co_return std::unexpected(largeBlobs.error());
        large = loader::largeChanges(changed, *largeBlobs);
        leftOut = loader::pathsToLeaveOut(changed, large);
        auto numstat = co_await loader::runEach(
            runner, repo,
            runsLeavingOut(withRevisions(argv("show", "--numstat", "-z", "--first-parent", "--format="), argv(commit)),
                           changed, leftOut));
        if (!numstat)
            co_return std::unexpected(numstat.error());
        counts = parseNumstat(*numstat);
    }

    DetailInfo detail = parseDetailHeader(header);
    long changedLines = 0;
    for (const auto& [path, lines] : counts) {
        detail.totalAdded += lines.added;
        detail.totalRemoved += lines.removed;
        changedLines += static_cast<long>(lines.added) + lines.removed;
    }
    std::vector<std::string> paths;
    for (const RawChange& entry : changed) {
        FileChange file;
        file.status = entry.status.substr(0, 1);
        std::size_t slash = entry.path.rfind('/');
        file.directory = slash == std::string::npos ? std::string() : entry.path.substr(0, slash + 1);
        file.fileName = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        const LineCounts lines = lookupNumstat(counts, entry.path);
        file.added = lines.added;
        file.removed = lines.removed;
        file.binary = lines.binary;
        if (auto found = large.find(entry.path); found != large.end())
            file.largeSize = found->second;
        detail.files.push_back(std::move(file));
        paths.push_back(entry.path);
    }
    if (changed.size() <= maxFilesForLineCounts && changedLines <= maxChangedLinesForPatch) {
        // A git that fails fails the details, as any of their runs does; only a cancellation is thrown on.
        std::error_code failed;
        try {
            co_await loadPatchExcerpts(std::move(git), repo, commit, changed, std::move(leftOut), limits, detail.files,
                                       paths);
        } catch (const std::exception& error) {
            if (isCancellation(error))
                throw;
            failed = errorFromException(error);
        }
        if (failed)
            co_return std::unexpected(failed);
        for (FileChange& file : detail.files)
            file.patch = sanitizeUtf8(file.patch);
    }
    co_return detail;
}

// [SECTION] Details sub-loads

asio::awaitable<void> loadDetailInto(const GitCommandRunner& runner, std::filesystem::path git, std::filesystem::path repo,
                                     RepoSnapshot& snapshot)
{
    // Without a resolved HEAD (an unborn branch) there is no commit to describe.
    if (snapshot.detail.hash.empty())
        co_return;
    auto detail = co_await loadDetailImpl(runner, std::move(git), repo, snapshot.detail.hash, readableDiffLimits);
    if (detail)
        snapshot.detail = std::move(*detail);
}

asio::awaitable<void> loadVersionInto(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "details.version");
    if (auto version = parseGitVersion(outputOrEmpty(co_await runner(repo, argv("--version")))))
        snapshot.gitVersion = std::move(*version);
}

asio::awaitable<void> loadStashCountInto(const GitCommandRunner& runner, std::filesystem::path repo,
                                         RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "details.stashes");
    snapshot.stashCount = static_cast<int>(splitLines(outputOrEmpty(co_await runner(repo, argv("stash", "list")))).size());
}

asio::awaitable<void> loadTagsInto(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "details.tags");
    snapshot.tags = splitLines(outputOrEmpty(co_await runner(repo, argv("tag", "--sort=-creatordate"))));
    snapshot.tagCount = static_cast<int>(snapshot.tags.size());
}

asio::awaitable<void> loadStatusInto(const GitCommandRunner& runner, std::filesystem::path repo, RepoSnapshot& snapshot)
{
    StepTimer timer(repo, "details.status");
    countStatusLines(outputOrEmpty(co_await runner(repo, argv("status", "--porcelain"))), snapshot);
}

std::error_code errorOfCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return errorFromException(error);
    } catch (...) {
        return makeGitErrorCode(GitError::commandFailed);
    }
}

} // namespace

GitRepoLoader::Result<RepoSnapshot> GitRepoLoader::loadEssentials(std::filesystem::path repo)
{
    return step(repo, "essentials.total", [this, repo]() -> Result<RepoSnapshot> {
        RepoSnapshot snapshot;
        snapshot.repoPath = repo.string();
        snapshot.originName = lastPathElement(repo);
        std::error_code error;
        std::error_code notWorkTree;
        try {
            co_await (loadSequencerStateInto(m_runner, repo, snapshot) && loadHeadHash(m_runner, repo, snapshot)
                      && loadRemotes(m_runner, repo, snapshot) && loadBranches(m_runner, repo, snapshot)
                      && loadOriginUrl(m_runner, repo, snapshot) && checkWorkTree(m_runner, repo, notWorkTree));
            if (!notWorkTree && snapshot.currentBranch.empty())
                co_await loadHeadFallback(m_runner, repo, snapshot);
        } catch (...) {
            error = errorOfCurrentException();
        }
        if (error)
            co_return std::unexpected(error);
        if (notWorkTree) {
            // Without this, a wrong folder would come back as an empty repository.
            glimra::logWarning() << "gitRepoLoader: " << repo << " is not a git working tree: " << notWorkTree.message();
            co_return std::unexpected(notWorkTree);
        }
        snapshot.loaded = true;
        co_return snapshot;
    });
}

GitRepoLoader::Result<RepoSnapshot> GitRepoLoader::loadDetails(RepoSnapshot snapshot)
{
    if (gitPath().empty())
        co_return snapshot;
    std::filesystem::path repo(snapshot.repoPath);
    StepTimer timer(repo, "details.total");
    std::error_code error;
    try {
        co_await (loadDetailInto(m_runner, gitPath(), repo, snapshot) && loadVersionInto(m_runner, repo, snapshot)
                  && loadStashCountInto(m_runner, repo, snapshot) && loadTagsInto(m_runner, repo, snapshot)
                  && loadStatusInto(m_runner, repo, snapshot));
    } catch (...) {
        error = errorOfCurrentException();
    }
    if (error)
        co_return std::unexpected(error);
    co_return snapshot;
}

GitRepoLoader::Result<RepoSnapshot> GitRepoLoader::load(std::filesystem::path repo)
{
    auto essentials = co_await loadEssentials(std::move(repo));
    if (!essentials)
        co_return std::unexpected(essentials.error());
    co_return co_await loadDetails(std::move(*essentials));
}

GitRepoLoader::Result<DetailInfo> GitRepoLoader::loadDetail(std::filesystem::path repo, std::string commit,
                                                            DiffLimits limits)
{
    return step(repo, {}, [this, repo, commit = std::move(commit), limits]() -> Result<DetailInfo> {
        co_return co_await loadDetailImpl(m_runner, gitPath(), std::move(repo), std::move(commit), limits);
    });
}

GitRepoLoader::Result<TagsInfo> GitRepoLoader::loadTags(std::filesystem::path repo)
{
    return step(repo, "details.tags", [this, repo]() -> Result<TagsInfo> {
        auto output = co_await m_runner(repo, argv("tag", "--sort=-creatordate"));
        if (!output)
            co_return std::unexpected(output.error());
        TagsInfo tags;
        tags.tags = splitLines(*output);
        tags.count = static_cast<int>(tags.tags.size());
        co_return tags;
    });
}

GitRepoLoader::Result<std::string> GitRepoLoader::loadVersion(std::filesystem::path repo)
{
    return step(repo, "details.version", [this, repo]() -> Result<std::string> {
        auto output = co_await m_runner(repo, argv("--version"));
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseGitVersion(*output).value_or(std::string());
    });
}

} // namespace vantor::desktop
