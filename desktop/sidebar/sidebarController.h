#pragma once

// SidebarController: the repository sidebar, the left column of the main
// window. It builds the sidebar's widgets (logo, repository selector, state
// banner, ref tree), keeps what they need between two snapshots of the
// repository, runs every git operation the sidebar starts through a command
// runner of its own, and tells the main window what the user asked for through
// its signals.
//
// The ref tree is rebuilt from every snapshot whose refs differ from the last
// one's: no tree item outlives such an applySnapshot, or clearRefTree. Side tables map items to refs and back; every
// ref is kept by its full name ("refs/heads/x", "refs/remotes/origin/x",
// "refs/tags/x"), so a branch, a remote-tracking branch and a tag that share a
// short name are never confused. The tree shows the short names.
//
// UI thread only. The implementation is split by area: sidebarController.cpp
// (construction, widgets, activation), sidebarRepositorySelector.cpp,
// sidebarBusyMarks.cpp, sidebarRefTree.cpp, sidebarBanner.cpp,
// sidebarBranchOperations.cpp, sidebarRefDeletion.cpp,
// sidebarContextMenus.cpp and sidebarDragDrop.cpp.

#include "desktop/commands/gitRepoCommandRunner.h"
#include "desktop/loader/repoSnapshot.h"
#include "desktop/commands/sequencerAction.h"
#include "desktop/sidebar/refNames.h"
#include "foundation/settingsRecords.h"
#include "glimra/common/connection.h"
#include "glimra/ui/image.h"
#include "glimra/ui/shortcut.h"
#include "glimra/common/signal.h"
#include "glimra/ui/treeView.h"

#include <boost/asio/any_io_executor.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace glimra::ui {
class DragEnterEvent;
class DragStartEvent;
class DropEvent;
class KeyPressEvent;
class Menu;
class MenuPopup;
class Select;
class Sidebar;
class SidebarStyle;
class Widget;
class Window;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class BranchRenamePopup;
class KeyMapManager;
class TaskRegistry;

class SidebarController {
public:
    using ExecutorFactory = std::function<boost::asio::any_io_executor()>;
    using Item = glimra::ui::TreeView::Item;

    /** The header's height without a banner: the logo row and the selector row. */
    static constexpr float plainHeaderHeight = 120;

    /**
     * `settingsStore` may be null (then no recent repositories and no ref
     * grouping); `keyMapManager` may be null (then every shortcut is its
     * fallback). Neither they, the registry nor the window are owned; all must
     * outlive the controller.
     */
    SidebarController(ExecutorFactory nextWorkerExecutor, boost::asio::any_io_executor uiExecutor,
                      vantor::SettingsStore* settingsStore, TaskRegistry& taskRegistry, glimra::ui::Window& window,
                      const KeyMapManager* keyMapManager);
    ~SidebarController();
    SidebarController(const SidebarController&) = delete;
    SidebarController& operator=(const SidebarController&) = delete;

    // [SECTION] Widgets and signals (sidebarController.cpp)

    /** Builds the sidebar once; the caller owns it and must keep it alive as long as the controller. */
    std::unique_ptr<glimra::ui::Sidebar> buildSidebar(std::filesystem::path assetsDir);
    /** Run after every sidebar operation that changes the repository (the main window reloads it). */
    void setRefreshCallback(std::function<void()> callback);

    glimra::ui::Signal<>& gitEnvironmentRequested() { return m_gitEnvironmentRequested; }
    glimra::ui::Signal<>& appearanceRequested() { return m_appearanceRequested; }
    glimra::ui::Signal<>& keyBindingsRequested() { return m_keyBindingsRequested; }
    glimra::ui::Signal<>& mainPageRequested() { return m_mainPageRequested; }
    glimra::ui::Signal<>& stashesRequested() { return m_stashesRequested; }
    glimra::ui::Signal<>& resolveConflictsRequested() { return m_resolveConflictsRequested; }
    glimra::ui::Signal<>& rebasePageRequested() { return m_rebasePageRequested; }
    glimra::ui::Signal<>& sequencerActionStarted() { return m_sequencerActionStarted; }
    glimra::ui::Signal<std::filesystem::path>& repositoryChosen() { return m_repositoryChosen; }
    /** The full name of the ref ("refs/heads/main"), so a tag and a branch of one name stay apart. */
    glimra::ui::Signal<std::string>& refActivated() { return m_refActivated; }
    glimra::ui::Signal<std::string>& commitJumpRequested() { return m_commitJumpRequested; }

