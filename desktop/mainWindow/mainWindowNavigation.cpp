// Which pages are visible: the welcome page, the form pages, the settings page
// and the repository view; opening and closing a repository; the window title.

#include "desktop/mainWindow/mainWindow.h"

#include "common/isolatedName.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/searchBox.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/mainWindow/repositoryFolder.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/mainPage.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

namespace {

void setWidgetVisible(glimra::ui::Widget* widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

bool isShown(const glimra::ui::Widget* widget)
{
    return widget && widget->isVisible();
}

constexpr const char* couldNotOpenTitle = "Could Not Open Repository";

} // namespace

void MainWindow::showToolbarTabs()
{
    setWidgetVisible(m_tabView, true);
    setWidgetVisible(m_tabStrip, true);
}

void MainWindow::hideToolbarTabs()
{
    setWidgetVisible(m_tabView, false);
    setWidgetVisible(m_tabStrip, false);
}

bool MainWindow::isFormPageShown() const
{
    return isShown(m_pages.openRepositoryPage) || isShown(m_pages.cloneRepositoryPage)
           || isShown(m_pages.newRepositoryPage);
}

void MainWindow::leaveRepositoryView()
{
    if (!isShown(m_tabView))
        return;
    hideToolbarTabs();
    setWidgetVisible(m_homeStack, true);
    sidebarClearRefTree();
    sidebarRebuildRepositorySelector();
    setTitle("Vantor");
}

std::string MainWindow::enterFormsView()
{
    const bool tabsVisible = isShown(m_tabView);
    if (!isFormPageShown())
        m_formsOpenedFromRepositoryView = tabsVisible;
    const bool fromRepository = m_formsOpenedFromRepositoryView;
    if (fromRepository) {
        hideToolbarTabs();
        setWidgetVisible(m_homeStack, true);
        setTitle("Vantor");
    } else {
        leaveRepositoryView();
    }
    return fromRepository ? "Repository" : "Main";
}

void MainWindow::showFormPage(glimra::ui::Widget* target)
{
    const std::string root = enterFormsView();
    setFormPageBreadcrumbRoot(target, root);
    for (glimra::ui::Widget* page : { m_pages.mainPage, m_pages.openRepositoryPage, m_pages.cloneRepositoryPage,
                                      m_pages.newRepositoryPage, m_pages.settingsPage }) {
        if (page != target)
            setWidgetVisible(page, false);
    }
    setWidgetVisible(target, true);
}

void MainWindow::showOpenRepositoryPage() { showFormPage(m_pages.openRepositoryPage); }
void MainWindow::showCloneRepositoryPage() { showFormPage(m_pages.cloneRepositoryPage); }
void MainWindow::showNewRepositoryPage() { showFormPage(m_pages.newRepositoryPage); }

void MainWindow::closeFormPage()
{
    if (m_formsOpenedFromRepositoryView)
        showRepositoryView();
    else
        showMainPage();
}

void MainWindow::showSettings(int section)
{
    if (!isShown(m_pages.settingsPage)) {
        if (m_tabView) {
            m_settingsOpenedFromRepositoryView = m_tabView->isVisible();
            if (m_settingsOpenedFromRepositoryView) {
                hideToolbarTabs();
                setWidgetVisible(m_homeStack, true);
                setTitle("Vantor");
            } else {
                leaveRepositoryView();
            }
        } else {
            m_settingsOpenedFromRepositoryView = false;
            leaveRepositoryView();
        }
        setSettingsBreadcrumbRoot(m_settingsOpenedFromRepositoryView ? "Repository" : "Main");
        for (glimra::ui::Widget* page : { m_pages.mainPage, m_pages.openRepositoryPage, m_pages.cloneRepositoryPage,
                                          m_pages.newRepositoryPage })
            setWidgetVisible(page, false);
        setWidgetVisible(m_pages.settingsPage, true);
    }
    scrollSettingsToSection(section);
}

void MainWindow::closeSettings()
{
    if (m_settingsOpenedFromRepositoryView)
        showRepositoryView();
    else
        showMainPage();
}

void MainWindow::showMainPage()
{
    for (glimra::ui::Widget* page : { m_pages.openRepositoryPage, m_pages.cloneRepositoryPage, m_pages.newRepositoryPage,
                                      m_pages.settingsPage })
        setWidgetVisible(page, false);
    setWidgetVisible(m_pages.mainPage, true);
    sidebarClearSelection();
    clearSearch();
    if (m_closeRepositoryItem)
        m_closeRepositoryItem->setEnabled(false);
    updateNavigateItems();
    updateRepositoryItems();
}

void MainWindow::hideFullPagesAndHome()
{
    for (glimra::ui::Widget* page : { static_cast<glimra::ui::Widget*>(m_homeStack), m_pages.mainPage,
                                      m_pages.openRepositoryPage, m_pages.cloneRepositoryPage, m_pages.newRepositoryPage,
                                      m_pages.settingsPage, m_pages.conflictResolutionPage, m_pages.interactiveRebasePage })
        setWidgetVisible(page, false);
}

void MainWindow::showRepositoryView()
{
    if (m_rebasePageActive)
        deactivateRebasePage();
    hideFullPagesAndHome();
    showToolbarTabs();
    if (m_tabView) {
        if (m_tabView->strip())
            m_tabView->strip()->setInteractive(true);
        m_tabView->selectTab(0);
    }
    applyHistorySnapshotToSidebar();
    if (m_closeRepositoryItem)
        m_closeRepositoryItem->setEnabled(true);
    updateNavigateItems();
    updateRepositoryItems();
}

void MainWindow::showStashes()
{
    if (!m_pages.stashesPage || !m_openRepository)
        return;
    hideFullPagesAndHome();
    showToolbarTabs();
    if (m_tabView) {
        if (m_tabView->strip())
            m_tabView->strip()->setInteractive(true);
        m_tabView->selectTab(2);
    }
    catchUpStashesPage();
}

// A page shown again catches up with the open repository: it is pointed at it
// when it shows another one, and reloads when an operation ended while it was hidden.
void MainWindow::catchUpStashesPage()
{
    if (!m_pages.stashesPage || !m_openRepository)
        return;
    if (!stashesShowsRepository(*m_openRepository))
        pointStashesAt(*m_openRepository);
    else if (m_stashesStale)
        reloadStashes();
    m_stashesStale = false;
}

void MainWindow::catchUpChangesPage()
{
    if (!m_pages.changesPage || !m_openRepository)
        return;
    // The reload first: the page reads once for it and for a branch named differently below.
    if (m_changesStale && changesShowsRepository(*m_openRepository))
        reloadChanges(false);
    m_changesStale = false;
    pointChangesAt(*m_openRepository, historyCurrentBranch());
}

void MainWindow::onTabChanged(int index)
{
    if (!m_openRepository)
        return;
    updateNavigateItems();
    if (index == 2)
        catchUpStashesPage();
    if (m_pages.changesPage && m_tabView && m_tabView->currentPage() == m_pages.changesPage)
        catchUpChangesPage();
    if (index == 0) {
        applyHistorySnapshotToSidebar();
        updateRepositoryItems();
    }
}

void MainWindow::linkFocusOrder()
{
    glimra::ui::Widget* selector = m_sidebarController ? m_sidebarController->repositorySelect() : nullptr;
    glimra::ui::Widget* refTree = m_sidebarController ? m_sidebarController->treeView() : nullptr;
    glimra::ui::Widget* searchField = m_searchBox ? m_searchBox->textField() : nullptr;
    if (!selector || !refTree || !searchField || !m_contentStack)
        return;
    // The content stack stands for the page that shows: Tab enters its first
    // control and leaves its last one for the tabs, then the search field,
    // whichever page, tab or view is up, so no view change has to link again.
    // The strip's tabs are stops only while it is interactive; a strip hidden
    // or inert is passed over along its own link.
    const auto link = [](glimra::ui::Widget* from, glimra::ui::Widget* to) {
        from->setNextFocus(to);
        to->setPreviousFocus(from);
    };
    link(searchField, selector);
    link(selector, refTree);
    link(refTree, m_contentStack);
    if (m_tabStrip) {
        link(m_contentStack, m_tabStrip);
        link(m_tabStrip, searchField);
    } else {
        link(m_contentStack, searchField);
    }
    invalidateFocusChain();
}

std::expected<void, std::string> MainWindow::openRepository(std::filesystem::path path)
{
    auto top = findWorkingTreeTop(path);
    if (!top)
        return std::unexpected(std::move(top.error()));
    showOpenedRepository(*top);
    return {};
}

void MainWindow::requestOpenRepository(std::filesystem::path path, std::function<void(const OpenRefusal&)> refused)
{
    setOpenPageWaiting(false); // an "Open" of the open page still waiting loses its answer to this request
    auto* mainPage = static_cast<MainPage*>(m_pages.mainPage);
    if (mainPage && mainPage->checking() != path.string())
        mainPage->setChecking(std::nullopt); // so does a recent repository's, unless this asks about its folder again
    askAboutPath(m_openCheck, PathQuestion::workingTree, path,
                 [this, refused = std::move(refused)](const std::expected<PathReport, std::string>& report) {
                     setOpenPageWaiting(false);
                     if (auto* mainPage = static_cast<MainPage*>(m_pages.mainPage))
                         mainPage->setChecking(std::nullopt);
                     if (report && report->workingTree && *report->workingTree)
                         return showOpenedRepository(**report->workingTree);
                     if (!refused)
                         return;
                     if (!report)
                         refused({ report.error(), true });
                     else if (!report->workingTree)
                         refused({ "the path check did not look for a working tree", true });
                     else
                         refused({ report->workingTree->error(), false });
                 });
}

void MainWindow::showOpenedRepository(const std::filesystem::path& top)
{
    if (m_openRepository != top) {
        // The query and its results named the previous repository's refs and commits.
        clearSearch();
        if (m_searchBox)
            m_searchBox->clear();
        // The changes and stashes pages are pointed at it once they show: what they
        // still read of the repository left reads for nobody.
        closeChangesRepository();
        closeStashesRepository();
    }
    m_openRepository = top;
    if (m_gitWaitNotice)
        m_gitWaitNotice->setRepository(top);
    allowStoppedGitAgain();
    // Opened again, it is read again: the changes and stashes pages too, once
    // they show (a new repository loads anyway).
    m_changesStale = true;
    m_stashesStale = true;
    sidebarSetRepository(top);
    loadHistory(top);
    setTitleForRepository();
    showRepositoryView();
    sidebarFocusRefTree();
}

void MainWindow::setTitleForRepository()
{
    const std::string whole = m_openRepository->string();
    std::string name = m_openRepository->filename().string();
    setTitle("Vantor — " + (name.empty() ? whole : name));
}

void MainWindow::tryOpenRepository(std::filesystem::path path)
{
    if (auto* mainPage = static_cast<MainPage*>(m_pages.mainPage))
        mainPage->setChecking(path.string()); // its row says when the check takes long
    requestOpenRepository(path, [this, path](const OpenRefusal& refusal) {
        if (refusal.unchecked) {
            // Not known to be gone: the entry stays.
            glimra::ui::MessageBox::showModal(this, couldNotOpenTitle,
                                              "The repository at \"" + isolatedName(path.string()) + "\" could not be checked: " + refusal.reason,
                                              glimra::ui::MessageBox::Buttons::Ok);
            sidebarRebuildRepositorySelector();
            return;
        }
        const int answer = glimra::ui::MessageBox::showModal(
            this, couldNotOpenTitle,
            "The repository at \"" + isolatedName(path.string())
                + "\" could not be opened. It may have been moved or deleted.\n\nWould you like to remove it from the list?",
            glimra::ui::MessageBox::Buttons::YesNo);
        if (answer != 1) {
            // The selector was left naming the entry chosen: it names the repository shown
            // again, and choosing the entry again asks again.
            sidebarRebuildRepositorySelector();
            return;
        }
        sidebarRemoveRecentRepository(path); // rebuilds the selector
        refreshMainPage();
    });
}

void MainWindow::openSelectedRepository()
{
    if (!m_pages.openRepositoryPage)
        return;
    requestOpenRepository(openPageSelectedPath(), [this](const OpenRefusal& refusal) {
        glimra::ui::MessageBox::showModal(this, couldNotOpenTitle,
                                          refusal.unchecked ? "The folder could not be checked: " + refusal.reason : refusal.reason,
                                          glimra::ui::MessageBox::Buttons::Ok);
        // The path is what to mend: the keys go back to it, not to the button that asked.
        focusOpenPagePath();
    });
    setOpenPageWaiting(true);
}

void MainWindow::onCloneFinished(std::filesystem::path destination, bool openWhenDone)
{
    if (openWhenDone)
        requestOpenRepository(std::move(destination), {});
}

void MainWindow::onRepositoryCreated(std::filesystem::path destination, bool openWhenDone)
{
    // The form stays while its creation runs; left by its back link meanwhile, the user is elsewhere now.
    if (isShown(m_pages.newRepositoryPage))
        closeFormPage();
    if (openWhenDone)
        requestOpenRepository(std::move(destination), {});
}

void MainWindow::closeRepository()
{
    m_openRepository.reset();
    if (m_gitWaitNotice)
        m_gitWaitNotice->setRepository({}); // what is left of its runs ends when its folder lets it
    if (m_pages.historyPage)
        m_pages.historyPage->closeRepository();
    closeChangesRepository();
    closeStashesRepository();
    sidebarCloseRepository();
    closeRepositoryView();
}

void MainWindow::closeRepositoryView()
{
    hideToolbarTabs();
    if (m_tabView && m_tabView->strip())
        m_tabView->strip()->setInteractive(false);
    setWidgetVisible(m_homeStack, true);
    sidebarClearRefTree();
    sidebarRebuildRepositorySelector();
    setTitle("Vantor");
    showMainPage();
}

void MainWindow::fetchRepository() { sidebarStartRepoOperation(RemoteOperation::fetch); }
void MainWindow::pullRepository() { sidebarStartRepoOperation(RemoteOperation::pull); }
void MainWindow::pushRepository() { sidebarStartRepoOperation(RemoteOperation::push); }

} // namespace vantor::desktop
