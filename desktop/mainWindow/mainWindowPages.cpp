// Every call the main window makes into a page or the sidebar, in one place.
// A page that is not built yet leaves its slot in MainWindow::Pages null, and
// the calls into it do nothing; the issue that builds a page fills in its
// calls here, creates it in buildContent and connects it in
// connectPageSignals (or connectSidebarSignals).

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/kit/stashDialog.h"
#include "desktop/settings/settingsPage.h"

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

void MainWindow::setFormPageBreadcrumbRoot(glimra::ui::Widget*, const std::string&) { }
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

} // namespace vantor::desktop
