// The working tree of the changes page: items from folder listings, loaded
// when a folder is first expanded and merged again after every reload,
// decorated from the status index.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "common/isolatedName.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/palette.h"
#include "glimra/gfx/color.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vantor::desktop {

using namespace glimra::ui;
namespace asio = boost::asio;

namespace {

int kindOf(const DirEntry& entry)
{
    return entry.ignored ? TreeEntry::Ignored : entry.isDir ? TreeEntry::Folder : TreeEntry::File;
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
    const std::uint64_t serial = ++m_listingSerial;
    if (parent)
        m_treeEntries[parent].listingSerial = serial;
    else
        m_rootListingSerial = serial;
    std::shared_ptr<GitRepoLoader> loader = m_loader;
    asio::co_spawn(m_executorSource(),
        [loader, repo = m_repoPath, dir, untracked = m_untrackedPaths]() {
            return loader->listDirChildren(repo, dir, untracked);
        },
        asio::bind_executor(m_uiExecutor,
            ifAlive(m_alive, [this, generation = m_buildGeneration, parent, dir, serial](std::exception_ptr error,
                                 std::expected<std::vector<DirEntry>, std::error_code> result) {
                onDirChildrenLoaded(error, std::move(result), generation, parent, dir, serial);
            })));
}

void ChangesPage::relistTree()
{
    if (!m_tree)
        return;
    // A file created, committed, deleted or switched in elsewhere may change a listing without
    // changing the status: every folder the tree shows children of reads them again.
    std::vector<std::pair<std::string, Item*>> folders;
    for (const auto& [item, entry] : m_treeEntries) {
        if (entry.kind == TreeEntry::Folder && (entry.childrenLoaded || entry.loadingChildren))
            folders.emplace_back(entry.path, const_cast<Item*>(item));
    }
    loadDirChildren({}, nullptr);
    for (const auto& [path, item] : folders)
        loadDirChildren(path, item);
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
    std::uint64_t generation, Item* parent, const std::string& dir, std::uint64_t serial)
{
    if (generation != m_buildGeneration || !m_tree)
        return; // a rebuild since: the parent item is gone
    const bool failed = error || !result;
    bool firstListing = false;
    if (parent) {
        // The folder may have gone with a listing of its parent (an item made since may have its
        // address: its path and serial tell), and a later listing of it may be on its way.
        auto found = m_treeEntries.find(parent);
        if (found == m_treeEntries.end() || found->second.kind != TreeEntry::Folder || found->second.path != dir
            || found->second.listingSerial != serial)
            return;
        TreeEntry& folder = found->second;
        folder.loadingChildren = false;
        if (m_loadingFolders.erase(parent))
            updateBusyItems();
        if (failed)
            return; // a folder never listed keeps its placeholder (collapsing and expanding lists it again), a listed one its items
        firstListing = !folder.childrenLoaded;
        folder.childrenLoaded = true;
    } else {
        if (serial != m_rootListingSerial || failed)
            return;
        firstListing = m_tree->roots().empty();
    }
    mergeDirChildren(parent, *result);
    if (firstListing)
        restoreTreeScroll(); // after a rebuild; listed again in place, the tree kept its scroll
    revealPendingPath();
    update();
}

void ChangesPage::mergeDirChildren(Item* parent, const std::vector<DirEntry>& entries)
{
    // The items the listing names again stay as they are (selected, expanded, with their
    // children); new ones come in their places, and those it no longer names go, with the
    // placeholder of a folder listed for the first time.
    const std::vector<std::unique_ptr<Item>>& children = parent ? parent->children : m_tree->roots();
    std::unordered_map<std::string_view, Item*> shown;
    for (const auto& child : children) {
        if (auto found = m_treeEntries.find(child.get()); found != m_treeEntries.end())
            shown.emplace(found->second.path, child.get());
    }
    std::vector<Item*> order;
    order.reserve(entries.size());
    for (const DirEntry& entry : entries) {
        auto match = shown.find(entry.path);
        if (match != shown.end() && m_treeEntries.at(match->second).kind == kindOf(entry))
            order.push_back(match->second);
        else
            order.push_back(addTreeEntry(parent, entry)); // a path that changed kind comes anew
    }
    const std::unordered_set<const Item*> listed(order.begin(), order.end());
    std::vector<Item*> gone;
    for (const auto& child : children) {
        if (!listed.contains(child.get()))
            gone.push_back(child.get());
    }
    if (!gone.empty()) {
        for (const Item* item : gone)
            forgetSubtree(item);
        updateBusyItems();
        m_tree->removeItems(gone); // a selection among them goes too: the diff pane follows
    }
    const bool inOrder = std::ranges::equal(children, order, {}, [](const std::unique_ptr<Item>& child) { return child.get(); });
    if (!inOrder)
        m_tree->reorderChildren(parent, order);
}

void ChangesPage::forgetSubtree(const Item* item)
{
    m_treeEntries.erase(item);
    m_loadingFolders.erase(const_cast<Item*>(item));
    for (const auto& child : item->children)
        forgetSubtree(child.get());
}

ChangesPage::Item* ChangesPage::addTreeEntry(Item* parent, const DirEntry& entry)
{
    const Palette& p = currentPalette();
    Item* item = parent ? parent->addChild(entry.name) : m_tree->addItem(entry.name);
    if (entry.ignored) {
        item->textColor = glimra::gfx::withAlpha(p[11], 110);
        item->selectable = false;
        m_treeEntries[item] = { .path = entry.path, .kind = TreeEntry::Ignored };
        return item;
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
        return item;
    }
    TreeEntry& fileEntry = m_treeEntries[item];
    fileEntry = { .path = entry.path, .kind = TreeEntry::File };
    decorateFileItem(item, fileEntry);
    return item;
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
        std::string counts;
        if (m_countsKnown && info.largeSize)
            counts = "   " + largeFileText(*info.largeSize);
        else if (m_countsKnown)
            counts = "   " + lineCountsText(info.added, info.removed, info.binary);
        if (info.conflicted)
            counts += "  (conflict)";
        // The callers repaint the tree once, not per item. A name cut short keeps its counts beside it.
        item->text = std::string(1, info.status) + "  " + isolatedName(name) + counts;
        item->keptTail = counts.size();
        item->textColor = fileColour(p, info);
        m_tree->setItemCheckable(item, true);
        m_tree->setItemCheckState(item, info.state);
        entry.status = info.status;
        entry.checkState = info.state;
        entry.untracked = false;
        return;
    }
    item->text = name;
    item->keptTail = 0;
    item->textColor = p[11];
    // Untracked as the status has it now, named or in a folder it names: a file listed as
    // untracked once and committed since is a clean file, without a check box.
    const bool untracked = found != m_statusIndex.end() || isInUntrackedFolder(entry.path);
    const int state = found != m_statusIndex.end() ? found->second.state : 0;
    m_tree->setItemCheckable(item, untracked);
    m_tree->setItemCheckState(item, untracked ? state : 0);
    entry.status = 0;
    entry.checkState = untracked ? state : 0;
    entry.untracked = untracked;
}

bool ChangesPage::isInUntrackedFolder(const std::string& path) const
{
    if (m_untrackedFolders.empty())
        return false;
    for (std::size_t slash = path.find('/'); slash != std::string::npos && slash + 1 < path.size();
         slash = path.find('/', slash + 1)) {
        if (m_untrackedFolders.contains(path.substr(0, slash + 1)))
            return true;
    }
    return false;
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

void ChangesPage::restoreTreeScroll()
{
    if (m_tree && m_savedTreeScroll)
        m_tree->setScrollOffset(*m_savedTreeScroll);
}

} // namespace vantor::desktop
