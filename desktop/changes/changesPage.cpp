// The changes page itself: construction, the rebuild and its layout, the
// repository switch, the reload with its in-place update, and the busy state.

#include "desktop/changes/changesPage.h"

#include "common/ifAlive.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/changes/stagingTreeView.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/window.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <ranges>
#include <utility>

namespace vantor::desktop {

using namespace glimra::ui;
namespace asio = boost::asio;

namespace {

/**
 * The lists and the commit card would show the same rows: the same paths and letters, counts
 * aside (they are relabelled in place when they land). Untracked files show in the tree only.
 */
bool listSameRows(const WorkingChanges& a, const WorkingChanges& b)
{
    const auto sameRows = [](const std::vector<WorkingFileChange>& x, const std::vector<WorkingFileChange>& y) {
        const auto listed = std::views::filter([](const WorkingFileChange& change) { return !change.untracked; });
        return std::ranges::equal(x | listed, y | listed, [](const WorkingFileChange& l, const WorkingFileChange& r) {
            return l.path == r.path && l.oldPath == r.oldPath && l.status == r.status && l.conflicted == r.conflicted;
        });
    };
    return sameRows(a.staged, b.staged) && sameRows(a.unstaged, b.unstaged);
}

struct ListPick {
    std::vector<std::string> paths;
    int scroll = 0;
};

} // namespace

ChangesPage::ChangesPage(std::function<asio::any_io_executor()> executorSource, asio::any_io_executor uiExecutor,
    std::filesystem::path assetsDir, vantor::SettingsStore* settings)
    : m_executorSource(std::move(executorSource))
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(std::move(assetsDir))
{
    if (settings)
        m_loader = std::make_shared<GitRepoLoader>(settings);
    rebuild();
}

ChangesPage::~ChangesPage()
{
    m_alive.reset();
    stopReads();
    if (m_contextMenuPopup)
        m_contextMenuPopup->close();
}

void ChangesPage::paint(glimra::gfx::Canvas* canvas, const Rect&)
{
    if (canvas && width() > 0 && height() > 0)
        canvas->drawRect(styleSupport::rectF(localRect()), styleSupport::fillPaint(currentPalette()[4], false));
}

// [SECTION] Rebuild and layout

void ChangesPage::rebuild()
{
    ++m_buildGeneration;
    m_tree = nullptr;
    m_sidePanel = nullptr;
    m_mainColumn = nullptr;
    m_diffBody = nullptr;
    m_stagedCard = nullptr;
    m_unstagedCard = nullptr;
    m_backToLists = nullptr;
    m_currentDiffPath.clear();
    m_pendingRevealPath.clear();
    m_treeEntries.clear();
    m_loadingFolders.clear();
    m_diffPicked = false; // the pane starts with its hint
    m_listsAsked = false;
    m_keysBackToStaged.reset();

    clearChildren();
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Stretch, 12);
    row->setPadding(16, 16, 16, 16);
    auto mainColumn = buildMainColumn();
    row->addWidget(buildSidePanel(), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });
    row->addWidget(std::move(mainColumn), fillStretchItem());
    setLayout(std::move(row));
    relayout();

    if (m_tree && !m_loading) {
        m_tree->setFocus(true);
        loadDirChildren({}, nullptr);
    }
    update();
}

std::unique_ptr<Widget> ChangesPage::buildSidePanel()
{
    auto panel = std::make_unique<ResizablePanel>(Rect { 0, 0, 44, 0 });
    if (m_sidebarCollapsed) {
        panel->setResizableEdges(0);
        panel->minWidth = 44;
        panel->maxWidth = 44;
        panel->setContent(buildTreeStrip());
    } else {
        panel->setResizableEdges(ResizablePanel::Right);
        m_sidePanelWidth.dress(*panel);
        panel->setContent(buildTreeContent());
    }
    m_sidePanel = panel.get();
    return panel;
}

std::unique_ptr<Widget> ChangesPage::buildMainColumn()
{
    auto column = std::make_unique<Widget>();
    m_mainColumn = column.get();
    populateMainColumn();
    return column;
}

