#pragma once

#include "desktop/changes/changesColumnLayout.h"
#include "desktop/changes/fileStatusInfo.h"
#include "desktop/changes/readSequence.h"
#include "desktop/historyPage/runningLoads.h"
#include "desktop/kit/sidePanelWidth.h"
#include "desktop/loader/workingChanges.h"
#include "desktop/loader/diffText.h"
#include "desktop/loader/dirEntry.h"
#include "diff/preparedDiff.h"
#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace glimra::ui {
class CheckBox;
class KeyPressEvent;
class Label;
class Menu;
class MenuPopup;
class PushButton;
class ResizablePanel;
class TextField;
}

namespace boost::asio {
class cancellation_signal;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class GitRepoLoader;
class StagingTreeView;
struct ShownDiff;
struct WorkingLineCounts;

/**
 * The "Changes" tab: the Staged and Unstaged lists, the diff of the selected
 * file and, while anything is staged, the commit card, beside a resizable
 * panel with the whole working tree (lazily listed, with staging check boxes).
 *
 * The page only reads the repository (working changes, folder listings and
 * file diffs, each on a worker, applied on the UI thread while they still
 * match what the page shows). Reads overtake one another, and none lands
 * over a newer one: a git status or a diff older than one shown is dropped,
 * line counts count only the lists shown, and of the listings of a folder
 * only the last one started is merged.
 *
 * A reload shows the lists as soon as git status is read; their line counts
 * follow from a second load, and until they land each row keeps the counts
 * its path showed before (0 when it is new; none at all in the tree and the
 * commit card before a repository's first counts).
 *
 * Every reload reads git status and lists again the top of the tree and every
 * folder the user opened, and merges what it finds into the items shown: new
 * files and folders appear, gone ones go, the rest stay as the user left them
 * (expanded, selected, scrolled to). The lists and the commit card are built
 * anew only when the status lists other paths than before; the diff shown is
 * read again either way.
 *
 * Every change leaves the page as a signal; the main window runs the git
 * command and then calls refresh(true), or setBusy(false) when the command
 * failed. A reload that lists other rows builds the lists anew but keeps the
 * commit card while anything is staged, so the message being written keeps
 * its caret, selection, undo history and focus. Rebuilds (another
 * repository, a failed load, folding the side panel) delete and recreate
 * every child widget: what must survive (expanded folders, scroll offset,
 * panel width, the commit message being written) lives in members.
 */
class ChangesPage : public glimra::ui::Widget {
public:
    using Item = glimra::ui::TreeView::Item;

    ChangesPage(std::function<boost::asio::any_io_executor()> executorSource, boost::asio::any_io_executor uiExecutor,
        std::filesystem::path assetsDir, vantor::SettingsStore* settings);
    ~ChangesPage() override;

    /**
     * Shows that repository and loads it, its branch named on the commit
     * button ("HEAD" when empty or not known yet). Of the repository it shows
     * already it only takes the branch: the first one named after a load that
     * knew none labels the button and reads nothing; any other change of
     * branch (a checkout elsewhere) reads the working tree again.
     */
    void setRepository(const std::filesystem::path& repo, const std::optional<std::string>& branch);
    /**
     * Reloads the working changes and the folders shown in the background;
     * afterOperation ends the busy state when the changes land (those of
     * this read, or of a newer one). The requests of one turn of the UI loop
     * make one read, started after them.
     */
    void refresh(bool afterOperation);
    /**
     * Lets go of the repository shown: the reads of it still on their way
     * end, their git with them, and the page shows none and reads nothing
     * until setRepository names one. The main window closes it here as it
     * moves to another repository, which it points the page at once shown.
     */
    void closeRepository();
    /** The main window marks the start, or the failed end, of an operation the page asked for. */
    void setBusy(bool busy);
    /**
     * A commit of `message` succeeded in `repo`: the commit card of that
     * repository starts empty again, unless its message was changed while the
     * commit ran (then what the user wrote since stays).
     */
    void forgetCommitDraft(const std::filesystem::path& repo, const std::string& message);

