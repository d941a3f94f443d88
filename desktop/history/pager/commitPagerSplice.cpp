// CommitPager: after HEAD moved, the history spliced at the merge base of the
// old and the new HEAD: git lists only the commits its old rows lack.

#include "desktop/history/pager/commitPager.h"

#include "desktop/history/commitIdText.h"
#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>

// g++ 12 takes asio's recycling frame allocator in this coroutine for a
// mismatched new and delete; both are asio's own.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

using IdSet = boost::unordered_flat_set<PartialSHA1, PartialSHA1Hash>;

/** How many commits a restream leaves out at most: keeps git's command line short; the rest are walked. */
constexpr std::size_t leftOutLimit = 4096;

/** How many of git's newest commits are asked for beside the restream: enough for a commit, a pull, a small merge. */
constexpr std::size_t guessedNewestCount = 64;

/** The row of `id` among the snapshot's rows, searched from the top: a merge base is usually near it. */
std::optional<std::size_t> rowFromTop(const CommitStore::Snapshot& rows, const PartialSHA1& id)
{
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.recordAt(row).id == id)
            return row;
    }
    return std::nullopt;
}

/** The ids of the rows above `fork`. */
IdSet idsAbove(const CommitStore::Snapshot& rows, std::size_t fork)
{
    IdSet ids;
    for (std::size_t row = 0; row < fork; ++row)
        ids.insert(rows.recordAt(row).id);
    return ids;
}

/** Each restreamed id, and whether a kept row holds it. */
using RestreamedIds = boost::unordered_flat_map<PartialSHA1, bool, PartialSHA1Hash>;

/**
 * Why a kept row may be reachable no more: an old row above `fork` that git
 * did not list again (a deleted branch, an amended or rebased commit) has a
 * parent below the fork that is neither the merge base nor a parent of a
 * listed commit. Empty when there is no such row.
 */
std::string keptParentOfARowGone(const CommitStore::Snapshot& old, std::size_t fork, const IdSet& aboveFork,
                                 const std::vector<ParsedCommitBatch>& restreamed, const RestreamedIds& listed,
                                 const PartialSHA1& base)
{
    IdSet listedParents;
    for (const ParsedCommitBatch& batch : restreamed) {
        for (const ParsedCommit& commit : batch.commits)
            listedParents.insert(commit.parents.begin(), commit.parents.end());
    }
    for (std::size_t row = 0; row < fork; ++row) {
        const CommitRecord& record = old.recordAt(row);
        if (listed.contains(record.id))
            continue;
        for (const PartialSHA1& parent : old.parentsAt(row)) {
            if (parent != base && !aboveFork.contains(parent) && !listed.contains(parent) && !listedParents.contains(parent))
                return "commit " + commitIdText(record.id) + " is gone and its parent " + commitIdText(parent)
                    + " below the merge base may be too";
        }
    }
    return {};
}

/** What the restream and the old rows say about a splice at `fork`. */
struct SplicePlan {
    std::vector<const ParsedCommit*> fresh; // restreamed commits the kept rows lack, in git's order
    std::string refusal;                    // why the splice would not equal a fresh history; empty if it would
};

/**
 * Restreamed commits that the kept rows (from `fork` on) hold keep their old
 * place; the others go above them. Refused when a row above the merge base is
 * one of its ancestors (skewed dates printed it above): the restream leaves
 * it out and the kept rows lack it. Refused too when a ref tip the old rows
 * were read with is gone and its commit stays among the kept rows without
 * git listing it again (it may be reachable no more): only the merge base
 * itself is known to stay. Refused as well when a row above the merge base
 * that git no longer lists has a parent among the kept rows that no listed
 * commit has: the kept rows would keep what may be reachable no more.
 */
