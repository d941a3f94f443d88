#pragma once

// The page behind the "History" tab: the commit table with its graph and ref
// badges, the details panel of the selected commit with its changed files and
// patches, and the repository status strip along the bottom.
//
// The page reads the repository only through its own GitRepoLoader; every
// load runs on one worker of the pool and completes on the UI thread, where
// its result is applied only while the page is alive and the load is still
// current (its generation). The page never writes to the repository: creating
// a branch and rebasing are requests (signals) that the main window carries
// out. UI thread only.

#include "desktop/history/commitRow.h"
#include "desktop/history/parsedCommit.h"
#include "desktop/loader/detailInfo.h"
#include "desktop/commands/rebasePlan.h"
#include "desktop/loader/repoSnapshot.h"
#include "desktop/history/searchResult.h"
#include "desktop/historyPage/runningLoads.h"
#include "desktop/loader/statusInfo.h"
#include "desktop/loader/tagsInfo.h"
#include "desktop/mainWindow/keyMapManager.h"
#include "glimra/common/connection.h"
#include "glimra/common/geometry.h"
#include "glimra/common/signal.h"
#include "glimra/ui/shortcut.h"
#include "glimra/ui/textLayoutWarmup.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace boost::asio {
class cancellation_signal;
}

namespace glimra::ui {
class Label;
class Menu;
class MenuPopup;
class ResizablePanel;
class KeyPressEvent;
class DragEnterEvent;
class DropEvent;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::diff {
struct PreparedDiff;
}

namespace vantor::desktop {

class CommitCellWarmup;
class CommitHistoryTableView;
class CommitPager;
class GitRepoLoader;
class LazyColumn;
class ToolbarIconButton;
struct FileChange;
struct ShownDetail;

class HistoryPage : public glimra::ui::Widget {
public:
    /** Adds a widget of a fixed height to a section of the details panel. */
    using AddToSection = std::function<void(std::unique_ptr<glimra::ui::Widget>, int)>;

    /** Without a settings store the page has no loader and shows an error for every repository. */
    HistoryPage(std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
        boost::asio::any_io_executor uiExecutor, std::filesystem::path assetsDir, vantor::SettingsStore* settingsStore);
    ~HistoryPage() override;

    /**
     * Where the context menu and the table's keys read the user's shortcuts.
     * Defined here so that only the main window, which owns the manager, links it.
     */
    void setKeyMapManager(const KeyMapManager* keyMap)
    {
        if (!keyMap) {
            m_shortcutFor = nullptr;
            return;
        }
        m_shortcutFor = [keyMap](const std::string& command) { return keyMap->shortcutFor(command); };
    }

    // [SECTION] Repository
    /** Shows "Loading …", throws away the current view and snapshot and loads `path` anew. */
    void setRepository(std::filesystem::path path);
    /**
     * Forgets the repository shown: stops its loads and frees its history,
     * its details and the texts laid out for its rows, then hands the freed
     * heap back to the system; the page shows "No repository open".
     */
    void closeRepository();
    /**
     * How long at most the first rows of a repository wait for the glyphs and
     * marks they draw, which workers render as the load starts; brief by
     * default, so that a busy machine shows them drawn on the spot instead.
     */
    void setFirstRowsWarmupWait(std::chrono::milliseconds wait) { m_firstRowsWarmupWait = wait; }
    /**
     * How long at most the first rows of a repository opened from now on wait
     * for the names of its refs, whose badges they draw: the history's own
     * brief wait unless set.
     */
    void setFirstRowsLabelWait(std::chrono::milliseconds wait) { m_firstRowsLabelWait = wait; }
    /**
     * The width the message column's badges are laid out in: the column's
     * once the table is laid out, the window's before.
     */
    int badgeCellWidth() const;
    /**
     * Reloads branches, remotes, HEAD, tags, status and the stash count of the
     * loaded repository without rebuilding the history, and the details that
     * failed to load. A repository whose load failed is loaded anew; one
     * still loading has its branches, remotes and HEAD read again once its
     * load lands, which read them before (the tags, status and stash count
     * are read after it). Moving on from the repository ends these reads.
     */
    void refreshEssentials();
    /** The last repository load failed: the page shows its error instead of a view. */
    bool hasLoadFailed() const { return m_loadFailed; }
    /** Why git stopped streaming the history, shown where its rows end; empty while none did. */
    std::string historyFailure() const;
    const RepoSnapshot& snapshot() const { return m_snapshot; }