    glimra::ui::Signal<std::vector<std::string>> stageRequested;
    glimra::ui::Signal<std::vector<std::string>> unstageRequested;
    glimra::ui::Signal<std::vector<std::string>> deleteRequested;
    glimra::ui::Signal<std::vector<std::string>> revertRequested;
    glimra::ui::Signal<std::string, bool> commitRequested;

    // Read by tests and the main window.
    const std::filesystem::path& repoPath() const { return m_repoPath; }
    const std::string& branchName() const { return m_branchName; }
    bool isLoading() const { return m_loading; }
    /** What the last load of the working changes failed with, shown in place of the lists; empty after a success. */
    const std::string& loadFailure() const { return m_loadFailure; }
    /** The counts of the lists shown have landed (false while loading). */
    bool hasLineCounts() const { return !m_loading && m_countedGeneration == m_changesGeneration; }
    bool isBusy() const { return m_busy; }
    const WorkingChanges& workingChanges() const { return m_workingChanges; }
    const std::unordered_map<std::string, FileStatusInfo>& statusIndex() const { return m_statusIndex; }
    StagingTreeView* tree() const { return m_tree; }
    glimra::ui::TreeView* stagedList() const { return m_stagedList; }
    glimra::ui::TreeView* unstagedList() const { return m_unstagedList; }
    glimra::ui::TextField* commitMessageField() const { return m_commitMessageField; }
    glimra::ui::CheckBox* amendToggle() const { return m_amendToggle; }
    glimra::ui::Widget* diffBody() const { return m_diffBody; }
    glimra::ui::Widget* commitButton() const;
    const std::string& currentDiffPath() const { return m_currentDiffPath; }
    bool currentDiffStaged() const { return m_currentDiffStaged; }
    /** The Diff card stands in place of the lists: the column is too short for both (see placeDiffCard). */
    bool showsDiffInPlaceOfLists() const { return m_diffInPlace; }

    /** The limits of a diff read first, and of one the user asked to see anyway; tests lower them. */
    void setDiffLimits(DiffLimits readable, DiffLimits requested)
    {
        m_readableDiffLimits = readable;
        m_requestedDiffLimits = requested;
    }
    bool isSidebarCollapsed() const { return m_sidebarCollapsed; }
    glimra::ui::ResizablePanel* sidePanel() const { return m_sidePanel; }
    glimra::ui::MenuPopup* contextMenuPopup() const { return m_contextMenuPopup.get(); }
    glimra::ui::Menu* contextMenu() const { return m_contextMenu.get(); }
    const std::vector<std::string>& busyPaths() const { return m_busyPaths; }
    /** The tree item of a path, or null. */
    Item* treeItemOf(const std::string& path) const;
    /** The path of a Staged or Unstaged list row, or null. */
    const std::string* listPathOf(const Item* item) const;

    // File actions (also run by the lists' buttons, menus, keys and check boxes).
    void requestStage(std::vector<std::string> paths, bool unstage);
    void requestRevert(std::vector<std::string> paths);
    void requestDelete(std::vector<std::string> paths);
    void stageSelected();
    void unstageSelected();
    void toggleSidebar();
    void onStagedListContextMenu(glimra::ui::Point point);
    void onUnstagedListContextMenu(glimra::ui::Point point);
    void onTreeContextMenu(glimra::ui::Point point);

    /** Fits the side panel to what the main column needs, then lays out as every widget does. */
    void relayout() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    // Page, loads and layout (changesPage.cpp)
    /** Ends the reads on their way (working changes, line counts, a diff): their git ends, their answers are dropped. */
    void stopReads();
    void rebuild();
    std::unique_ptr<glimra::ui::Widget> buildSidePanel();
    std::unique_ptr<glimra::ui::Widget> buildMainColumn();
    /** Fills the main column with its cards; a commit card kept from before stays, below them. */
    void populateMainColumn(glimra::ui::Widget* keptCommitCard = nullptr);
    void repopulateMainColumn();
    std::unique_ptr<glimra::ui::Widget> buildDiffCard();
    void saveTreeState();