void ChangesPage::populateMainColumn(Widget* keptCommitCard)
{
    m_stagedList = nullptr;
    m_unstagedList = nullptr;
    m_stagedListPaths.clear();
    m_unstagedListPaths.clear();
    m_wholeRows.clear();
    if (keptCommitCard) {
        // Its header still shows whole.
        keepWhole(m_commitStagedLabel->parent());
    } else {
        forgetCommitCard();
    }

    std::vector<WorkingFileChange> unstaged;
    for (const WorkingFileChange& change : m_workingChanges.unstaged) {
        if (!change.untracked) // untracked files show only in the working tree
            unstaged.push_back(change);
    }
    std::vector<std::unique_ptr<Widget>> cards;
    cards.push_back(buildSimpleList(true, "Staged", m_workingChanges.staged));
    cards.push_back(buildSimpleList(false, "Unstaged", unstaged));
    cards.push_back(buildDiffCard());
    m_stagedCard = cards[0].get();
    m_unstagedCard = cards[1].get();
    m_diffInPlace = false; // until placeDiffCard finds the column's height
    if (!keptCommitCard && !m_workingChanges.staged.empty())
        cards.push_back(buildCommitCard());
    m_mainColumn->setLayout(
        std::make_unique<ChangesColumnLayout>(m_stagedListHeights, m_unstagedListHeights, m_diffCardLeast, 168, 12));
    if (!keptCommitCard) {
        m_mainColumn->addChildren(std::move(cards));
        return;
    }
    for (std::size_t at = 0; at < cards.size(); ++at)
        m_mainColumn->insertChild(at, std::move(cards[at]));
    refreshCommitCard();
}

void ChangesPage::repopulateMainColumn()
{
    if (!m_mainColumn)
        return;
    // The new lists carry on as the user left the old ones: the rows picked in each list that it
    // still holds, where it was scrolled, and the keyboard focus.
    const bool inStaged = holdsFocus(m_stagedList);
    const bool inUnstaged = holdsFocus(m_unstagedList);
    const auto pickOf = [this](bool staged) {
        const TreeView* list = staged ? m_stagedList : m_unstagedList;
        return ListPick { collectSelectedPaths(staged), list ? list->scrollOffset() : 0 };
    };
    const ListPick staged = pickOf(true);
    const ListPick unstaged = pickOf(false);
    // The commit card stays while anything is staged: the message being written keeps its caret,
    // selection, undo history and focus, the amend switch its tick.
    Widget* keptCard = m_workingChanges.staged.empty() ? nullptr : m_commitCard;
    const bool onBack = holdsFocus(m_backToLists);
    m_diffBody = nullptr;
    m_stagedCard = nullptr;
    m_unstagedCard = nullptr;
    m_backToLists = nullptr;
    m_mainColumn->setLayoutSuspended(true); // the column is laid out once, with all its cards
    std::vector<Widget*> replaced;
    for (const auto& card : m_mainColumn->children()) {
        if (card.get() != keptCard)
            replaced.push_back(card.get());
    }
    for (Widget* card : replaced)
        m_mainColumn->removeChild(card);
    populateMainColumn(keptCard);
    m_mainColumn->setLayoutSuspended(false);
    relayout(); // the new cards' headers may need another width
    const auto pickAgain = [this](TreeView* list, const std::unordered_map<const Item*, std::string>& paths,
                               const ListPick& pick) {
        if (!list)
            return;
        std::vector<Item*> items;
        for (const auto& root : list->roots()) {
            if (auto found = paths.find(root.get()); found != paths.end() && std::ranges::find(pick.paths, found->second) != pick.paths.end())
                items.push_back(root.get());
        }
        m_syncingListSelection = true; // the diff shown is the caller's to choose
        list->setSelectedItems(std::move(items));
        m_syncingListSelection = false;
        list->setScrollOffset(pick.scroll);
    };
    pickAgain(m_stagedList, m_stagedListPaths, staged);
    pickAgain(m_unstagedList, m_unstagedListPaths, unstaged);
    Widget* focus = inStaged ? static_cast<Widget*>(m_stagedList)
        : inUnstaged         ? static_cast<Widget*>(m_unstagedList)
                             : nullptr;
    if (!focus && (inStaged || inUnstaged))
        focus = m_tree; // its list went with the reload
    if (onBack && m_backToLists && m_backToLists->isVisible())
        focus = m_backToLists; // the diff still stands in place of the new lists
    // A commit card that went takes the keyboard with it: the keys that follow were meant for a
    // message, and in the tree a space would stage a file. Nothing holds them until the user picks.
    if (focus)
        focus->setFocus(true);
}

