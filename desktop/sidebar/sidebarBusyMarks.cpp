// Busy marks: while a sidebar operation runs, the items of the refs it touches
// show a turning spinner in place of their icon, until the tree shows the
// repository's new state. Items are found by full ref name on every use, so a
// rebuilt tree never leaves a mark pointing at a destroyed item.

#include "desktop/sidebar/sidebarController.h"

#include "desktop/commands/gitRepoFetchCommand.h"
#include "desktop/commands/gitRepoPullCommand.h"
#include "desktop/commands/gitRepoPushCommand.h"
#include "desktop/kit/activitySpinner.h"
#include "desktop/git/taskRegistry.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"

#include <cstdint>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// The controller's address is the timer's key: it is unique among live controllers and the same at
// start and stop, so one controller cannot stop another's timer.
std::uint64_t tickKey(const SidebarController* controller) { return reinterpret_cast<std::uintptr_t>(controller); }

} // namespace

Image SidebarController::spinnerImage() const { return renderSpinnerImage(m_spinnerPhase, iconSize()); }

// The icon is saved only when the mark meets an item for the first time. On the next tick the item
// already shows the spinner, and saving again would make the spinner its permanent icon. When no
// item is found the pointer is cleared, so a row that appears later has its own icon saved afresh.
void SidebarController::showSpinnerOn(const std::string& fullName, BusyMark& mark, const Image& spinner)
{
    Item* item = itemForRef(fullName);
    if (!item) {
        mark.item = nullptr;
        return;
    }
    if (item != mark.item) {
        mark.item = item;
        mark.savedIcon = item->icon;
    }
    item->setIcon(spinner);
}

// A ref that is already marked keeps its mark, its item and its saved icon, and only the operation
// changes: the newer one now decides when the mark ends.
void SidebarController::setRefBusy(const std::string& fullName, std::uint64_t operationId)
{
    BusyMark& mark = m_busyMarks[fullName];
    mark.operationId = operationId;
    mark.finished = false;
    // One timer turns all marks, so it is started for the first only.
    if (!m_busyTickActive) {
        m_busyTickActive = true;
        if (auto* app = Application::instance())
            app->platform().startAnimationTimer(tickKey(this), [this] { onBusyTick(); });
    }
    if (itemForRef(fullName))
        showSpinnerOn(fullName, mark, spinnerImage());
}

// Only sets a flag. The spinner keeps turning until the mark is pruned, which bridges the time
// between the end of the command and the new tree.
void SidebarController::finishRefBusy(const std::string& fullName)
{
    if (auto found = m_busyMarks.find(fullName); found != m_busyMarks.end())
        found->second.finished = true;
}

// The saved icon belongs to the very item it was taken from. A row rebuilt under the same name
// already has its own icon and is left alone.
void SidebarController::restoreFinishedBusyIcons()
{
    for (const auto& [fullName, mark] : m_busyMarks) {
        if (Item* item = itemForRef(fullName); mark.finished && item && item == mark.item)
            item->setIcon(mark.savedIcon);
    }
}

// Drops the marks without setting icons, so rows that survive a refresh need
// restoreFinishedBusyIcons first.
void SidebarController::pruneFinishedBusyMarks()
{
    std::erase_if(m_busyMarks, [](const auto& entry) { return entry.second.finished; });
    if (m_busyMarks.empty() && m_busyTickActive) {
        m_busyTickActive = false;
        if (auto* app = Application::instance())
            app->platform().stopAnimationTimer(tickKey(this));
    }
}

// Forgets every mark, finished or not, and leaves the icons as they are.
void SidebarController::clearBusyMarks()
{
    m_busyMarks.clear();
    if (m_busyTickActive) {
        m_busyTickActive = false;
        if (auto* app = Application::instance())
            app->platform().stopAnimationTimer(tickKey(this));
    }
}

void SidebarController::onBusyTick()
{
    // Five degrees a tick make a full turn in 72 ticks; 355 + 5 gives 360, which wraps to 0.
    m_spinnerPhase += 5;
    if (m_spinnerPhase >= 360)
        m_spinnerPhase -= 360;
    // Catches operations that ended without calling finishRefBusy, such as a failed one that was
    // to report only success. No refresh follows those, so the icon is put back here. Finished
    // marks stay, as they wait for the refresh.
    std::erase_if(m_busyMarks, [this](auto& entry) {
        const BusyMark& mark = entry.second;
        if (mark.finished || m_taskRegistry->isRunning(mark.operationId))
            return false;
        if (Item* item = itemForRef(entry.first); item && item == mark.item)
            item->setIcon(mark.savedIcon);
        return true;
    });
    // The image is rendered once per tick and shared, so all spinners stand at the same angle.
    if (!m_busyMarks.empty()) {
        const Image spinner = spinnerImage();
        for (auto& [fullName, mark] : m_busyMarks)
            showSpinnerOn(fullName, mark, spinner);
        return;
    }
    if (m_busyTickActive) {
        m_busyTickActive = false;
        if (auto* app = Application::instance())
            app->platform().stopAnimationTimer(tickKey(this));
    }
}

// Local branches without an upstream are left out. With main tracking origin/main and a purely
// local draft, the result is main alone, or main and each branch of each remote when
// withRemoteBranches is set.
std::vector<std::string> SidebarController::trackedRefsForRemoteOperation(bool withRemoteBranches) const
{
    std::vector<std::string> refs;
    for (const BranchInfo& branch : m_snapshot.branches) {
        if (branch.hasUpstream)
            refs.push_back(RefName { RefKind::localBranch, branch.name }.fullName());
    }
    if (withRemoteBranches) {
        for (const RemoteInfo& remote : m_snapshot.remotes) {
            for (const std::string& branch : remote.branches)
                refs.push_back(RefName { RefKind::remoteBranch, remote.name + "/" + branch }.fullName());
        }
    }
    return refs;
}

void SidebarController::startRepoFetch()
{
    runOperation(makeGitRepoFetchCommand(), trackedRefsForRemoteOperation(true), Completion::onSuccess);
}

void SidebarController::startRepoPull()
{
    runOperation(makeGitRepoPullCommand(), trackedRefsForRemoteOperation(true), Completion::onSuccess);
}

// A push marks only the local branches that have an upstream, whereas the fetch and the pull mark
// the remote branches as well.
void SidebarController::startRepoPush()
{
    runOperation(makeGitRepoPushCommand(), trackedRefsForRemoteOperation(false), Completion::onSuccess);
}

} // namespace vantor::desktop
