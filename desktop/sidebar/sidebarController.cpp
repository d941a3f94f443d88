// The sidebar's construction: its widgets, the connections of the tree and the
// selector, the activation of tree items, the credential prompt of its runner
// and the pattern every one of its git operations follows.

#include "desktop/sidebar/sidebarController.h"

#include "common/ifAlive.h"
#include "common/isolatedName.h"
#include "desktop/commands/gitRepoCommand.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/kit/credentialDialog.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/iconWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/mainWindow/keyMapManager.h"
#include "glimra/ui/application.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/treeViewStyle.h"
#include "glimra/ui/window.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int sidebarWidth = 240;

// The accent is used at alpha 0x26, which is 38 of 255 or about 15 percent, so it tints a row
// without hiding the text.
std::shared_ptr<TreeViewStyle> makeRefTreeStyle(const SidebarStyle& style, std::uint32_t accent)
{
    return std::make_shared<TreeViewStyle>(style.background, style.textColor, glimra::gfx::withAlpha(accent, 0x26),
        style.textColor, style.hoverBackground, style.chevronColor, style.itemHeight, 14.0f, style.iconSize,
        style.iconSpacing, style.chevronSize, style.insetX, style.font);
}

// The padding runs top, right, bottom, left, so the row's own arguments change places on the way.
std::unique_ptr<Widget> makeRow(std::int32_t left, std::int32_t right, AlignItems align, std::int32_t gap,
                                 JustifyContent justify = JustifyContent::Start)
{
    auto row = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, align, gap, justify);
    layout->setPadding(0, right, 0, left);
    row->setLayout(std::move(layout));
    return row;
}

} // namespace

// The executor factory is copied into its member and then moved into the runner. Members are
// initialised in the order of their declaration, not of this list, so m_nextWorkerExecutor has to
// stay declared before m_commandRunner; the other way round it would copy a moved-from factory.
SidebarController::SidebarController(ExecutorFactory nextWorkerExecutor, boost::asio::any_io_executor uiExecutor,
                                     vantor::SettingsStore* settingsStore, TaskRegistry& taskRegistry,
                                     glimra::ui::Window& window, const KeyMapManager* keyMapManager)
    : m_settingsStore(settingsStore)
    , m_taskRegistry(&taskRegistry)
    , m_window(&window)
    , m_keyMapManager(keyMapManager)
    , m_nextWorkerExecutor(nextWorkerExecutor)
    , m_commandRunner(std::move(nextWorkerExecutor), std::move(uiExecutor), settingsStore, &taskRegistry)
{
    m_commandRunner.setCredentialProvider([this](const std::string& title) { return askCredentials(title); });
}

SidebarController::~SidebarController()
{
    // The controller may go before the message loop ends: its tick must not fire into it.
    clearBusyMarks();
    // The widgets belong to whoever took the result of buildSidebar and may outlive the
    // controller. Their handlers capture this, so each connection is cut here.
    for (auto& connection : m_connections)
        connection.disconnect();
    m_renameKeys.disconnect();
    m_remoteUrlKeys.disconnect();
    m_newBranchKeys.disconnect();
}

// Null without an application or a theme. buildSidebar then sets no style on the sidebar and hands
// the tree a null one.
std::shared_ptr<SidebarStyle> SidebarController::themeSidebarStyle()
{
    auto* app = Application::instance();
    return app && app->theme() ? app->theme()->sidebarStyle() : nullptr;
}

// Waits until the dialog is closed. Only the result 1 counts as confirmed; any other gives
// nullopt, which keeps a cancelled prompt apart from an empty name or password.
std::optional<std::pair<std::string, std::string>> SidebarController::askCredentials(const std::string& title)
{
    CredentialDialog dialog(m_window, title);
    if (dialog.exec() != 1)
        return std::nullopt;
    return std::make_pair(dialog.username(), dialog.password());
}