    // [SECTION] Navigation and search
    /**
     * Selects and centres the commit `revision` names and loads its details:
     * at once for the full id of a commit the history holds, else when git
     * has answered. Of several jumps only the last asked moves the selection.
     */
    void jumpToCommit(const std::string& revision);
    /** Selects and centres the commit of `ref` once git has named it; a later jump wins. */
    void scrollToRef(const std::string& ref);
    using SearchCallback = std::function<void(std::vector<SearchResult>)>;
    /**
     * Matching local branches, remote branches and tags (25 of each), then up
     * to 100 commits, handed to `done` on the UI thread: at once when there is
     * no history to search, else once a worker has searched the commits. Of
     * searches asked one after another only the latest waits to be answered,
     * and one for another query ends a running one unanswered (see
     * CommitPager::searchCommitsAsync).
     */
    void searchRefs(const std::string& query, SearchCallback done);
    void goToHead();
    void goToParent();
    void goToChild();
    void previousCommit();
    void nextCommit();
    bool hasSelectedCommit() const;
    bool canGoToNext() const;
    bool canGoToPrevious() const;
    bool canGoToChild() const;

    // [SECTION] Details and actions
    void toggleDetailsPanel();
    bool isDetailsPanelCollapsed() const { return m_detailsCollapsed; }
    /** Prepares a rebase of the commits from the current row up to HEAD (rebaseRequested). */
    void rebaseFromSelectedCommit();
    /** Copies the current row as "subject\tauthor\tid". */
    void copyCurrentRow();

    // [SECTION] Parts, for the main window and tests
    CommitHistoryTableView* historyTable() const { return m_historyTable; }
    CommitPager* commitPager() const { return m_commitPager.get(); }
    glimra::ui::Widget* detailPanel() const { return m_detailPanel; }
    glimra::ui::ResizablePanel* detailHost() const { return m_detailHost; }
    /** Why the details of the selected commit could not be loaded; empty when they were. */
    const std::string& detailFailure() const { return m_detailFailure; }
    glimra::ui::Widget* statusStrip() const { return m_statusStrip; }
    glimra::ui::MenuPopup* contextMenuPopup() const { return m_contextMenuPopup.get(); }
    glimra::ui::Menu* contextMenu() const { return m_contextMenu.get(); }
    /** The text the page shows instead of a repository view; empty while the view is shown. */
    const std::string& message() const { return m_message; }
    std::uint64_t loadGeneration() const { return m_loadGeneration; }
    /** The drag text of a set of rows: "commit:" and their ids, highest row first. */
    std::string dragTextForRows(const std::set<std::size_t>& rows) const;
    /** Opens the context menu of `row` at a window point. */
    void onHistoryTableContextMenu(std::size_t row, glimra::ui::Point point);

    // [SECTION] Signals
    glimra::ui::Signal<> closeRepositoryRequested; // declared for the main window; nothing here emits it
    glimra::ui::Signal<> snapshotChanged;
    /** The repository could not be loaded, in these words (git's where the loader kept them). */
    glimra::ui::Signal<std::string> repositoryLoadFailed;
    glimra::ui::Signal<> rowsChanged;
    glimra::ui::Signal<> selectionChanged;
    glimra::ui::Signal<std::string> createBranchRequested;
    glimra::ui::Signal<RebasePlan> rebaseRequested;
    /** The commits of a rebase asked for could not be listed, in these words. */
    glimra::ui::Signal<std::string> rebasePlanFailed;

private:
    template<typename T>
    using Loaded = std::expected<T, std::error_code>;
    using Done = std::function<void()>;

