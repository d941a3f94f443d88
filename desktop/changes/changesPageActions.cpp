// File actions of the changes page: which paths each action takes from the
// lists and the tree, their context menus, keys and check boxes. The page
// only emits requests; the main window runs git and reloads the page.

#include "desktop/changes/changesPage.h"

#include "desktop/changes/stagingTreeView.h"
#include "glimra/ui/event.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/shortcut.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <unordered_set>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Counts of 0 and 1 give the bare verb, since the action then needs no number: "Revert" with 1,
// "Revert 3 files" with 3 and "files". The noun is joined as it stands, so callers pass the
// plural.
std::string menuLabel(const std::string& base, std::size_t count, const std::string& noun)
{
    if (count <= 1)
        return base;
    return base + " " + std::to_string(count) + " " + noun;
}

// Keeps the order of first appearance, so requests name paths in the order of the items. Each call
// searches the whole vector, so the cost grows with the square of the number of paths.
void appendOnce(std::vector<std::string>& paths, const std::string& path)
{
    if (std::ranges::find(paths, path) == paths.end())
        paths.push_back(path);
}

} // namespace

// [SECTION] Requests

void ChangesPage::requestStage(std::vector<std::string> paths, bool unstage)
{
    // The direction doubles as withSources: unstaging a rename must also name its old path, while
    // staging sends just the paths given.
    emitRequest(unstage ? unstageRequested : stageRequested, std::move(paths), unstage);
}

void ChangesPage::requestRevert(std::vector<std::string> paths)
{
    emitRequest(revertRequested, std::move(paths), true);
}

void ChangesPage::requestDelete(std::vector<std::string> paths)
{
    emitRequest(deleteRequested, std::move(paths), false);
}

// The one way out for stage, unstage, revert and delete. An empty list or a running operation
// drops the request silently, so callers need not check either. What follows depends on order:
// rename sources are added first so that m_busyPaths covers them too, and the tree state is saved
// before the signal, whose handler may lead to a reload.
void ChangesPage::emitRequest(Signal<std::vector<std::string>>& signal, std::vector<std::string> paths, bool withSources)
{
    if (paths.empty() || m_busy)
        return;
    if (withSources)
        withRenameSources(paths);
    saveTreeState();
    // A copy, because the vector itself is moved into the signal on the next line.
    m_busyPaths = paths;
    signal.emit(std::move(paths));
}

// Adds the old path of each renamed file after the paths given. If b was renamed from a, {b}
// becomes {b, a}, while {a, b} stays as it is. Paths without a status entry or an old path add
// nothing, and the added sources are not looked up in turn.
void ChangesPage::withRenameSources(std::vector<std::string>& paths) const
{
    std::unordered_set<std::string> named(paths.begin(), paths.end());
    // Collected apart from paths, because growing that vector inside the loop over it would
    // invalidate the loop's iterators.
    std::vector<std::string> sources;
    for (const std::string& path : paths) {
        auto found = m_statusIndex.find(path);
        if (found == m_statusIndex.end() || found->second.oldPath.empty())
            continue;
        // insert reports false for a name already present, which covers both a source the caller
        // listed and one shared by two entries.
        if (named.insert(found->second.oldPath).second)
            sources.push_back(found->second.oldPath);
    }
    paths.insert(paths.end(), sources.begin(), sources.end());
}

void ChangesPage::stageSelected()
{
    requestStage(collectSelectedPaths(false), false);
}

void ChangesPage::unstageSelected()
{
    requestStage(collectSelectedPaths(true), true);
}

// Selected rows without an entry in the list's path map are skipped, so the result can be shorter
// than the selection. A list that is not built gives an empty result, which emitRequest then
// drops.
std::vector<std::string> ChangesPage::collectSelectedPaths(bool staged) const
{
    const TreeView* list = staged ? m_stagedList : m_unstagedList;
    const auto& listPaths = staged ? m_stagedListPaths : m_unstagedListPaths;
    std::vector<std::string> paths;
    if (!list)
        return paths;
    for (Item* item : list->selectedItems()) {
        if (auto found = listPaths.find(item); found != listPaths.end())
            paths.push_back(found->second);
    }
    return paths;
}

// [SECTION] Which tree items qualify

bool ChangesPage::isRevertablePath(const std::string& path) const
{
    auto found = m_statusIndex.find(path);
    if (found == m_statusIndex.end())
        return false;
    // State 1 has both a staged and an unstaged side, and such a file is refused, as is a
    // conflicted one. Of the rest, untracked files and those with status A, D or R qualify; any
    // other status letter does not.
    const FileStatusInfo& info = found->second;
    if (info.conflicted || info.state == 1)
        return false;
    return info.untracked || info.status == 'A' || info.status == 'D' || info.status == 'R';
}

