// Checkout, the inline editors (new branch, rename, remote URL) and the
// fetch, pull, push and fast-forward of one branch.
//
// What each command is given names exactly the ref the user picked: a local
// branch by its name where git's branch commands read no other kind and by
// "refs/heads/<name>" for a checkout, a tag by "refs/tags/<name>", a start
// point by its full name.

#include "desktop/sidebar/sidebarController.h"

#include "common/isolatedName.h"
#include "desktop/commands/gitRepoBranchFastForwardCommand.h"
#include "desktop/commands/gitRepoBranchFetchCommand.h"
#include "desktop/commands/gitRepoBranchPullCommand.h"
#include "desktop/commands/gitRepoBranchPushCommand.h"
#include "desktop/commands/gitRepoCheckoutCommand.h"
#include "desktop/commands/gitRepoCreateBranchCommand.h"
#include "desktop/commands/gitRepoRenameBranchCommand.h"
#include "desktop/commands/gitRepoSetRemoteUrlCommand.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/git/taskRegistry.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/treeViewStyle.h"
#include "glimra/ui/window.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

bool isEnterOrEscape(const KeyPressEvent& event) { return event.key() == Key::Return || event.key() == Key::Escape; }

/**
 * Enter and Escape end an editor (the field never sees them): Enter gives its
 * text, Escape nothing. Other keys edit the text and give nothing either.
 */
std::optional<std::string> confirmedText(BranchRenamePopup* editor, KeyPressEvent& event)
{
    // Null editor, Escape and ordinary keys all give nullopt, so a caller that must tell Escape
    // from typing has to check the key itself first, as onCreateBranchKey does. The event is
    // accepted only past this point, which leaves ordinary keys to the field.
    if (!editor || !isEnterOrEscape(event))
        return std::nullopt;
    event.accept();
    std::optional<std::string> text;
    if (event.key() == Key::Return)
        text = editor->textField()->text();
    // The text is copied out before the close, because closing ends the editor's life on screen
    // and may run its onClosed.
    editor->close();
    return text;
}

} // namespace

// The same full name serves twice: as the command's target and as the ref whose row spins.
void SidebarController::startCheckout(std::string fullName)
{
    runCheckout(makeGitRepoCheckoutCommand(fullName), fullName);
}

// Every checkout passes through here, so the guard covers both the plain kind and the kind that
// makes a tracking branch. The repository is remembered next to the operation id, so a checkout
// still running in the repository that was open earlier does not block one in the repository open
// now.
void SidebarController::runCheckout(std::unique_ptr<IGitRepoCommand> command, std::string busyRef)
{
    if (!m_currentRepository)
        return;
    if (m_checkoutOperationId && m_taskRegistry->isRunning(*m_checkoutOperationId)
        && m_checkoutRepository == m_currentRepository)
        return; // one checkout at a time per repository
    m_checkoutRepository = m_currentRepository;
    m_checkoutOperationId = runOperation(std::move(command), { std::move(busyRef) }, Completion::onFinished);
}

// Looks only in the last snapshot, by exact name. A branch made since that snapshot was read is
// not found here, and it is then left to git to refuse the duplicate.
bool SidebarController::hasLocalBranchNamed(const std::string& name) const
{
    return std::ranges::any_of(m_snapshot.branches, [&](const BranchInfo& branch) { return branch.name == name; });
}

// A remote-tracking ref is not checked out itself: a new local branch is made from it. When the
// local name is already taken, no command runs and no ref is marked busy. The refusal is recorded
// as a task that is added and failed at once, so it is reported through the task registry like a
// git failure.
void SidebarController::checkoutRemoteTrackingBranch(const RefName& ref)
{
    const std::string local = trackingLocalName(ref.name, remoteNames(m_snapshot));
    if (hasLocalBranchNamed(local)) {
        const std::uint64_t id = m_taskRegistry->addTask("Checkout " + isolatedName(local), {}, 0, {}, false);
        m_taskRegistry->failTask(id, "Local branch '" + isolatedName(local)
                                         + "' already exists. Cannot create a tracking branch automatically.");
        return;
    }
    // The branch is made from the remote-tracking ref by its full name: given
    // the short name alone, git would check out a tag of that name instead,
    // whether or not the tags have been read yet.
    runCheckout(makeGitRepoCheckoutNewBranchCommand(local, ref.fullName()), ref.fullName());
}

