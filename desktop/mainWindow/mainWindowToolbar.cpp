// The toolbar: the tab strip, the search with its results popup, and the
// tasks button with its popup; the toasts of finished tasks.

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/aboutDialog.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/searchBox.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/tasksDropdownPopup.h"
#include "desktop/mainWindow/toolbarPanel.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/toaster.h"

#include <algorithm>
#include <chrono>

namespace vantor::desktop {

std::unique_ptr<glimra::ui::Widget> MainWindow::buildToolbar(std::unique_ptr<ToolbarTabStrip> strip)
{
    // Builds the row from left to right: the tab strip, a stretching spacer, then the search and
    // the tasks button. Ownership of the widgets passes to the layout and that of the layout to
    // the panel; MainWindow keeps only raw pointers to the search box and the button.
    auto panel = std::make_unique<ToolbarPanel>();
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Row);
    layout->setAlignItems(glimra::ui::AlignItems::Center);
    layout->setGap(4);
    layout->setPadding(0, 12, 0, 12);
    layout->addWidget(std::move(strip), { 0, 0, std::nullopt });
    // The empty widget is the only item with nonzero factors, so it takes up the spare width and
    // pushes the search and the tasks button to the right end.
    layout->addWidget(std::make_unique<glimra::ui::Widget>(), { 1, 1, std::nullopt });
    addSearchAndTasks(*layout);
    // The connections are appended to m_toolbarConnections, so building the toolbar twice without
    // emptying that list would leave two sets of handlers.
    m_toolbarConnections.push_back(m_taskRegistry.changed.connect([this] { onTasksChanged(); }));
    m_toolbarConnections.push_back(
        m_taskRegistry.taskFinished.connect([this](const TaskRegistry::Task& task) { onTaskFinished(task); }));
    panel->setLayout(std::move(layout));
    return panel;
}

void MainWindow::addSearchAndTasks(glimra::ui::FlexLayout& toolbar)
{
    const std::filesystem::path assets = assetsDir();
    auto searchBox = std::make_unique<SearchBox>(assets, 32, std::chrono::milliseconds(500));
    // The raw pointer is taken before the box is moved into the toolbar. It is valid only as long
    // as the toolbar's widgets live.
    m_searchBox = searchBox.get();
    m_toolbarConnections.push_back(m_searchBox->queryChanged.connect([this](const std::string& query) { runSearch(query); }));
    // The arrow keys and Enter are typed in the search box but act on the popup, and do nothing
    // unless it exists and is open.
    m_toolbarConnections.push_back(m_searchBox->upPressed.connect([this] {
        if (m_searchPopup && m_searchPopup->isOpen())
            m_searchPopup->selectPrevious();
    }));
    m_toolbarConnections.push_back(m_searchBox->downPressed.connect([this] {
        if (m_searchPopup && m_searchPopup->isOpen())
            m_searchPopup->selectNext();
    }));
    m_toolbarConnections.push_back(m_searchBox->enterPressed.connect([this] {
        if (m_searchPopup && m_searchPopup->isOpen())
            m_searchPopup->activateHighlighted();
    }));
    // No popup test is needed here, since clearSearch also works when there is none.
    m_toolbarConnections.push_back(m_searchBox->escapePressed.connect([this] { clearSearch(); }));
    toolbar.addWidget(std::move(searchBox), { 0, 0, 220 });
    // The layout's gap of 4 applies on both sides of this spacer, so the box and the button stand
    // 4 + 8 + 4 = 16 apart.
    toolbar.addWidget(std::make_unique<glimra::ui::Widget>(), { 0, 0, 8 });

    auto tasksButton = std::make_unique<ToolbarIconButton>(loadTintedSvgIcon(assets / "tasks.svg", 0xFFFFFFFF, 20), 20, 28, 32);
    tasksButton->setTooltip("Tasks\nView running and completed operations");
    m_tasksButton = tasksButton.get();
    m_toolbarConnections.push_back(m_tasksButton->clicked.connect([this] { toggleTasksPopup(); }));
    // The button pointer is copied into the function, which must therefore not be called after the
    // button is gone.
    m_setTasksButtonFlashing = [button = m_tasksButton](bool on) { button->setFlashing(on); };
    toolbar.addWidget(std::move(tasksButton), { 0, 0, std::nullopt });
    toolbar.addWidget(std::make_unique<glimra::ui::Widget>(), { 0, 0, 8 });
}

void MainWindow::focusSearch()
{
    if (!m_searchBox || !m_searchBox->textField())
        return;
    glimra::ui::TextField* field = m_searchBox->textField();
    field->setFocus(true);
    // What is typed next is a new query, not more of the last one.
    field->setSelection(0, field->text().size());
}

void MainWindow::showAbout()
{
    AboutDialog about(this, assetsDir());
    about.exec();
}

void MainWindow::onTasksChanged()
{
    // Runs before the early return, so the repository items follow the tasks even when there is no
    // button to flash.
    updateRepositoryItems();
    if (!m_setTasksButtonFlashing)
        return;
    const bool running = std::ranges::any_of(m_taskRegistry.tasks(), [](const TaskRegistry::Task& task) {
        return task.status == TaskStatus::running;
    });
    const bool popupOpen = m_tasksPopup && m_tasksPopup->isOpen();
    // The button flashes only while a task runs and the popup is closed. With one task running,
    // opening the popup stops the flashing, because the list already shows that task.
    m_setTasksButtonFlashing(running && !popupOpen);
}