// Ownership goes to the caller, and the controller keeps plain pointers to the sidebar, the tree
// and the header's widgets. These are usable only while the returned sidebar lives.
std::unique_ptr<Sidebar> SidebarController::buildSidebar(std::filesystem::path assetsDir)
{
    // Stored first because buildHeader loads its images from this directory.
    m_assetsDir = std::move(assetsDir);
    const Palette& palette = currentPalette();
    auto sidebar = std::make_unique<Sidebar>(0, 0, sidebarWidth, 600);
    m_sidebarStyle = themeSidebarStyle();
    if (m_sidebarStyle) {
        m_sidebarStyle->headerHeight = plainHeaderHeight;
        m_sidebarStyle->footerHeight = 0;
        sidebar->setStyle(m_sidebarStyle);
    }

    auto tree = std::make_unique<TreeView>(m_sidebarStyle ? makeRefTreeStyle(*m_sidebarStyle, palette[15]) : nullptr);
    tree->setSelectionMode(TreeView::SelectionMode::Multi);
    // The pointer has to be taken before the tree is moved into the sidebar.
    m_treeView = tree.get();
    sidebar->setContentWidget(std::move(tree));
    sidebar->setHeaderWidget(buildHeader());

    // Each connection has a fixed slot: 1 to 6 belong to the tree, while 0 and 7 were filled by
    // buildHeader just before. A new connection needs a slot of its own, or it would replace the
    // handle of another and that one could no longer be disconnected.
    m_connections[1] = m_treeView->currentChanged.connect([this](Item* item) { onItemActivated(item); });
    m_connections[2] = m_treeView->contextMenuRequested.connect([this](Point point) { onSidebarContextMenu(point); });
    m_connections[3] = m_treeView->keyPressed.connect([this](KeyPressEvent& event) { onSidebarKeyPress(event); });
    m_treeView->setItemDragEnabled(true);
    m_treeView->setDropEnabled(true);
    m_connections[4] = m_treeView->itemDragStarted.connect(
        [this](Item* item, DragStartEvent& event) { onItemDragStart(item, event); });
    m_connections[5] = m_treeView->dragEntered.connect([this](DragEnterEvent& event) { onSidebarDragEnter(event); });
    m_connections[6] = m_treeView->dropped.connect([this](DropEvent& event) { onSidebarDrop(event); });

    m_sidebar = sidebar.get();
    return sidebar;
}

// Stacks the logo at a height of 60, the repository selector at 52 and the warning banner, which
// is hidden at first.
std::unique_ptr<Widget> SidebarController::buildHeader()
{
    const Palette& palette = currentPalette();
    auto header = std::make_unique<Widget>();
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    column->setPadding(0, 0, 8, 0);

    auto logoRow = makeRow(12, 12, AlignItems::Center, 8, JustifyContent::Center);
    // The cast holds because makeRow gives each row a flex layout.
    auto* logoLayout = static_cast<FlexLayout*>(logoRow->layout());
    // The drawing is loaded at 420 by 326 and shown at 36 by 28, nearly the same proportions: 420
    // / 36 is 11.67 and 326 / 28 is 11.64. The lettering below keeps its proportions in the same
    // way.
    logoLayout->addWidget(std::make_unique<SvgWidget>(
                              Image::fromSvgFileSized((m_assetsDir / "vantor-logo.svg").string(), 420, 326),
                              Size { 36, 28 }, palette[15]),
                          fixedBasisItem(36));
    logoLayout->addWidget(std::make_unique<SvgWidget>(
                              Image::fromSvgFileSized((m_assetsDir / "vantor-text.svg").string(), 643, 97),
                              Size { 106, 16 }, palette[11]),
                          fixedBasisItem(106));
    column->addWidget(std::move(logoRow), fixedBasisItem(60));

    auto selectorRow = makeRow(10, 10, AlignItems::Center, 0);
    auto select = std::make_unique<Select>("Open repository…", makeSelectStyle());
    m_repositorySelect = select.get();
    m_connections[0] = m_repositorySelect->selectionChanged.connect(
        [this](std::optional<std::size_t> index) { onRepositoryChoice(index); });
    // The open repository chosen again: the user asks to see it read anew.
    m_connections[7] = m_repositorySelect->reselected.connect([this](std::size_t index) { onRepositoryChoice(index); });
    static_cast<FlexLayout*>(selectorRow->layout())->addWidget(std::move(select), { .grow = 1, .shrink = 1 });
    column->addWidget(std::move(selectorRow), fixedBasisItem(52));

    column->addWidget(buildBannerRow(), fixedItem());
    header->setLayout(std::move(column));
    return header;
}

// Builds only the frame of the banner. Its texts go into m_bannerContent, and m_bannerContainer
// shows or hides the whole.
std::unique_ptr<Widget> SidebarController::buildBannerRow()
{
    const Palette& palette = currentPalette();
    const std::uint32_t warning = palette[19];
    auto banner = std::make_unique<Widget>();
    auto bannerLayout = makeFlexLayout(FlexDirection::Row, AlignItems::Stretch, 0);
    bannerLayout->setPadding(4, 10, 4, 10);
    auto panel = std::make_unique<RoundPanel>(glimra::gfx::withAlpha(warning, 0x23), warning, 6.0f, 1.0f);
    auto panelLayout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    panelLayout->setPadding(4, 8, 4, 8);
    panelLayout->addWidget(std::make_unique<IconWidget>(loadTintedSvgIcon(m_assetsDir / "warning.svg", warning, 14), 14),
                           fixedItem());
    auto content = std::make_unique<Widget>();
    content->setLayout(makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 2, JustifyContent::Center));
    // addWidget returns a plain pointer to the content, which the layout now owns.
    m_bannerContent = panelLayout->addWidget(std::move(content), { .grow = 1, .shrink = 1 });
    panel->setLayout(std::move(panelLayout));
    bannerLayout->addWidget(std::move(panel), { .grow = 1, .shrink = 1 });
    banner->setLayout(std::move(bannerLayout));
    // The width of 0 leaves the banner to be stretched by the header's column; only the height of
    // 40 is asked for.
    banner->setPreferredSize({ 0, 40 });
    banner->setVisible(false);
    m_bannerContainer = banner.get();
    return banner;
}