SplicePlan planSplice(const CommitStore::Snapshot& old, std::size_t fork, const std::vector<ParsedCommitBatch>& restreamed,
                      const std::vector<PartialSHA1>& previousTips, const RefMap& refs)
{
    SplicePlan plan;
    RestreamedIds keptBelow; // restreamed id: held by a kept row
    for (const ParsedCommitBatch& batch : restreamed) {
        for (const ParsedCommit& commit : batch.commits)
            keptBelow.emplace(commit.id, false);
    }
    const IdSet aboveFork = idsAbove(old, fork);
    for (std::size_t row = fork; row < old.size(); ++row) {
        const CommitRecord& record = old.recordAt(row);
        if (auto found = keptBelow.find(record.id); found != keptBelow.end())
            found->second = true;
        if (!record.hasEarlierParent)
            continue;
        for (const PartialSHA1& parent : old.parentsAt(row)) {
            if (aboveFork.contains(parent)) {
                plan.refusal = "commit " + commitIdText(parent) + " above the merge base is one of its ancestors";
                return plan;
            }
        }
    }
    const PartialSHA1& base = old.recordAt(fork).id;
    if (auto orphan = keptParentOfARowGone(old, fork, aboveFork, restreamed, keptBelow, base); !orphan.empty()) {
        plan.refusal = std::move(orphan);
        return plan;
    }
    for (const PartialSHA1& tip : previousTips) {
        if (!refs.contains(tip) && tip != base && !aboveFork.contains(tip) && !keptBelow.contains(tip)) {
            plan.refusal = "ref tip " + commitIdText(tip) + " no longer referenced";
            return plan;
        }
    }
    for (const ParsedCommitBatch& batch : restreamed) {
        for (const ParsedCommit& commit : batch.commits) {
            if (!keptBelow.at(commit.id))
                plan.fresh.push_back(&commit);
        }
    }
    return plan;
}

/** True when git's newest commits of every ref are `fresh` and then the merge base. */
bool gitPrintsFreshFirst(const ParsedCommitBatch& newest, const std::vector<const ParsedCommit*>& fresh, const PartialSHA1& base)
{
    if (newest.commits.size() != fresh.size() + 1 || newest.commits.back().id != base)
        return false;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (newest.commits[i].id != fresh[i]->id)
            return false;
    }
    return true;
}

/** The spliced rows and their lanes: the fresh commits, then the old rows from the merge base on. */
void buildSplicedHistory(CommitStore& store, GraphLayout& graph, const CommitStore::Snapshot& old,
                         const std::vector<const ParsedCommit*>& fresh, std::size_t fork)
{
    store.reserve(fresh.size() + old.size() - fork);
    for (const ParsedCommit* commit : fresh)
        store.append(commit->id, commit->author, commit->authorTime, commit->subject, commit->parents);
    for (std::size_t row = fork; row < old.size(); ++row) {
        const CommitRecord& record = old.recordAt(row);
        store.append(record.id, old.authorAt(row), record.authorTime, old.subjectAt(row), old.parentsAt(row));
    }
    graph.extend(store);
}

/**
 * The commits whose history the restream may leave out besides the merge
 * base: old ref tips below it. Their history is among the kept rows already,
 * and without them git would walk from every old tag down to the merge
 * base's history to learn that it has nothing new to print. Given `refs`,
 * only the tips that still point where they did: a tip no ref names any more
 * must be listed by git again if it is still reachable (see planSplice).
 */
std::vector<PartialSHA1> oldTipsBelow(std::size_t fork, const std::vector<PartialSHA1>& tips,
                                      const std::vector<std::size_t>& rows, const RefMap* refs, const PartialSHA1& base)
{
    std::vector<PartialSHA1> leftOut = {base};
    for (std::size_t i = 0; i < tips.size() && leftOut.size() < leftOutLimit; ++i) {
        if (rows[i] > fork && (!refs || refs->contains(tips[i])))
            leftOut.push_back(tips[i]);
    }
    return leftOut;
}