bool ChangesPage::isRevertable(const TreeEntry& entry) const
{
    return entry.kind == TreeEntry::File && !entry.path.empty() && isRevertablePath(entry.path);
}

// The file must be tracked and unchanged. An untracked file is offered for revert instead.
bool ChangesPage::isDeletable(const TreeEntry& entry) const
{
    return entry.kind == TreeEntry::File && !entry.untracked && !entry.path.empty() && !isChanged(entry.path);
}

// The selection wins even when the item is not part of it, so the context menu selects the clicked
// item before calling this. Key handling has no clicked item and passes null.
std::vector<ChangesPage::Item*> ChangesPage::treeSelectionOrItem(Item* item) const
{
    if (!m_tree)
        return {};
    if (!m_tree->selectedItems().empty())
        return m_tree->selectedItems();
    if (item)
        return { item };
    return {};
}

// Folders qualify as well as files, which is why the menu counts "paths" here. Ignored,
// uncheckable and busy items are left out.
std::vector<std::string> ChangesPage::collectTreeStagePaths(const std::vector<Item*>& items, bool unstage) const
{
    std::vector<std::string> paths;
    if (!m_tree)
        return paths;
    for (Item* item : items) {
        auto found = m_treeEntries.find(item);
        if (found == m_treeEntries.end())
            continue;
        const TreeEntry& entry = found->second;
        if (entry.kind == TreeEntry::Ignored || entry.path.empty() || !m_tree->isItemCheckable(item)
            || m_tree->isItemBusy(item))
            continue;
        // Splits the items in two: check state 2 goes to unstage, 0 and 1 to stage. A partly
        // staged item is therefore staged in full, and no item lands in both results.
        if ((entry.checkState == 2) == unstage)
            appendOnce(paths, entry.path);
    }
    return paths;
}

std::vector<std::string> ChangesPage::collectTreeRevertPaths(const std::vector<Item*>& items) const
{
    std::vector<std::string> paths;
    if (!m_tree)
        return paths;
    for (Item* item : items) {
        auto found = m_treeEntries.find(item);
        if (found != m_treeEntries.end() && isRevertable(found->second) && !m_tree->isItemBusy(item))
            appendOnce(paths, found->second.path);
    }
    return paths;
}

std::vector<std::string> ChangesPage::collectTreeDeletePaths(const std::vector<Item*>& items) const
{
    std::vector<std::string> paths;
    if (!m_tree)
        return paths;
    for (Item* item : items) {
        auto found = m_treeEntries.find(item);
        if (found != m_treeEntries.end() && isDeletable(found->second) && !m_tree->isItemBusy(item))
            appendOnce(paths, found->second.path);
    }
    return paths;
}

// [SECTION] Context menus

bool ChangesPage::selectForContextMenu(TreeView& view, Point point)
{
    // The point comes in window coordinates, while itemAt expects the view's own.
    Item* item = view.itemAt(point - view.windowPosition());
    if (!item)
        return false;
    if (!view.isSelected(item))
        view.selectItem(item);
    if (m_contextMenuPopup && m_contextMenuPopup->isOpen())
        m_contextMenuPopup->close();
    return true;
}

void ChangesPage::showContextMenu(std::unique_ptr<Menu> menu, Point point)
{
    // The old popup goes before the menu it shows. The page anchors it: a chosen
    // action reloads the page, which replaces the lists and may delete the tree.
    m_contextMenuPopup.reset();
    m_contextMenu = std::move(menu);
    m_contextMenuPopup = std::make_unique<MenuPopup>(this, m_contextMenu.get(), nullptr);
    m_contextMenuPopup->popupAt(point);
    // The window gets a plain pointer; the page keeps owning both popup and menu through its
    // members.
    if (Window* w = window())
        w->openPopup(m_contextMenuPopup.get());
}

void ChangesPage::onStagedListContextMenu(Point point)
{
    if (!m_stagedList || !selectForContextMenu(*m_stagedList, point))
        return;
    // The two counts can differ. With three files selected, one of them with status M, the menu
    // reads "Unstage 3 files" and "Revert 2 files".
    const std::size_t n = m_stagedList->selectedItems().size();
    std::vector<std::string> revert;
    for (const std::string& path : collectSelectedPaths(true)) {
        if (isRevertablePath(path))
            revert.push_back(path);
    }
    auto menu = std::make_unique<Menu>();
    // Unstage reads the selection when it is chosen, whereas Revert below keeps the paths gathered
    // when the menu opened.
    menu->addAction(n < 2 ? std::string("Unstage") : "Unstage " + std::to_string(n) + " files", [this] { unstageSelected(); });
    if (!revert.empty()) {
        menu->addSeparator();
        menu->addAction(menuLabel("Revert", revert.size(), "files"), [this, revert] { requestRevert(revert); });
    }
    showContextMenu(std::move(menu), point);
}

