/*
 * Builds the main window and joins its parts: sidebar, toolbar, pages, command registry, key map
 * and settings store. The constructor keeps an order: the commands are registered before the key
 * map reads them, and both exist before the content that takes pointers to them. Pages and sidebar
 * emit signals, and the connect methods lead these to methods of the window, which switches pages
 * and starts work. Notices from the store's thread are posted to the UI executor and dropped once
 * the window is gone.
 */
#include "desktop/mainWindow/mainWindow.h"

#include "common/ifAlive.h"
#include "foundation/applicationPaths.h"
#include "foundation/settingsStore.h"
#include "desktop/changes/changesPage.h"
#include "desktop/commands/gitRepoCommandRunner.h"
#include "desktop/conflicts/conflictResolutionPage.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/tasksDropdownPopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/mainWindow/windowBodyScrollView.h"
#include "desktop/sidebar/sidebarController.h"
#include "desktop/startPages/cloneRepositoryPage.h"
#include "desktop/startPages/mainPage.h"
#include "desktop/startPages/newRepositoryPage.h"
#include "desktop/startPages/openRepositoryPage.h"
#include "desktop/rebase/interactiveRebasePage.h"
#include "desktop/stashes/stashesPage.h"
#include "desktop/settings/settingsPage.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/displayBounds.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/toaster.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace vantor::desktop {

using glimra::ui::FlexDirection;
using glimra::ui::FlexItem;
using glimra::ui::FlexLayout;
using glimra::ui::Key;
using glimra::ui::KeyModifier;

namespace {

std::unique_ptr<FlexLayout> makeFlexLayout(FlexDirection direction)
{
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(direction);
    return layout;
}


// The variable UI font gets one registration per weight the pages use; the
// monospace family ships as one file per weight.
constexpr std::array uiFontWeights = { 300, 400, 500, 600, 700, 800 };
// Each file is paired with the weight it is loaded under. All go into one family in loadFonts(),
// so the weight in a font style is enough to pick the file.
constexpr std::array<std::pair<const char*, int>, 8> monospaceFiles = { {
    { "JetBrainsMono-Thin.ttf", 100 },
    { "JetBrainsMono-ExtraLight.ttf", 200 },
    { "JetBrainsMono-Light.ttf", 300 },
    { "JetBrainsMono-Regular.ttf", 400 },
    { "JetBrainsMono-Medium.ttf", 500 },
    { "JetBrainsMono-SemiBold.ttf", 600 },
    { "JetBrainsMono-Bold.ttf", 700 },
    { "JetBrainsMono-ExtraBold.ttf", 800 },
} };

glimra::gfx::FontStyle fontStyleOfWeight(int weight)
{
    glimra::gfx::FontStyle style;
    style.weight = weight;
    return style;
}

void registerVariableFontWeights(glimra::ui::FontCollection& fonts, const std::string& family,
                                 const glimra::gfx::Typeface& typeface)
{
    // An empty typeface, as from a font file that could not be loaded, registers nothing, and the
    // window is still built.
    if (!typeface)
        return;
    for (int weight : uiFontWeights) {
        // A weight for which no clone can be made is left out; the others are still registered.
        if (auto clone = typeface.withWeight(weight))
            fonts.registerTypeface(family, fontStyleOfWeight(weight), std::move(clone));
    }
}

} // namespace