    // Loads and the snapshot (historyPage.cpp)
    boost::asio::any_io_executor workerExecutor();
    /**
     * Has workers render what the first rows and the view around them draw
     * while git reads the history, unless the caches still hold it or it is
     * on its way; the first rows wait for it as long as for their labels.
     */
    void warmCommitCells();
    void onCommitCellsWarm();
    /**
     * Renders ahead the glyphs that `commits`, the rows from `firstRow` on,
     * draw where the table may show them first and the caches lack; the rows
     * wait for them, briefly. Whether rows it may show first are still to
     * come after them.
     */
    bool warmFirstRowsGlyphs(std::span<const ParsedCommit> commits, std::size_t firstRow);
    /** Of a batch of first commits, those the first screen shows, with the current row's and HEAD's places among them. */
    struct FirstScreenCommits {
        std::span<const ParsedCommit> commits;
        std::size_t currentRow = 0; // commits.size(): none of them; CommitCellWarmup::anyRow: not known yet
        std::size_t headRow = 0;    // commits.size(): none of them, or not known yet
    };
    std::optional<FirstScreenCommits> firstScreenCommits(std::span<const ParsedCommit> commits, std::size_t firstRow) const;
    /** Has workers render what the ref badges of the first screen's commits draw, as far as their labels are known. */
    void warmFirstRowsBadges(const FirstScreenCommits& shown);
    /** Holds the first rows back until workers have rendered what `warmup` asks, unless it asks nothing. */
    void startFirstRowsWarmup(std::shared_ptr<CommitCellWarmup> warmup);
    /** A part of the first rows' warm-up is done: the rows come once the last is. */
    void endFirstRowsWarmupPart();
    struct KeptCommits;
    /**
     * Lays out the rows of `kept` from `nextRow` on and adds what they draw
     * to `warmup`, a slice of a turn at a time, holding the first rows
     * meanwhile; then has workers render it, and the rows' badges.
     */
    void layOutFirstRows(std::shared_ptr<const KeptCommits> kept, std::size_t currentRow, std::size_t headRow,
        std::shared_ptr<CommitCellWarmup> warmup, std::size_t nextRow);
    /**
     * Has a worker ready what laying `texts` out first costs (the faces of
     * scripts the fonts lack, their shaping), then calls `then` on the UI
     * thread, at once where nothing is to be readied; the first rows wait
     * for it as for their glyphs. Not called once another history is shown.
     */
    void afterTextLayoutWarmup(std::vector<glimra::ui::TextLayoutWarmup::Text> texts, std::function<void()> then);
    /** How many rows the table shows at once, at most. */
    std::size_t firstScreenRows() const;
    /** How many of the first rows the table may show first, HEAD's row centred: their glyphs are rendered ahead. */
    std::size_t firstCommitsRows() const;
    /** Has a worker rasterise the icons of the strip and the details toggle into the shared cache. */
    void warmViewIcons();
    static constexpr int statusIconSize = 11;
    void showMessage(const std::string& text);
    void onRepositoryLoaded(std::exception_ptr error, Loaded<RepoSnapshot> result, std::uint64_t generation);
    /** A new signal for one read of the repository shown; setRepository and closeRepository stop them all. */
    std::shared_ptr<boost::asio::cancellation_signal> newLoadSignal();
    void stopRepositoryLoads();
    /** The status, tags and stash count: read again too, or left to the detail sections that follow a load. */
    enum class Sections { readToo, readAfterTheLoad };
    /** Reads the repository's essentials again, and its failed stream and details; the sections as told. */
    void readRepositoryAgain(Sections sections);
    void onEssentialsLoaded(std::exception_ptr error, Loaded<RepoSnapshot> result, std::uint64_t generation,
        std::string repoPath, const Done& done);
    void applyStatus(std::exception_ptr error, Loaded<StatusInfo> result, std::uint64_t generation,
        const std::string& repoPath, const Done& done);
    void applyTags(std::exception_ptr error, Loaded<TagsInfo> result, std::uint64_t generation,
        const std::string& repoPath, const Done& done);
    void applyStashCount(std::exception_ptr error, Loaded<int> result, std::uint64_t generation,
        const std::string& repoPath, const Done& done);
    /** `version` is what `git` says it is, for the status strip. */
    void applyGitVersion(std::filesystem::path git, std::string version, std::uint64_t generation);
    /**
     * Reads the version of the git in use for the status strip, unless that is
     * `shownGit` (empty: whichever it is). Which git is in use is asked on the
     * worker: the answer looks at its file.
     */
    void spawnGitVersionLoad(std::uint64_t generation, std::shared_ptr<boost::asio::cancellation_signal> cancellation,
        std::filesystem::path shownGit = {});
    bool isCurrent(std::exception_ptr error, std::uint64_t generation, const std::string& repoPath) const;
    void buildRepositoryView();
    std::unique_ptr<glimra::ui::Widget> buildHistoryArea();
    std::unique_ptr<glimra::ui::Widget> buildStatusStrip();
    void refreshStatusStrip();
    void dropRepositoryView();
    void repaintWindow();

