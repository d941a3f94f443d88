// Every call the main window makes into a page or the sidebar, in one place.
// A page that is not built yet leaves its slot in MainWindow::Pages null, and
// the calls into it do nothing; the issue that builds a page fills in its
// calls here, creates it in buildContent and connects it in
// connectPageSignals (or connectSidebarSignals).

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/stashDialog.h"

namespace vantor::desktop {

// [SECTION] History page

void MainWindow::loadHistory(const std::filesystem::path& repository)
{
    if (m_pages.historyPage)
        m_pages.historyPage->setRepository(repository);
}

void MainWindow::refreshHistory()
{
    if (m_pages.historyPage)
        m_pages.historyPage->refreshEssentials();
}

std::string MainWindow::historyCurrentBranch() const
{
    return m_pages.historyPage ? m_pages.historyPage->snapshot().currentBranch : std::string {};
}

int MainWindow::historyConflictCount() const
{
    return m_pages.historyPage ? m_pages.historyPage->snapshot().conflicted : 0;
}

// The sidebar takes the snapshot once it is built (SidebarController::applySnapshot).
void MainWindow::applyHistorySnapshotToSidebar() { }

MainWindow::HistoryNavigation MainWindow::historyNavigation() const
{
    const HistoryPage* page = m_pages.historyPage;
    if (!page)
        return {};
    return { .hasSelectedCommit = page->hasSelectedCommit(), .canGoToChild = page->canGoToChild(),
        .canGoToNext = page->canGoToNext(), .canGoToPrevious = page->canGoToPrevious() };
}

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

std::vector<SearchResult> MainWindow::searchHistory(const std::string& query)
{
    return m_pages.historyPage ? m_pages.historyPage->searchRefs(query) : std::vector<SearchResult> {};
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

void MainWindow::onHistorySnapshotChanged()
{
    applyHistorySnapshotToSidebar();
    if (m_rebasePageActive)
        refreshRebaseState();
    if (m_pages.changesPage && m_pages.changesPage->isVisible() && m_openRepository) {
        const std::string branch = historyCurrentBranch();
        if (!changesShowsRepository(*m_openRepository, branch))
            pointChangesAt(*m_openRepository, branch);
    }
}

void MainWindow::onHistoryCreateBranchRequested(const std::string& commitId)
{
    sidebarStartCreateBranchItem(commitId);
}

// [SECTION] Changes page

void MainWindow::reloadChanges(bool) { }
void MainWindow::setChangesBusy(bool) { }
void MainWindow::pointChangesAt(const std::filesystem::path&, const std::string&) { }
bool MainWindow::changesShowsRepository(const std::filesystem::path&, const std::string&) const { return true; }

// [SECTION] Stashes page and the stash dialog

void MainWindow::reloadStashes() { }
void MainWindow::setStashesBusy(bool) { }
void MainWindow::pointStashesAt(const std::filesystem::path&) { }
bool MainWindow::stashesShowsRepository(const std::filesystem::path&) const { return true; }
std::optional<std::string> MainWindow::askStashMessage()
{
    StashDialog dialog(this);
    if (dialog.exec() != 1)
        return std::nullopt;
    return dialog.message();
}

// [SECTION] Welcome, form and settings pages

void MainWindow::setFormPageBreadcrumbRoot(glimra::ui::Widget*, const std::string&) { }
void MainWindow::setSettingsBreadcrumbRoot(const std::string&) { }
void MainWindow::scrollSettingsToSection(int) { }
std::filesystem::path MainWindow::openPageSelectedPath() const { return {}; }
void MainWindow::refreshMainPage() { }

// [SECTION] Conflict resolution and interactive rebase pages

void MainWindow::pointConflictPageAt(const std::filesystem::path&, const std::string&) { }
void MainWindow::reloadConflictPage() { }
void MainWindow::showRebasePlan(RebasePlan) { }
void MainWindow::showRebaseRunning(RebaseState, int) { }
void MainWindow::showRebaseCompleted() { }

// [SECTION] Sidebar

void MainWindow::sidebarSetRepository(const std::filesystem::path&) { }
void MainWindow::sidebarCloseRepository() { }
void MainWindow::sidebarClearRefTree() { }
void MainWindow::sidebarRebuildRepositorySelector() { }
void MainWindow::sidebarClearSelection() { }
void MainWindow::sidebarRemoveRecentRepository(const std::filesystem::path&) { }
void MainWindow::sidebarSetRebasePageActive(bool) { }
void MainWindow::sidebarFocusRefTree() { }
void MainWindow::sidebarStartRepoOperation(RemoteOperation) { }
void MainWindow::sidebarStartCreateBranchItem(const std::string&) { }

} // namespace vantor::desktop