void SidebarController::startFetchBranch(std::string branch, std::string remote, std::string remoteBranch)
{
    // Both ends are marked: for branch "main" fetched from "origin", the local branch main and the
    // remote-tracking ref origin/main. The names must be built before the next statement, which
    // moves remote and remoteBranch into the command and leaves them unspecified.
    std::vector<std::string> busy { RefName { RefKind::localBranch, branch }.fullName(),
                                    RefName { RefKind::remoteBranch, remote + "/" + remoteBranch }.fullName() };
    runOperation(makeGitRepoBranchFetchCommand(std::move(remote), std::move(remoteBranch)), std::move(busy),
                 Completion::onFinished);
}

// The command gets no local branch name, only the remote and the branch there. The branch argument
// serves the busy mark alone, so a caller must pass the checked-out branch; the context menu
// enables Pull only for that one.
void SidebarController::startPullBranch(std::string branch, std::string remote, std::string remoteBranch)
{
    std::vector<std::string> busy { RefName { RefKind::localBranch, branch }.fullName() };
    runOperation(makeGitRepoBranchPullCommand(std::move(remote), std::move(remoteBranch)), std::move(busy),
                 Completion::onFinished);
}

void SidebarController::startPushBranch(std::string branch, std::string remote, std::string remoteBranch)
{
    // Built first for the same reason as in the fetch: all three strings are moved into the
    // command below. A push also marks the remote-tracking ref, which a pull does not.
    std::vector<std::string> busy { RefName { RefKind::localBranch, branch }.fullName(),
                                    RefName { RefKind::remoteBranch, remote + "/" + remoteBranch }.fullName() };
    runOperation(makeGitRepoBranchPushCommand(std::move(remote), std::move(branch), std::move(remoteBranch)),
                 std::move(busy), Completion::onFinished);
}

// Unlike a pull, this names the local branch to the command, so it can serve a branch that is not
// checked out. isHead tells the command which of the two cases it has; it is passed on as the
// caller knew it and not looked up again.
void SidebarController::startFastForwardBranch(std::string branch, std::string remote, std::string remoteBranch,
                                               bool isHead)
{
    std::vector<std::string> busy { RefName { RefKind::localBranch, branch }.fullName() };
    runOperation(makeGitRepoBranchFastForwardCommand(std::move(branch), std::move(remote), std::move(remoteBranch), isHead),
                 std::move(busy), Completion::onFinished);
}

// Starts from a remote branch instead of a local one, so the local branches to mark have to be
// searched for. With remoteRef "origin/main" and both main and hotfix tracking it, three rows
// spin: origin/main, main and hotfix.
void SidebarController::startFetchRemoteBranch(std::string remoteRef, std::string remote, std::string branch)
{
    std::vector<std::string> busy { RefName { RefKind::remoteBranch, remoteRef }.fullName() };
    for (const BranchInfo& local : m_snapshot.branches) {
        // The upstream is compared in its short form, remote and branch joined by a slash, so
        // remoteRef must come in that form and not as a full ref name.
        if (local.hasUpstream && local.upstream == remoteRef)
            busy.push_back(RefName { RefKind::localBranch, local.name }.fullName());
    }
    runOperation(makeGitRepoBranchFetchCommand(std::move(remote), std::move(branch)), std::move(busy),
                 Completion::onFinished);
}

// [SECTION] Inline editors

std::optional<Rect> SidebarController::editorRect(Item* item, bool withIcon)
{
    // Gives the part of the item's row that its text takes up, for an editor to cover. There is no
    // rectangle without a tree, an item, a laid-out row or a style, and each caller then gives up
    // opening its editor.
    if (!m_treeView || !item)
        return std::nullopt;
    const std::optional<Rect> row = m_treeView->itemRect(item);
    const auto& style = m_treeView->style();
    if (!row || !style)
        return std::nullopt;
    // The depth is read from the visible rows, the same list the tree shows. It stays 0, a
    // top-level row, when the item is not among them.
    std::size_t depth = 0;
    for (const TreeView::VisibleRow& visible : m_treeView->visibleRows()) {
        if (visible.item == item) {
            depth = visible.depth;
            break;
        }
    }
    // Rebuilds the tree's own horizontal layout, so it has to follow any change there. For
    // example, with depth 2, indent 14, left padding 8, disclosure 12 and spacing 4 the text
    // starts at 28 + 8 + 12 + 4 = 52 from the row's left edge; a 16 wide icon adds 16 + 4 and
    // makes it 72.
    float offset = depth * style->indent + style->paddingLeft + style->disclosureSize + style->spacing;
    if (withIcon && item->icon.isValid())
        offset += style->iconSize + style->spacing;
    const int left = row->left + static_cast<int>(offset);
    return Rect { left, row->top, row->right, row->bottom };
}

