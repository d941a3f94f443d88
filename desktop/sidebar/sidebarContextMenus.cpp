// The ref tree's context menus and keys. The operations belong to the branch
// operations and the deletion; this decides which one starts, with which
// names, and which entries are enabled.

#include "desktop/sidebar/sidebarController.h"

#include "glimra/ui/event.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/window.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

bool isDeleteKey(Key key) { return key == Key::Backspace || key == Key::Delete; }

// An unbound shortcut has neither key nor text and must match nothing. The check matters because
// checkout and branch creation are looked up with an empty fallback.
bool matches(const Shortcut& shortcut, const KeyPressEvent& event)
{
    return (shortcut.key != Key::None || !shortcut.text.empty())
           && shortcut.matches(event.key(), event.modifiers(), event.text());
}

/** The upstream of a local branch as its remote and the branch there; empty when unresolved. */
struct Upstream {
    std::optional<std::pair<std::string, std::string>> remoteBranch;
    // Taken from the snapshot, like isHead. Both keep these defaults when the branch is unknown or
    // has no upstream, so a false isHead does not prove that the branch is not checked out.
    int behind = 0;
    bool isHead = false;
};

// behind and isHead are filled in even when the upstream cannot be split into remote and branch,
// so callers test remoteBranch before they offer an action.
Upstream resolveUpstream(const RepoSnapshot& snapshot, const std::string& branch,
                         const std::vector<std::string>& remotes)
{
    Upstream result;
    const auto info = std::ranges::find(snapshot.branches, branch, &BranchInfo::name);
    if (info == snapshot.branches.end() || !info->hasUpstream)
        return result;
    result.behind = info->behind;
    result.isHead = info->isHead;
    result.remoteBranch = splitRemoteRef(info->upstream, remotes);
    return result;
}

} // namespace

// The first matching case wins: deletion of several items, the F2 editors, the two bound commands,
// then deletion of one item. The event is accepted only when something was started, so other keys
// go on to whoever handles them next.
void SidebarController::onSidebarKeyPress(KeyPressEvent& event)
{
    if (!m_hasSnapshot || !m_treeView || m_treeView->selectedItems().empty())
        return;
    // A copy, because the actions below may change the tree's selection while the list is still in
    // use.
    const std::vector<Item*> selection = m_treeView->selectedItems();
    Item* item = selection.front();
    const Key key = event.key();

    if (selection.size() >= 2 && isDeleteKey(key)) {
        // All or nothing: two branches selected together with a section heading delete nothing.
        if (std::ranges::all_of(selection, [this](Item* i) { return isBranchItem(i) || isTagItem(i); })) {
            startDeleteMultiple(selection);
            event.accept();
        }
        return;
    }
    if (key == Key::F2 && (m_remotePushUrlItems.contains(item) || m_remoteUrlItems.contains(item))) {
        // The table that holds the row decides which of the remote's two URLs is edited.
        startEditRemoteUrl(item, m_remotePushUrlItems.contains(item));
        event.accept();
        return;
    }
    const auto ref = refForItem(item);
    if (key == Key::F2 && selection.size() == 1 && ref && ref->kind == RefKind::localBranch) {
        startRenameItem(item);
        event.accept();
        return;
    }
    // The binding is looked up on every key press, so a changed key map takes effect at once. With
    // the empty fallback, an unbound command has no key here.
    if (matches(shortcutOrDefault("ref.checkout", {}), event)) {
        if (!ref)
            return;
        // A remote branch needs a local branch made from it, while local branches and tags are
        // checked out by their full name.
        if (ref->kind == RefKind::remoteBranch)
            checkoutRemoteTrackingBranch(*ref);
        else
            startCheckout(ref->fullName());
        event.accept();
        return;
    }
    if (matches(shortcutOrDefault("ref.createBranch", {}), event)) {
        if (ref && selection.size() == 1) {
            startCreateBranchItem(ref->fullName());
            event.accept();
        }
        return;
    }
    // Several selected items with a delete key have returned above, so from here on exactly one
    // item is meant.
    if (!isDeleteKey(key) || !ref)
        return;
    switch (ref->kind) {
    case RefKind::localBranch:
        if (ref->name == m_snapshot.currentBranch)
            return; // the checked-out branch stays
        startDeleteBranch(ref->name);
        break;
    case RefKind::remoteBranch: {
        // The remote names are needed because slashes alone do not settle the split:
        // "team/core/fix" can be the branch core/fix of team or the branch fix of team/core.
        // Without a match nothing is deleted.
        auto split = splitRemoteRef(ref->name, remoteNames(m_snapshot));
        if (!split)
            return;
        startDeleteRemoteBranch(std::move(split->first), std::move(split->second));
        break;
    }
    case RefKind::tag:
        startDeleteTag(ref->name);
        break;
    }
    event.accept();
}

