// The working tree of the changes page: items from folder listings, loaded
// when a folder is first expanded, decorated from the status index, and the
// two passes that follow a reload.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/kit/palette.h"
#include "glimra/gfx/color.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include <string_view>
#include <unordered_set>

namespace vantor::desktop {

using namespace glimra::ui;
namespace asio = boost::asio;

namespace {

/** Those of `paths` (relative to `repo`) at which nothing exists any more, not even a broken link. */
asio::awaitable<std::vector<std::string>> findVanishedFiles(std::filesystem::path repo, std::vector<std::string> paths)
{
    std::vector<std::string> vanished;
    for (std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::symlink_status(repo / path, error).type() == std::filesystem::file_type::not_found)
            vanished.push_back(std::move(path));
    }
    co_return vanished;
}

std::uint32_t fileColour(const Palette& p, const FileStatusInfo& info)
{
    if (info.conflicted)
        return p[17];
    return statusLetterColour(p, info.status);
}

} // namespace

void ChangesPage::loadDirChildren(const std::string& dir, Item* parent)
{
    if (!m_loader || m_repoPath.empty())
        return;
    std::shared_ptr<GitRepoLoader> loader = m_loader;
    asio::co_spawn(m_executorSource(),
        [loader, repo = m_repoPath, dir, untracked = m_untrackedPaths]() {
            return loader->listDirChildren(repo, dir, untracked);
        },
        asio::bind_executor(m_uiExecutor,
            ifAlive(m_alive, [this, generation = m_buildGeneration, parent](std::exception_ptr error,
                                 std::expected<std::vector<DirEntry>, std::error_code> result) {
                onDirChildrenLoaded(error, std::move(result), generation, parent);
            })));
}

void ChangesPage::onTreeItemExpanded(Item* item)
{
    auto found = m_treeEntries.find(item);
    if (found == m_treeEntries.end() || found->second.kind != TreeEntry::Folder || found->second.childrenLoaded
        || found->second.loadingChildren)
        return;
    found->second.loadingChildren = true;
    m_loadingFolders.insert(item);
    updateBusyItems();
    loadDirChildren(found->second.path, item);
}

void ChangesPage::onDirChildrenLoaded(std::exception_ptr error, std::expected<std::vector<DirEntry>, std::error_code> result,
    std::uint64_t generation, Item* parent)
{
    if (generation != m_buildGeneration || !m_tree)
        return; // a rebuild since: the parent item is gone
    const bool failed = error || !result;
    if (parent) {
        m_loadingFolders.erase(parent);
        updateBusyItems();
        auto found = m_treeEntries.find(parent);
        if (found == m_treeEntries.end())
            return;
        found->second.loadingChildren = false;
        if (failed)
            return; // the placeholder stays; collapsing and expanding lists it again
        found->second.childrenLoaded = true;
        std::vector<Item*> placeholders;
        for (const auto& child : parent->children)
            placeholders.push_back(child.get());
        m_tree->removeItems(placeholders);
    } else if (failed) {
        return;
    }
    for (const DirEntry& entry : *result)
        addTreeEntry(parent, entry);
    restoreTreeScroll();
    revealPendingPath();
    update();
}

void ChangesPage::addTreeEntry(Item* parent, const DirEntry& entry)
{
    const Palette& p = currentPalette();
    Item* item = parent ? parent->addChild(entry.name) : m_tree->addItem(entry.name);
    if (entry.ignored) {
        item->textColor = glimra::gfx::withAlpha(p[11], 110);
        item->selectable = false;
        m_treeEntries[item] = { .path = entry.path, .kind = TreeEntry::Ignored };
        return;
    }
    if (entry.isDir) {
        item->textColor = p[12];
        const std::optional<int> state = folderCheckState(entry.path);
        m_tree->setItemCheckable(item, state.has_value());
        m_tree->setItemCheckState(item, state.value_or(0));
        addFolderPlaceholder(item, entry.path);
        m_treeEntries[item].checkState = state.value_or(0);
        if (m_expandedFolders.contains(entry.path))
            item->setExpanded(true); // emits itemExpanded, which starts its listing
        return;
    }
    TreeEntry& fileEntry = m_treeEntries[item];
    fileEntry = { .path = entry.path, .kind = TreeEntry::File, .untracked = entry.untracked };
    decorateFileItem(item, fileEntry);
}