// Meant for the moment before the tree's items are replaced. It forgets the pending item and the
// remembered selection without touching the tree, so the placeholder row stays until the items
// themselves go.
void SidebarController::closeEditors()
{
    if (m_contextMenuPopup && m_contextMenuPopup->isOpen())
        m_contextMenuPopup->close();
    // The loop runs over the addresses of the slots, since a unique_ptr cannot be copied into the
    // list; hence the double dereference below.
    for (auto* editor : { &m_renameEditor, &m_remoteUrlEditor, &m_newBranchEditor }) {
        if (*editor && (*editor)->isOpen()) {
            (*editor)->onClosed = nullptr; // the items it would restore are about to go
            (*editor)->close();
        }
    }
    m_pendingBranchItem = nullptr;
    m_selectionBeforeCreate = nullptr;
}

// Puts a new editor in the slot and hands back the one it replaces instead of destroying it.
// Callers keep that in a local until they return, so the old popup and its field outlive both the
// opening of the new popup and the replacement of the old key connection.
std::unique_ptr<BranchRenamePopup> SidebarController::openEditor(std::unique_ptr<BranchRenamePopup>& slot,
                                                                 const Rect& rect, const std::string& text)
{
    if (slot && slot->isOpen())
        slot->close();
    auto editor = std::make_unique<BranchRenamePopup>(m_treeView, rect.width(), rect.height(), text);
    editor->popupAt({ rect.left, rect.top });
    return std::exchange(slot, std::move(editor));
}

// A null item is allowed: the context menu passes whatever itemForRef finds, which is nothing when
// the branch has gone since the menu opened. Only local branches can be renamed, so any other item
// is ignored too.
void SidebarController::startRenameItem(Item* item)
{
    if (!item || !m_treeView)
        return;
    const auto ref = refForItem(item);
    if (!ref || ref->kind != RefKind::localBranch)
        return;
    const auto rect = editorRect(item, true);
    if (!rect)
        return;
    // The name is kept instead of the item, because the key handler needs only the name and an
    // item may not outlive a rebuild of the tree.
    m_renameOldName = ref->name;
    auto old = openEditor(m_renameEditor, *rect, ref->name);
    m_window->openPopup(m_renameEditor.get());
    m_renameKeys = m_renameEditor->textField()->keyPressed.connect([this](KeyPressEvent& event) { onRenameKey(event); });
}

void SidebarController::onRenameKey(KeyPressEvent& event)
{
    // Enter with an empty or unchanged name closes the editor and starts nothing: "main" confirmed
    // as "main" never reaches git.
    const auto text = confirmedText(m_renameEditor.get(), event);
    if (text && !text->empty() && *text != m_renameOldName)
        commitRename(m_renameOldName, *text);
}

void SidebarController::commitRename(std::string oldName, std::string newName)
{
    // The mark goes on the old name, which is the one the tree still shows while the command runs.
    std::vector<std::string> busy { RefName { RefKind::localBranch, oldName }.fullName() };
    runOperation(makeGitRepoRenameBranchCommand(std::move(oldName), std::move(newName)), std::move(busy),
                 Completion::onFinished);
}

void SidebarController::startEditRemoteUrl(Item* item, bool push)
{
    if (!item || !m_treeView)
        return;
    // The tables map a URL row to the name of its remote. The URL itself is taken from the
    // snapshot, so a row whose remote is no longer there opens no editor.
    const auto& table = push ? m_remotePushUrlItems : m_remoteUrlItems;
    const auto found = table.find(item);
    if (found == table.end())
        return;
    const auto remote = std::ranges::find(m_snapshot.remotes, found->second, &RemoteInfo::name);
    if (remote == m_snapshot.remotes.end())
        return;
    const auto rect = editorRect(item, false);
    if (!rect)
        return;
    // The editor holds only text, so the remote and the kind of URL are kept here for the key
    // handler to use on Enter.
    m_editedRemote = remote->name;
    m_editedUrlIsPush = push;
    auto old = openEditor(m_remoteUrlEditor, *rect, push ? remote->pushUrl : remote->fetchUrl);
    m_window->openPopup(m_remoteUrlEditor.get());
    m_remoteUrlKeys = m_remoteUrlEditor->textField()->keyPressed.connect(
        [this](KeyPressEvent& event) { onEditRemoteUrlKey(event); });
}