/**
 * The parents below `fork` of the old rows above it, but for those in
 * `leftOut`. A branch newer than the merge base may reach far below it: git
 * stops there, as all these parents reach is among the kept rows, instead of
 * listing the branch's whole history again. planSplice refuses the splice
 * when one of them may be reachable no more.
 */
std::vector<PartialSHA1> keptParentsOfRowsAbove(const CommitStore::Snapshot& rows, std::size_t fork,
                                                const std::vector<PartialSHA1>& leftOut)
{
    const IdSet aboveFork = idsAbove(rows, fork);
    IdSet known(leftOut.begin(), leftOut.end());
    std::vector<PartialSHA1> parents;
    for (std::size_t row = 0; row < fork; ++row) {
        for (const PartialSHA1& parent : rows.parentsAt(row)) {
            if (leftOut.size() + parents.size() >= leftOutLimit)
                return parents;
            if (!aboveFork.contains(parent) && known.insert(parent).second)
                parents.push_back(parent);
        }
    }
    return parents;
}

/** Whether a restream that left out `leftOut` (the merge base first) left out a tip that `refs` no longer names. */
bool leftOutAnUnnamedTip(const std::vector<PartialSHA1>& leftOut, const RefMap& refs)
{
    return std::any_of(leftOut.begin() + 1, leftOut.end(), [&refs](const PartialSHA1& tip) { return !refs.contains(tip); });
}

/** The merge base of the old and the new HEAD, its row among the old rows, and git's commits above it. */
struct Restream {
    std::string refusal; // why there is no splice at the merge base; empty if there may be
    PartialSHA1 base {};
    std::size_t fork = 0;
    std::vector<PartialSHA1> leftOut; // the merge base, then the old tips git was told to leave out
    std::vector<PartialSHA1> keptParents; // and the parents below the merge base of the rows above it
    std::shared_ptr<std::vector<ParsedCommitBatch>> batches = std::make_shared<std::vector<ParsedCommitBatch>>();
    std::expected<void, std::error_code> streamed;
};

/** Asks git again for the commits above the merge base, leaving out `restream.leftOut`. */
asio::awaitable<void> streamAboveBase(GitRepoLoader* loader, std::filesystem::path repo, Restream& restream)
{
    // Arguments are built before each await: g++ 12 mishandles temporaries
    // that live across one. The sink owns what it fills.
    restream.batches->clear();
    std::function<void(ParsedCommitBatch)> sink = [batches = restream.batches](ParsedCommitBatch batch) {
        batches->push_back(std::move(batch));
    };
    std::optional<std::string> every = std::string("--all");
    std::vector<std::string> excluded;
    excluded.reserve(restream.leftOut.size() + restream.keptParents.size());
    for (const PartialSHA1& id : restream.leftOut)
        excluded.push_back(commitIdText(id));
    for (const PartialSHA1& id : restream.keptParents)
        excluded.push_back(commitIdText(id));
    restream.streamed = co_await loader->streamCommits(std::move(repo), std::move(every), 0, std::move(sink),
                                                       std::move(excluded));
}

/** A restream above `base`, planned from the old rows; no value when `base` is not among them. */
std::optional<Restream> restreamPlannedAbove(const PartialSHA1& base, const CommitStore::Snapshot& previous,
                                             const std::vector<PartialSHA1>& previousTips,
                                             const std::vector<std::size_t>& previousTipRows)
{
    auto fork = rowFromTop(previous, base);
    if (!fork)
        return std::nullopt;
    Restream restream;
    restream.base = base;
    restream.fork = *fork;
    restream.leftOut = oldTipsBelow(*fork, previousTips, previousTipRows, nullptr, base);
    restream.keptParents = keptParentsOfRowsAbove(previous, *fork, restream.leftOut);
    return restream;
}

/** Tells a restream above a guessed merge base that the guess was wrong, also before the restream listens. */
struct WrongGuess {
    asio::steady_timer timer;
    bool told = false;