    /** The slot of the tree's current-item change. */
    void onItemActivated(Item* item);
    /** The key map's binding of `commandId` when it has a key or a text, else `fallback`. */
    glimra::ui::Shortcut shortcutOrDefault(const std::string& commandId, const glimra::ui::Shortcut& fallback) const;

    glimra::ui::Sidebar* sidebar() const { return m_sidebar; }
    glimra::ui::TreeView* treeView() const { return m_treeView; }
    glimra::ui::Select* repositorySelect() const { return m_repositorySelect; }
    glimra::ui::Widget* bannerContainer() const { return m_bannerContainer; }
    glimra::ui::Widget* bannerContent() const { return m_bannerContent; }

    // [SECTION] The open repository and the recent ones (sidebarRepositorySelector.cpp)

    /** `path` is a working tree's top as its search found it, links resolved: the recent list records it as written. */
    void setRepository(std::filesystem::path path);
    void closeRepository();
    /** `path` is a row's as recorded: the rows written so go, and no folder is asked about. */
    void removeRecentRepository(const std::filesystem::path& path);
    void rebuildRepositorySelector();
    void clearSelection();
    const std::optional<std::filesystem::path>& currentRepository() const { return m_currentRepository; }

    // [SECTION] Busy marks and the repository's fetch, pull and push (sidebarBusyMarks.cpp)

    /** Keyed by the ref's full name. */
    void setRefBusy(const std::string& fullName, std::uint64_t operationId);
    void finishRefBusy(const std::string& fullName);
    /** The items of the finished marks show their own icons again (the tree shows the new state). */
    void restoreFinishedBusyIcons();
    void pruneFinishedBusyMarks();
    void clearBusyMarks();
    bool isRefBusy(const std::string& fullName) const { return m_busyMarks.contains(fullName); }
    void startRepoFetch();
    void startRepoPull();
    void startRepoPush();

    // [SECTION] The ref tree (sidebarRefTree.cpp)

    void applySnapshot(const RepoSnapshot& snapshot);
    void clearRefTree();
    /** The open repository could not be read: the tree holds `failure` where its refs would be, until a snapshot. */
    void showLoadFailure(const std::string& failure);
    /** The failure the tree shows; null while it shows none. */
    Item* loadFailureItem() const { return m_loadFailureItem; }
    void setRebasePageActive(bool active);
    bool hasSnapshot() const { return m_hasSnapshot; }
    const RepoSnapshot& snapshot() const { return m_snapshot; }

    bool isBranchItem(const Item* item) const;
    bool isRemoteBranchItem(const Item* item) const;
    bool isTagItem(const Item* item) const;
    /** The ref an item stands for; empty for folders, sections, counts, remotes and URL rows. */
    std::optional<RefName> refForItem(const Item* item) const;
    /** The item of a ref by its full name; null when the tree shows none. */
    Item* itemForRef(const std::string& fullName) const;
    Item* stashesItem() const { return m_stashesItem; }
    Item* gitEnvironmentItem() const { return m_gitEnvironmentItem; }
    Item* appearanceItem() const { return m_appearanceItem; }
    Item* keyBindingsItem() const { return m_keyBindingsItem; }
    /** The "URL: " row (or with `push` the "Push URL: " row) of the remote; null when not shown. */
    Item* remoteUrlItem(const std::string& remote, bool push) const;

    // [SECTION] Branch operations and inline editors (sidebarBranchOperations.cpp)

