#pragma once

// The application's one top-level window: the sidebar, the toolbar with its
// tabs, search and tasks button, and every page in its stacks. It owns the
// commands with their chords and the menu bar, the task registry and the
// runners of the pages' git operations, and it decides what every page
// request leads to: no page navigates or runs a write operation by itself.
//
// Every page is built once, in buildContent, and lives as long as the window;
// a view is only a choice of which pages are visible. Pages report what the
// user asked for through signals; connectPageSignals connects them, and the
// few calls the window makes into a page are gathered in mainWindowPages.cpp.
//
// UI thread only.

#include "desktop/mainWindow/commandRegistry.h"
#include "desktop/mainWindow/keyMapManager.h"
#include "desktop/probes/probeTasks.h"
#include "desktop/commands/rebasePlan.h"
#include "desktop/commands/rebaseState.h"
#include "desktop/history/searchResult.h"
#include "desktop/commands/sequencerAction.h"
#include "desktop/commands/stashAction.h"
#include "desktop/git/taskRegistry.h"
#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"
#include "glimra/common/connection.h"
#include "glimra/ui/window.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace glimra::ui {
class FlexLayout;
class MenuItem;
}

namespace vantor {
class SettingsStore;
}

namespace vantor::desktop {

class GitRepoCommandRunner;
class GitWaitNotice;
class HistoryPage;
class IGitRepoCommand;
class PageStack;
class SearchBox;
class SearchResultsPopup;
class SidebarController;
class TasksDropdownPopup;
class ToolbarIconButton;
class ToolbarTabStrip;
class ToolbarTabView;

/** The rebase toasts. */
enum class OperationResultKind { paused = 0, complete = 1, aborted = 2, failed = 3 };

class MainWindow : public glimra::ui::Window {
public:
    /**
     * The least window in which every page shows each of its buttons, fields
     * and tabs whole, and each list of the Changes page two rows beside the
     * commit card; the window refuses to be made smaller. 800 wide: a
     * laptop's screen, or a window tiled to half of a wide one; 532 high: an
     * 800 x 600 screen less a desktop's panel and the window's title bar. On
     * a screen smaller than that the window is as small as the screen lets it
     * be (see glimra::ui::Window::setMinimumSize), and its body, laid out at
     * this size, scrolls.
     */
    static constexpr glimra::ui::Size leastSize { 800, 532 };

    /**
     * Builds the whole window, hidden, at {0, 0, 1200, 800} titled "Vantor".
     * `settingsStore` is not owned and must outlive the window. The pages and
     * the window ask the file system about the paths the user types or picks,
     * and look for the working tree to open, through `pathChecks`, which must
     * outlive the window too.
     */
    MainWindow(boost::asio::any_io_executor poolExecutor, std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
               boost::asio::any_io_executor uiExecutor, vantor::SettingsStore* settingsStore,
               vantor::PathCheckExecutor& pathChecks);
    ~MainWindow() override;

    /** The canonical folder of the executable joined with "assets"; empty when it cannot be found. */
    static std::filesystem::path assetsDir();

    /**
     * Where the window opens: at `stored`, else three quarters of the primary
     * screen centred on it; never smaller than the least size in force and
     * moved, or cut, to lie wholly on the usable area of its display. False
     * when there is no stored place and the screen's size is unknown: the
     * window stays where it is.
     */
    bool placeOnScreen(std::optional<glimra::ui::Rect> stored);

    // [SECTION] Navigation
    void showMainPage();
    void showRepositoryView();
    void showOpenRepositoryPage();
    void showCloneRepositoryPage();
    void showNewRepositoryPage();
    /** 0 git environment, 1 appearance, 2 key bindings. */
    void showSettings(int section);
    void closeFormPage();
    void closeSettings();
    void showStashes();
    void onTabChanged(int index);

