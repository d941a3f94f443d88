// CommitPager: after HEAD moved, the history spliced at the merge base of the
// old and the new HEAD: git lists only the commits its old rows lack.

#include "desktop/commitPager.h"

#include "desktop/commitIdText.h"
#include "desktop/commitPagerInternals.h"
#include "glimra/common/logging.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

using IdSet = boost::unordered_flat_set<PartialSHA1, PartialSHA1Hash>;

/** The row of `id` among the snapshot's rows, searched from the top: a merge base is usually near it. */
std::optional<std::size_t> rowFromTop(const CommitStore::Snapshot& rows, const PartialSHA1& id)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.recordAt(row).id == id)
            return row;
    }
    return std::nullopt;
}

/**
 * Runs on a worker. Splices the history of `update->previous` (the rows shown)
 * at the merge base of the two HEADs into `update->store` and `update->graph`:
 * the commits git lists as not reachable from the merge base, then the old
 * rows from the merge base on. Yields an empty text when it did, or the reason
 * why the splice would not equal a fresh history (the caller reads it all
 * again then).
 *
 * The result equals what a fresh `git log --all` prints when git prints the
 * commits the old rows lack before the merge base, in the order the restream
 * gave them: checked with git itself (the newest commits of every ref). Old
 * rows above the merge base that git no longer lists are gone; old rows
 * below it that git lists again keep their old place.
 */
} // namespace

asio::awaitable<std::expected<std::string, std::error_code>>
CommitPager::spliceHistory(GitRepoLoader* loader, std::filesystem::path repo, std::string oldHead, std::string newHead,
                           std::shared_ptr<Update> update)
{
    auto base = co_await loader->mergeBase(repo, oldHead, newHead);
    if (!base)
        co_return "merge-base lookup failed: " + base.error().message();
    if (*base == newHead)
        co_return "merge-base " + *base + " equals new HEAD; nothing to splice";
    auto baseId = parsePartialSHA1(*base);
    if (!baseId)
        co_return "failed to parse merge-base sha '" + *base + "'";
    const CommitStore::Snapshot& old = update->previous;
    auto fork = rowFromTop(old, *baseId);
    if (!fork)
        co_return "merge-base " + *base + " not in indexed prefix";

    std::vector<ParsedCommitBatch> restreamed;
    auto streamed = co_await loader->streamCommits(
        repo, "--all", 0, [&restreamed](ParsedCommitBatch batch) { restreamed.push_back(std::move(batch)); }, *base);
    if (!streamed)
        co_return std::unexpected(streamed.error());

    // Restreamed commits that the kept rows hold keep their old place.
    boost::unordered_flat_map<PartialSHA1, bool, PartialSHA1Hash> keptBelow; // restreamed id: held by a kept row
    for (const ParsedCommitBatch& batch : restreamed) {
        for (const ParsedCommit& commit : batch.commits)
            keptBelow.emplace(commit.id, false);
    }
    IdSet aboveFork;
    for (std::size_t row = 0; row < *fork; ++row)
        aboveFork.insert(old.recordAt(row).id);
    for (std::size_t row = *fork; row < old.size(); ++row) {
        const CommitRecord& record = old.recordAt(row);
        if (auto found = keptBelow.find(record.id); found != keptBelow.end())
            found->second = true;
        if (record.hasEarlierParent) {
            for (const PartialSHA1& parent : old.parentsAt(row)) {
                // An ancestor of the merge base printed above it (skewed dates):
                // the restream leaves it out and the kept rows lack it.
                if (aboveFork.contains(parent))
                    co_return "commit " + commitIdText(parent) + " above the merge base is one of its ancestors";
            }
        }
    }

    // A ref tip gone since the old rows were read may leave kept rows that no
    // ref reaches any more. Rows above the merge base are safe (only what git
    // listed again stays) and so are rows git listed again; any other must be
    // an ancestor of the merge base.
    auto refs = co_await loader->loadRefMap(repo);
    if (!refs)
        co_return std::unexpected(refs.error());
    for (const PartialSHA1& tip : update->previousTips) {
        if (refs->contains(tip) || aboveFork.contains(tip) || keptBelow.contains(tip))
            continue;
        std::string text = commitIdText(tip);
        auto ancestry = co_await loader->mergeBase(repo, text, *base);
        if (!ancestry || *ancestry != text)
            co_return "ref tip " + text + " no longer referenced";
    }

    std::vector<const ParsedCommit*> fresh;
    for (const ParsedCommitBatch& batch : restreamed) {
        for (const ParsedCommit& commit : batch.commits) {
            if (!keptBelow.at(commit.id))
                fresh.push_back(&commit);
        }
    }
    auto newest = co_await loader->loadCommitPage(repo, "--all", fresh.size() + 1);
    if (!newest)
        co_return std::unexpected(newest.error());
    bool sameOrder = newest->commits.size() == fresh.size() + 1 && newest->commits.back().id == *baseId;
    for (std::size_t i = 0; sameOrder && i < fresh.size(); ++i)
        sameOrder = newest->commits[i].id == fresh[i]->id;
    if (!sameOrder)
        co_return std::string("git prints the new commits in another order than above the merge base");

    update->store.reserve(fresh.size() + old.size() - *fork);
    for (const ParsedCommit* commit : fresh)
        update->store.append(commit->id, commit->author, commit->authorTime, commit->subject, commit->parents);
    for (std::size_t row = *fork; row < old.size(); ++row) {
        const CommitRecord& record = old.recordAt(row);
        update->store.append(record.id, old.authorAt(row), record.authorTime, old.subjectAt(row), old.parentsAt(row));
    }
    update->graph.extend(update->store);
    update->spliced = true;
    glimra::logInfo() << "commitPager: updateFrom \xE2\x86\x92 partial splice: keeping " << old.size() - *fork
                      << " commits from row " << *fork << " (fork " << *base << "), " << fresh.size()
                      << " new rows up to new HEAD " << newHead;
    co_return std::string();
}

void CommitPager::startSplice(std::string oldHead, std::string newHead)
{
    auto update = std::make_shared<Update>();
    update->reason = "spliced at the merge base of " + oldHead + " and " + newHead;
    update->previous = m_store.snapshot();
    update->previousTips.reserve(m_refs.size());
    for (const auto& [id, names] : m_refs)
        update->previousTips.push_back(id);
    m_update = update;
    update->operation = spawn(spliceHistory(m_loader, m_repoPath, std::move(oldHead), std::move(newHead), update),
                              [this, update](std::exception_ptr error, std::expected<std::string, std::error_code> result) {
                                  onSpliceFinished(error, std::move(result), update);
                              });
}

void CommitPager::onSpliceFinished(std::exception_ptr error, std::expected<std::string, std::error_code> result,
                                   std::shared_ptr<Update> update)
{
    if (update != m_update) {
        disposeOnWorker(std::move(update->store), std::move(update->graph), std::move(update->previous));
        return; // superseded, or the history was reset meanwhile
    }
    m_update.reset();
    if (!error && result && result->empty()) {
        replaceHistory(*update);
        return;
    }
    disposeOnWorker(std::move(update->store), std::move(update->graph), std::move(update->previous));
    std::string reason = error ? std::string("the splice failed")
        : !result              ? "the splice failed: " + result.error().message()
                               : *result;
    glimra::logInfo() << "commitPager: updateFrom \xE2\x86\x92 reading the whole history again (" << reason << ")";
    requestUpdate(std::move(reason));
}

} // namespace vantor::desktop