MainWindow::MainWindow(boost::asio::any_io_executor poolExecutor,
                       std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
                       boost::asio::any_io_executor uiExecutor, vantor::SettingsStore* settingsStore,
                       vantor::PathCheckExecutor& pathChecks)
    : glimra::ui::Window(glimra::ui::Rect { 0, 0, 1200, 800 }, "Vantor")
    , m_poolExecutor(std::move(poolExecutor))
    , m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_pathChecks(pathChecks)
    , m_settingsStore(settingsStore)
{
    // Another program holding the database must not freeze the window: this thread's calls wait a frame at most.
    if (m_settingsStore)
        m_settingsStore->setUiThread();
    // Comes before any widget is built, so that the pages find the font families when they are
    // made.
    loadFonts();
    m_commandRegistry = std::make_unique<CommandRegistry>();
    registerCommands();
    // Made after registerCommands(), because its constructor reads the stored overrides and builds
    // the effective key map at once from the registry's default chords.
    m_keyMapManager = std::make_unique<KeyMapManager>(m_commandRegistry.get(), m_settingsStore);
    // Menu items run their commands by their own shortcut table, so the menu bar is made anew
    // after each change of the key map; otherwise the old chords would stay in force there.
    m_keyMapChangedConnection = m_keyMapManager->changed.connect([this] { setupMenuBar(); });
    m_keyMapManager->onSaveFailed = [this](const std::string& reason) {
        showSettingsNotSaved(*this, assetsDir(), "The change to the key bindings", reason);
    };
    m_keyMapManager->onSavedLater = [this] { showSettingsSavedLater(*this, assetsDir(), "The change to the key bindings"); };
    // The read took place inside the constructor above, before anyone could listen, so its failure
    // is asked for here rather than heard.
    if (const auto& failure = m_keyMapManager->loadFailure())
        showSettingsNotRead(*this, assetsDir(), "The key bindings", *failure);
    auto root = makeFlexLayout(FlexDirection::Column);
    buildContent(*root);
    setLayout(std::move(root));
    setupMenuBar();
    setMinimumSize(leastSize);
    // Comes last, since the handling of a notice uses the sidebar controller and the pages that
    // buildContent() makes.
    listenToSettingsStore();
}

void MainWindow::listenToSettingsStore()
{
    if (!m_settingsStore)
        return;
    // Heard on the store's thread: the window hears it on its own, unless it is gone by then.
    m_settingsStore->setOnNotice([this, executor = m_uiExecutor, alive = std::weak_ptr<bool>(m_alive)](
                                     vantor::SettingsStore::Notice notice) {
        // The notice is copied into the posted call, and whether the window still lives is tested
        // when that call runs on the UI thread, not when it is posted.
        boost::asio::post(executor, vantor::ifAlive(alive, [this, notice] {
            switch (notice) {
            case vantor::SettingsStore::Notice::WaitingWritten:
                showSettingsWrittenLater();
                break;
            case vantor::SettingsStore::Notice::DatabaseMadeAgain:
                showSettingsDatabaseMadeAgain(*this, assetsDir());
                break;
            }
        }));
    });
}

void MainWindow::showSettingsWrittenLater()
{
    // What was kept while another program held the database is in it now: what shows it reads it again.
    m_sidebarController->rebuildRepositorySelector();
    // Just a page that is on screen is refreshed here; hidden ones are left as they are.
    if (m_pages.mainPage && m_pages.mainPage->isVisible())
        refreshMainPage();
    // The cast keeps a null pointer null, so the test after it also covers a settings page that
    // has not been built.
    if (auto* settings = static_cast<SettingsPage*>(m_pages.settingsPage); settings && settings->isVisible())
        settings->refresh();
}

// Gives the window its place: the stored rectangle, or three quarters of the primary screen when
// none is stored. Returns false, with the geometry untouched, when there is no stored rectangle
// and the size of the screen is not known either.
bool MainWindow::placeOnScreen(std::optional<glimra::ui::Rect> stored)
{
    using glimra::ui::Rect;
    const auto* app = glimra::ui::Application::instance();
    Rect wanted;
    if (stored) {
        wanted = *stored;
    } else {
        // Without an Application the size is zero, which the next test treats like an unknown
        // screen.
        const glimra::ui::Size screen = app ? app->primaryScreenSize() : glimra::ui::Size {};
        if (screen.width <= 0 || screen.height <= 0)
            return false;
        // A screen of 1920 by 1080 asks for a window of 1440 by 810. Multiplying before dividing
        // keeps the integer result from losing more than a fraction of a pixel.
        wanted = glimra::ui::centredWithin(Rect::fromXYWH(0, 0, screen.width, screen.height),
                                           { screen.width * 3 / 4, screen.height * 3 / 4 }, {});
    }
    // Until now the window is on the primary screen, so the least size in force is that screen's.
    const glimra::ui::Size size { std::max(wanted.width(), minimumSize().width),
                                  std::max(wanted.height(), minimumSize().height) };
    // The display is chosen by the middle of the wanted rectangle, so a window that lies across
    // two screens goes to the one holding its centre: left 1800 and width 400 give x 2000. The
    // size raised to the minimum plays no part in that choice.
    const glimra::ui::Point centre { wanted.left + wanted.width() / 2, wanted.top + wanted.height() / 2 };
    const Rect usable = app ? app->displayBoundsAt(centre) : Rect {};
    setGeometry(glimra::ui::centredWithin(wanted, size, usable));
    return true;
}

