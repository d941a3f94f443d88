// The open repository and the recent-repositories list behind the header's
// selector. The sidebar is the list's only writer.

#include "desktop/sidebar/sidebarController.h"

#include "foundation/settingsStore.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/sidebar/recentRepositories.h"
#include "glimra/ui/select.h"

namespace vantor::desktop {

namespace {

const std::string recentListName = "The list of recent repositories";

} // namespace

void SidebarController::setRepository(std::filesystem::path path)
{
    // The tree and the snapshot behind it name the previous repository's
    // refs: nothing may act on them here. The new repository's snapshot fills
    // the tree again.
    if (m_currentRepository != path) {
        clearRefTree();
        warmRefTreeIcons();
    }
    m_currentRepository = std::move(path);
    recordRecentRepository(*m_currentRepository);
    rebuildRepositorySelector();
}

void SidebarController::closeRepository()
{
    m_currentRepository.reset();
    rebuildRepositorySelector();
}

void SidebarController::recordRecentRepository(const std::filesystem::path& path)
{
    if (!m_settingsStore)
        return;
    vantor::RecentRepository row = recentRepositoryRow(path, formatLastOpened());
    if (saveSettings(m_window, m_assetsDir, recentListName,
                     [&] { m_settingsStore->recordRecentRepository(row, maxRecentRepositories); }))
        m_recentRows = withRecentRow(std::move(m_recentRows), std::move(row));
}

void SidebarController::removeRecentRepository(const std::filesystem::path& path)
{
    if (!m_settingsStore)
        return;
    // A row's path as recorded, compared as written: the folder may be on a share that does not answer.
    const std::string key = recordedPathKey(path);
    if (saveSettings(m_window, m_assetsDir, recentListName, [&] { m_settingsStore->forgetRecentRepository(key); }))
        m_recentRows = withoutRecentKey(std::move(m_recentRows), key);
    rebuildRepositorySelector();
}

void SidebarController::rebuildRepositorySelector()
{
    if (!m_repositorySelect || !m_settingsStore)
        return;
    const auto read = readSettings(recentListName, [this] { return m_settingsStore->recentRepositories(); });
    if (read)
        m_recentRows = *read;
    else if (m_window)
        showSettingsNotRead(*m_window, m_assetsDir, recentListName, read.error());
    // Unread (another program holds the database), the list is the one read
    // last with this window's own changes since: the repository just opened
    // is listed first and selected, not left out until the database answers.
    const std::vector<vantor::RecentRepository>& rows = m_recentRows;
    m_updatingSelector = true;
    m_repositoryEntries.clear();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->local_path.empty())
            continue;
        m_repositoryEntries.push_back({ std::filesystem::path(row->local_path), recentRepositoryLabel(*row) });
    }
    m_repositorySelect->clearItems();
    for (const RepositoryEntry& entry : m_repositoryEntries)
        m_repositorySelect->addItem(entry.text);
    m_repositorySelect->setSelectedIndex(std::nullopt);
    if (m_currentRepository) {
        // Both are keys already: the working tree's top as its search found it, and the rows as recorded.
        const std::string key = recordedPathKey(*m_currentRepository);
        for (std::size_t i = 0; i < m_repositoryEntries.size(); ++i) {
            if (recordedPathKey(m_repositoryEntries[i].path) == key) {
                m_repositorySelect->setSelectedIndex(i);
                break;
            }
        }
    }
    m_updatingSelector = false;
}

void SidebarController::onRepositoryChoice(std::optional<std::size_t> index)
{
    if (!index || m_updatingSelector || *index >= m_repositoryEntries.size())
        return;
    m_repositoryChosen.emit(m_repositoryEntries[*index].path);
}

void SidebarController::clearSelection()
{
    if (m_treeView)
        m_treeView->selectItem(nullptr);
}

} // namespace vantor::desktop