    /** Checks out the ref of that full name, whose item spins meanwhile. */
    void startCheckout(std::string fullName);
    /** Opens the new-branch editor under LOCAL BRANCHES; `startPoint` is a full ref name or a commit id. */
    void startCreateBranchItem(const std::string& startPoint);
    void startRenameItem(Item* item);
    void startEditRemoteUrl(Item* item, bool push);
    void startFetchBranch(std::string branch, std::string remote, std::string remoteBranch);
    void startPullBranch(std::string branch, std::string remote, std::string remoteBranch);
    void startPushBranch(std::string branch, std::string remote, std::string remoteBranch);
    void startFastForwardBranch(std::string branch, std::string remote, std::string remoteBranch, bool isHead);
    /** `remoteRef` is the short remote-tracking name ("origin/main"). */
    void startFetchRemoteBranch(std::string remoteRef, std::string remote, std::string branch);
    BranchRenamePopup* renameEditor() const { return m_renameEditor.get(); }
    BranchRenamePopup* newBranchEditor() const { return m_newBranchEditor.get(); }
    BranchRenamePopup* remoteUrlEditor() const { return m_remoteUrlEditor.get(); }
    Item* pendingBranchItem() const { return m_pendingBranchItem; }

    // [SECTION] Ref deletion (sidebarRefDeletion.cpp)

    void startDeleteBranch(std::string name);
    void startDeleteRemoteBranch(std::string remote, std::string branch);
    void startDeleteTag(std::string name);
    void startDeleteMultiple(std::vector<Item*> items);
    std::unique_ptr<glimra::ui::Menu> buildMultiDeleteContextMenu(std::vector<Item*> items);

    // [SECTION] Context menus and keys (sidebarContextMenus.cpp)

    void onSidebarKeyPress(glimra::ui::KeyPressEvent& event);
    /** `point` in window coordinates. */
    void onSidebarContextMenu(glimra::ui::Point point);
    std::unique_ptr<glimra::ui::Menu> buildTagContextMenu(Item* item);
    std::unique_ptr<glimra::ui::Menu> buildBranchContextMenu(Item* item);
    glimra::ui::Menu* contextMenu() const { return m_contextMenu.get(); }
    glimra::ui::MenuPopup* contextMenuPopup() const { return m_contextMenuPopup.get(); }

    // [SECTION] Drag and drop, merge and cherry-pick (sidebarDragDrop.cpp)

    void onItemDragStart(Item* item, glimra::ui::DragStartEvent& event);
    void onSidebarDragEnter(glimra::ui::DragEnterEvent& event);
    void onSidebarDrop(glimra::ui::DropEvent& event);
    /** Both full ref names; the dialog shows the short ones. */
    void startMergeBranch(std::string source, std::string target);
    void startCherryPick(std::vector<std::string> commits, std::string branch);

private:
    struct BusyMark {
        glimra::ui::Image savedIcon;
        Item* item = nullptr; // only compared, never dereferenced
        std::uint64_t operationId = 0;
        bool finished = false;
    };
    struct RepositoryEntry {
        std::filesystem::path path;
        std::string text;
    };
    enum class Completion { onSuccess, onFinished };

    // sidebarController.cpp
    /** A fresh copy of the application theme's sidebar style; null without an application. */
    static std::shared_ptr<glimra::ui::SidebarStyle> themeSidebarStyle();
    std::unique_ptr<glimra::ui::Widget> buildHeader();
    std::unique_ptr<glimra::ui::Widget> buildBannerRow();
    std::optional<std::pair<std::string, std::string>> askCredentials(const std::string& title);
    /**
     * The operation pattern: nothing without a repository; runs `command`,
     * then marks `busyRefs` (full names). The completion finishes the marks
     * and refreshes; `extra` runs after it (may be empty). Returns the id.
     */
    std::optional<std::uint64_t> runOperation(std::unique_ptr<IGitRepoCommand> command, std::vector<std::string> busyRefs,
                                              Completion completion, std::function<void()> extra = {});
    /**
     * Work that waits (for a dialog, an answer of git, the operation before
     * it) was chosen in `repository`; it goes on only while that repository
     * is still the open one. When it is not, a toast says what was dropped
     * ("branch 'x' was not deleted") and this returns false.
     */
    bool isStillOpen(const std::filesystem::path& repository, const std::string& dropped);