MainWindow::~MainWindow()
{
    // The store outlives the window, and its thread could otherwise still call a handler that
    // holds this window's pointer. It is taken away before anything else is torn down.
    if (m_settingsStore)
        m_settingsStore->setOnNotice({});
    // Popups first: they read the registry and close through this window.
    m_searchPopup.reset();
    m_tasksPopup.reset();
    // The pages outlive the registry (they go with the window's children): a
    // clone or creation still running at shut-down must not reach for its entry.
    if (auto* clonePage = static_cast<CloneRepositoryPage*>(m_pages.cloneRepositoryPage))
        clonePage->taskRegistry = nullptr;
    if (auto* newPage = static_cast<NewRepositoryPage*>(m_pages.newRepositoryPage))
        newPage->taskRegistry = nullptr;
}

// The folder "assets" beside the program's real file. Links are resolved first, so a program
// started through a symbolic link looks next to the file the link leads to, not next to the link.
// When the path cannot be found out, the cause is logged and an empty path returned.
std::filesystem::path MainWindow::assetsDir()
{
    const std::filesystem::path executable = vantor::executablePath();
    if (executable.empty()) {
        glimra::logWarning() << "MainWindow::assetsDir: the executable's path is unknown";
        return {};
    }
    // The overload with an error code reports a failure here instead of throwing, which matters
    // because this is called while the window is being constructed.
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(executable, error);
    if (error) {
        glimra::logWarning() << "MainWindow::assetsDir: canonical failed: " << error.message();
        return {};
    }
    return canonical.parent_path() / "assets";
}

void MainWindow::loadFonts()
{
    // The font collection belongs to the Application, so without one there is nothing to register
    // with.
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    glimra::ui::FontCollection& fonts = app->fonts();
    const std::filesystem::path assets = assetsDir();
    // The variable font is loaded once, at weight 400, and the other weights are cloned from that
    // typeface rather than read from the file again.
    registerVariableFontWeights(fonts, "Inter",
                                fonts.loadTypeface((assets / "Inter-Variable.ttf").string(), "Inter", fontStyleOfWeight(400), 0));
    for (const auto& [file, weight] : monospaceFiles)
        fonts.loadTypeface((assets / file).string(), "JetBrainsMono", fontStyleOfWeight(weight), 0);
    if (!m_settingsStore)
        return;
    // The shipped fonts are registered by now, so a setting that cannot be read costs no more than
    // a message.
    if (auto loaded = readSettings("The UI font", [this] { loadUiFontFamily(*m_settingsStore); }); !loaded)
        showSettingsNotRead(*this, assets, "The UI font", loaded.error());
}

