// CommitPager: jumps to refs and commits.

#include "desktop/history/pager/commitPager.h"

#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"

#include <boost/unordered/unordered_flat_set.hpp>

namespace vantor::desktop {

void CommitPager::rowIndexFor(std::string ref, JumpCallback callback)
{
    std::uint64_t resets = m_resets;
    spawn(
        m_loader->resolveRef(m_repoPath, ref),
        [this, resets, ref, callback = std::move(callback)](std::exception_ptr error,
                                                           std::expected<std::string, std::error_code> result) mutable {
            if (resets != m_resets)
                return; // the history was reset: the callback dies uncalled
            onRefResolved(error, std::move(result), std::move(ref), std::move(callback));
        },
        Lifetime::Jump);
}

void CommitPager::onRefResolved(std::exception_ptr error, std::expected<std::string, std::error_code> result,
                                std::string ref, JumpCallback callback)
{
    if (error)
        return callback(std::unexpected(makeGitErrorCode(GitError::commandFailed)));
    if (!result)
        return callback(std::unexpected(result.error()));
    auto id = parsePartialSHA1(*result);
    if (!id)
        return callback(std::unexpected(makeGitErrorCode(GitError::commandFailed)));
    if (auto row = m_store.find(*id))
        return callback(*row);
    if (m_update) {
        // The rows are about to be replaced in one step: answer from the new ones.
        glimra::logDebug() << "commitPager: ref '" << ref << "' (" << *result
                           << ") not in indexed prefix; waiting for the history being read again";
        m_pendingJumps.push_back(PendingJump {*id, std::move(ref), std::move(*result), std::move(callback), {}});
        return;
    }
    if (!m_streamComplete)
        return jumpBeyondIndexedRows(*id, std::move(ref), std::move(*result), std::move(callback));
    glimra::logWarning() << "commitPager: ref '" << ref << "' resolved to " << *result
                         << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                         << ")";
    callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
}

void CommitPager::jumpBeyondIndexedRows(PartialSHA1 id, std::string ref, std::string resolved, JumpCallback callback)
{
    glimra::logDebug() << "commitPager: ref '" << ref << "' (" << resolved << ") not in indexed prefix yet ("
                       << m_store.size() << " commits indexed); issuing parallel rev-list + page fetch";
    constexpr std::size_t pageSize = 200;
    auto pending = std::make_shared<JumpPending>(JumpPending {id, std::move(ref), resolved, {}, {}, std::move(callback)});
    std::uint64_t generation = m_generation;
    spawn(m_loader->rowIndexOf(m_repoPath, m_tip, resolved),
          [this, generation, pending](std::exception_ptr error, std::expected<std::size_t, std::error_code> result) {
              onJumpRowIndex(error, std::move(result), generation, pending);
          });
    spawn(m_loader->loadCommitPage(m_repoPath, std::move(resolved), pageSize),
          [this, generation, pending](std::exception_ptr error, std::expected<ParsedCommitBatch, std::error_code> result) {
              onJumpPage(error, std::move(result), generation, pending);
          });
}

void CommitPager::onJumpRowIndex(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                                 std::uint64_t generation, const std::shared_ptr<JumpPending>& pending)
{
    if (!isCurrent(generation))
        return; // the callback dies uncalled
    JumpCallback callback = std::exchange(pending->callback, nullptr);
    if (auto row = m_store.find(pending->id))
        return callback(*row); // the stream got there first
    if (error)
        return callback(std::unexpected(makeGitErrorCode(GitError::commandFailed)));
    if (!result)
        return callback(std::unexpected(result.error()));
    if (m_streamComplete) {
        glimra::logWarning() << "commitPager: ref '" << pending->ref << "' resolved to " << pending->resolved
                             << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                             << ")";
        return callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
    }
    pending->row = *result;
    // Told where the stream finally puts the commit, unless it is this row.
    m_pendingJumps.push_back(PendingJump {pending->id, pending->ref, pending->resolved, nullptr, *result});
    std::weak_ptr<bool> alive = m_alive;
    callback(*result);
    if (!alive.expired() && isCurrent(generation))
        installJumpPage(*pending);
}

void CommitPager::onJumpPage(std::exception_ptr error, std::expected<ParsedCommitBatch, std::error_code> result,
                             std::uint64_t generation, const std::shared_ptr<JumpPending>& pending)
{
    if (!isCurrent(generation) || error || !result)
        return; // a page that fails to load is not shown; the row still is answered
    pending->batch = std::move(*result);
    installJumpPage(*pending);
}

void CommitPager::installJumpPage(JumpPending& pending)
{
    if (!pending.row || !pending.batch || pending.batch->commits.empty())
        return; // the other query has not answered yet
    JumpPage page {*pending.row, std::move(*pending.batch), {}};
    pending.batch.reset();
    // Laid out from fresh lanes, as the rows above the page are unknown; a
    // parent listed above its child within the page gets no line, as in the history.
    LaneState lanes;
    boost::unordered_flat_set<PartialSHA1, PartialSHA1Hash> listed;
    std::vector<PartialSHA1> parents;
    page.lanes.reserve(page.batch.commits.size());
    for (const ParsedCommit& commit : page.batch.commits) {
        listed.insert(commit.id);
        parents.clear();
        for (const PartialSHA1& parent : commit.parents) {
            if (parents.size() < 255 && !listed.contains(parent))
                parents.push_back(parent);
        }
        page.lanes.push_back(lanes.layoutRow(commit.id, parents));
    }
    std::size_t first = page.firstRow;
    std::size_t end = first + page.batch.commits.size();
    m_pages.push_back(std::move(page));
    if (m_view)
        m_view->rebindRows(first, end);
}

void CommitPager::answerPendingJumps()
{
    if (m_pendingJumps.empty())
        return;
    struct Landed {
        JumpCallback callback; // empty: the jump was answered from a page
        std::optional<std::size_t> shownAt;
        std::size_t row;
    };
    std::vector<Landed> ready;
    std::erase_if(m_pendingJumps, [&](PendingJump& jump) {
        auto row = m_store.find(jump.id);
        if (!row)
            return false;
        ready.push_back({std::move(jump.callback), jump.shownAt, *row});
        return true;
    });
    // A callback may do anything, even destroy the pager: nothing of ours is touched after one.
    std::weak_ptr<bool> alive = m_alive;
    for (Landed& landed : ready) {
        if (alive.expired())
            return;
        if (landed.callback)
            landed.callback(landed.row);
        else if (landed.shownAt != landed.row && m_jumpMovedHandler)
            m_jumpMovedHandler(*landed.shownAt, landed.row);
    }
}

void CommitPager::failPendingJumps()
{
    std::vector<PendingJump> failed = std::exchange(m_pendingJumps, {});
    std::weak_ptr<bool> alive = m_alive;
    for (PendingJump& jump : failed) {
        if (alive.expired())
            return;
        if (!jump.callback)
            continue; // answered from a page of a commit the history does not hold after all
        glimra::logWarning() << "commitPager: ref '" << jump.ref << "' resolved to " << jump.resolved
                             << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                             << ")";
        jump.callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
    }
}

} // namespace vantor::desktop