    // Room for the cards (changesPageLayout.cpp)
    /** Remembers the widths of a row of the main column: its items must all show whole. */
    void keepWhole(const glimra::ui::Widget* row);
    /** The narrowest main column that shows every kept row whole. */
    int mainColumnLeastWidth() const;
    /** The side panel at the width the user gave it, narrowed as far as its least width for the main column. */
    void fitSidePanel();
    /**
     * A column too short for the lists and a diff of some rows beside them
     * shows the diff of a file the user picks in place of the lists, with
     * "Back to lists" in its header, until the user goes back to the lists or
     * picks nothing; the commit card stays below. So a diff can be read at
     * every size the window takes.
     */
    void placeDiffCard();
    /** placeDiffCard once the event being handled is done: a list must not hide inside its own click. */
    void placeDiffCardSoon();
    /** The user picked a file whose diff the pane shows (or nothing): the diff may go in place of the lists. */
    void notePickedDiff(bool picked);
    void showListsAgain();
    void nameBranch(const std::optional<std::string>& branch);
    void startRefresh();
    void onWorkingChangesLoaded(std::exception_ptr error, std::expected<WorkingChanges, std::error_code> result,
        const std::filesystem::path& requested, std::uint64_t read);
    void showWorkingChanges(WorkingChanges changes);
    /** Ends the loading state with `failure` in place of the lists and the tree, until a load succeeds. */
    void showLoadFailure(std::string failure);
    void indexWorkingChanges();
    void loadLineCounts();
    void onLineCountsLoaded(std::exception_ptr error, std::expected<WorkingLineCounts, std::error_code> result,
        const std::filesystem::path& requested, std::uint64_t generation);
    void showLineCounts();
    void applyWorkingChanges(bool listsChanged);
    void clearBusyPaths();
    void updateBusyItems();

    // Lists, tree card and strip (changesPageLists.cpp)
    std::unique_ptr<glimra::ui::Widget> buildSimpleList(bool staged, const std::string& title,
        const std::vector<WorkingFileChange>& files);
    std::unique_ptr<glimra::ui::Widget> buildTreeContent();
    std::unique_ptr<glimra::ui::Widget> buildTreeStrip();
    void relabelListRows();

    // Commit card (changesPageCommitCard.cpp)
    std::unique_ptr<glimra::ui::Widget> buildCommitCard();
    void forgetCommitCard();
    /**
     * The card kept through a reload shows the files now staged (their count
     * and sums), and an empty message once a commit of its message succeeded.
     */
    void refreshCommitCard();
    std::string commitButtonText() const;
    void setBranchName(const std::string& branch);
    void updateCommitCardSums();
    void commitClicked();

    // File actions (changesPageActions.cpp)
    /** The paths of the rows selected in the Staged or the Unstaged list. */
    std::vector<std::string> collectSelectedPaths(bool staged) const;
    void withRenameSources(std::vector<std::string>& paths) const;
    void emitRequest(glimra::ui::Signal<std::vector<std::string>>& signal, std::vector<std::string> paths, bool withSources);
    void onTreeKeyPress(glimra::ui::KeyPressEvent& event);
    void onTreeCheckToggled(Item* item);
    void toggleItemStaging(Item* item);
    std::vector<Item*> treeSelectionOrItem(Item* item) const;
    std::vector<std::string> collectTreeStagePaths(const std::vector<Item*>& items, bool unstage) const;
    std::vector<std::string> collectTreeRevertPaths(const std::vector<Item*>& items) const;
    std::vector<std::string> collectTreeDeletePaths(const std::vector<Item*>& items) const;
    bool isRevertable(const TreeEntry& entry) const;
    bool isRevertablePath(const std::string& path) const;
    bool isDeletable(const TreeEntry& entry) const;
    bool selectForContextMenu(glimra::ui::TreeView& view, glimra::ui::Point point);
    void showContextMenu(std::unique_ptr<glimra::ui::Menu> menu, glimra::ui::Point point);