// Builds the widget tree from the inside out. The scroll view holds a row of sidebar and column;
// the column holds the toolbar, the git notice and the content stack. The content stack in turn
// holds the home stack, the tab view, the conflict page and the rebase page. Each widget is moved
// into its parent when it is complete, so the members keep plain pointers taken before the move.
void MainWindow::buildContent(FlexLayout& root)
{
    const std::filesystem::path assets = assetsDir();

    auto body = std::make_unique<glimra::ui::Widget>();
    auto bodyRow = makeFlexLayout(FlexDirection::Row);
    // The sidebar comes first in the row (fixed width) once it is built.
    m_sidebarController = std::make_unique<SidebarController>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore,
                                                              m_taskRegistry, *this, m_keyMapManager.get());
    bodyRow->addWidget(m_sidebarController->buildSidebar(assets), fixedItem());

    auto column = std::make_unique<glimra::ui::Widget>();
    auto columnLayout = makeFlexLayout(FlexDirection::Column);
    auto contentStack = std::make_unique<PageStack>();
    m_contentStack = contentStack.get();
    // The home pages sit in a stack of their own inside the content stack, so the start, form and
    // settings pages count as a single page beside the tabs.
    m_homeStack = m_contentStack->addPage(std::make_unique<PageStack>());
    // The welcome page, then the open, clone, new-repository and settings pages,
    // go into the home stack here; every one but the welcome page starts hidden.
    m_pages.mainPage = m_homeStack->addPage(std::make_unique<MainPage>(assets, m_settingsStore));
    m_pages.openRepositoryPage
        = m_homeStack->addPage(std::make_unique<OpenRepositoryPage>(assets, m_pathChecks, m_uiExecutor));
    m_pages.openRepositoryPage->setVisible(false);
    // The worker executor is asked for here, once, and the page keeps that one. Pages that are
    // handed m_nextWorkerExecutor itself, such as the history page, can ask for another one
    // whenever they need it.
    auto* clonePage = m_homeStack->addPage(
        std::make_unique<CloneRepositoryPage>(m_settingsStore, m_nextWorkerExecutor(), m_pathChecks, m_uiExecutor, assets));
    // Points to a member of this window, which is gone before the page is; the destructor
    // therefore sets it back to null.
    clonePage->taskRegistry = &m_taskRegistry;
    clonePage->setVisible(false);
    m_pages.cloneRepositoryPage = clonePage;
    auto* newPage = m_homeStack->addPage(
        std::make_unique<NewRepositoryPage>(m_settingsStore, m_nextWorkerExecutor(), m_pathChecks, m_uiExecutor, assets));
    newPage->taskRegistry = &m_taskRegistry;
    newPage->setVisible(false);
    m_pages.newRepositoryPage = newPage;
    // Takes plain pointers to the registry and the key map manager, which is why the constructor
    // makes both before it calls buildContent().
    auto settingsPage = std::make_unique<SettingsPage>(m_settingsStore, m_nextWorkerExecutor(), m_uiExecutor, assets,
                                                       m_commandRegistry.get(), m_keyMapManager.get());
    m_pages.settingsPage = m_homeStack->addPage(std::move(settingsPage));
    m_pages.settingsPage->setVisible(false);

    auto strip = std::make_unique<ToolbarTabStrip>();
    m_tabStrip = strip.get();
    auto tabView = std::make_unique<ToolbarTabView>();
    // The strip and the view part ways below: the strip goes into the toolbar and the view into
    // the content stack. They are joined here, before the tabs are added.
    tabView->attachStrip(m_tabStrip);
    m_tabView = tabView.get();
    // The history, changes and stashes pages become the tabs "History", "Changes" and "Stashes".
    auto historyPage = std::make_unique<HistoryPage>(m_nextWorkerExecutor, m_uiExecutor, assets, m_settingsStore);
    historyPage->setKeyMapManager(m_keyMapManager.get());
    m_pages.historyPage = m_tabView->addTab("History", std::move(historyPage));
    // The changes, stashes and conflict pages each have a command runner of their own, but all
    // three runners are given the same task registry.
    m_changesRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);
    // tabView and m_tabView are the same object up to the move into the content stack; after it
    // only m_tabView may be used.
    m_pages.changesPage = tabView->addTab("Changes",
        std::make_unique<ChangesPage>(m_nextWorkerExecutor, m_uiExecutor, assets, m_settingsStore));
    m_stashRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);
    m_pages.stashesPage = m_tabView->addTab("Stashes",
                                            std::make_unique<StashesPage>(m_nextWorkerExecutor, m_uiExecutor, assets, m_settingsStore));
    m_contentStack->addPage(std::move(tabView));
    // Connected after the three tabs are in place, so that adding them cannot call onTabChanged()
    // while the window is half built.
    m_tabChangedConnection = m_tabView->currentChanged.connect([this](int index) { onTabChanged(index); });
    // No repository is open yet, so the welcome page is what shows at first.
    m_tabView->setVisible(false);

    // The conflict resolution and interactive rebase pages follow in the content stack, hidden.
    m_conflictRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);
    m_pages.conflictResolutionPage = m_contentStack->addPage(
        std::make_unique<ConflictResolutionPage>(m_nextWorkerExecutor, m_uiExecutor, assets, m_settingsStore));
    m_pages.conflictResolutionPage->setVisible(false);
    m_pages.interactiveRebasePage = m_contentStack->addPage(std::make_unique<InteractiveRebasePage>());
    m_pages.interactiveRebasePage->setVisible(false);

    // Signals are connected once every page exists, because the two methods read the pointers in
    // m_pages and skip a page that is null.
    connectPageSignals();
    connectSidebarSignals();
    sidebarClearRefTree();
    sidebarRebuildRepositorySelector();

    columnLayout->addWidget(buildToolbar(std::move(strip)), fixedBasisItem(48));
    auto gitWaitNotice = std::make_unique<GitWaitNotice>(m_uiExecutor);
    m_gitWaitNotice = gitWaitNotice.get();
    // Runs no signal ends hold the repository's pages: closing it is the way on.
    m_connections.push_back(m_gitWaitNotice->closeRepositoryRequested.connect([this] { closeRepository(); }));
    columnLayout->addWidget(std::move(gitWaitNotice), fixedBasisItem(GitWaitNotice::noticeHeight));
    columnLayout->addWidget(std::move(contentStack), spacerItem());
    column->setLayout(std::move(columnLayout));
    m_gitWaitNotice->setVisible(false); // until the pages' git waits
    bodyRow->addWidget(std::move(column), spacerItem());
    body->setLayout(std::move(bodyRow));
    auto bodyView = std::make_unique<WindowBodyScrollView>(leastSize);
    bodyView->setContent(std::move(body));
    root.addWidget(std::move(bodyView), spacerItem());
    // Comes last, when all the widgets it may link are in the tree.
    linkFocusOrder();
}