std::unique_ptr<Widget> ChangesPage::buildDiffCard()
{
    const Palette& p = currentPalette();
    auto card = makeChangesCard();
    auto layout = makeChangesCardLayout();
    auto header = makeHeaderRowLayout();
    header->addWidget(makeTextLabel("Diff", p[11], 12.5f, true), fixedItem());
    header->addWidget(std::make_unique<Widget>(), spacerItem());
    constexpr int headerHeight = 22;
    // Shown while the diff stands in place of the lists (placeDiffCard); borderless, as low as the header.
    auto back = makeButton("Back to lists", GhostButton, 0);
    back->setPreferredSize({ back->preferredSize().width, headerHeight });
    back->clicked.connect([this](ButtonClickEvent&) { showListsAgain(); });
    m_backToLists = header->addWidget(std::move(back), fixedItem());
    layout->addWidget(widgetWithLayout(std::move(header)), fixedBasisItem(headerHeight));
    m_backToLists->setVisible(false); // the header's layout showed it when it took it
    // Less than its header and a line of its body, the card shows nothing worth its room; less than
    // a few rows of a diff, a file's diff takes the lists' place.
    const int chrome = layout->padding().top + headerHeight + layout->gap() + layout->padding().bottom;
    m_diffCardLeast = chrome + 24;
    m_diffCardUseful = chrome + 6 * diffRowHeight();
    auto body = std::make_unique<Widget>();
    m_diffBody = body.get();
    m_currentDiffPath.clear();
    layout->addWidget(std::move(body), fillStretchItem());
    card->setLayout(std::move(layout));
    showDiffMessage("Select a file to view its diff");
    return card;
}

void ChangesPage::toggleSidebar()
{
    saveTreeState();
    m_sidebarCollapsed = !m_sidebarCollapsed; // the panel's width, as the user left it, is kept by fitSidePanel
    rebuild();
}

void ChangesPage::saveTreeState()
{
    if (!m_tree)
        return;
    m_expandedFolders.clear();
    for (const auto& [item, entry] : m_treeEntries) {
        if (entry.kind == TreeEntry::Folder && item->expanded)
            m_expandedFolders.insert(entry.path);
    }
    m_savedTreeScroll = m_tree->scrollOffset();
}

// [SECTION] Repository and reloads

void ChangesPage::setRepository(const std::filesystem::path& repo, const std::optional<std::string>& branch)
{
    if (repo == m_repoPath) {
        nameBranch(branch);
        return;
    }
    m_repoPath = repo;
    m_branchName = branch.value_or(std::string());
    m_branchKnown = branch.has_value();
    m_expandedFolders.clear();
    m_savedTreeScroll.reset();
    m_workingChanges = {};
    ++m_changesGeneration;
    m_countsKnown = false;
    m_statusIndex.clear();
    m_folderStates.clear();
    m_untrackedPaths.reset();
    m_untrackedFolders.clear();
    m_loading = true;
    m_loadFailure.clear();
    stopReads();
    rebuild();
    refresh(false);
}

void ChangesPage::closeRepository()
{
    setRepository({}, std::nullopt);
}

void ChangesPage::stopReads()
{
    // What the reads on their way found belongs to the repository shown before.
    m_statusReads.dropStarted();
    m_diffReads.dropStarted();
    m_listLoads.stopAll();
    stopDiffLoad();
}

void ChangesPage::nameBranch(const std::optional<std::string>& branch)
{
    if (!branch)
        return; // the history has not read this repository yet
    // The history reads the branch beside the page's own first load: its first naming, after a load
    // that knew none, only labels the button, and the folders opened and the message being typed
    // stay as they are. Any other change of branch comes from a checkout elsewhere, which may have
    // changed every file and folder: the working tree is read again.
    const bool firstNaming = !m_branchKnown;
    m_branchKnown = true;
    if (*branch == m_branchName)
        return;
    setBranchName(*branch);
    if (!firstNaming)
        refresh(false);
}

void ChangesPage::refresh(bool afterOperation)
{
    if (!m_loader || m_repoPath.empty()) {
        if (afterOperation)
            setBusy(false);
        return;
    }
    // A tab shown again may ask for a reload and name a new branch in the same turn: one read
    // answers both, and it starts after both asked.
    m_refreshEndsOperation = m_refreshEndsOperation || afterOperation;
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    asio::post(m_uiExecutor, ifAlive(m_alive, [this] { startRefresh(); }));
}