    // Diff pane (changesPageDiff.cpp)
    void showDiffMessage(const std::string& text);
    /**
     * The viewer with the diff, under its notice where it has one (diffNotice);
     * the notice alone where the diff is large and not asked for, or has no
     * rows; "No changes for this file" where it has neither.
     */
    void showDiff(ShownDiff diff);
    /** Reads the shown file's diff again within the limits of a diff asked for. */
    void showWholeDiff();
    /**
     * After a reload: the file whose diff was shown, still changed on that
     * side, is read again (its text may have changed without its status);
     * else the pane follows the tree's selection.
     */
    void showDiffAgain(const std::string& path, bool staged);
    /** git's diff of the file, parsed and its rows built on the worker (a long diff takes a while). */
    void loadDiff(const std::string& path, bool staged);
    void onDiffLoaded(std::exception_ptr error, std::expected<ShownDiff, std::error_code> result,
        const std::string& path, bool staged, std::uint64_t read);
    /** Stops the diff load in flight: its git is killed, its answer dropped. */
    void stopDiffLoad();
    void onStagedSelectionChanged(Item* item);
    void onUnstagedSelectionChanged(Item* item);
    void onListSelectionChanged(bool staged, Item* item);
    void onTreeCurrentChanged(Item* item);
    void showTreeSelectionDiff();
    void revealInTree(const std::string& path);
    void revealPendingPath();
    void scrollTreeToItem(Item* item);

    // Working-tree items (changesPageTree.cpp)
    /** Lists the folder (the top when `parent` is null); a listing of it started earlier is dropped when it lands. */
    void loadDirChildren(const std::string& dir, Item* parent);
    /** Lists again the top and every folder listed or being listed. */
    void relistTree();
    void onTreeItemExpanded(Item* item);
    void onDirChildrenLoaded(std::exception_ptr error, std::expected<std::vector<DirEntry>, std::error_code> result,
        std::uint64_t generation, Item* parent, const std::string& dir, std::uint64_t serial);
    void mergeDirChildren(Item* parent, const std::vector<DirEntry>& entries);
    /** Drops the entries of the item and of everything below it, before the tree removes them. */
    void forgetSubtree(const Item* item);
    Item* addTreeEntry(Item* parent, const DirEntry& entry);
    void addFolderPlaceholder(Item* folder, const std::string& path);
    void decorateFileItem(Item* item, TreeEntry& entry);
    std::optional<int> folderCheckState(const std::string& folder) const;
    bool isChanged(const std::string& path) const { return m_statusIndex.contains(path); }
    /** The status lists a folder the path lies in as one untracked entry. */
    bool isInUntrackedFolder(const std::string& path) const;
    void refreshTreeDecorations();
    void restoreTreeScroll();

    std::function<boost::asio::any_io_executor()> m_executorSource;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    std::shared_ptr<GitRepoLoader> m_loader; // shared with the loads in flight, which may outlive the page
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::filesystem::path m_repoPath;
    std::string m_branchName;
    // The history has named the branch of this repository (or the page loaded it with its branch).
    bool m_branchKnown = false;
    WorkingChanges m_workingChanges;
    std::uint64_t m_changesGeneration = 0; // bumped whenever the lists are replaced
    std::uint64_t m_countedGeneration = 0; // the lists whose own line counts have landed
    // False from opening a repository until its first counts land: until then the tree and the
    // commit card show none rather than zeros (later reloads show the counts their paths had).
    bool m_countsKnown = false;
    std::unordered_map<std::string, FileStatusInfo> m_statusIndex;
    struct FolderState {
        bool allUnstaged = true;
        bool allStaged = true;
    };
    // Every folder ("a/", "a/b/") that holds a changed path, with what its check box shows.
    std::unordered_map<std::string, FolderState> m_folderStates;
    // The untracked paths of the last status, handed to the folder listings so they need not walk
    // the working tree for untracked files again; null until a status has landed.
    std::shared_ptr<const std::vector<std::string>> m_untrackedPaths;
    // The untracked folders ("a/") of the last status, whose files it does not name one by one.
    std::unordered_set<std::string> m_untrackedFolders;
    bool m_loading = false;
    std::string m_loadFailure; // the lists' load failed: every card shows it
    bool m_busy = false;
    bool m_refreshQueued = false;        // a reload is posted and has not started
    bool m_refreshEndsOperation = false; // one of the requests it answers came after an operation
    // Every git status the page reads, and every diff it shows: an answer older than one shown is dropped.
    ReadSequence m_statusReads;
    ReadSequence m_diffReads;
    RunningLoads m_listLoads; // the git status and line counts reads on their way
    // The first status read started after the operation the page is busy with: its answer, or a
    // newer one, ends the busy state. 0 when none is on its way.
    std::uint64_t m_operationRead = 0;
    std::uint64_t m_listingSerial = 0;   // numbers every folder listing started
    std::uint64_t m_rootListingSerial = 0;
    std::vector<std::string> m_busyPaths;
    std::unordered_set<Item*> m_loadingFolders;

