#include "desktop/loader/gitRepoLoader.h"

#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/loader/gitRepoLoaderLargeFiles.h"
#include "desktop/loader/gitRepoLoaderStepTimer.h"
#include "desktop/loader/gitRepoLoaderSupport.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace vantor::desktop {

using loader::argv;
using loader::failure;
using loader::withRevisions;
using namespace boost::asio::experimental::awaitable_operators;

GitRepoLoader::Result<int> GitRepoLoader::loadStashCount(std::filesystem::path repo)
{
    return step(repo, "details.stashes", [this, repo]() -> Result<int> {
        auto output = co_await m_runner(repo, argv("stash", "list"));
        if (!output)
            co_return std::unexpected(output.error());
        co_return static_cast<int>(splitLines(*output).size());
    });
}

GitRepoLoader::Result<std::vector<StashEntry>> GitRepoLoader::loadStashes(std::filesystem::path repo)
{
    return step(repo, "stashes.list", [this, repo]() -> Result<std::vector<StashEntry>> {
        auto output = co_await m_runner(repo, argv("stash", "list", "--format=%gd\x1f%H\x1f%cI\x1f%gs"));
        if (!output)
            co_return std::unexpected(output.error());
        co_return parseStashList(*output);
    });
}

namespace {

namespace asio = boost::asio;

/**
 * The line counts of stash `ref`'s files, `changed` as its raw listing names
 * them, as "git stash show --include-untracked --numstat" gives them, but
 * for the paths of `leftOut`, whose lines are not read. git stash show takes
 * no paths, so with paths to leave out the stash's two parts are counted
 * apart: its changes against its first parent, and the untracked files it
 * keeps in its third parent, a root commit, which a stash without them lacks
 * (git then answers nothing).
 */
asio::awaitable<std::expected<NumstatMap, std::error_code>> stashLineCounts(const GitCommandRunner& runner,
                                                                            std::filesystem::path repo, std::string ref,
                                                                            const std::vector<RawChange>& changed,
                                                                            std::vector<std::string> leftOut)
{
    if (leftOut.empty()) {
        auto numstat = co_await runner(repo, argv("stash", "show", "--include-untracked", "--numstat", "-z", ref));
        if (!numstat)
            co_return std::unexpected(numstat.error());
        co_return parseNumstat(*numstat);
    }
    auto trackedRuns =
        runsLeavingOut(withRevisions(argv("diff", "--numstat", "-z"), argv(ref + "^1", ref)), changed, leftOut);
    auto untrackedRuns = runsLeavingOut(
        withRevisions(argv("diff-tree", "-r", "--root", "--no-commit-id", "--numstat", "-z"), argv(ref + "^3")), changed,
        leftOut);
    auto [tracked, untracked] = co_await (loader::runEach(runner, repo, std::move(trackedRuns))
                                          && loader::runEach(runner, repo, std::move(untrackedRuns)));
    for (const auto* listing : {&tracked, &untracked})
        if (!*listing)
            co_return std::unexpected(listing->error());
    // git stash show refuses a stash whose two parts name one path, so they never meet.
    NumstatMap counts = parseNumstat(*tracked);
    for (auto& [path, lines] : parseNumstat(*untracked))
        counts.emplace(path, lines);
    co_return counts;
}

} // namespace

GitRepoLoader::Result<std::vector<WorkingFileChange>> GitRepoLoader::loadStashFiles(std::filesystem::path repo, int index,
                                                                                    DiffLimits limits)
{
    return step(repo, "stashes.files", [this, repo, index, limits]() -> Result<std::vector<WorkingFileChange>> {
        std::string ref = makeStashRef(index);
        // The raw listing names each file's two versions, whose sizes tell the files too large to read.
        auto rawListing =
            co_await m_runner(repo, argv("stash", "show", "--include-untracked", "--raw", "-z", "--no-abbrev", ref));
        if (!rawListing)
            co_return std::unexpected(rawListing.error());
        const std::vector<RawChange> changed = parseRawChanges(*rawListing);
        // git reads both versions of a file whole to count its lines: one too large is left out.
        auto largeBlobs = co_await loader::largeBlobSizes(gitPath(), repo, loader::blobIdsOf(changed), limits.fileBytes);
        if (!largeBlobs)
            co_return std::unexpected(largeBlobs.error());
        const LargeFileMap large = loader::largeChanges(changed, *largeBlobs);
        auto counts = co_await stashLineCounts(m_runner, repo, ref, changed, loader::pathsToLeaveOut(changed, large));
        if (!counts)
            co_return std::unexpected(counts.error());
        std::vector<WorkingFileChange> files;
        for (const RawChange& entry : changed) {
            WorkingFileChange file;
            setChangePath(entry.path, file);
            file.status = entry.status.empty() ? 'M' : entry.status.front();
            setLineCounts(file, lookupNumstat(*counts, entry.path));
            if (auto found = large.find(entry.path); found != large.end())
                file.largeSize = found->second;
            files.push_back(std::move(file));
        }
        co_return files;
    });
}

} // namespace vantor::desktop