void ChangesPage::startRefresh()
{
    m_refreshQueued = false;
    if (m_repoPath.empty()) {
        // The repository closed after the reload was asked: git told no folder would read the working one.
        if (std::exchange(m_refreshEndsOperation, false))
            setBusy(false);
        return;
    }
    const std::uint64_t read = m_statusReads.start();
    if (std::exchange(m_refreshEndsOperation, false))
        m_operationRead = read;
    saveTreeState();
    std::filesystem::path requested = m_repoPath;
    const asio::any_io_executor worker = m_executorSource();
    spawnLoad(worker, m_uiExecutor, m_loader, m_loader->loadWorkingChanges(requested), m_listLoads.add(worker),
        ifAlive(m_alive, [this, requested, read](std::exception_ptr error,
                             std::expected<WorkingChanges, std::error_code> result) {
            onWorkingChangesLoaded(error, std::move(result), requested, read);
        }));
}

void ChangesPage::onWorkingChangesLoaded(std::exception_ptr error, std::expected<WorkingChanges, std::error_code> result,
    const std::filesystem::path& requested, std::uint64_t read)
{
    // Reads overtake one another (a slow status started before an operation lands after the
    // operation's own): an older answer would show the files as they were.
    if (requested == m_repoPath && m_statusReads.show(read)) {
        if (std::string failure = loadFailureText(error, result); !failure.empty())
            showLoadFailure(std::move(failure));
        else
            showWorkingChanges(std::move(*result));
    }
    // The operation's own read, or a newer one, has landed (shown, or dropped for another
    // repository's): what the operation changed is on screen.
    if (m_operationRead != 0 && read >= m_operationRead) {
        m_operationRead = 0;
        setBusy(false);
    }
}

void ChangesPage::showWorkingChanges(WorkingChanges changes)
{
    // Spinners or a failure stand where the lists and the tree go: those need building.
    const bool showsLists = !m_loading && m_loadFailure.empty();
    const bool listsChanged = !listSameRows(m_workingChanges, changes);
    // Until this load's own counts land, a path keeps the counts it showed, so a reload does not blank them.
    applyLineCounts(changes, lineCountsOf(m_workingChanges));
    m_workingChanges = std::move(changes);
    ++m_changesGeneration;
    indexWorkingChanges();
    m_loading = false;
    m_loadFailure.clear();
    // The read that listed these files names the branch they sit on: a checkout elsewhere that the
    // history has not seen yet relabels the commit button with what git would commit to.
    if (m_workingChanges.branch) {
        m_branchKnown = true;
        setBranchName(*m_workingChanges.branch);
    }
    if (showsLists)
        applyWorkingChanges(listsChanged);
    else
        rebuild();
    loadLineCounts();
}

void ChangesPage::showLoadFailure(std::string failure)
{
    // Lists of an earlier load would pass for the repository's state: git's words stand in their place.
    saveTreeState();
    m_workingChanges = {};
    ++m_changesGeneration;
    indexWorkingChanges();
    m_loading = false;
    m_loadFailure = std::move(failure);
    rebuild();
}

void ChangesPage::loadLineCounts()
{
    std::filesystem::path requested = m_repoPath;
    const asio::any_io_executor worker = m_executorSource();
    // A file too large for its diff to be read first is not counted either: its size is shown.
    spawnLoad(worker, m_uiExecutor, m_loader, m_loader->loadWorkingLineCounts(requested, m_readableDiffLimits),
        m_listLoads.add(worker),
        ifAlive(m_alive, [this, requested, generation = m_changesGeneration](std::exception_ptr error,
                             std::expected<WorkingLineCounts, std::error_code> result) {
            onLineCountsLoaded(error, std::move(result), requested, generation);
        }));
}

void ChangesPage::onLineCountsLoaded(std::exception_ptr error, std::expected<WorkingLineCounts, std::error_code> result,
    const std::filesystem::path& requested, std::uint64_t generation)
{
    if (requested != m_repoPath || generation != m_changesGeneration)
        return; // newer lists have landed since; their own counts follow
    // Counts that could not be read are 0, as a failed numstat listing gives.
    const WorkingLineCounts unread;
    applyLineCounts(m_workingChanges, !error && result ? *result : unread);
    m_countedGeneration = generation;
    m_countsKnown = true;
    indexWorkingChanges();
    showLineCounts();
}

