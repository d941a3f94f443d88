#include "desktop/mainWindow/mainWindow.h"

#include "app/applicationPaths.h"
#include "desktop/commands/gitRepoCommandRunner.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/tasksDropdownPopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/settings/settingsPage.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"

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

FlexItem fixedItem(std::optional<std::int32_t> basis = std::nullopt) { return FlexItem { 0, 0, basis }; }
FlexItem flexibleItem() { return FlexItem { 1, 1, std::nullopt }; }

// The variable UI font gets one registration per weight the pages use; the
// monospace family ships as one file per weight.
constexpr std::array uiFontWeights = { 300, 400, 500, 600, 700, 800 };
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
    if (!typeface)
        return;
    for (int weight : uiFontWeights) {
        if (auto clone = typeface.withWeight(weight))
            fonts.registerTypeface(family, fontStyleOfWeight(weight), std::move(clone));
    }
}

} // namespace

MainWindow::MainWindow(boost::asio::any_io_executor poolExecutor,
                       std::function<boost::asio::any_io_executor()> nextWorkerExecutor,
                       boost::asio::any_io_executor uiExecutor, vantor::SettingsStore* settingsStore)
    : glimra::ui::Window(glimra::ui::Rect { 0, 0, 1200, 800 }, "Vantor")
    , m_poolExecutor(std::move(poolExecutor))
    , m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_settingsStore(settingsStore)
{
    loadFonts();
    m_commandRegistry = std::make_unique<CommandRegistry>();
    registerCommands();
    m_keyMapManager = std::make_unique<KeyMapManager>(m_commandRegistry.get(), m_settingsStore);
    m_keyMapChangedConnection = m_keyMapManager->changed.connect([this] { setupMenuBar(); });
    auto root = makeFlexLayout(FlexDirection::Column);
    buildContent(*root);
    setLayout(std::move(root));
    setupMenuBar();
}

MainWindow::~MainWindow()
{
    // Popups first: they read the registry and close through this window.
    m_searchPopup.reset();
    m_tasksPopup.reset();
}

std::filesystem::path MainWindow::assetsDir()
{
    const std::filesystem::path executable = vantor::executablePath();
    if (executable.empty()) {
        glimra::logWarning() << "MainWindow::assetsDir: the executable's path is unknown";
        return {};
    }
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
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    glimra::ui::FontCollection& fonts = app->fonts();
    const std::filesystem::path assets = assetsDir();
    registerVariableFontWeights(fonts, "Inter",
                                fonts.loadTypeface((assets / "Inter-Variable.ttf").string(), "Inter", fontStyleOfWeight(400), 0));
    for (const auto& [file, weight] : monospaceFiles)
        fonts.loadTypeface((assets / file).string(), "JetBrainsMono", fontStyleOfWeight(weight), 0);
    if (m_settingsStore)
        loadUiFontFamily(*m_settingsStore);
}

void MainWindow::buildContent(FlexLayout& root)
{
    const std::filesystem::path assets = assetsDir();

    auto body = std::make_unique<glimra::ui::Widget>();
    auto bodyRow = makeFlexLayout(FlexDirection::Row);
    // The sidebar comes first in the row (fixed width) once it is built.

    auto column = std::make_unique<glimra::ui::Widget>();
    auto columnLayout = makeFlexLayout(FlexDirection::Column);
    auto contentStack = std::make_unique<PageStack>();
    m_contentStack = contentStack.get();
    m_homeStack = m_contentStack->addPage(std::make_unique<PageStack>());
    // The welcome page, then the open, clone, new-repository and settings pages,
    // go into the home stack here; every one but the welcome page starts hidden.
    auto settingsPage = std::make_unique<SettingsPage>(m_settingsStore, m_nextWorkerExecutor(), m_uiExecutor, assets,
                                                       m_commandRegistry.get(), m_keyMapManager.get());
    m_pages.settingsPage = m_homeStack->addPage(std::move(settingsPage));
    m_pages.settingsPage->setVisible(false);

    auto strip = std::make_unique<ToolbarTabStrip>();
    m_tabStrip = strip.get();
    auto tabView = std::make_unique<ToolbarTabView>();
    tabView->attachStrip(m_tabStrip);
    m_tabView = tabView.get();
    // The history, changes and stashes pages become the tabs "History", "Changes" and "Stashes".
    m_changesRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);
    m_stashRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);
    m_contentStack->addPage(std::move(tabView));
    m_tabChangedConnection = m_tabView->currentChanged.connect([this](int index) { onTabChanged(index); });
    m_tabView->setVisible(false);

    // The conflict resolution and interactive rebase pages follow in the content stack, hidden.
    m_conflictRunner = std::make_unique<GitRepoCommandRunner>(m_nextWorkerExecutor, m_uiExecutor, m_settingsStore, &m_taskRegistry);

    connectPageSignals();
    connectSidebarSignals();
    sidebarClearRefTree();
    sidebarRebuildRepositorySelector();

    columnLayout->addWidget(buildToolbar(std::move(strip)), fixedItem(48));
    columnLayout->addWidget(std::move(contentStack), flexibleItem());
    column->setLayout(std::move(columnLayout));
    bodyRow->addWidget(std::move(column), flexibleItem());
    body->setLayout(std::move(bodyRow));
    root.addWidget(std::move(body), flexibleItem());
}

void MainWindow::connectPageSignals()
{
    // Each page's requests are connected here, right after the page is built,
    // each handle kept in m_connections.
    if (auto* settings = static_cast<SettingsPage*>(m_pages.settingsPage)) {
        m_connections.push_back(settings->closeRequested.connect([this] { closeSettings(); }));
        // The grouping switches apply at once: the sidebar regroups its refs from the snapshot.
        settings->setOnAppearanceChanged([this] { applyHistorySnapshotToSidebar(); });
    }
}

void MainWindow::connectSidebarSignals()
{
    // The sidebar controller's requests and its refresh callback are connected here.
}

void MainWindow::keyPressEvent(glimra::ui::KeyPressEvent& event)
{
    if (event.key() == Key::Escape && isFormPageShown()) {
        closeFormPage();
        event.accept();
        return;
    }
    const bool pageKey = event.key() == Key::PageUp || event.key() == Key::PageDown;
    if (pageKey && m_tabView && m_tabView->isVisible() && glimra::ui::hasFlag(event.modifiers(), KeyModifier::Control)) {
        if (event.key() == Key::PageDown)
            m_tabView->nextTab();
        else
            m_tabView->previousTab();
        event.accept();
        return;
    }
    if (m_keyMapManager && m_keyMapManager->dispatchKey(event.key(), event.modifiers(), event.text()))
        event.accept();
}

void MainWindow::focusFirstWidget()
{
    glimra::ui::Window::focusFirstWidget();
    // Back from another application: what is on screen may have changed on disk.
    if (m_pages.historyPage && m_pages.historyPage->isVisible())
        refreshHistory();
    if (m_pages.changesPage && m_pages.changesPage->isVisible())
        reloadChanges(false);
    if (m_pages.stashesPage && m_pages.stashesPage->isVisible())
        reloadStashes();
}

} // namespace vantor::desktop