    /**
     * Opens the working tree that holds `path` (a subfolder opens its top
     * folder). On failure nothing changes and the reason is returned in words.
     * The search asks the file system on the calling thread, where a path on
     * a hung share holds it: what the user asks to open goes through
     * requestOpenRepository instead.
     */
    std::expected<void, std::string> openRepository(std::filesystem::path path);
    /** Why requestOpenRepository opened nothing. */
    struct OpenRefusal {
        std::string reason;
        // The path check gave no answer (it could not run, or a share holds too many): nothing is
        // known about the folder, which may well hold a repository.
        bool unchecked = false;
    };
    /**
     * Opens the working tree that holds `path` once the path checks have
     * found it; the window goes on meanwhile. Only the newest request counts:
     * one made since lets this one's check go. When nothing can be opened,
     * nothing changes and `refused` (may be empty) gets the reason.
     */
    void requestOpenRepository(std::filesystem::path path, std::function<void(const OpenRefusal&)> refused);
    /** Whether a requested repository is still being looked for. */
    bool isCheckingRepositoryToOpen() const { return m_openCheck.isWaiting(); }
    /** Opens, or asks whether to remove the entry from the recent repositories. */
    void tryOpenRepository(std::filesystem::path path);
    /** Opens the open page's path; a failure is told in a message box. */
    void openSelectedRepository();
    void onCloneFinished(std::filesystem::path destination, bool openWhenDone);
    void onRepositoryCreated(std::filesystem::path destination, bool openWhenDone);
    void closeRepository();
    void closeRepositoryView();
    void fetchRepository();
    void pullRepository();
    void pushRepository();
    void showAbout();

    /**
     * The first-run scan: the ten probes in their fixed order on one worker,
     * shown in the modal first-run dialog; what they found is stored after
     * Continue and after Cancel alike. Start-up posts it while the first run
     * is not complete.
     */
    void runFirstRun();
    /** Writes the scan's results (one per probe) into the settings store and completes the first run. */
    void storeProbeResults(const std::vector<ProbeTask::Result>& results);

    /** The open repository's top folder; empty while none is open. */
    const std::optional<std::filesystem::path>& currentRepository() const { return m_openRepository; }

    // [SECTION] Operations on the open repository
    /** `stashId` is the stash commit the user saw at `index`: the command refuses when the index names another now. */
    void onStashActionRequested(StashAction action, int index, std::string stashId);
    void startStash();
    void onStageResolvedFile(std::filesystem::path path, std::optional<std::string> content);
    void onRemoveConflictedFile(std::filesystem::path path);
    void onChangesStageRequested(std::vector<std::string> paths, bool unstage);
    void onChangesRevertRequested(std::vector<std::string> paths);
    void onChangesDeleteRequested(std::vector<std::string> paths);
    void onChangesCommitRequested(std::string message, bool amend);
    void showInteractiveRebase(RebasePlan plan);
    void onStartRebase(RebasePlan plan);
    void onRebaseSequencerAction(SequencerAction action);
    void showConflictResolution();
    void onRebasePageRequested();
    void showRebasePage();
    void deactivateRebasePage();
    void refreshRebaseState();
    void showOperationResult(OperationResultKind kind, std::string message);

    // [SECTION] Toolbar, tasks and search
    void toggleTasksPopup();
    void onTaskFinished(const TaskRegistry::Task& task);
    void runSearch(const std::string& text);
    void clearSearch();
    void onSearchResultChosen(const SearchResult& result);

    // [SECTION] Commands and menus
    void updateCommandStates();
    void updateNavigateItems();
    void updateRepositoryItems();

    /** The update-check hook of help.checkForUpdates; empty: the command does nothing. */
    std::function<void()> onCheckForUpdates;

    CommandRegistry& commandRegistry() { return *m_commandRegistry; }
    KeyMapManager& keyMapManager() { return *m_keyMapManager; }
    TaskRegistry& taskRegistry() { return m_taskRegistry; }
    ToolbarTabView* tabView() const { return m_tabView; }
    ToolbarTabStrip* tabStrip() const { return m_tabStrip; }
    PageStack* homeStack() const { return m_homeStack; }
    TasksDropdownPopup* tasksPopup() const { return m_tasksPopup.get(); }
    ToolbarIconButton* tasksButton() const { return m_tasksButton; }
    SearchBox* searchBox() const { return m_searchBox; }
    SearchResultsPopup* searchPopup() const { return m_searchPopup.get(); }
    bool isRebasePageActive() const { return m_rebasePageActive; }
    SidebarController* sidebarController() const { return m_sidebarController.get(); }
    GitWaitNotice* gitWaitNotice() const { return m_gitWaitNotice; }

