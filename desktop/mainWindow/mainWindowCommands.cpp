// The application's commands with their default chords, the menu bar built
// from them, and the enabled states of its items.

#include "desktop/mainWindow/mainWindow.h"

#include "foundation/platformShell.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "glimra/ui/application.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/menuItem.h"

namespace vantor::desktop {

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;

namespace {

// Commands live in one registry under string ids, and the menu bar is built as a second view of
// them. registerCommands has to fill the registry first, since setupMenuBar looks each id up there
// and copies its title and handler into a menu item. Items whose availability changes are kept in
// members, and updateCommandStates recomputes them from the visible page, the open repository and
// its running tasks. Handlers look at the window's state when they run, not when they are
// registered.
constexpr KeyModifier Ctrl = KeyModifier::Control;
constexpr KeyModifier CtrlShift = KeyModifier::Control | KeyModifier::Shift;
constexpr KeyModifier CtrlAlt = KeyModifier::Control | KeyModifier::Alt;

Shortcut chord(KeyModifier modifiers, const char* character) { return { Key::Character, modifiers, character }; }
// For keys that have their own Key value: the text stays empty, and no modifier is needed.
Shortcut namedKey(Key key) { return { key, KeyModifier::None, {} }; }

constexpr const char* issueReportAddress = "https://github.com/vantor-app/vantor/issues/new";

// A null item is skipped, so the update methods can pass their members without checking that a
// menu has been built.
void enableItem(glimra::ui::MenuItem* item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

} // namespace

// Each entry gives id, title, category, handler and default chord. An empty handler registers a
// command that does nothing by itself, and an empty chord one without a default key. The ids are
// repeated as plain strings in setupMenuBar, so renaming one means changing both places.
void MainWindow::registerCommands()
{
    CommandRegistry& r = *m_commandRegistry;
    // Makes a handler for one history action. The inner lambda holds the action by value, because
    // it outlives this call and the local factory.
    const auto history = [this](HistoryAction action) { return [this, action] { runOnHistoryPage(action); }; };

    r.add("file.newRepository", "New Repository...", "File", [this] { showNewRepositoryPage(); }, chord(Ctrl, "n"));
    r.add("file.openRepository", "Open Repository...", "File", [this] { showOpenRepositoryPage(); }, chord(Ctrl, "o"));
    r.add("file.cloneFromUrl", "Clone from URL...", "File", [this] { showCloneRepositoryPage(); }, chord(CtrlShift, "o"));
    r.add("file.closeRepository", "Close Repository", "File", [this] { closeRepository(); }, {});
    r.add("file.quit", "Quit", "File", [] {
        if (auto* app = glimra::ui::Application::instance())
            app->quit();
    }, chord(Ctrl, "q"));
    // No handler here, as for redo, cut and paste: the entry supplies the title and chord, and
    // setupMenuBar creates the item disabled.
    r.add("edit.undo", "Undo", "Edit", {}, chord(Ctrl, "z"));
    r.add("edit.redo", "Redo", "Edit", {}, chord(CtrlShift, "z"));
    r.add("edit.cut", "Cut", "Edit", {}, chord(Ctrl, "x"));
    r.add("edit.copy", "Copy", "Edit", [this] { copyFromFocusWidget(); }, chord(Ctrl, "c"));
    r.add("edit.paste", "Paste", "Edit", {}, chord(Ctrl, "v"));
    r.add("edit.find", "Find...", "Edit", [this] { focusSearch(); }, chord(Ctrl, "f"));
    r.add("navigate.goToHead", "Go to HEAD", "Navigate", history(HistoryAction::goToHead), chord(CtrlShift, "h"));
    r.add("navigate.goToParent", "Go to Parent", "Navigate", history(HistoryAction::goToParent), chord(CtrlShift, "p"));
    r.add("navigate.goToChild", "Go to Child", "Navigate", history(HistoryAction::goToChild), chord(CtrlShift, "c"));
    r.add("navigate.previousCommit", "Previous Commit", "Navigate", history(HistoryAction::previousCommit), {});
    r.add("navigate.nextCommit", "Next Commit", "Navigate", history(HistoryAction::nextCommit), {});
    r.add("navigate.toggleDetailsPanel", "Toggle Details Panel", "Navigate", history(HistoryAction::toggleDetailsPanel), {});
    r.add("repository.refresh", "Refresh", "Repository", [this] { refreshVisibleTab(); }, chord(Ctrl, "r"));
    r.add("repository.fetch", "Fetch", "Repository", [this] { fetchRepository(); }, chord(CtrlAlt, "f"));
    r.add("repository.pull", "Pull", "Repository", [this] { pullRepository(); }, {});
    r.add("repository.push", "Push", "Repository", [this] { pushRepository(); }, {});
    r.add("repository.stash", "Stash Changes...", "Repository", [this] { startStash(); }, {});
    // The rebase starts at the commit selected on the history page, so nothing happens unless that
    // page shows. The menu bar has no item for this command, which keeps its id out of the
    // menu-handled set.
    r.add("repository.interactiveRebase", "Interactive Rebase...", "Repository", [this] {
        if (m_pages.historyPage && m_pages.historyPage->isVisible())
            runOnHistoryPage(HistoryAction::rebaseFromSelectedCommit);
    }, chord(CtrlAlt, "b"));
    // The open repository is looked up when the command runs, so it is the one open at that
    // moment; with none open nothing happens.
    r.add("repository.openInTerminal", "Open in Terminal", "Repository", [this] {
        if (m_openRepository)
            vantor::openTerminalIn(*m_openRepository);
    }, {});
    // The title is put together at registration because the file manager's name comes from a
    // platform call.
    r.add("repository.revealInFileManager", "Reveal in " + std::string(vantor::fileManagerName()), "Repository", [this] {
        if (m_openRepository)
            vantor::revealInFileManager(*m_openRepository);
    }, {});
    r.add("preferences.settings", "Settings...", "Preferences", [this] { showSettings(0); }, chord(Ctrl, ","));
    // The callback is tested at each run, so it may be unset now and assigned later.
    r.add("help.checkForUpdates", "Check for Updates...", "Help", [this] {
        if (onCheckForUpdates)
            onCheckForUpdates();
    }, {});
    r.add("help.documentation", "Documentation", "Help", {}, {});
    // Opens the same settings page as "preferences.settings", scrolled to section 2 instead of
    // section 0.
    r.add("help.keyboardShortcuts", "Keyboard Shortcuts", "Help", [this] { showSettings(2); }, {});
    r.add("help.reportIssue", "Report an Issue", "Help", [] { vantor::openUrl(issueReportAddress); }, {});
    r.add("help.about", "About Vantor", "Help", [this] { showAbout(); }, {});
    // Branch commands run nothing here: the sidebar and the history page look up their chords.
    r.add("ref.checkout", "Checkout", "Branch", {}, chord(CtrlAlt, "c"));
    r.add("ref.createBranch", "Create", "Branch", {}, {});
    r.add("ref.fetch", "Fetch", "Branch", {}, {});
    r.add("ref.pull", "Pull", "Branch", {}, {});
    r.add("ref.push", "Push", "Branch", {}, {});
    r.add("ref.fastForward", "Fast forward", "Branch", {}, {});
    // Bare keys without a modifier. Like the other branch commands, these two get no item in the
    // menu bar.
    r.add("ref.rename", "Rename", "Branch", {}, namedKey(Key::F2));
    r.add("ref.delete", "Delete", "Branch", {}, namedKey(Key::Delete));
}

// The key press sent is fixed to Ctrl+C, whatever chord the command has, so a menu click or a
// changed chord still reaches widgets as the key they handle. Without a focused widget nothing is
// copied.
void MainWindow::copyFromFocusWidget()
{
    // The focused widget copies what it shows selected (a text field its
    // selection, the history table its rows) when it sees Ctrl+C.
    if (glimra::ui::Widget* focus = focusWidget())
        focus->dispatchKeyPress(Key::Character, KeyModifier::Control, "c");
}

// Reloads the first page that matches, in the order conflict page, stashes, changes, history, and
// stops there.
void MainWindow::refreshVisibleTab()
{
    allowStoppedGitAgain();
    // A repository the history page could not load leaves the sidebar without refs on every page: try it again too.
    if (historyLoadFailed() && !m_pages.historyPage->isVisible())
        refreshHistory();
    // Tested before the tabs: this page covers them, while the hidden tab view keeps its last
    // index and would point at the wrong page.
    if (m_pages.conflictResolutionPage && m_pages.conflictResolutionPage->isVisible()) {
        reloadConflictPage();
        return;
    }
    // Without a tab view, -1 matches no tab.
    const int tab = m_tabView ? m_tabView->currentIndex() : -1;
    // Index 2 is the tab showStashes selects. The visibility test is needed as well, because the
    // index survives while a form or settings page hides the tabs.
    if (tab == 2 && m_pages.stashesPage && m_pages.stashesPage->isVisible()) {
        reloadStashes();
        return;
    }
    if (m_pages.changesPage && m_tabView->currentPage() == m_pages.changesPage && m_pages.changesPage->isVisible()) {
        // False because no operation ends here; runChangesOperation passes true to have the busy
        // mark cleared after loading.
        reloadChanges(false);
        return;
    }
    if (m_pages.historyPage && m_pages.historyPage->isVisible())
        refreshHistory();
}

// Reached from a refresh by hand, from the end of an operation and from opening a repository, each
// time before the pages are read again.
void MainWindow::allowStoppedGitAgain()
{
    if (m_gitWaitNotice)
        m_gitWaitNotice->allowRunsAgain();
}

// The id must already be registered, since the command found is used directly. The shortcut comes
// from the key map manager, not from the default chord in the registry, so the menu shows the
// chord in force.
glimra::ui::MenuItem* MainWindow::addCommandMenuItem(glimra::ui::Menu& menu, const std::string& id)
{
    const Command* command = m_commandRegistry->find(id);
    glimra::ui::MenuItem* item = menu.addAction(command->title, command->handler, m_keyMapManager->shortcutFor(id));
    m_menuCommandIds.insert(id);
    return item;
}

// Can run again to rebuild the menu: the id set starts empty, and the item members that the update
// methods use are all assigned anew.
void MainWindow::setupMenuBar()
{
    m_menuCommandIds.clear();
    auto bar = std::make_unique<glimra::ui::MenuBar>();
    // The bar takes the menu over, and the pointer returned is only for filling it.
    const auto addMenu = [&](const char* title) { return bar->addMenu(std::make_unique<glimra::ui::Menu>(title)); };

    glimra::ui::Menu* file = addMenu("File");
    addCommandMenuItem(*file, "file.newRepository");
    addCommandMenuItem(*file, "file.openRepository");
    addCommandMenuItem(*file, "file.cloneFromUrl");
    file->addSeparator();
    // Kept in a member because showMainPage and showRepositoryView also switch this item directly.
    m_closeRepositoryItem = addCommandMenuItem(*file, "file.closeRepository");
    file->addSeparator();
    addCommandMenuItem(*file, "file.quit");

    glimra::ui::Menu* edit = addMenu("Edit");
    addCommandMenuItem(*edit, "edit.undo")->setEnabled(false);
    addCommandMenuItem(*edit, "edit.redo")->setEnabled(false);
    edit->addSeparator();
    addCommandMenuItem(*edit, "edit.cut")->setEnabled(false);
    addCommandMenuItem(*edit, "edit.copy");
    addCommandMenuItem(*edit, "edit.paste")->setEnabled(false);
    edit->addSeparator();
    addCommandMenuItem(*edit, "edit.find");

    glimra::ui::Menu* navigate = addMenu("Navigate");
    m_goToHeadItem = addCommandMenuItem(*navigate, "navigate.goToHead");
    m_goToParentItem = addCommandMenuItem(*navigate, "navigate.goToParent");
    m_goToChildItem = addCommandMenuItem(*navigate, "navigate.goToChild");
    m_previousCommitItem = addCommandMenuItem(*navigate, "navigate.previousCommit");
    m_nextCommitItem = addCommandMenuItem(*navigate, "navigate.nextCommit");
    navigate->addSeparator();
    m_toggleDetailsPanelItem = addCommandMenuItem(*navigate, "navigate.toggleDetailsPanel");

    glimra::ui::Menu* repository = addMenu("Repository");
    addCommandMenuItem(*repository, "repository.refresh");
    repository->addSeparator();
    m_fetchItem = addCommandMenuItem(*repository, "repository.fetch");
    m_pullItem = addCommandMenuItem(*repository, "repository.pull");
    m_pushItem = addCommandMenuItem(*repository, "repository.push");
    m_stashItem = addCommandMenuItem(*repository, "repository.stash");
    repository->addSeparator();
    m_openInTerminalItem = addCommandMenuItem(*repository, "repository.openInTerminal");
    // A starting value only: updateCommandStates, at the end of this method, enables the item when
    // a repository is open.
    m_openInTerminalItem->setEnabled(false);
    m_revealInFileManagerItem = addCommandMenuItem(*repository, "repository.revealInFileManager");
    m_revealInFileManagerItem->setEnabled(false);

    glimra::ui::Menu* preferences = addMenu("Preferences");
    addCommandMenuItem(*preferences, "preferences.settings");

    glimra::ui::Menu* help = addMenu("Help");
    addCommandMenuItem(*help, "help.checkForUpdates")->setEnabled(false);
    help->addSeparator();
    addCommandMenuItem(*help, "help.documentation")->setEnabled(false);
    addCommandMenuItem(*help, "help.keyboardShortcuts");
    help->addSeparator();
    addCommandMenuItem(*help, "help.reportIssue");
    help->addSeparator();
    addCommandMenuItem(*help, "help.about");

    // Moving the unique_ptr leaves the bar itself where it is, so the item pointers stored above
    // stay valid; the local pointer is empty afterwards.
    setMenuBar(std::move(bar));
    // Handed over only now, when every item has added its id and the set is complete.
    m_keyMapManager->setMenuHandledCommands(m_menuCommandIds);
    connectHistorySelection();
    // Last, because it needs the new items; a rebuilt menu then shows the current state instead of
    // its starting values.
    updateCommandStates();
}

void MainWindow::updateCommandStates()
{
    enableItem(m_closeRepositoryItem, m_pages.historyPage && m_pages.historyPage->isVisible());
    updateNavigateItems();
    updateRepositoryItems();
}

// Without a visible history page a default HistoryNavigation takes the place of its selection, so
// the page is not asked. The details panel item depends on the page alone and needs no selected
// commit.
void MainWindow::updateNavigateItems()
{
    const bool active = m_pages.historyPage && m_pages.historyPage->isVisible();
    const HistoryNavigation history = active ? historyNavigation() : HistoryNavigation {};
    enableItem(m_goToHeadItem, history.hasSelectedCommit);
    enableItem(m_goToParentItem, history.hasSelectedCommit);
    enableItem(m_goToChildItem, history.canGoToChild);
    enableItem(m_nextCommitItem, history.canGoToNext);
    enableItem(m_previousCommitItem, history.canGoToPrevious);
    enableItem(m_toggleDetailsPanelItem, active);
}

void MainWindow::updateRepositoryItems()
{
    const bool open = m_openRepository.has_value();
    // The open test comes first because an empty optional must not be dereferenced.
    const bool free = open && !m_taskRegistry.hasRunningTaskFor(*m_openRepository);
    // These wait for the repository's running task. During a fetch, for example, all four are
    // disabled, while the terminal and file manager items below stay enabled.
    for (glimra::ui::MenuItem* item : { m_fetchItem, m_pullItem, m_pushItem, m_stashItem })
        enableItem(item, free);
    enableItem(m_openInTerminalItem, open);
    enableItem(m_revealInFileManagerItem, open);
}

} // namespace vantor::desktop
