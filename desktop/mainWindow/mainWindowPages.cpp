// Every call the main window makes into a page or the sidebar, in one place.
// A page that is not built yet leaves its slot in MainWindow::Pages null, and
// the calls into it do nothing; the issue that builds a page fills in its
// calls here, creates it in buildContent and connects it in
// connectPageSignals (or connectSidebarSignals).

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/kit/page.h"
#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/changes/changesPage.h"
#include "desktop/kit/stashDialog.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/mainPage.h"
#include "desktop/startPages/openRepositoryPage.h"
#include "desktop/rebase/interactiveRebasePage.h"
#include "desktop/stashes/stashesPage.h"
#include "desktop/settings/settingsPage.h"

namespace vantor::desktop {

// [SECTION] History page

void MainWindow::loadHistory(const std::filesystem::path& repository)
{
    // With no history page the repository is dropped, not remembered, so a page built later has to
    // be given it again.
    if (m_pages.historyPage)
        m_pages.historyPage->setRepository(repository);
}

void MainWindow::refreshHistory()
{
    if (m_pages.historyPage)
        m_pages.historyPage->refreshEssentials();
}

bool MainWindow::historyLoadFailed() const
{
    // A missing page counts as no failure: the test for the page comes first, so hasLoadFailed is
    // not reached on null.
    return m_pages.historyPage && m_pages.historyPage->hasLoadFailed();
}

std::optional<std::string> MainWindow::historyCurrentBranch() const
{
    // A snapshot still loading, or one of another repository, names no branch of this one.
    if (!m_pages.historyPage || !m_openRepository || m_pages.historyPage->snapshot().repoPath != m_openRepository->string())
        return std::nullopt;
    // Past the guard the snapshot's repoPath equals the open repository's string, so this branch
    // belongs to the repository that is open now.
    return m_pages.historyPage->snapshot().currentBranch;
}

int MainWindow::historyConflictCount() const
{
    // Zero stands both for no conflicts and for no page. Unlike historyCurrentBranch, this does
    // not compare the snapshot's repository with the open one, so the count is that of whichever
    // snapshot the page holds.
    return m_pages.historyPage ? m_pages.historyPage->snapshot().conflicted : 0;
}

// The sidebar takes the snapshot once it is built (SidebarController::applySnapshot).
void MainWindow::applyHistorySnapshotToSidebar()
{
    // The sidebar's refs, banners and counts come from the history page's
    // snapshot, and only from one read from the open repository: the sidebar
    // acts on what it shows, in the repository it was told.
    if (!m_pages.historyPage || !m_sidebarController || !m_openRepository)
        return;
    // A reference into the page, not a copy, so it is used only inside this call.
    const RepoSnapshot& snapshot = m_pages.historyPage->snapshot();
    // Both tests are needed: a snapshot that has not finished loading has nothing to show yet, and
    // one read from another repository would put foreign refs in the sidebar. When either fails,
    // the sidebar keeps what it already shows.
    if (snapshot.loaded && std::filesystem::path(snapshot.repoPath) == *m_openRepository)
        m_sidebarController->applySnapshot(snapshot);
}

MainWindow::HistoryNavigation MainWindow::historyNavigation() const
{
    const HistoryPage* page = m_pages.historyPage;
    // With no page, the result keeps the defaults of HistoryNavigation.
    if (!page)
        return {};
    return { .hasSelectedCommit = page->hasSelectedCommit(), .canGoToChild = page->canGoToChild(),
        .canGoToNext = page->canGoToNext(), .canGoToPrevious = page->canGoToPrevious() };
}

// The connection is kept in a single member, so calling this again replaces the stored connection
// instead of adding to a list. The page must exist before the call, or nothing is connected.
void MainWindow::connectHistorySelection()
{
    if (m_pages.historyPage)
        m_historySelectionConnection = m_pages.historyPage->selectionChanged.connect([this] { updateNavigateItems(); });
}

void MainWindow::runOnHistoryPage(HistoryAction action)
{
    HistoryPage* page = m_pages.historyPage;
    if (!page)
        return;
    // The switch has no default, so a value added to HistoryAction does nothing until it gets a
    // case here.
    switch (action) {
    case HistoryAction::goToHead:
        page->goToHead();
        break;
    case HistoryAction::goToParent:
        page->goToParent();
        break;
    case HistoryAction::goToChild:
        page->goToChild();
        break;
    case HistoryAction::previousCommit:
        page->previousCommit();
        break;
    case HistoryAction::nextCommit:
        page->nextCommit();
        break;
    case HistoryAction::toggleDetailsPanel:
        page->toggleDetailsPanel();
        break;
    case HistoryAction::rebaseFromSelectedCommit:
        page->rebaseFromSelectedCommit();
        break;
    }
}

// The answer comes through done, which is handed on to the page. With no page done is never
// called, so a caller must not wait for it.
void MainWindow::searchHistory(const std::string& query, std::function<void(std::vector<SearchResult>)> done)
{
    if (m_pages.historyPage)
        m_pages.historyPage->searchRefs(query, std::move(done));
}

void MainWindow::jumpHistoryToCommit(const std::string& commitId)
{
    if (m_pages.historyPage)
        m_pages.historyPage->jumpToCommit(commitId);
}

void MainWindow::scrollHistoryToRef(const std::string& ref)
{
    if (m_pages.historyPage)
        m_pages.historyPage->scrollToRef(ref);
}

// Passes a new snapshot on to whatever depends on it: the sidebar first, then the rebase state
// while the rebase page is active, and last the changes page if the user can see it.
void MainWindow::onHistorySnapshotChanged()
{
    applyHistorySnapshotToSidebar();
    if (m_rebasePageActive)
        refreshRebaseState();
    // A hidden changes page is left alone here. A visible one is pointed at the open repository
    // again so that it gets the branch of the new snapshot; that branch is nullopt if the snapshot
    // turns out to be of another repository.
    if (m_pages.changesPage && m_pages.changesPage->isVisible() && m_openRepository)
        pointChangesAt(*m_openRepository, historyCurrentBranch());
}

void MainWindow::onHistoryCreateBranchRequested(const std::string& commitId)
{
    // The commit becomes the start point of the new branch, and the name is entered through the
    // sidebar's create-branch item.
    sidebarStartCreateBranchItem(commitId);
}

// [SECTION] Changes page

namespace {
// The cast is unchecked, so the changesPage slot may hold nothing but a ChangesPage or null. Null
// stays null through the cast, which is what the callers below test for.
ChangesPage* changesPageOf(const MainWindow::Pages& pages) { return static_cast<ChangesPage*>(pages.changesPage); }
}

// Refreshes the page, or points it at the open repository when it still shows another one. With
// clearBusy set the second case is skipped, and the refresh runs on the repository the page
// already has, because the busy state to clear belongs to that page.
void MainWindow::reloadChanges(bool clearBusy)
{
    ChangesPage* page = changesPageOf(m_pages);
    if (!page)
        return;
    // Shown before any tab switch pointed it at the open repository (it was the first tab).
    if (!clearBusy && m_openRepository && page->repoPath() != *m_openRepository) {
        // Setting the repository takes the place of the refresh, hence the return: only one of the
        // two runs per call.
        page->setRepository(*m_openRepository, historyCurrentBranch());
        return;
    }
    page->refresh(clearBusy);
}

void MainWindow::setChangesBusy(bool busy)
{
    if (ChangesPage* page = changesPageOf(m_pages))
        page->setBusy(busy);
}

void MainWindow::pointChangesAt(const std::filesystem::path& repository, const std::optional<std::string>& branch)
{
    if (ChangesPage* page = changesPageOf(m_pages))
        page->setRepository(repository, branch);
}

void MainWindow::forgetCommitDraft(const std::filesystem::path& repository, const std::string& message)
{
    if (ChangesPage* page = changesPageOf(m_pages))
        page->forgetCommitDraft(repository, message);
}

bool MainWindow::changesShowsRepository(const std::filesystem::path& repository) const
{
    const ChangesPage* page = changesPageOf(m_pages);
    // No page counts as a match, so a missing page is never reported as showing the wrong
    // repository.
    return !page || page->repoPath() == repository;
}

void MainWindow::closeChangesRepository()
{
    if (ChangesPage* page = changesPageOf(m_pages))
        page->closeRepository();
}

// [SECTION] Stashes page and the stash dialog

void MainWindow::reloadStashes()
{
    if (auto* page = static_cast<StashesPage*>(m_pages.stashesPage))
        page->reload();
}
void MainWindow::setStashesBusy(bool busy)
{
    if (auto* page = static_cast<StashesPage*>(m_pages.stashesPage))
        page->setBusy(busy);
}
void MainWindow::pointStashesAt(const std::filesystem::path& repository)
{
    if (auto* page = static_cast<StashesPage*>(m_pages.stashesPage))
        page->setRepository(repository);
}
bool MainWindow::stashesShowsRepository(const std::filesystem::path& repository) const
{
    const auto* page = static_cast<const StashesPage*>(m_pages.stashesPage);
    // The same rule as changesShowsRepository: true without a page, otherwise an exact comparison
    // of paths. Two spellings of one folder, such as a/b and a/./b, compare as different.
    return !page || page->repository() == repository;
}
void MainWindow::closeStashesRepository()
{
    if (auto* page = static_cast<StashesPage*>(m_pages.stashesPage))
        page->closeRepository();
}
std::optional<std::string> MainWindow::askStashMessage()
{
    StashDialog dialog(this);
    // Only a result of 1 counts as accepted; any other gives nullopt, which the caller must keep
    // apart from a message. The message is read after exec returns, while the dialog on the stack
    // still exists.
    if (dialog.exec() != 1)
        return std::nullopt;
    return dialog.message();
}

// [SECTION] Welcome, form and settings pages

void MainWindow::setFormPageBreadcrumbRoot(glimra::ui::Widget* page, const std::string& root)
{
    // The open, clone and new-repository pages are Pages; the settings page sets its own.
    if (page && page != m_pages.settingsPage)
        static_cast<Page*>(page)->setBreadcrumbRoot(root);
}
void MainWindow::setSettingsBreadcrumbRoot(const std::string& root)
{
    if (m_pages.settingsPage)
        static_cast<SettingsPage*>(m_pages.settingsPage)->setBreadcrumbRoot(root);
}
void MainWindow::scrollSettingsToSection(int section)
{
    if (m_pages.settingsPage)
        static_cast<SettingsPage*>(m_pages.settingsPage)->scrollToSection(section);
}
std::filesystem::path MainWindow::openPageSelectedPath() const
{
    // An empty path is the answer when there is no page, so callers have to handle it.
    if (!m_pages.openRepositoryPage)
        return {};
    return static_cast<OpenRepositoryPage*>(m_pages.openRepositoryPage)->selectedPath();
}
void MainWindow::setOpenPageWaiting(bool waiting)
{
    if (m_pages.openRepositoryPage)
        static_cast<OpenRepositoryPage*>(m_pages.openRepositoryPage)->setOpenPending(waiting);
}
void MainWindow::focusOpenPagePath()
{
    auto* page = static_cast<OpenRepositoryPage*>(m_pages.openRepositoryPage);
    // Focus moves only if the page is visible; otherwise a call made while another page shows
    // would send the user's typing to a hidden field.
    if (page && page->isVisible() && page->pathField())
        page->pathField()->setFocus(true);
}
void MainWindow::refreshMainPage()
{
    if (m_pages.mainPage)
        static_cast<MainPage*>(m_pages.mainPage)->refresh();
}

// [SECTION] Conflict resolution and interactive rebase pages

void MainWindow::pointConflictPageAt(const std::filesystem::path& repository, const std::string& breadcrumbRoot)
{
    auto* page = static_cast<ConflictResolutionPage*>(m_pages.conflictResolutionPage);
    if (!page)
        return;
    // The root is a plain field, so assigning it triggers nothing by itself. It is set before
    // setRepository so that whatever that call builds already sees the new root.
    page->breadcrumbRoot = breadcrumbRoot;
    page->setRepository(repository);
}

void MainWindow::reloadConflictPage()
{
    if (auto* page = static_cast<ConflictResolutionPage*>(m_pages.conflictResolutionPage))
        page->reload();
}
// The plan is taken by value and moved into the page. With no page it is simply dropped.
void MainWindow::showRebasePlan(RebasePlan plan)
{
    if (auto* page = static_cast<InteractiveRebasePage*>(m_pages.interactiveRebasePage))
        page->setCommits(std::move(plan));
}
// The state is moved like the plan above, while the conflict count is passed beside it as a
// separate number.
void MainWindow::showRebaseRunning(RebaseState state, int conflictCount)
{
    if (auto* page = static_cast<InteractiveRebasePage*>(m_pages.interactiveRebasePage))
        page->showRunning(std::move(state), conflictCount);
}
void MainWindow::showRebaseCompleted()
{
    if (auto* page = static_cast<InteractiveRebasePage*>(m_pages.interactiveRebasePage))
        page->showCompleted();
}

// [SECTION] Sidebar

void MainWindow::sidebarSetRepository(const std::filesystem::path& repository)
{
    // The sidebar calls in this section use m_sidebarController without a null test, unlike the
    // calls into pages, so the sidebar must be built before any of them runs.
    m_sidebarController->setRepository(repository);
}
void MainWindow::sidebarCloseRepository() { m_sidebarController->closeRepository(); }
void MainWindow::sidebarClearRefTree() { m_sidebarController->clearRefTree(); }
void MainWindow::sidebarRebuildRepositorySelector() { m_sidebarController->rebuildRepositorySelector(); }
void MainWindow::sidebarClearSelection() { m_sidebarController->clearSelection(); }
void MainWindow::sidebarRemoveRecentRepository(const std::filesystem::path& repository)
{
    m_sidebarController->removeRecentRepository(repository);
}
void MainWindow::sidebarSetRebasePageActive(bool active) { m_sidebarController->setRebasePageActive(active); }
void MainWindow::sidebarFocusRefTree()
{
    // The controller may have no tree view to give, in which case the focus stays where it is.
    if (glimra::ui::TreeView* tree = m_sidebarController->treeView())
        tree->setFocus(true);
}
void MainWindow::sidebarStartRepoOperation(RemoteOperation operation)
{
    // Each case returns the void call directly, so no break is needed. As in runOnHistoryPage, a
    // new RemoteOperation does nothing until it has a case.
    switch (operation) {
    case RemoteOperation::fetch:
        return m_sidebarController->startRepoFetch();
    case RemoteOperation::pull:
        return m_sidebarController->startRepoPull();
    case RemoteOperation::push:
        return m_sidebarController->startRepoPush();
    }
}
void MainWindow::sidebarStartCreateBranchItem(const std::string& startPoint)
{
    m_sidebarController->startCreateBranchItem(startPoint);
}

} // namespace vantor::desktop