void MainWindow::toggleTasksPopup()
{
    // A popup that was closed in another way can still be held here. It is dropped too, but then
    // the click goes on to open a new one; only a click on an open popup ends at closing it.
    if (m_tasksPopup) {
        const bool wasOpen = m_tasksPopup->isOpen();
        m_tasksPopup.reset(); // closes it
        if (wasOpen)
            return;
    }
    if (!m_tasksButton)
        return;
    if (m_setTasksButtonFlashing)
        m_setTasksButtonFlashing(false);
    m_tasksPopup = std::make_unique<TasksDropdownPopup>(m_tasksButton,
                                                        &m_taskRegistry, assetsDir());
    openPopup(m_tasksPopup.get());
    m_tasksPopup->placeNearAnchor(1);
}

void MainWindow::onTaskFinished(const TaskRegistry::Task& task)
{
    // Refused runs and read-only commands finish quietly.
    if (task.concurrency == 0)
        return;
    const char* icon = nullptr;
    std::size_t paletteEntry = 0;
    glimra::ui::ToastOptions toast;
    toast.title = task.title;
    // Failures stay longest, 8000 ms against 5000 for warnings and 3000 for success. For warnings
    // and failures the text is the task's last message, with a fixed text if it left none, since
    // back() on an empty list is undefined.
    switch (task.status) {
    case TaskStatus::succeeded:
        toast.message = "Completed successfully";
        icon = "success.svg";
        paletteEntry = 18;
        toast.durationMs = 3000;
        break;
    case TaskStatus::warning:
        toast.message = task.messages.empty() ? "Completed with warnings" : task.messages.back().text;
        icon = "warning.svg";
        paletteEntry = 19;
        toast.durationMs = 5000;
        break;
    case TaskStatus::failed:
        toast.message = task.messages.empty() ? "Operation failed" : task.messages.back().text;
        icon = "error.svg";
        paletteEntry = 17;
        toast.durationMs = 8000;
        break;
    default:
        // Any other status shows no toast. This return also guarantees that icon is set by the
        // time the path below is built from it.
        return;
    }
    toast.icon = loadTintedSvgIcon(assetsDir() / icon, currentPalette()[paletteEntry], 10);
    toaster().show(std::move(toast));
}

void MainWindow::clearSearch()
{
    // An answer still on its way is dropped after this: runSearch never searches for an empty
    // query, so no late answer can match the cleared one.
    m_lastSearchQuery.clear();
    // Both connections are cut before the popup is destroyed, so that a signal raised while it
    // closes cannot call back into this window.
    m_searchChosenConnection = glimra::ui::ScopedConnection();
    m_searchDismissedConnection = glimra::ui::ScopedConnection();
    m_searchPopup.reset(); // closes it
}

void MainWindow::runSearch(const std::string& text)
{
    // Trims spaces and tabs at both ends. For "  fix bug " the first kept index is 2 and the last
    // is 8, so 8 - 2 + 1 = 7 characters remain: "fix bug". Text with nothing else in it gives an
    // empty query, which clears the search.
    const auto first = text.find_first_not_of(" \t");
    const std::string query = first == std::string::npos ? std::string()
                                                         : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (query.empty() || !m_pages.historyPage || !m_pages.historyPage->isVisible()) {
        clearSearch();
        return;
    }
    // Stored before the search starts, so that the answer finds it in place however soon it comes.
    m_lastSearchQuery = query;
    // The commits are searched on a worker: what the user typed meanwhile decides whether the answer shows.
    searchHistory(query, [this, query](std::vector<SearchResult> results) { showSearchResults(query, std::move(results)); });
}

void MainWindow::showSearchResults(const std::string& query, std::vector<SearchResult> results)
{
    // If the user types "ma" and then "main", the answer for "ma" arrives while m_lastSearchQuery
    // is "main" and is ignored. The page is tested again because it may have been hidden since the
    // search began.
    if (query != m_lastSearchQuery || !m_pages.historyPage || !m_pages.historyPage->isVisible())
        return;
    // An open popup is reused for the next answer and keeps its connections. Otherwise a new one
    // is made, and assigning the connections replaces those of the popup before it.
    if (!m_searchPopup || !m_searchPopup->isOpen()) {
        m_searchPopup = std::make_unique<SearchResultsPopup>(m_searchBox);
        m_searchChosenConnection = m_searchPopup->resultChosen.connect([this](const SearchResult& result) {
            onSearchResultChosen(result);
        });
        // Escape in the popup: let its key handler return before the popup goes.
        m_searchDismissedConnection = m_searchPopup->dismissed.connect([this] { clearSearch(); });
        // Keys the popup forwards go to the search field, so the user can go on typing while
        // results show.
        m_searchPopup->forwardKey = [this](glimra::ui::Key key, glimra::ui::KeyModifier modifiers, const std::string& text) {
            if (!m_searchBox || !m_searchBox->textField())
                return;
            // A chord the field leaves runs its menu command, as it does while no results show (Ctrl+F).
            if (!m_searchBox->textField()->dispatchKeyPress(key, modifiers, text))
                triggerMenuShortcut(key, modifiers, text);
        };
    }
    // The results go in before the popup is opened and placed, so it is positioned with its new
    // content.
    m_searchPopup->showResults(query, std::move(results));
    openPopup(m_searchPopup.get());
    m_searchPopup->placeBelowAnchor();
}

void MainWindow::onSearchResultChosen(const SearchResult& result)
{
    // The target is a commit id or a ref depending on isCommit, and the two need different calls
    // on the history page.
    if (result.isCommit)
        jumpHistoryToCommit(result.target);
    else
        scrollHistoryToRef(result.target);
}

} // namespace vantor::desktop