    // sidebarRepositorySelector.cpp
    void recordRecentRepository(const std::filesystem::path& path);
    void onRepositoryChoice(std::optional<std::size_t> index);

    // sidebarBusyMarks.cpp
    void onBusyTick();
    void showSpinnerOn(const std::string& fullName, BusyMark& mark, const glimra::ui::Image& spinner);
    glimra::ui::Image spinnerImage() const;
    std::vector<std::string> trackedRefsForRemoteOperation(bool withRemoteBranches) const;

    // sidebarRefTree.cpp
    /** Has a worker rasterise the tree's icons into the shared cache before the first tree needs them. */
    void warmRefTreeIcons();
    void rebuildRefTree(const RepoSnapshot& snapshot);
    /** Reads the two grouping switches; when they cannot be read, the last ones read stay and a toast says so. */
    void readRefGrouping();
    /** The names of the snapshot's remotes, which split remote-tracking names (splitRemoteRef). */
    static std::vector<std::string> remoteNames(const RepoSnapshot& snapshot);
    void addSettingsSection();
    Item* addSectionHeader(const std::string& title);
    void enterRef(Item* item, RefName ref);
    void clearSideTables();
    int iconSize() const;

    // sidebarBanner.cpp
    void updateBanner(const RepoSnapshot& snapshot);
    void setHeaderHeight(float height);
    void rebuildBannerContent(const std::string& title, const std::string& shortId, const std::string& fullId);
    void rebuildSequencerBannerContent(SequencerState state, int conflicts, bool statusKnown, const std::string& detachedId);
    void startSequencerAction(SequencerState state, SequencerAction action);

    // sidebarBranchOperations.cpp
    std::optional<glimra::ui::Rect> editorRect(Item* item, bool withIcon);
    std::unique_ptr<BranchRenamePopup> openEditor(std::unique_ptr<BranchRenamePopup>& slot, const glimra::ui::Rect& rect,
                                                  const std::string& text);
    void onRenameKey(glimra::ui::KeyPressEvent& event);
    void onEditRemoteUrlKey(glimra::ui::KeyPressEvent& event);
    void onCreateBranchKey(glimra::ui::KeyPressEvent& event);
    void cancelCreateBranchItem();
    void closeEditors();
    void commitRename(std::string oldName, std::string newName);
    void commitEditRemoteUrl(std::string remote, std::string url, bool push);
    void commitCreateBranch(std::string name, std::string startPoint);
    /** Runs a checkout unless one runs in this repository already; `busyRef` spins meanwhile. */
    void runCheckout(std::unique_ptr<IGitRepoCommand> command, std::string busyRef);
    bool hasLocalBranchNamed(const std::string& name) const;
    /** The tracking-branch rule: checks out the local branch of a remote-tracking one, or reports why not. */
    void checkoutRemoteTrackingBranch(const RefName& ref);

    // sidebarRefDeletion.cpp
    /** What one confirmation of several deletions holds, read when the user confirmed. */
    struct DeletionQueue {
        std::filesystem::path repository;
        std::vector<std::string> remotes;
        std::vector<RefName> refs; // in the order they are deleted
    };
    void showDeleteBranchDialog(std::string name, bool notMerged, const std::filesystem::path& repository);
    void runNextDeletion(std::shared_ptr<DeletionQueue> queue);

    // sidebarDragDrop.cpp
    std::optional<RefName> dropTarget(glimra::ui::Point point);

