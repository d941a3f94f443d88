// The history table's context menu and the preparation of a rebase of the
// commits since a chosen one.

#include "desktop/historyPage/historyPage.h"

#include "common/isolatedName.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/kit/loadFailure.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/shortcut.h"
#include "glimra/ui/window.h"

namespace vantor::desktop {

// Builds the context menu of a history row and turns a chosen commit into a rebase plan. Menu
// items act on the id or row read when the menu opened, not on a later selection. The rebase item
// and rebaseFromSelectedCommit both end in rebaseSince, which has the loader list the steps on a
// worker; onRebaseStepsLoaded then takes the answer on the UI thread and emits a plan or a
// failure. Callbacks hold m_aliveFlag weakly, so one that outlives the page does nothing.
void HistoryPage::onHistoryTableContextMenu(std::size_t row, glimra::ui::Point point)
{
    if (!m_commitPager)
        return;
    const auto id = m_commitPager->commitIdAt(row);
    if (!id)
        return;
    auto menu = std::make_unique<glimra::ui::Menu>();
    const std::size_t selected = m_historyTable ? m_historyTable->selection().size() : 0;
    // No selection counts as single too; from two rows on, creating a branch and rebasing are
    // disabled, while the parent and child items still act on the clicked row.
    const bool single = selected < 2;
    const std::weak_ptr<bool> alive = m_aliveFlag;

    const auto addItem = [&](const std::string& text, const char* command, bool enabled, std::function<void()> action) {
        glimra::ui::MenuItem* item = menu->addAction(text, nullptr);
        if (m_shortcutFor) {
            if (const glimra::ui::Shortcut shortcut = m_shortcutFor(command); shortcut.isSet())
                item->setShortcut(shortcut);
        }
        item->setEnabled(enabled);
        if (enabled) {
            item->triggered.connect([alive, action = std::move(action)] {
                if (alive.lock())
                    action();
            });
        }
    };

    addItem("Create branch", "ref.createBranch", single, [this, id = *id] { createBranchRequested.emit(id); });
    // In git's syntax ~1 is the first parent, so on a merge this follows the first of its parents.
    addItem("Go to Parent", "navigate.goToParent", true, [this, id = *id] { jumpToCommit(id + "~1"); });
    const auto child = m_commitPager->childRowOf(*id);
    // Dereferencing child is sound because addItem connects the action only when the item is
    // enabled, here when a child row was found.
    addItem("Go to Child", "navigate.goToChild", child.has_value(), [this, child] {
        selectAndCentre(*child);
        loadDetailForRow(*child);
    });
    addItem("Rebase commits since here onto " + isolatedName(m_snapshot.currentBranch) + "\xE2\x80\xA6",
        "repository.interactiveRebase", single, [this, row] { rebaseSince(row); });

    if (m_contextMenuPopup && m_contextMenuPopup->isOpen())
        m_contextMenuPopup->close();
    // The old popup holds a plain pointer to the old menu, so it must go before m_contextMenu is
    // replaced.
    m_contextMenuPopup.reset();
    m_contextMenu = std::move(menu);
    m_contextMenuPopup = std::make_unique<glimra::ui::MenuPopup>(this, m_contextMenu.get(), nullptr);
    m_contextMenuPopup->popupAt(point);
    if (window())
        window()->openPopup(m_contextMenuPopup.get());
}

void HistoryPage::rebaseFromSelectedCommit()
{
    if (!m_historyTable)
        return;
    if (const auto row = m_historyTable->currentRow())
        rebaseSince(*row);
}

void HistoryPage::rebaseSince(std::size_t row)
{
    if (!m_commitPager || !m_loader || m_snapshot.repoPath.empty())
        return;
    const auto id = m_commitPager->commitIdAt(row);
    if (!id)
        return;
    // The base is the chosen commit's first parent, which puts the chosen commit itself among the
    // steps.
    std::string base = *id + "^";
    spawnLoad(workerExecutor(), m_uiExecutor, m_loader,
        m_loader->loadInteractiveRebaseSteps(std::filesystem::path(m_snapshot.repoPath), base), nullptr,
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), base](std::exception_ptr error,
            Loaded<std::vector<CommitRow>> result) {
            if (alive.lock())
                onRebaseStepsLoaded(error, std::move(result), base);
        });
}

void HistoryPage::onRebaseStepsLoaded(std::exception_ptr error, Loaded<std::vector<CommitRow>> result, std::string base)
{
    // The failure check comes first because result is dereferenced below.
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        rebasePlanFailed.emit(failure);
        return;
    }
    // With no commits to replay, neither signal is emitted.
    if (result->empty())
        return;
    RebasePlan plan;
    plan.onto = std::move(base);
    for (CommitRow& commit : *result) {
        RebasePlanStep step;
        step.commitId.assign(commit.id.data(), commit.id.size());
        step.subject = std::move(commit.subject);
        step.action = RebaseAction::pick;
        // Taken before the push, so the steps are numbered 0, 1, 2 in the order loaded.
        step.initialIndex = plan.steps.size();
        plan.steps.push_back(std::move(step));
    }
    rebaseRequested.emit(std::move(plan));
}

} // namespace vantor::desktop