void SidebarController::onEditRemoteUrlKey(KeyPressEvent& event)
{
    const auto text = confirmedText(m_remoteUrlEditor.get(), event);
    if (text && !text->empty())
        commitEditRemoteUrl(m_editedRemote, *text, m_editedUrlIsPush); // an unchanged URL is set again
}

void SidebarController::commitEditRemoteUrl(std::string remote, std::string url, bool push)
{
    // No ref is touched by a changed URL, so the list of busy refs is empty.
    runOperation(makeGitRepoSetRemoteUrlCommand(std::move(remote), std::move(url), push), {}, Completion::onFinished);
}

// Shows a placeholder row in the local branches with an editor over it. Enter turns the text into
// a create command, while Escape or a close from outside removes the row and restores the
// selection.
void SidebarController::startCreateBranchItem(const std::string& startPoint)
{
    if (!m_localBranchesSection || !m_treeView)
        return;
    // This must come before the selection is read: the earlier cancel removes its placeholder and
    // selects the earlier item again. Read sooner, the selection would be that placeholder, which
    // is about to be destroyed.
    if (m_newBranchEditor && m_newBranchEditor->isOpen())
        m_newBranchEditor->close(); // its onClosed cancels the earlier pending item
    m_selectionBeforeCreate = m_treeView->selectedItem();
    m_newBranchStartPoint = startPoint;
    const Palette& palette = currentPalette();
    const Image icon = loadTintedSvgIcon(m_assetsDir / "gitBranch.svg", palette[12], iconSize());
    m_pendingBranchItem = m_localBranchesSection->addChild("", icon);
    if (!m_pendingBranchItem)
        return;
    // Expanded before the rectangle is asked for, as a row inside a collapsed section is not on
    // screen.
    m_localBranchesSection->setExpanded(true);
    // m_pendingBranchItem is already set here, which is how onItemActivated recognises the
    // placeholder and ignores its selection.
    m_treeView->selectItem(m_pendingBranchItem);
    const auto rect = editorRect(m_pendingBranchItem, true);
    if (!rect) {
        m_treeView->removeItem(m_pendingBranchItem);
        m_pendingBranchItem = nullptr;
        return;
    }
    auto old = openEditor(m_newBranchEditor, *rect, "");
    // Covers each close that does not come from Enter or Escape, such as a second "Create branch"
    // while this one is open.
    m_newBranchEditor->onClosed = [this] { cancelCreateBranchItem(); };
    m_window->openPopup(m_newBranchEditor.get());
    m_newBranchKeys = m_newBranchEditor->textField()->keyPressed.connect(
        [this](KeyPressEvent& event) { onCreateBranchKey(event); });
}

void SidebarController::onCreateBranchKey(KeyPressEvent& event)
{
    // Ordinary keys have to leave here, before onClosed is cleared below. Otherwise the first
    // typed letter would drop the cancel handler, and a later close from outside would leave the
    // placeholder in the tree.
    if (!m_newBranchEditor || !isEnterOrEscape(event))
        return;
    m_newBranchEditor->onClosed = nullptr; // ended by its keys, not from outside
    const auto text = confirmedText(m_newBranchEditor.get(), event);
    // Only Escape gets here without text, since the other keys returned above and Enter gives at
    // least an empty string.
    if (!text) {
        cancelCreateBranchItem();
        return;
    }
    // The placeholder goes before the command starts; the real row comes with the refresh after a
    // success. An empty name ends here too, with the row removed and no branch made.
    if (m_pendingBranchItem && m_treeView)
        m_treeView->removeItem(m_pendingBranchItem);
    m_pendingBranchItem = nullptr;
    m_selectionBeforeCreate = nullptr;
    if (!text->empty())
        commitCreateBranch(*text, m_newBranchStartPoint);
}

void SidebarController::cancelCreateBranchItem()
{
    if (!m_treeView)
        return;
    if (m_pendingBranchItem)
        m_treeView->removeItem(m_pendingBranchItem);
    m_pendingBranchItem = nullptr;
    // The field is cleared before the selection changes, so nothing that reacts to the selection
    // sees the old pointer. A null previous item means that nothing was selected before.
    Item* previous = std::exchange(m_selectionBeforeCreate, nullptr);
    m_treeView->selectItem(previous);
}

void SidebarController::commitCreateBranch(std::string name, std::string startPoint)
{
    // The command takes the start point first and the name second, the reverse of this method. The
    // branch has no row yet, so there is nothing to mark busy.
    runOperation(makeGitRepoCreateBranchCommand(std::move(startPoint), std::move(name)), {}, Completion::onSuccess);
}

} // namespace vantor::desktop