void SidebarController::setRefreshCallback(std::function<void()> callback) { m_refreshCallback = std::move(callback); }

// Runs when the tree's current item changes. The order of the checks matters: the three settings
// pages open with or without a repository, so they come before the snapshot test, after which any
// other item leads to the main page.
void SidebarController::onItemActivated(Item* item)
{
    if (!item)
        return;
    if (item == m_gitEnvironmentItem)
        return m_gitEnvironmentRequested.emit();
    if (item == m_appearanceItem)
        return m_appearanceRequested.emit();
    if (item == m_keyBindingsItem)
        return m_keyBindingsRequested.emit();
    if (!m_hasSnapshot)
        return m_mainPageRequested.emit();
    // The placeholder of a new branch has no ref yet, and its editor is about to open or already
    // open.
    if (item == m_pendingBranchItem)
        return;
    if (item == m_stashesItem)
        return m_stashesRequested.emit();
    // URL rows are edited, not shown, so selecting one changes no page.
    if (m_remoteUrlItems.contains(item) || m_remotePushUrlItems.contains(item))
        return;
    // Rows that stand for no ref, such as section headings, fall through without a signal.
    if (auto ref = refForItem(item))
        m_refActivated.emit(ref->fullName());
}

Shortcut SidebarController::shortcutOrDefault(const std::string& commandId, const Shortcut& fallback) const
{
    if (!m_keyMapManager)
        return fallback;
    Shortcut bound = m_keyMapManager->shortcutFor(commandId);
    // A binding counts when it has a key or a text. With "ref.delete" unbound and a fallback of
    // Delete, the result is Delete; with an empty fallback the result stays empty, which callers
    // treat as no shortcut.
    if (bound.key != Key::None || !bound.text.empty())
        return bound;
    return fallback;
}

// The common path of the sidebar's git operations: start the command, mark its refs busy, and at
// the end flag the marks, refresh and run the extra step. It returns the task id, or nothing when
// no repository is open, in which case the command is dropped unrun.
std::optional<std::uint64_t> SidebarController::runOperation(std::unique_ptr<IGitRepoCommand> command,
                                                             std::vector<std::string> busyRefs, Completion completion,
                                                             std::function<void()> extra)
{
    if (!m_currentRepository)
        return std::nullopt;
    // The weak pointer to m_alive makes the callback do nothing once the controller is gone, as a
    // command can outlast it. busyRefs is copied into the lambda, not moved, because the loop at
    // the end still needs it.
    std::function<void()> done = ifAlive(std::weak_ptr<bool>(m_alive),
                                         [this, busyRefs, extra = std::move(extra)] {
                                             // The marks are flagged before the refresh is asked
                                             // for, so the refresh already finds them finished and
                                             // can remove them.
                                             for (const std::string& ref : busyRefs)
                                                 finishRefBusy(ref);
                                             if (m_refreshCallback)
                                                 m_refreshCallback();
                                             if (extra)
                                                 extra();
                                         });
    // Exactly one of the two receives the callback and the other stays empty. With
    // Completion::onSuccess a failed command therefore brings no refresh, and onBusyTick puts the
    // icons back.
    std::function<void()> onSuccess;
    std::function<void()> onFinished;
    (completion == Completion::onSuccess ? onSuccess : onFinished) = std::move(done);
    const std::uint64_t id = m_commandRunner.run(std::move(command), *m_currentRepository, std::move(onSuccess),
                                                 std::move(onFinished), false);
    // The marks need the task id, which is known only once the command has been handed to the
    // runner.
    for (const std::string& ref : busyRefs)
        setRefBusy(ref, id);
    return id;
}

// For steps that come back later and must act only on the repository they began with. False also
// covers the case where no repository is open.
bool SidebarController::isStillOpen(const std::filesystem::path& repository, const std::string& dropped)
{
    if (m_currentRepository == repository)
        return true;
    ToastOptions toast;
    toast.title = "Repository changed";
    // dropped finishes the sentence: for /work/app and "the push was not started" the message
    // reads "app is no longer open: the push was not started".
    toast.message = isolatedName(repository.filename().string()) + " is no longer open: " + dropped;
    toast.icon = loadTintedSvgIcon(m_assetsDir / "warning.svg", currentPalette()[19], 10);
    toast.durationMs = 6000;
    m_window->toaster().show(std::move(toast));
    return false;
}

} // namespace vantor::desktop