    /** A page that is not built yet leaves its slot empty (null). */
    struct Pages {
        glimra::ui::Widget* mainPage = nullptr;
        glimra::ui::Widget* openRepositoryPage = nullptr;
        glimra::ui::Widget* cloneRepositoryPage = nullptr;
        glimra::ui::Widget* newRepositoryPage = nullptr;
        glimra::ui::Widget* settingsPage = nullptr;
        HistoryPage* historyPage = nullptr;
        glimra::ui::Widget* changesPage = nullptr;
        glimra::ui::Widget* stashesPage = nullptr;
        glimra::ui::Widget* conflictResolutionPage = nullptr;
        glimra::ui::Widget* interactiveRebasePage = nullptr;
    };
    const Pages& pages() const { return m_pages; }

protected:
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;
    void focusFirstWidget() override;

private:
    // Construction (mainWindow.cpp)
    void loadFonts();
    void buildContent(glimra::ui::FlexLayout& root);
    std::unique_ptr<glimra::ui::Widget> buildToolbar(std::unique_ptr<ToolbarTabStrip> strip);
    void connectPageSignals();
    void connectSidebarSignals();
    /** Hears what the settings store does on its own (SettingsStore::setOnNotice) until the window goes. */
    void listenToSettingsStore();
    void showSettingsWrittenLater();

    // Commands and menus (mainWindowCommands.cpp)
    void registerCommands();
    void setupMenuBar();
    glimra::ui::MenuItem* addCommandMenuItem(glimra::ui::Menu& menu, const std::string& id);
    void copyFromFocusWidget();
    void focusSearch();
    void refreshVisibleTab();
    /** The pages read the open repository anew: the git that Stop ended runs again. */
    void allowStoppedGitAgain();

    // Navigation helpers (mainWindowNavigation.cpp)
    void showToolbarTabs();
    void hideToolbarTabs();
    void leaveRepositoryView();
    std::string enterFormsView();
    bool isFormPageShown() const;
    void showFormPage(glimra::ui::Widget* target);
    /** Tab runs search field, repository selector, ref tree, the shown page, the toolbar's tabs, and round again. */
    void linkFocusOrder();
    void hideFullPagesAndHome();
    void setTitleForRepository();
    void catchUpStashesPage();
    void catchUpChangesPage();

    // Toolbar (mainWindowToolbar.cpp)
    void onTasksChanged();
    /** The search box and the tasks button at the toolbar's right end, with their connections. */
    void addSearchAndTasks(glimra::ui::FlexLayout& toolbar);

    // Operations (mainWindowOperations.cpp)
    /**
     * The one refresh after every operation that can change refs, stashes or
     * the working tree, whichever runner ran it (the sidebar's too): the
     * history page reads the repository again, which refreshes the sidebar;
     * the changes, stashes and conflict pages reload when visible, and the
     * changes and stashes pages when next shown otherwise. `reloadedByCaller`
     * is the page the operation's own completion reloads (to end its busy
     * mark); it is left alone here.
     */
    void refreshAfterOperation(const glimra::ui::Widget* reloadedByCaller = nullptr);
    /** `onSucceeded` (may be empty) runs before the changes page reloads after a success. */
    void runChangesOperation(std::unique_ptr<IGitRepoCommand> command, std::function<void()> onSucceeded = {});
    void reloadAfterConflictChange();
    void showRebaseOrConflictPage(glimra::ui::Widget* page);
    /**
     * Reads git's rebase state on a worker (a file that never ends or a slow
     * disk must not hold the window) and hands it to `then` on the UI thread,
     * unless the window is gone by then.
     */
    void readRebaseStateThen(std::filesystem::path repository, std::function<void(RebaseState)> then);
    /** The rebase page and its toasts after a read of git's state. */
    void showRebaseState(RebaseState state);
    /** Shows the working tree whose top folder is `top`: the sidebar, the history, the title. */
    void showOpenedRepository(const std::filesystem::path& top);