    // Widgets of the current build; every rebuild resets them.
    StagingTreeView* m_tree = nullptr;
    glimra::ui::TreeView* m_stagedList = nullptr;
    glimra::ui::TreeView* m_unstagedList = nullptr;
    std::unordered_map<const Item*, std::string> m_stagedListPaths;
    std::unordered_map<const Item*, std::string> m_unstagedListPaths;
    std::unordered_map<const Item*, TreeEntry> m_treeEntries;
    glimra::ui::Widget* m_mainColumn = nullptr;
    std::vector<const glimra::ui::Widget*> m_wholeRows; // the cards' headers
    ChangesColumnLayout::ListHeights m_stagedListHeights;
    ChangesColumnLayout::ListHeights m_unstagedListHeights;
    int m_diffCardLeast = 0;
    int m_diffCardUseful = 0; // less than this beside the lists, a picked file's diff takes their place
    glimra::ui::Widget* m_stagedCard = nullptr;
    glimra::ui::Widget* m_unstagedCard = nullptr;
    glimra::ui::Widget* m_backToLists = nullptr;
    glimra::ui::Widget* m_diffBody = nullptr;
    glimra::ui::ResizablePanel* m_sidePanel = nullptr;
    glimra::ui::Widget* m_commitCard = nullptr;
    glimra::ui::TextField* m_commitMessageField = nullptr;
    glimra::ui::CheckBox* m_amendToggle = nullptr;
    glimra::ui::PushButton* m_commitButton = nullptr;
    glimra::ui::Label* m_commitStagedLabel = nullptr;
    glimra::ui::Label* m_commitAddedLabel = nullptr;
    glimra::ui::Label* m_commitRemovedLabel = nullptr;
    glimra::ui::Label* m_commitBinaryLabel = nullptr; // how many staged files are binary, where some are

    // What survives a rebuild.
    struct CommitDraft {
        std::string message;
        bool amend = false;
    };
    // The commit card's message and amend tick of each repository, as the user left them, until
    // a commit of them succeeds; held for the session only.
    std::unordered_map<std::string, CommitDraft> m_commitDrafts;
    std::uint64_t m_buildGeneration = 0;
    std::unordered_set<std::string> m_expandedFolders;
    std::optional<int> m_savedTreeScroll;
    std::string m_pendingRevealPath;
    std::string m_currentDiffPath;
    bool m_currentDiffStaged = true;
    // The file and side whose large diff the user asked to see; empty: none.
    std::string m_wholeDiffPath;
    bool m_wholeDiffStaged = false;
    DiffLimits m_readableDiffLimits = readableDiffLimits;
    DiffLimits m_requestedDiffLimits = requestedDiffLimits;
    std::shared_ptr<boost::asio::cancellation_signal> m_diffCancellation; // the diff load in flight
    boost::asio::any_io_executor m_diffWorker;                             // and its worker
    bool m_syncingListSelection = false;
    // The diff in place of the lists: shown while a file the user picked has its diff in the pane,
    // the column is too short, and the user has not gone back to the lists since picking it.
    bool m_diffPicked = false;
    bool m_listsAsked = false;
    bool m_diffInPlace = false;
    bool m_placeQueued = false;
    std::optional<bool> m_keysBackToStaged; // the list (the Staged one: true) that held the keyboard then
    bool m_sidebarCollapsed = false;
    // As the user left it; the panel is narrower while the main column needs room. Its least
    // width leaves the main column of a window 800 px wide its headers whole.
    SidePanelWidth m_sidePanelWidth { 200, 640, 320 };

    std::unique_ptr<glimra::ui::Menu> m_contextMenu;
    std::unique_ptr<glimra::ui::MenuPopup> m_contextMenuPopup;
};

} // namespace vantor::desktop