void ChangesPage::showLineCounts()
{
    relabelListRows();
    updateCommitCardSums();
    refreshTreeDecorations();
    update();
}

void ChangesPage::indexWorkingChanges()
{
    m_statusIndex.clear();
    for (const WorkingFileChange& change : m_workingChanges.staged) {
        FileStatusInfo& info = m_statusIndex[change.path];
        info.state = 2;
        info.status = change.status;
        info.conflicted = change.conflicted;
        info.untracked = change.untracked;
        info.added = change.added;
        info.removed = change.removed;
        info.largeSize = change.largeSize;
        info.binary = change.binary;
        if (!change.oldPath.empty())
            info.oldPath = change.oldPath;
    }
    auto untracked = std::make_shared<std::vector<std::string>>();
    m_untrackedFolders.clear();
    for (const WorkingFileChange& change : m_workingChanges.unstaged) {
        if (change.untracked)
            untracked->push_back(change.path);
        if (change.untracked && change.path.ends_with('/'))
            m_untrackedFolders.insert(change.path);
        auto [found, created] = m_statusIndex.try_emplace(change.path);
        FileStatusInfo& info = found->second;
        if (created) {
            info.state = 0;
            info.status = change.status;
            info.conflicted = change.conflicted;
            info.untracked = change.untracked;
        } else {
            info.state = 1;
            info.status = change.status;
            info.conflicted = info.conflicted || change.conflicted;
        }
        info.added = change.added;
        info.removed = change.removed;
        info.largeSize = change.largeSize;
        info.binary = change.binary;
    }
    m_untrackedPaths = std::move(untracked);
    // A folder's check box sums up every changed path under it; one pass here
    // spares a scan of all changes for each folder the tree shows.
    m_folderStates.clear();
    for (const auto& [path, info] : m_statusIndex) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            FolderState& folder = m_folderStates[path.substr(0, slash + 1)];
            folder.allUnstaged = folder.allUnstaged && info.state == 0;
            folder.allStaged = folder.allStaged && info.state == 2;
        }
    }
}

void ChangesPage::applyWorkingChanges(bool listsChanged)
{
    refreshTreeDecorations();
    relistTree();
    const std::string diffPath = m_currentDiffPath;
    const bool diffStaged = m_currentDiffStaged;
    // The same rows: the lists, the card and the message being typed in it stay, their counts
    // relabelled when they land.
    if (listsChanged)
        repopulateMainColumn();
    showDiffAgain(diffPath, diffStaged);
    update();
}

// [SECTION] Busy state

void ChangesPage::setBusy(bool busy)
{
    m_operationRead = 0; // an operation starts, or failed: no read that was on its way ends it
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (!busy)
        clearBusyPaths();
    else if (m_tree)
        updateBusyItems();
}

void ChangesPage::clearBusyPaths()
{
    m_busyPaths.clear();
    updateBusyItems();
}

void ChangesPage::updateBusyItems()
{
    if (!m_tree)
        return;
    std::unordered_set<const Item*> items;
    if (m_busy)
        items.insert(m_loadingFolders.begin(), m_loadingFolders.end());
    if (!m_busyPaths.empty()) {
        const std::unordered_set<std::string_view> busyPaths(m_busyPaths.begin(), m_busyPaths.end());
        for (const auto& [item, entry] : m_treeEntries) {
            if (busyPaths.contains(entry.path))
                items.insert(item);
        }
    }
    if (items.empty())
        m_tree->clearBusyItems();
    else
        m_tree->setBusyItems(std::move(items));
}

ChangesPage::Item* ChangesPage::treeItemOf(const std::string& path) const
{
    for (const auto& [item, entry] : m_treeEntries) {
        if (entry.path == path)
            return const_cast<Item*>(item);
    }
    return nullptr;
}

const std::string* ChangesPage::listPathOf(const Item* item) const
{
    if (auto found = m_stagedListPaths.find(item); found != m_stagedListPaths.end())
        return &found->second;
    if (auto found = m_unstagedListPaths.find(item); found != m_unstagedListPaths.end())
        return &found->second;
    return nullptr;
}

} // namespace vantor::desktop