    // The calls into pages (mainWindowPages.cpp); each does nothing while its page is not built.
    void loadHistory(const std::filesystem::path& repository);
    void refreshHistory();
    /** The history page could not load the repository (nor the sidebar show its refs). */
    bool historyLoadFailed() const;
    /** The branch the history's snapshot of the open repository names; none before that snapshot has landed. */
    std::optional<std::string> historyCurrentBranch() const;
    int historyConflictCount() const;
    void applyHistorySnapshotToSidebar();
    struct HistoryNavigation {
        bool hasSelectedCommit = false;
        bool canGoToChild = false;
        bool canGoToNext = false;
        bool canGoToPrevious = false;
    };
    HistoryNavigation historyNavigation() const;
    void connectHistorySelection();
    void searchHistory(const std::string& query, std::function<void(std::vector<SearchResult>)> done);
    /** The results of `query`, unless the user has typed something else since. */
    void showSearchResults(const std::string& query, std::vector<SearchResult> results);
    void jumpHistoryToCommit(const std::string& commitId);
    void scrollHistoryToRef(const std::string& ref);
    enum class HistoryAction { goToHead, goToParent, goToChild, previousCommit, nextCommit, toggleDetailsPanel, rebaseFromSelectedCommit };
    void runOnHistoryPage(HistoryAction action);
    void onHistorySnapshotChanged();
    void onHistoryCreateBranchRequested(const std::string& commitId);
    void reloadChanges(bool clearBusy);
    void setChangesBusy(bool busy);
    void pointChangesAt(const std::filesystem::path& repository, const std::optional<std::string>& branch);
    void forgetCommitDraft(const std::filesystem::path& repository, const std::string& message);
    bool changesShowsRepository(const std::filesystem::path& repository) const;
    void closeChangesRepository();
    void reloadStashes();
    void setStashesBusy(bool busy);
    void pointStashesAt(const std::filesystem::path& repository);
    bool stashesShowsRepository(const std::filesystem::path& repository) const;
    void closeStashesRepository();
    void setFormPageBreadcrumbRoot(glimra::ui::Widget* page, const std::string& root);
    void setSettingsBreadcrumbRoot(const std::string& root);
    void scrollSettingsToSection(int section);
    std::filesystem::path openPageSelectedPath() const;
    /** The open page says it is still checking while its "Open" waits for an answer. */
    void setOpenPageWaiting(bool waiting);
    /** The open page's path field takes the keys, while the page shows. */
    void focusOpenPagePath();
    void refreshMainPage();
    void pointConflictPageAt(const std::filesystem::path& repository, const std::string& breadcrumbRoot);
    void reloadConflictPage();
    void showRebasePlan(RebasePlan plan);
    void showRebaseRunning(RebaseState state, int conflictCount);
    void showRebaseCompleted();
    /** The stash dialog's message; none when the user cancels. */
    std::optional<std::string> askStashMessage();
    // The sidebar's side.
    void sidebarSetRepository(const std::filesystem::path& repository);
    void sidebarCloseRepository();
    void sidebarClearRefTree();
    void sidebarRebuildRepositorySelector();
    void sidebarClearSelection();
    void sidebarRemoveRecentRepository(const std::filesystem::path& repository);
    void sidebarSetRebasePageActive(bool active);
    void sidebarFocusRefTree();
    enum class RemoteOperation { fetch, pull, push };
    void sidebarStartRepoOperation(RemoteOperation operation);
    /** Inserts the sidebar's editable new-branch item starting at `startPoint`. */
    void sidebarStartCreateBranchItem(const std::string& startPoint);

