// CommitPager: jumps to refs and commits.

#include "desktop/history/pager/commitPager.h"

#include "desktop/history/pager/commitPagerInternals.h"
#include "glimra/common/logging.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

constexpr std::size_t jumpPageSize = 200;

} // namespace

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
    answerNotInHistory(ref, *result, callback);
}

void CommitPager::answerNotInHistory(const std::string& ref, const std::string& resolved, const JumpCallback& callback)
{
    glimra::logWarning() << "commitPager: ref '" << ref << "' resolved to " << resolved
                         << " but not found in fully-streamed index (" << m_store.size() << " commits, tip=" << m_tip
                         << ")";
    callback(std::unexpected(makeGitErrorCode(GitError::refNotFound)));
}

void CommitPager::jumpBeyondIndexedRows(PartialSHA1 id, std::string ref, std::string resolved, JumpCallback callback)
{
    glimra::logDebug() << "commitPager: ref '" << ref << "' (" << resolved << ") not in indexed prefix yet ("
                       << m_store.size() << " commits indexed); issuing parallel rev-list + page fetch";
    auto pending = std::make_shared<JumpPending>(JumpPending {id, std::move(ref), resolved, {}, {}, std::move(callback)});
    std::uint64_t generation = m_generation;
    if (m_totalCount <= m_store.size()) {
        // The commits not reachable from the target would take a walk of the
        // whole history, seconds on a large one. The history's own count is
        // under way: the commits reachable from the target (few for an old
        // one) will place the page then; until that, it floats.
        spawn(m_loader->totalCommitCount(m_repoPath, resolved),
              [this, generation, pending](std::exception_ptr error, std::expected<std::size_t, std::error_code> result) {
                  onJumpReachable(error, std::move(result), generation, pending);
              });
        spawn(m_loader->loadCommitPage(m_repoPath, std::move(resolved), jumpPageSize),
              [this, generation, pending](std::exception_ptr error, std::expected<ParsedCommitBatch, std::error_code> result) {
                  if (!isCurrent(generation))
                      return; // the callback dies uncalled
                  if (error)
                      result = std::unexpected(makeGitErrorCode(GitError::commandFailed));
                  onFloatingJumpPage(std::move(result), pending);
              });
        return;
    }
    // Once git has counted the history, the commits below the one jumped to
    // give its row: an old commit has few of them.
    spawn(m_loader->rowIndexOf(m_repoPath, m_tip, resolved, m_totalCount),
          [this, generation, pending](std::exception_ptr error, std::expected<std::size_t, std::error_code> result) {
              onJumpRowIndex(error, std::move(result), generation, pending);
          });
    spawn(m_loader->loadCommitPage(m_repoPath, std::move(resolved), jumpPageSize),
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
    if (m_streamComplete)
        return answerNotInHistory(pending->ref, pending->resolved, callback);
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
    page.lanes = GraphLayout::layOutAlone(page.batch); // the rows above the page are unknown
    std::size_t first = page.firstRow;
    std::size_t end = first + page.batch.commits.size();
    m_pages.push_back(std::move(page));
    if (m_view)
        m_view->rebindRows(first, end);
}

// [SECTION] Floating pages: jumps before git has counted the history

void CommitPager::onJumpReachable(std::exception_ptr error, std::expected<std::size_t, std::error_code> result,
                                  std::uint64_t generation, const std::shared_ptr<JumpPending>& pending)
{
    if (!isCurrent(generation) || error || !result)
        return; // the page floats on until the stream reaches its commit
    pending->reachable = *result;
    for (JumpPage& page : m_pages) {
        if (page.floating && page.batch.commits.front().id == pending->id)
            page.reachable = *result;
    }
    moveFloatingPages();
}

void CommitPager::onFloatingJumpPage(std::expected<ParsedCommitBatch, std::error_code> page,
                                     const std::shared_ptr<JumpPending>& pending)
{
    JumpCallback callback = std::exchange(pending->callback, nullptr);
    if (auto row = m_store.find(pending->id))
        return callback(*row); // the stream got there first
    if (m_streamComplete)
        return answerNotInHistory(pending->ref, pending->resolved, callback);
    if (!page || page->commits.empty()) {
        // Nothing to show before the stream reaches the commit: answered then.
        m_pendingJumps.push_back(PendingJump {pending->id, pending->ref, pending->resolved, std::move(callback), {}});
        return;
    }
    installFloatingJumpPage(*pending, std::move(*page));
    std::size_t row = m_pages.back().firstRow;
    // Told where the page moves, and where the stream finally puts the commit.
    m_pendingJumps.push_back(PendingJump {pending->id, pending->ref, pending->resolved, nullptr, row});
    callback(row);
}

std::optional<std::size_t> CommitPager::countedRowOf(const JumpPage& page) const
{
    if (!page.reachable || m_totalCount <= m_store.size() || *page.reachable > m_totalCount)
        return std::nullopt;
    std::size_t row = m_totalCount - *page.reachable;
    if (row < m_store.size())
        return std::nullopt; // a count from before the refs moved: no better than floating
    return row;
}

void CommitPager::installFloatingJumpPage(JumpPending& pending, ParsedCommitBatch batch)
{
    // The newest jump is the one the user looks at: an earlier floating page would only hide behind it.
    dropFloatingPages();
    JumpPage page {m_store.size(), std::move(batch), {}, true, pending.reachable};
    page.lanes = GraphLayout::layOutAlone(page.batch); // the rows above the page are unknown
    if (auto counted = countedRowOf(page)) {
        page.firstRow = *counted;
        page.floating = false;
    }
    std::size_t first = page.firstRow;
    std::size_t end = first + page.batch.commits.size();
    m_pages.push_back(std::move(page));
    if (m_view) {
        m_view->reloadRowCount();
        m_view->rebindRows(first, end);
    }
}

void CommitPager::moveFloatingPages()
{
    struct Move {
        std::size_t from, to;
    };
    std::vector<Move> moves;
    for (auto page = m_pages.begin(); page != m_pages.end();) {
        if (!page->floating) {
            ++page;
            continue;
        }
        std::size_t from = page->firstRow;
        std::size_t count = page->batch.commits.size();
        if (m_store.find(page->batch.commits.front().id)) {
            // Indexed: the landing is told with the other jumps the stream reached.
            page = m_pages.erase(page);
            if (m_view)
                m_view->rebindRows(from, from + count);
            continue;
        }
        std::size_t to = std::max(from, m_store.size());
        if (auto counted = countedRowOf(*page)) {
            to = *counted;
            page->floating = false;
        }
        if (to != from) {
            page->firstRow = to;
            for (PendingJump& jump : m_pendingJumps) {
                if (!jump.callback && jump.shownAt == from && jump.id == page->batch.commits.front().id)
                    jump.shownAt = to;
            }
            moves.push_back({from, to});
            if (m_view) {
                m_view->rebindRows(from, from + count);
                m_view->rebindRows(to, to + count);
            }
        }
        ++page;
    }
    if (moves.empty())
        return;
    if (m_view)
        m_view->reloadRowCount();
    // A handler may do anything, even destroy the pager.
    std::weak_ptr<bool> alive = m_alive;
    for (const Move& move : moves) {
        if (alive.expired() || !m_jumpMovedHandler)
            return;
        m_jumpMovedHandler(move.from, move.to);
    }
}

void CommitPager::dropFloatingPages()
{
    struct Shown {
        PartialSHA1 target;
        std::size_t first, end;
    };
    std::vector<Shown> dropped;
    std::erase_if(m_pages, [&](const JumpPage& page) {
        if (page.floating)
            dropped.push_back({page.batch.commits.front().id, page.firstRow, page.firstRow + page.batch.commits.size()});
        return page.floating;
    });
    if (dropped.empty())
        return;
    std::erase_if(m_pendingJumps, [&](const PendingJump& jump) {
        return !jump.callback && std::ranges::any_of(dropped, [&](const Shown& page) {
            return jump.id == page.target && jump.shownAt == page.first;
        });
    });
    if (!m_view)
        return;
    m_view->reloadRowCount();
    for (const Shown& page : dropped)
        m_view->rebindRows(page.first, page.end);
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
        answerNotInHistory(jump.ref, jump.resolved, jump.callback);
    }
}

} // namespace vantor::desktop