    // The table (historyPageTable.cpp)
    std::unique_ptr<glimra::ui::Widget> buildHistoryTab();
    /** A new pager streaming the history of `repoPath` (every ref), in place of the one there was. */
    void startHistory(const std::string& repoPath);
    /** Shows why the pager's stream stopped, or hides that line when it did not. */
    void showHistoryFailure();
    void setHistoryFailure(const std::string& failure);
    /** A pager streams the snapshot's repository, not one still loading or left behind. */
    bool pagerStreamsSnapshot() const;
    void paintCommitCell(glimra::gfx::Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column,
        const CommitRow& commit, std::size_t row);
    void onTableSelectionChanged();
    void onTableKeyPress(glimra::ui::KeyPressEvent& event);
    void onRowDragStarted(std::size_t row);
    void onRowDragEnter(glimra::ui::DragEnterEvent& event);
    void onRowDrop(glimra::ui::DropEvent& event);
    void endRowDrag();

    // Navigation (historyPageNavigation.cpp)
    void selectAndCentre(std::size_t row);
    void onPagerReset();
    void onPagerIndexSettled();
    void onPagerRowsChanged();
    void updateGraphWidth();
    void revealSelectedNode();

    // Details (historyPageDetails.cpp)
    void loadDetailForRow(std::size_t row);
    /**
     * Stops the details load in flight and readies the next one, of `commit`,
     * bound to a new m_detailCancellation: returns its generation.
     */
    std::uint64_t beginDetailLoad(const std::string& commit);
    /** Stops the details load in flight: its git ends, and its answer is dropped. */
    void stopDetailLoad();
    /** The row whose commit the details show: the cursor's while it is selected, else the current one. */
    std::optional<std::size_t> detailRow() const;
    /** Once the history shows its first rows (or has none): the status, tags, stash count, git version and HEAD's details. */
    void spawnWaitingDetailSections();
    void spawnDetailSections(std::uint64_t generation);
    void applyDetail(std::exception_ptr error, Loaded<ShownDetail> result, bool current);
    std::unique_ptr<glimra::ui::ResizablePanel> buildDetailPanelHost();
    std::unique_ptr<glimra::ui::Widget> buildDetailStrip();
    std::unique_ptr<glimra::ui::Widget> makeDetailPanel();
    std::unique_ptr<ToolbarIconButton> makeDetailToggleButton(int size, int iconSize);
    void populateDetailPanel(glimra::ui::Widget& panel);
    void addDetailMetaSection(const AddToSection& add);
    void addDetailMessageSection(const AddToSection& add);
    /** The file list and the patches, whose widgets the columns make only for what is on screen. */
    void addDetailFilesSection(LazyColumn& list, LazyColumn& patches);
    std::unique_ptr<glimra::ui::Widget> buildFileRow(const FileChange& file, std::function<void()> onClick);