    boost::asio::any_io_executor m_poolExecutor;
    std::function<boost::asio::any_io_executor()> m_nextWorkerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    vantor::PathCheckExecutor& m_pathChecks;
    vantor::PathCheckChannel m_openCheck { m_pathChecks, m_uiExecutor };
    vantor::SettingsStore* m_settingsStore;
    std::unique_ptr<CommandRegistry> m_commandRegistry;
    std::unique_ptr<KeyMapManager> m_keyMapManager;
    std::unordered_set<std::string> m_menuCommandIds;
    std::optional<std::filesystem::path> m_openRepository;
    Pages m_pages;
    bool m_rebasePageActive = false;
    bool m_rebaseAbortRequested = false;
    bool m_rebaseCommandRunning = false; // a snapshot taken meanwhile may predate it
    std::uint64_t m_rebaseStateRead = 0;  // raised by every refresh: an older read's answer is dropped
    // An operation ended, or the changes page's repository was opened again, while the page was
    // hidden: it reloads when next shown.
    bool m_changesStale = false;
    bool m_stashesStale = false;
    std::string m_notifiedConflictStop;

    // Menu items, valid until the next setupMenuBar.
    glimra::ui::MenuItem* m_closeRepositoryItem = nullptr;
    glimra::ui::MenuItem* m_goToHeadItem = nullptr;
    glimra::ui::MenuItem* m_goToParentItem = nullptr;
    glimra::ui::MenuItem* m_goToChildItem = nullptr;
    glimra::ui::MenuItem* m_previousCommitItem = nullptr;
    glimra::ui::MenuItem* m_nextCommitItem = nullptr;
    glimra::ui::MenuItem* m_toggleDetailsPanelItem = nullptr;
    glimra::ui::MenuItem* m_fetchItem = nullptr;
    glimra::ui::MenuItem* m_pullItem = nullptr;
    glimra::ui::MenuItem* m_pushItem = nullptr;
    glimra::ui::MenuItem* m_stashItem = nullptr;
    glimra::ui::MenuItem* m_openInTerminalItem = nullptr;
    glimra::ui::MenuItem* m_revealInFileManagerItem = nullptr;

    std::unique_ptr<GitRepoCommandRunner> m_conflictRunner;
    std::unique_ptr<GitRepoCommandRunner> m_changesRunner;
    std::unique_ptr<GitRepoCommandRunner> m_stashRunner;

    PageStack* m_homeStack = nullptr;
    PageStack* m_contentStack = nullptr;
    bool m_settingsOpenedFromRepositoryView = false;
    bool m_formsOpenedFromRepositoryView = false;
    ToolbarTabView* m_tabView = nullptr;
    ToolbarTabStrip* m_tabStrip = nullptr;
    GitWaitNotice* m_gitWaitNotice = nullptr; // under the toolbar, while the pages' git waits
    glimra::ui::ScopedConnection m_tabChangedConnection;
    SearchBox* m_searchBox = nullptr;
    std::unique_ptr<SearchResultsPopup> m_searchPopup;
    glimra::ui::ScopedConnection m_searchChosenConnection;
    glimra::ui::ScopedConnection m_searchDismissedConnection;
    std::string m_lastSearchQuery;

    // Declared after everything its slots and popups read, so it is destroyed before them.
    TaskRegistry m_taskRegistry;
    ToolbarIconButton* m_tasksButton = nullptr;
    std::unique_ptr<TasksDropdownPopup> m_tasksPopup;
    std::function<void(bool)> m_setTasksButtonFlashing;
    std::vector<glimra::ui::ScopedConnection> m_toolbarConnections;
    glimra::ui::ScopedConnection m_historySelectionConnection;
    // Reports into the registry and asks it about running operations: destroyed before it.
    std::unique_ptr<SidebarController> m_sidebarController;

    // Made while the window is built; dropped first, before anything they point at.
    std::vector<glimra::ui::ScopedConnection> m_connections;
    glimra::ui::ScopedConnection m_keyMapChangedConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // answers from workers find the window gone
};

} // namespace vantor::desktop