void ChangesPage::addFolderPlaceholder(Item* folder, const std::string& path)
{
    m_treeEntries.try_emplace(folder, TreeEntry { .path = path, .kind = TreeEntry::Folder });
    Item* placeholder = folder->addChild("\u2026");
    placeholder->textColor = currentPalette()[13];
    placeholder->selectable = false;
    folder->expanded = false; // without itemCollapsed: nothing listens for it yet
    m_tree->invalidateRows();
}

void ChangesPage::decorateFileItem(Item* item, TreeEntry& entry)
{
    const Palette& p = currentPalette();
    const std::size_t slash = entry.path.rfind('/');
    const std::string name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
    auto found = m_statusIndex.find(entry.path);
    if (found != m_statusIndex.end() && !found->second.untracked) {
        const FileStatusInfo& info = found->second;
        std::string text = std::string(1, info.status) + "  " + name;
        if (m_countsKnown)
            text += "   +" + std::to_string(info.added) + " \u2212" + std::to_string(info.removed);
        if (info.conflicted)
            text += "  (conflict)";
        item->text = std::move(text); // the callers repaint the tree once, not per item
        item->textColor = fileColour(p, info);
        m_tree->setItemCheckable(item, true);
        m_tree->setItemCheckState(item, info.state);
        entry.status = info.status;
        entry.checkState = info.state;
        return;
    }
    item->text = name;
    item->textColor = p[11];
    const bool untracked = found != m_statusIndex.end() || entry.untracked;
    const int state = found != m_statusIndex.end() ? found->second.state : 0;
    m_tree->setItemCheckable(item, untracked);
    m_tree->setItemCheckState(item, untracked ? state : 0);
    entry.status = 0;
    entry.checkState = untracked ? state : 0;
}

std::optional<int> ChangesPage::folderCheckState(const std::string& folder) const
{
    auto found = m_folderStates.find(folder);
    if (found == m_folderStates.end())
        return std::nullopt;
    return found->second.allUnstaged ? 0 : found->second.allStaged ? 2 : 1;
}

void ChangesPage::refreshTreeDecorations()
{
    if (!m_tree)
        return;
    for (auto& [item, entry] : m_treeEntries) {
        Item* plain = const_cast<Item*>(item);
        if (entry.kind == TreeEntry::File) {
            decorateFileItem(plain, entry);
        } else if (entry.kind == TreeEntry::Folder) {
            const std::optional<int> state = folderCheckState(entry.path);
            m_tree->setItemCheckable(plain, state.has_value());
            m_tree->setItemCheckState(plain, state.value_or(0));
            entry.checkState = state.value_or(0);
        }
    }
    m_tree->update();
}

void ChangesPage::pruneVanishedFiles()
{
    if (!m_tree)
        return;
    // Only a file git no longer reports can be gone. Whether it is takes a look at the disk for
    // each of them, thousands in an expanded folder: a worker's job, not the UI thread's.
    std::vector<std::string> unreported;
    for (const auto& [item, entry] : m_treeEntries) {
        if (entry.kind == TreeEntry::File && !isChanged(entry.path))
            unreported.push_back(entry.path);
    }
    if (unreported.empty())
        return;
    asio::co_spawn(m_executorSource(), findVanishedFiles(m_repoPath, std::move(unreported)),
        asio::bind_executor(m_uiExecutor,
            ifAlive(m_alive, [this, generation = m_buildGeneration](std::exception_ptr error,
                                 std::vector<std::string> vanished) {
                if (!error)
                    removeVanishedFiles(generation, vanished);
            })));
}

void ChangesPage::removeVanishedFiles(std::uint64_t generation, const std::vector<std::string>& vanished)
{
    if (generation != m_buildGeneration || !m_tree)
        return; // a rebuild since: the items are gone
    const std::unordered_set<std::string_view> gone(vanished.begin(), vanished.end());
    std::vector<Item*> items;
    for (const auto& [item, entry] : m_treeEntries) {
        // A path git reports again (created anew meanwhile) stays.
        if (entry.kind == TreeEntry::File && gone.contains(entry.path) && !isChanged(entry.path))
            items.push_back(const_cast<Item*>(item));
    }
    for (Item* item : items)
        m_treeEntries.erase(item);
    m_tree->removeItems(items);
}

void ChangesPage::restoreTreeScroll()
{
    if (m_tree && m_savedTreeScroll)
        m_tree->setScrollOffset(*m_savedTreeScroll);
}

} // namespace vantor::desktop