void MainWindow::connectPageSignals()
{
    // Each page's requests are connected here, right after the page is built,
    // each handle kept in m_connections.
    if (auto* mainPage = static_cast<MainPage*>(m_pages.mainPage)) {
        // The connections are kept in m_connections, as a handler that holds this window must not
        // be left without an owner to end it. The casts here and below rely on buildContent()
        // having put exactly that class behind each pointer.
        m_connections.emplace_back(mainPage->openRequested.connect([this] { showOpenRepositoryPage(); }));
        m_connections.emplace_back(mainPage->cloneRequested.connect([this] { showCloneRepositoryPage(); }));
        m_connections.emplace_back(mainPage->newRequested.connect([this] { showNewRepositoryPage(); }));
        m_connections.emplace_back(
            mainPage->repositoryChosen.connect([this](const std::filesystem::path& path) { tryOpenRepository(path); }));
    }
    if (auto* openPage = static_cast<OpenRepositoryPage*>(m_pages.openRepositoryPage)) {
        m_connections.emplace_back(openPage->openRequested.connect([this] { openSelectedRepository(); }));
        m_connections.emplace_back(openPage->backRequested.connect([this] { closeFormPage(); }));
    }
    if (auto* clonePage = static_cast<CloneRepositoryPage*>(m_pages.cloneRepositoryPage)) {
        m_connections.emplace_back(clonePage->backRequested.connect([this] { closeFormPage(); }));
        // The form closes as soon as the clone starts, not when it ends. The result comes later
        // through repositoryCloned, by which time the user may be on another page.
        m_connections.emplace_back(clonePage->cloneStarted.connect([this] { closeFormPage(); }));
        m_connections.emplace_back(clonePage->repositoryCloned.connect(
            [this](const std::filesystem::path& destination, bool openWhenDone) { onCloneFinished(destination, openWhenDone); }));
    }
    if (auto* newPage = static_cast<NewRepositoryPage*>(m_pages.newRepositoryPage)) {
        m_connections.emplace_back(newPage->backRequested.connect([this] { closeFormPage(); }));
        m_connections.emplace_back(newPage->repositoryCreated.connect(
            [this](const std::filesystem::path& destination, bool openWhenDone) { onRepositoryCreated(destination, openWhenDone); }));
    }
    if (auto* conflicts = static_cast<ConflictResolutionPage*>(m_pages.conflictResolutionPage)) {
        // Back leads to where the user came from: the rebase page while a rebase is active there,
        // otherwise the repository view.
        m_connections.emplace_back(conflicts->backRequested.connect([this] {
            if (m_rebasePageActive && m_pages.interactiveRebasePage)
                showRebasePage();
            else
                showRepositoryView();
        }));
        // The path and the content are taken by value and moved on, so the handler owns them
        // whatever the page does with its own copies afterwards.
        m_connections.emplace_back(conflicts->stageResolvedFileRequested.connect(
            [this](std::filesystem::path path, std::optional<std::string> content) {
                onStageResolvedFile(std::move(path), std::move(content));
            }));
        m_connections.emplace_back(conflicts->removeConflictedFileRequested.connect(
            [this](std::filesystem::path path) { onRemoveConflictedFile(std::move(path)); }));
    }
    if (HistoryPage* history = m_pages.historyPage) {
        m_connections.push_back(history->closeRepositoryRequested.connect([this] { closeRepositoryView(); }));
        m_connections.push_back(history->snapshotChanged.connect([this] { onHistorySnapshotChanged(); }));
        m_connections.push_back(history->repositoryLoadFailed.connect([this](const std::string& failure) {
            // A load can fail after its repository was closed; the failure is then dropped, as no
            // open repository is left to show it for.
            if (m_sidebarController && m_openRepository)
                m_sidebarController->showLoadFailure(failure);
        }));
        m_connections.push_back(history->rowsChanged.connect([this] {
            // Results on show were found in the old rows, so the same search runs again. With the
            // popup closed or no query there is nothing to renew.
            if (!m_lastSearchQuery.empty() && m_searchPopup && m_searchPopup->isOpen())
                runSearch(m_lastSearchQuery);
        }));
        m_connections.push_back(history->createBranchRequested.connect(
            [this](const std::string& commitId) { onHistoryCreateBranchRequested(commitId); }));
        m_connections.push_back(history->rebaseRequested.connect([this](RebasePlan plan) { showInteractiveRebase(std::move(plan)); }));
        // The failure to list the commits is shown like that of an operation, with the reason
        // added after the fixed words.
        m_connections.push_back(history->rebasePlanFailed.connect([this](const std::string& failure) {
            showOperationResult(OperationResultKind::failed, "cannot list the commits to rebase: " + failure);
        }));
    }
    if (auto* stashes = static_cast<StashesPage*>(m_pages.stashesPage)) {
        // Git numbers its stashes by position and renumbers them when one is dropped, so the index
        // alone may come to mean another stash. The id travels with it to tell which one the user
        // chose. Pop and drop below pass both for the same reason.
        m_connections.emplace_back(stashes->applyRequested.connect([this](int index, std::string id) { onStashActionRequested(StashAction::apply, index, std::move(id)); }));
        m_connections.emplace_back(stashes->popRequested.connect([this](int index, std::string id) { onStashActionRequested(StashAction::pop, index, std::move(id)); }));
        m_connections.emplace_back(stashes->dropRequested.connect([this](int index, std::string id) { onStashActionRequested(StashAction::drop, index, std::move(id)); }));
    }
    if (auto* rebase = static_cast<InteractiveRebasePage*>(m_pages.interactiveRebasePage)) {
        m_connections.emplace_back(rebase->startRequested.connect([this](RebasePlan plan) { onStartRebase(std::move(plan)); }));
        m_connections.emplace_back(rebase->sequencerActionRequested.connect([this](SequencerAction action) { onRebaseSequencerAction(action); }));
        m_connections.emplace_back(rebase->resolveRequested.connect([this] { showConflictResolution(); }));
        // The rebase page is deactivated before the view changes, so that the window no longer
        // counts a rebase as active once the repository view is up.
        m_connections.emplace_back(rebase->closeRequested.connect([this] {
            deactivateRebasePage();
            showRepositoryView();
        }));
    }
    if (auto* changes = static_cast<ChangesPage*>(m_pages.changesPage)) {
        // One handler serves both directions: false stages the paths, true in the next line takes
        // them out of the index.
        m_connections.push_back(changes->stageRequested.connect([this](std::vector<std::string> paths) { onChangesStageRequested(std::move(paths), false); }));
        m_connections.push_back(changes->unstageRequested.connect([this](std::vector<std::string> paths) { onChangesStageRequested(std::move(paths), true); }));
        m_connections.push_back(changes->deleteRequested.connect([this](std::vector<std::string> paths) { onChangesDeleteRequested(std::move(paths)); }));
        m_connections.push_back(changes->revertRequested.connect([this](std::vector<std::string> paths) { onChangesRevertRequested(std::move(paths)); }));
        m_connections.push_back(changes->commitRequested.connect([this](std::string message, bool amend) { onChangesCommitRequested(std::move(message), amend); }));
    }
    if (auto* settings = static_cast<SettingsPage*>(m_pages.settingsPage)) {
        // Settings are closed through closeSettings() rather than closeFormPage(), which serves
        // the open, clone and new-repository forms.
        m_connections.push_back(settings->closeRequested.connect([this] { closeSettings(); }));
        // The grouping switches apply at once: the sidebar regroups its refs from the snapshot.
        settings->setOnAppearanceChanged([this] { applyHistorySnapshotToSidebar(); });
    }
}