void ChangesPage::onUnstagedListContextMenu(Point point)
{
    if (!m_unstagedList || !selectForContextMenu(*m_unstagedList, point))
        return;
    const std::size_t n = m_unstagedList->selectedItems().size();
    auto menu = std::make_unique<Menu>();
    menu->addAction(n < 2 ? std::string("Stage") : "Stage " + std::to_string(n) + " files", [this] { stageSelected(); });
    showContextMenu(std::move(menu), point);
}

void ChangesPage::onTreeContextMenu(Point point)
{
    if (!m_tree)
        return;
    // Looked up before anything is selected, so a click on an ignored or unknown row leaves the
    // selection alone.
    Item* item = m_tree->itemAt(point - m_tree->windowPosition());
    auto found = item ? m_treeEntries.find(item) : m_treeEntries.end();
    if (found == m_treeEntries.end() || found->second.kind == TreeEntry::Ignored || found->second.path.empty())
        return;
    selectForContextMenu(*m_tree, point);
    // Must follow selectForContextMenu, or a click outside the old selection would act on the old
    // one.
    const std::vector<Item*> items = treeSelectionOrItem(item);
    const std::vector<std::string> stage = collectTreeStagePaths(items, false);
    const std::vector<std::string> unstage = collectTreeStagePaths(items, true);
    const std::vector<std::string> revert = collectTreeRevertPaths(items);
    const std::vector<std::string> remove = collectTreeDeletePaths(items);
    if (stage.empty() && unstage.empty() && revert.empty() && remove.empty())
        return;
    auto menu = std::make_unique<Menu>();
    if (!stage.empty())
        menu->addAction(menuLabel("Stage", stage.size(), "paths"), [this, stage] { requestStage(stage, false); });
    if (!unstage.empty())
        menu->addAction(menuLabel("Unstage", unstage.size(), "paths"), [this, unstage] { requestStage(unstage, true); });
    if ((!stage.empty() || !unstage.empty()) && (!revert.empty() || !remove.empty()))
        menu->addSeparator();
    // The shortcuts named here and for Delete match the keys onTreeKeyPress handles.
    if (!revert.empty())
        menu->addAction(menuLabel("Revert", revert.size(), "files"), [this, revert] { requestRevert(revert); },
            Shortcut { Key::Backspace, KeyModifier::None, {} });
    if (!remove.empty())
        menu->addAction(menuLabel("Delete", remove.size(), "files"), [this, remove] { requestDelete(remove); },
            Shortcut { Key::Delete, KeyModifier::None, {} });
    showContextMenu(std::move(menu), point);
}

// [SECTION] Keys and check boxes

void ChangesPage::onTreeKeyPress(KeyPressEvent& event)
{
    if (!m_tree)
        return;
    // A key whose action finds no qualifying path leaves the event unaccepted. With paths found it
    // is accepted, even if emitRequest drops the request because the page is busy.
    const std::vector<Item*> items = treeSelectionOrItem(nullptr);
    if (event.key() == Key::Delete) {
        if (auto paths = collectTreeDeletePaths(items); !paths.empty()) {
            requestDelete(std::move(paths));
            event.accept();
        }
        return;
    }
    if (event.key() == Key::Backspace) {
        if (auto paths = collectTreeRevertPaths(items); !paths.empty()) {
            requestRevert(std::move(paths));
            event.accept();
        }
        return;
    }
    if (event.text() != " ")
        return;
    std::vector<std::string> stage = collectTreeStagePaths(items, false);
    std::vector<std::string> unstage = collectTreeStagePaths(items, true);
    if (stage.empty() && unstage.empty())
        return;
    // One press goes in one direction, chosen by the first selected item. With that item staged
    // and two others not, only the staged one is unstaged.
    auto first = items.empty() ? m_treeEntries.end() : m_treeEntries.find(items.front());
    const bool firstStaged = first != m_treeEntries.end() && first->second.checkState == 2;
    // Falls back to the other direction when the preferred one has no paths, for instance when the
    // first item is staged but busy. One list is known to be filled, so the request is never
    // empty.
    if (firstStaged ? !unstage.empty() : stage.empty())
        requestStage(std::move(unstage), true);
    else
        requestStage(std::move(stage), false);
    event.accept();
}

void ChangesPage::onTreeCheckToggled(Item* item)
{
    toggleItemStaging(item);
}

// Acts on the toggled item alone, whatever else is selected. The direction comes from the state
// recorded in the entry: 2 unstages, while 0 and 1 stage.
void ChangesPage::toggleItemStaging(Item* item)
{
    auto found = m_treeEntries.find(item);
    if (!m_tree || found == m_treeEntries.end() || found->second.kind == TreeEntry::Ignored || found->second.path.empty()
        || !m_tree->isItemCheckable(item) || m_tree->isItemBusy(item))
        return;
    requestStage({ found->second.path }, found->second.checkState == 2);
}

} // namespace vantor::desktop