    void tell()
    {
        told = true;
        timer.cancel();
    }
};

/** Ends once `wrongGuess` is told, or when the wait itself is cancelled. */
asio::awaitable<void> untilTold(WrongGuess& wrongGuess)
{
    if (!wrongGuess.told)
        co_await wrongGuess.timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

/** The merge base; tells `wrongGuess` unless it is `guessed`. */
asio::awaitable<std::expected<std::string, std::error_code>>
mergeBaseTellingTheGuess(GitRepoLoader* loader, std::filesystem::path repo, std::string oldHead, std::string newHead,
                         PartialSHA1 guessed, WrongGuess& wrongGuess)
{
    auto base = co_await loader->mergeBase(std::move(repo), std::move(oldHead), std::move(newHead));
    std::optional<PartialSHA1> baseId = base ? parsePartialSHA1(*base) : std::nullopt;
    if (!baseId || *baseId != guessed)
        wrongGuess.tell();
    co_return base;
}

/**
 * The merge base, then git's commits above it. The refs are read meanwhile,
 * so the restream leaves out every old tip below the merge base; the caller
 * streams again when one of them turns out to be no ref's any more.
 *
 * After a commit, a pull or a merge the old HEAD is the merge base: the
 * restream above it runs beside the merge-base query instead of after it,
 * and is stopped when the merge base turns out to be another commit.
 */
asio::awaitable<Restream> restreamAboveMergeBase(GitRepoLoader* loader, std::filesystem::path repo, std::string oldHead,
                                                 std::string newHead, const CommitStore::Snapshot& previous,
                                                 const std::vector<PartialSHA1>& previousTips,
                                                 const std::vector<std::size_t>& previousTipRows)
{
    using namespace asio::experimental::awaitable_operators;
    std::optional<PartialSHA1> oldId = parsePartialSHA1(oldHead);
    std::optional<Restream> guess;
    if (oldId)
        guess = restreamPlannedAbove(*oldId, previous, previousTips, previousTipRows);
    std::expected<std::string, std::error_code> base;
    if (guess) {
        // Arguments are built before the await: g++ 12 mishandles temporaries that live across one.
        auto executor = co_await asio::this_coro::executor;
        WrongGuess wrongGuess {asio::steady_timer(executor, asio::steady_timer::time_point::max())};
        auto guessQuery = streamAboveBase(loader, repo, *guess) || untilTold(wrongGuess);
        auto baseQuery = mergeBaseTellingTheGuess(loader, repo, oldHead, newHead, *oldId, wrongGuess);
        auto [guessEnd, answer] = co_await (std::move(guessQuery) && std::move(baseQuery));
        base = std::move(answer);
    } else {
        base = co_await loader->mergeBase(repo, oldHead, newHead);
    }
    Restream restream;
    if (!base) {
        restream.refusal = "merge-base lookup failed: " + base.error().message();
        co_return restream;
    }
    if (*base == newHead) {
        restream.refusal = "merge-base " + *base + " equals new HEAD; nothing to splice";
        co_return restream;
    }
    auto baseId = parsePartialSHA1(*base);
    if (!baseId) {
        restream.refusal = "failed to parse merge-base sha '" + *base + "'";
        co_return restream;
    }
    if (guess && guess->base == *baseId)
        co_return std::move(*guess);
    auto planned = restreamPlannedAbove(*baseId, previous, previousTips, previousTipRows);
    if (!planned) {
        restream.refusal = "merge-base " + *base + " not in indexed prefix";
        co_return restream;
    }
    co_await streamAboveBase(loader, std::move(repo), *planned);
    co_return std::move(*planned);
}

/**
 * The newest commits of every ref, as many as `needed`: taken from `guessed`
 * when it holds that many (git printed the same log, cut shorter), else
 * asked of git again.
 */
asio::awaitable<std::expected<ParsedCommitBatch, std::error_code>>
newestCommits(GitRepoLoader* loader, std::filesystem::path repo, std::expected<ParsedCommitBatch, std::error_code> guessed,
              std::size_t needed)
{
    if (!guessed || guessed->commits.size() >= needed || guessed->commits.size() < guessedNewestCount) {
        // An error, enough commits, or every commit the history has.
        if (guessed && guessed->commits.size() > needed)
            guessed->commits.resize(needed);
        co_return guessed;
    }
    std::string start = "--all";
    co_return co_await loader->loadCommitPage(std::move(repo), std::move(start), needed);
}

} // namespace

