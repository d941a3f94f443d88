// CommitPager: jumps to refs and commits.

#include "desktop/history/pager/commitPager.h"

#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"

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
    if (!m_streamComplete || m_update) {
        // Only the row where the history puts the commit is right: git has no
        // cheap query for a commit's row in log order when branches interleave.
        glimra::logDebug() << "commitPager: ref '" << ref << "' (" << *result << ") not in indexed prefix yet ("
                           << m_store.size() << " commits indexed); waiting for the history to reach it";
        m_pendingJumps.push_back(PendingJump {*id, std::move(ref), std::move(*result), std::move(callback)});
        return;
    }
    glimra::logWarning() << "commitPager: ref '" << ref << "' resolved to " << *result
                         << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                         << ")";
    callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
}

void CommitPager::answerPendingJumps()
{
    if (m_pendingJumps.empty())
        return;
    std::vector<std::pair<JumpCallback, std::size_t>> ready;
    std::erase_if(m_pendingJumps, [&](PendingJump& jump) {
        auto row = m_store.find(jump.id);
        if (!row)
            return false;
        ready.emplace_back(std::move(jump.callback), *row);
        return true;
    });
    // A callback may do anything, even destroy the pager: nothing of ours is touched after one.
    std::weak_ptr<bool> alive = m_alive;
    for (auto& [callback, row] : ready) {
        if (alive.expired())
            return;
        callback(row);
    }
}

void CommitPager::failPendingJumps()
{
    std::vector<PendingJump> failed = std::exchange(m_pendingJumps, {});
    std::weak_ptr<bool> alive = m_alive;
    for (PendingJump& jump : failed) {
        if (alive.expired())
            return;
        glimra::logWarning() << "commitPager: ref '" << jump.ref << "' resolved to " << jump.resolved
                             << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                             << ")";
        jump.callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
    }
}

} // namespace vantor::desktop