void SidebarController::onSidebarContextMenu(Point point)
{
    if (!m_treeView)
        return;
    // The point comes in window coordinates and the tree wants its own: with the tree at (0, 140),
    // a click at (50, 200) becomes (50, 60).
    Item* item = m_treeView->itemAt(point - m_treeView->windowPosition());
    if (!item || (!isBranchItem(item) && !isTagItem(item)))
        return;
    if (m_contextMenuPopup && m_contextMenuPopup->isOpen())
        m_contextMenuPopup->close();
    const std::vector<Item*>& selection = m_treeView->selectedItems();
    std::unique_ptr<Menu> menu;
    // The menu for several items needs the clicked row to be one of them. A click on a row outside
    // the selection gets the menu of that row alone.
    if (selection.size() >= 2 && std::ranges::find(selection, item) != selection.end()
        && std::ranges::all_of(selection, [this](Item* i) { return isBranchItem(i) || isTagItem(i); }))
        menu = buildMultiDeleteContextMenu(selection);
    else if (isTagItem(item))
        menu = buildTagContextMenu(item);
    else
        menu = buildBranchContextMenu(item);
    // The popup holds a plain pointer to the menu, so the old popup has to go before the
    // assignment below destroys the old menu.
    m_contextMenuPopup.reset();
    m_contextMenu = std::move(menu);
    m_contextMenuPopup = std::make_unique<MenuPopup>(m_treeView, m_contextMenu.get(), nullptr);
    m_contextMenuPopup->popupAt(point);
    m_window->openPopup(m_contextMenuPopup.get());
}

namespace {

/** An entry showing the key map's binding; connected when enabled, else greyed. */
void addEntry(Menu& menu, const SidebarController& controller, const std::string& text, const std::string& commandId,
              const Shortcut& fallback, bool enabled, std::function<void()> action)
{
    MenuItem* entry = menu.addAction(text, {}, {});
    // An empty command id leaves the entry without a shortcut, as for the fetch of a remote
    // branch.
    if (!commandId.empty())
        entry->setShortcut(controller.shortcutOrDefault(commandId, fallback));
    // A greyed entry gets no handler at all. Callers rely on this when their action dereferences
    // an optional that is empty exactly when the entry is disabled.
    if (enabled)
        entry->triggered.connect(std::move(action));
    else
        entry->setEnabled(false);
}

} // namespace

std::unique_ptr<Menu> SidebarController::buildTagContextMenu(Item* item)
{
    // The actions capture names, not the item, so they stay valid if the tree is rebuilt while the
    // menu is open. Checkout and branch creation take the full name, the deletion the short one.
    auto menu = std::make_unique<Menu>();
    const auto ref = refForItem(item);
    const bool known = ref.has_value();
    const std::string fullName = known ? ref->fullName() : std::string();
    const std::string name = known ? ref->name : std::string();
    addEntry(*menu, *this, "Checkout", "ref.checkout", {}, known, [this, fullName] { startCheckout(fullName); });
    addEntry(*menu, *this, "Create branch", "ref.createBranch", {}, known,
             [this, fullName] { startCreateBranchItem(fullName); });
    menu->addSeparator();
    addEntry(*menu, *this, "Delete", "ref.delete", { Key::Delete }, known, [this, name] { startDeleteTag(name); });
    return menu;
}