// The steps between the awaits are plain functions, so the coroutine body
// keeps few objects alive across its awaits. The git runs that do not need
// each other's answers run side by side: the refs and git's newest commits
// beside the merge base and the restream above it.
asio::awaitable<std::expected<std::string, std::error_code>>
CommitPager::spliceHistory(GitRepoLoader* loader, std::filesystem::path repo, std::string oldHead, std::string newHead,
                           std::shared_ptr<Update> update)
{
    using namespace asio::experimental::awaitable_operators;
    // The update outlives these queries: the references into it stay good.
    auto restreamQuery = restreamAboveMergeBase(loader, repo, oldHead, newHead, update->previous, update->previousTips,
                                                update->previousTipRows); // copies of named values
    auto refsQuery = loader->loadRefMap(repo);
    // Usually a few new commits: git's newest ones are asked for meanwhile, and again only when there are more.
    std::string newestStart = "--all";
    auto newestQuery = loader->loadCommitPage(repo, std::move(newestStart), guessedNewestCount);
    auto [restream, refs, guessed] = co_await (std::move(restreamQuery) && std::move(refsQuery) && std::move(newestQuery));
    if (!restream.refusal.empty())
        co_return restream.refusal;
    if (!refs)
        co_return std::unexpected(refs.error());
    if (restream.streamed && leftOutAnUnnamedTip(restream.leftOut, *refs)) {
        restream.leftOut = oldTipsBelow(restream.fork, update->previousTips, update->previousTipRows, &*refs, restream.base);
        co_await streamAboveBase(loader, repo, restream);
    }
    if (!restream.streamed)
        co_return std::unexpected(restream.streamed.error());
    const std::size_t fork = restream.fork;
    const PartialSHA1 baseId = restream.base;
    auto plan = std::make_shared<SplicePlan>(planSplice(update->previous, fork, *restream.batches, update->previousTips, *refs));
    if (!plan->refusal.empty())
        co_return plan->refusal;
    auto newest = co_await newestCommits(loader, repo, std::move(guessed), plan->fresh.size() + 1);
    if (!newest)
        co_return std::unexpected(newest.error());
    if (!gitPrintsFreshFirst(*newest, plan->fresh, baseId))
        co_return std::string("git prints the new commits in another order than above the merge base");

    buildSplicedHistory(update->store, update->graph, update->previous, plan->fresh, fork);
    update->spliced = true;
    update->refs = std::move(*refs);
    glimra::logInfo() << "commitPager: updateFrom \xE2\x86\x92 partial splice: keeping " << update->previous.size() - fork
                      << " commits from row " << fork << " (fork " << commitIdText(baseId) << "), " << plan->fresh.size()
                      << " new rows up to new HEAD " << newHead;
    co_return std::string();
}

void CommitPager::startSplice(std::string oldHead, std::string newHead)
{
    auto update = std::make_shared<Update>();
    update->reason = "spliced at the merge base of " + oldHead + " and " + newHead;
    update->previous = m_store.snapshot();
    update->previousTips.reserve(m_refs.size());
    update->previousTipRows.reserve(m_refs.size());
    for (const auto& [id, names] : m_refs) {
        if (auto row = m_store.find(id)) {
            update->previousTips.push_back(id);
            update->previousTipRows.push_back(*row);
        }
    }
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