    vantor::SettingsStore* m_settingsStore;
    TaskRegistry* m_taskRegistry;
    glimra::ui::Window* m_window;
    const KeyMapManager* m_keyMapManager;
    glimra::ui::Sidebar* m_sidebar = nullptr;
    std::shared_ptr<glimra::ui::SidebarStyle> m_sidebarStyle;
    glimra::ui::TreeView* m_treeView = nullptr;
    Item* m_gitEnvironmentItem = nullptr;
    Item* m_appearanceItem = nullptr;
    Item* m_keyBindingsItem = nullptr;
    Item* m_stashesItem = nullptr;
    glimra::ui::Widget* m_bannerContainer = nullptr;
    glimra::ui::Widget* m_bannerContent = nullptr;
    glimra::ui::Select* m_repositorySelect = nullptr;
    std::vector<RepositoryEntry> m_repositoryEntries;
    std::vector<vantor::RecentRepository> m_recentRows; // as last read, with this window's changes made since
    std::optional<std::filesystem::path> m_currentRepository;
    bool m_updatingSelector = false;
    RepoSnapshot m_snapshot;
    bool m_hasSnapshot = false;
    bool m_rebasePageActive = false;
    bool m_groupRefsBySlash = false; // as last read
    bool m_groupRefsByDash = false;
    std::filesystem::path m_assetsDir;
    ExecutorFactory m_nextWorkerExecutor;

    // The ref tree's side tables, refilled with the tree.
    std::unordered_map<const Item*, RefName> m_refNames;
    std::unordered_map<std::string, Item*> m_refItems; // by full name
    std::unordered_set<const Item*> m_branchItems;     // local and remote-tracking
    std::unordered_set<const Item*> m_remoteBranchItems;
    std::unordered_set<const Item*> m_tagItems;
    std::unordered_map<const Item*, std::string> m_remoteUrlItems; // row to remote name
    std::unordered_map<const Item*, std::string> m_remotePushUrlItems;
    Item* m_localBranchesSection = nullptr;
    Item* m_loadFailureItem = nullptr;

    std::function<void()> m_refreshCallback;
    GitRepoCommandRunner m_commandRunner;
    std::optional<std::uint64_t> m_checkoutOperationId;
    std::optional<std::filesystem::path> m_checkoutRepository;
    std::unordered_map<std::string, BusyMark> m_busyMarks;
    float m_spinnerPhase = 0;
    bool m_busyTickActive = false;

    std::string m_renameOldName;
    std::string m_editedRemote;
    bool m_editedUrlIsPush = false;
    Item* m_pendingBranchItem = nullptr;
    Item* m_selectionBeforeCreate = nullptr;
    std::string m_newBranchStartPoint;

    std::array<glimra::ui::ScopedConnection, 8> m_connections;
    glimra::ui::ScopedConnection m_renameKeys;
    glimra::ui::ScopedConnection m_remoteUrlKeys;
    glimra::ui::ScopedConnection m_newBranchKeys;
    std::unique_ptr<glimra::ui::Menu> m_contextMenu;
    std::unique_ptr<glimra::ui::MenuPopup> m_contextMenuPopup;
    std::unique_ptr<BranchRenamePopup> m_renameEditor;
    std::unique_ptr<BranchRenamePopup> m_newBranchEditor;
    std::unique_ptr<BranchRenamePopup> m_remoteUrlEditor;

    glimra::ui::Signal<> m_gitEnvironmentRequested;
    glimra::ui::Signal<> m_appearanceRequested;
    glimra::ui::Signal<> m_keyBindingsRequested;
    glimra::ui::Signal<> m_mainPageRequested;
    glimra::ui::Signal<> m_stashesRequested;
    glimra::ui::Signal<> m_resolveConflictsRequested;
    glimra::ui::Signal<> m_rebasePageRequested;
    glimra::ui::Signal<> m_sequencerActionStarted;
    glimra::ui::Signal<std::filesystem::path> m_repositoryChosen;
    glimra::ui::Signal<std::string> m_refActivated;
    glimra::ui::Signal<std::string> m_commitJumpRequested;

    // Completions and posted work check it: they do nothing once the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantor::desktop