    // Context menu (historyPageContextMenu.cpp)
    void rebaseSince(std::size_t row);
    void onRebaseStepsLoaded(std::exception_ptr error, Loaded<std::vector<CommitRow>> result, std::string base);

    // Status strip (historyPageStatusStrip.cpp)
    void populateStatusStrip(glimra::ui::Widget& strip);

    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_cachedWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::filesystem::path m_assetsDir;
    std::shared_ptr<GitRepoLoader> m_loader; // shared with the running loads
    std::shared_ptr<bool> m_aliveFlag = std::make_shared<bool>(true);
    bool m_commitCellsWarming = false; // workers render what the first rows draw; they wait for it
    int m_firstRowsGlyphWarmups = 0; // of the first rows' own text, rendering on workers; the rows wait too
    bool m_fallbackFacesWarming = false; // workers open the faces of characters the rows' fonts lack
    std::chrono::milliseconds m_firstRowsWarmupWait {100}; // how long at most
    std::optional<std::chrono::milliseconds> m_firstRowsLabelWait;
    RunningLoads m_repositoryLoads; // the reads of the repository shown on their way, but for a commit's details
    RepoSnapshot m_snapshot;
    std::uint64_t m_loadGeneration = 0;
    std::uint64_t m_detailSectionsWaiting = 0; // the load whose detail sections wait for the first rows; 0: none
    std::filesystem::path m_versionGit;         // the git whose version the status strip shows
    std::string m_message;
    std::filesystem::path m_repository; // the one setRepository was last given
    bool m_loadFailed = false;
    bool m_refreshOwed = false; // asked for while the repository's load ran
    CommitHistoryTableView* m_historyTable = nullptr;
    glimra::ui::Label* m_historyFailureLabel = nullptr; // in a band over the table's end while the stream failed
    glimra::ui::Widget* m_statusStrip = nullptr;
    glimra::ui::Widget* m_detailPanel = nullptr;
    ToolbarIconButton* m_detailToggleButton = nullptr;
    glimra::ui::ResizablePanel* m_detailHost = nullptr;
    bool m_detailsCollapsed = false;
    int m_detailsWidth = 340;
    std::function<void(std::size_t item)> m_scrollPatchesTo; // to the patches' item of a file's title
    // The parsed patch of each of m_snapshot.detail's files; shared with the panel's patch blocks.
    std::shared_ptr<const std::vector<vantor::diff::PreparedDiff>> m_detailPatches;
    std::unique_ptr<CommitPager> m_commitPager;
    std::optional<std::string> m_pendingJump;
    int m_widestGraphShown = 0;     // of the history the pager reads; the graph column keeps its width
    std::uint64_t m_jumpSerial = 0; // the last jump asked for; an answer to an earlier one is dropped
    std::uint64_t m_detailGeneration = 0;
    std::shared_ptr<boost::asio::cancellation_signal> m_detailCancellation; // the details load in flight
    std::string m_detailLoadingId;                                          // and its commit
    std::string m_detailFailure; // the details panel shows it instead of a commit; empty: no failure
    std::set<std::size_t> m_rowDragRows;
    std::function<void(std::set<std::size_t>)> m_rowDragFeedback;
    std::function<glimra::ui::Shortcut(const std::string&)> m_shortcutFor; // empty: no key map
    std::unique_ptr<glimra::ui::Menu> m_contextMenu;
    std::unique_ptr<glimra::ui::MenuPopup> m_contextMenuPopup;
    // Subscriptions to the page's own children; dropped first, before anything they reach.
    std::vector<glimra::ui::ScopedConnection> m_tableConnections;
};

} // namespace vantor::desktop