std::unique_ptr<Menu> SidebarController::buildBranchContextMenu(Item* item)
{
    auto menu = std::make_unique<Menu>();
    const auto ref = refForItem(item);
    const bool known = ref.has_value();
    const bool remote = isRemoteBranchItem(item);
    // An item without a ref gives a default name here. The entries that would use it are all
    // disabled, so it never reaches a command.
    const RefName name = known ? *ref : RefName {};
    const std::string fullName = name.fullName();

    addEntry(*menu, *this, "Checkout", "ref.checkout", {}, known, [this, name, remote] {
        if (remote)
            checkoutRemoteTrackingBranch(name);
        else
            startCheckout(name.fullName());
    });
    addEntry(*menu, *this, "Create branch", "ref.createBranch", {}, known,
             [this, fullName] { startCreateBranchItem(fullName); });
    // Rename works on one branch, so it is greyed while two or more items are selected, even if
    // the menu belongs to a row outside that selection.
    const bool renamable = known && !remote && m_treeView && m_treeView->selectedItems().size() < 2;
    // The rename finds its item again by name: the tree may have been rebuilt since the menu opened.
    addEntry(*menu, *this, "Rename", "ref.rename", { Key::F2 }, renamable,
             [this, fullName] { startRenameItem(itemForRef(fullName)); });
    menu->addSeparator();

    // Split by the remotes of the snapshot the menu opened on, as the user saw them.
    const auto split = known && remote ? splitRemoteRef(name.name, remoteNames(m_snapshot)) : std::nullopt;
    if (remote) {
        addEntry(*menu, *this, "Fetch", {}, {}, split.has_value(), [this, name, split] {
            startFetchRemoteBranch(name.name, split->first, split->second);
        });
    } else {
        // Only local branches have an upstream to resolve. A remote branch uses split in its place
        // and offers Fetch as its one transfer.
        const Upstream upstream = known ? resolveUpstream(m_snapshot, name.name, remoteNames(m_snapshot)) : Upstream {};
        const bool resolved = upstream.remoteBranch.has_value();
        // Unresolved, both strings are empty and the four entries below are greyed. The lambdas
        // capture copies, as these locals are gone by the time an entry is chosen.
        const auto [remoteName, remoteBranch] = upstream.remoteBranch.value_or(std::pair<std::string, std::string> {});
        const std::string branch = name.name;
        addEntry(*menu, *this, "Fetch", "ref.fetch", {}, resolved,
                 [=, this] { startFetchBranch(branch, remoteName, remoteBranch); });
        // Limited to the checked-out branch because the pull command is not told which local
        // branch to update.
        addEntry(*menu, *this, "Pull", "ref.pull", {}, resolved && upstream.isHead,
                 [=, this] { startPullBranch(branch, remoteName, remoteBranch); });
        // Offered for any branch with something to gain: 3 commits behind enables it, 0 greys it.
        // isHead is passed along as it was when the menu opened.
        addEntry(*menu, *this, "Fast forward", "ref.fastForward", {}, resolved && upstream.behind > 0,
                 [=, this, isHead = upstream.isHead] { startFastForwardBranch(branch, remoteName, remoteBranch, isHead); });
        addEntry(*menu, *this, "Push", "ref.push", {}, resolved && upstream.isHead,
                 [=, this] { startPushBranch(branch, remoteName, remoteBranch); });
    }
    menu->addSeparator();
    // A remote branch can be deleted when its remote is known, which also guarantees that split
    // holds a value in the action. A local one can be deleted unless it is checked out, the same
    // rule as for the delete key.
    const bool deletable = remote ? split.has_value() : known && name.name != m_snapshot.currentBranch;
    addEntry(*menu, *this, "Delete", "ref.delete", { Key::Delete }, deletable, [this, name, remote, split] {
        if (remote) {
            startDeleteRemoteBranch(split->first, split->second);
        } else {
            startDeleteBranch(name.name);
        }
    });
    return menu;
}

} // namespace vantor::desktop
