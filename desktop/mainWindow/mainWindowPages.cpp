// Every call the main window makes into a page or the sidebar, in one place.
// A page that is not built yet leaves its slot in MainWindow::Pages null, and
// the calls into it do nothing; the issue that builds a page fills in its
// calls here, creates it in buildContent and connects it in
// connectPageSignals (or connectSidebarSignals).

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/kit/page.h"
#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/kit/stashDialog.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/mainPage.h"
#include "desktop/startPages/openRepositoryPage.h"

namespace vantor::desktop {

// [SECTION] History page

void MainWindow::loadHistory(const std::filesystem::path&) { }
void MainWindow::refreshHistory() { }
std::string MainWindow::historyCurrentBranch() const { return {}; }
int MainWindow::historyConflictCount() const { return 0; }
void MainWindow::applyHistorySnapshotToSidebar() { }
MainWindow::HistoryNavigation MainWindow::historyNavigation() const { return {}; }
void MainWindow::connectHistorySelection() { }
void MainWindow::runOnHistoryPage(HistoryAction) { }
std::vector<SearchResult> MainWindow::searchHistory(const std::string&) { return {}; }
void MainWindow::jumpHistoryToCommit(const std::string&) { }
void MainWindow::scrollHistoryToRef(const std::string&) { }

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

void MainWindow::setFormPageBreadcrumbRoot(glimra::ui::Widget* page, const std::string& root)
{
    // The open, clone and new-repository pages are Pages; the settings page sets its own.
    if (page && page != m_pages.settingsPage)
        static_cast<Page*>(page)->setBreadcrumbRoot(root);
}
void MainWindow::setSettingsBreadcrumbRoot(const std::string&) { }
void MainWindow::scrollSettingsToSection(int) { }
std::filesystem::path MainWindow::openPageSelectedPath() const
{
    if (!m_pages.openRepositoryPage)
        return {};
    return static_cast<OpenRepositoryPage*>(m_pages.openRepositoryPage)->selectedPath();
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
    page->breadcrumbRoot = breadcrumbRoot;
    page->setRepository(repository);
}

void MainWindow::reloadConflictPage()
{
    if (auto* page = static_cast<ConflictResolutionPage*>(m_pages.conflictResolutionPage))
        page->reload();
}
void MainWindow::showRebasePlan(RebasePlan) { }
void MainWindow::showRebaseRunning(RebaseState, int) { }
void MainWindow::showRebaseCompleted() { }

// [SECTION] Sidebar

void MainWindow::sidebarSetRepository(const std::filesystem::path& repository)
{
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
    if (glimra::ui::TreeView* tree = m_sidebarController->treeView())
        tree->setFocus(true);
}
void MainWindow::sidebarStartRepoOperation(RemoteOperation operation)
{
    switch (operation) {
    case RemoteOperation::fetch:
        return m_sidebarController->startRepoFetch();
    case RemoteOperation::pull:
        return m_sidebarController->startRepoPull();
    case RemoteOperation::push:
        return m_sidebarController->startRepoPush();
    }
}

} // namespace vantor::desktop