void MainWindow::connectSidebarSignals()
{
    // The sidebar controller's requests and its refresh callback are connected here.
    SidebarController& sidebar = *m_sidebarController;
    // Lets the sidebar controller have the window refreshed after an operation without knowing its
    // pages.
    sidebar.setRefreshCallback([this] { refreshAfterOperation(); });
    m_connections.push_back(sidebar.refActivated().connect([this](std::string ref) {
        // The history has to be on screen before it is scrolled to the ref. When it is visible
        // already, the switch is left out and the view stays as it is.
        if (!m_pages.historyPage || !m_pages.historyPage->isVisible())
            showRepositoryView();
        scrollHistoryToRef(ref);
    }));
    m_connections.push_back(sidebar.commitJumpRequested().connect([this](std::string id) { jumpHistoryToCommit(id); }));
    // The number picks the part of the settings to open: 0 for the git environment, 1 for the
    // appearance and 2 for the key bindings, as this and the next two lines show. Reordering those
    // parts means changing the numbers here too.
    m_connections.push_back(sidebar.gitEnvironmentRequested().connect([this] { showSettings(0); }));
    m_connections.push_back(sidebar.appearanceRequested().connect([this] { showSettings(1); }));
    m_connections.push_back(sidebar.keyBindingsRequested().connect([this] { showSettings(2); }));
    m_connections.push_back(sidebar.mainPageRequested().connect([this] { showMainPage(); }));
    m_connections.push_back(sidebar.stashesRequested().connect([this] { showStashes(); }));
    m_connections.push_back(sidebar.resolveConflictsRequested().connect([this] { showConflictResolution(); }));
    m_connections.push_back(sidebar.rebasePageRequested().connect([this] { onRebasePageRequested(); }));
    // Leaves the conflict page when an action on the sequence starts from the sidebar; whichever
    // other page is on screen stays.
    m_connections.push_back(sidebar.sequencerActionStarted().connect([this] {
        if (m_pages.conflictResolutionPage && m_pages.conflictResolutionPage->isVisible())
            showRepositoryView();
    }));
    m_connections.push_back(
        sidebar.repositoryChosen().connect([this](std::filesystem::path path) { tryOpenRepository(std::move(path)); }));
}

// Tries the fixed keys of the window first and the key map last. The order decides who wins when a
// user binds one of the fixed chords to a command.
void MainWindow::keyPressEvent(glimra::ui::KeyPressEvent& event)
{
    // Escape is taken just while a form page is shown; at other times it goes on to the key map
    // like any other key.
    if (event.key() == Key::Escape && isFormPageShown()) {
        closeFormPage();
        event.accept();
        return;
    }
    const bool pageKey = event.key() == Key::PageUp || event.key() == Key::PageDown;
    // Control with Page Up or Page Down changes tabs while the tabs are visible, ahead of a
    // command bound to the same chord. Only Control is tested, so holding Shift as well makes no
    // difference. With the tabs hidden the key falls through to the key map.
    if (pageKey && m_tabView && m_tabView->isVisible() && glimra::ui::hasFlag(event.modifiers(), KeyModifier::Control)) {
        if (event.key() == Key::PageDown)
            m_tabView->nextTab();
        else
            m_tabView->previousTab();
        event.accept();
        return;
    }
    // The event is accepted only when a command ran, so a key nobody wanted is still free for
    // others to handle.
    if (m_keyMapManager && m_keyMapManager->dispatchKey(event.key(), event.modifiers(), event.text()))
        event.accept();
}

void MainWindow::focusFirstWidget()
{
    glimra::ui::Window::focusFirstWidget();
    // Back from another application: what is on screen may have changed on disk.
    allowStoppedGitAgain();
    // Follows the call that lets stopped git run again: an earlier Stop would otherwise end the
    // git runs of these refreshes as they start. Each page is asked for its visibility, so the
    // ones out of sight cost no git run here.
    if (m_pages.historyPage && m_pages.historyPage->isVisible())
        refreshHistory();
    if (m_pages.changesPage && m_pages.changesPage->isVisible())
        reloadChanges(false);
    if (m_pages.stashesPage && m_pages.stashesPage->isVisible())
        reloadStashes();
}

} // namespace vantor::desktop
