/*
 * Builds the stashes page from its state members and keeps both current as loads answer. Data
 * moves in three steps: reload brings the list to onStashesLoaded, rebuild recreates the widgets
 * and calls loadFiles for the selection, and picking a file row leads through requestFileDiff to
 * onFileDiffLoaded. Loads run on worker executors and answer on the UI executor, where a
 * generation number, the repository or the selected index and path decide whether an answer is
 * still wanted. Handlers change the state before they rebuild, because the new widgets are made
 * from it.
 */
#include "desktop/stashes/stashesPage.h"

#include "common/ifAlive.h"
#include "common/isolatedName.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/fittedScrollPane.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/loadPreparedDiff.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "desktop/stashes/stashesLook.h"
#include "diff/diffViewerWidget.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/button.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/window.h"

#include <boost/asio/post.hpp>

namespace vantor::desktop {

using namespace glimra::ui;
namespace asio = boost::asio;
namespace gfx = glimra::gfx;

namespace {

constexpr const char* stashTextSeparator = "  \u00b7  ";
constexpr int pagePadding = 16;
constexpr int columnGap = 12;

std::unique_ptr<Label> makeStashMessageLabel(const std::string& text)
{
    return makeStyledLabel(text, currentPalette()[13], uiFont(400, 11.5f));
}

/** A rounded card: a column with the header row first. */
std::unique_ptr<Widget> makeStashCard(std::unique_ptr<Widget> header, std::int32_t headerBasis, FlexLayout*& layoutOut)
{
    const Palette& p = currentPalette();
    auto card = std::make_unique<RoundPanel>(p[28], p[9], 10.0f, 1.0f);
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(FlexDirection::Column);
    layout->setGap(8);
    layout->setPadding(12, 16, 12, 16);
    layout->addWidget(std::move(header), fixedBasisItem(headerBasis));
    // The caller gets a borrowed pointer to add further rows with. The card owns the layout, so
    // the pointer is good only while the card lives.
    layoutOut = layout.get();
    card->setLayout(std::move(layout));
    return card;
}

std::unique_ptr<Widget> makeStashCardHeaderRow(const std::string& title, FlexLayout*& rowLayout)
{
    auto row = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    layout->addWidget(makeStyledLabel(title, currentPalette()[11], uiFont(700, 12.5f)), fixedItem());
    // Borrowed like the card's layout: the row owns it, and callers use it to append badges,
    // spacers and buttons after the title.
    rowLayout = layout.get();
    row->setLayout(std::move(layout));
    return row;
}

/** The number of stashes in a small accent pill. */
std::unique_ptr<Widget> makeStashCountBadge(std::size_t count)
{
    const Palette& p = currentPalette();
    const std::string text = std::to_string(count);
    auto badge = std::make_unique<RoundPanel>(gfx::withAlpha(p[15], 0x2D), 0, 9.0f, 0.0f);
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0, JustifyContent::Center);
    layout->addWidget(makeStyledLabel(text, p[15], monospaceFont(10.5f)), { .grow = 0, .shrink = 1 });
    badge->setLayout(std::move(layout));
    // Width is estimated at 7 px a digit plus 10 px of margin, with a floor for one digit. A count
    // of 5 gives 7, which is below 9, so 8 is used and the badge is 18 by 18, a circle with its
    // radius of 9. A count of 12 gives 14 and a width of 24.
    const int digitsWidth = 7 * int(text.size());
    badge->setPreferredSize({ 10 + (digitsWidth < 9 ? 8 : digitsWidth), 18 });
    return badge;
}

/** Gives `host` a column that centres one muted label. */
void showCentredStashMessage(const std::string& text, Widget& host)
{
    // Only the layout is set here. A host that already shows something has to be emptied first, as
    // populateFilesList and showDiffMessage do.
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0, JustifyContent::Center);
    layout->addWidget(makeStashMessageLabel(text), fixedItem());
    host.setLayout(std::move(layout));
}

} // namespace

std::string stashRowText(const StashEntry& entry)
{
    std::string text = entry.ref;
    if (!entry.branch.empty())
        text += stashTextSeparator + isolatedName(entry.branch);
    if (!entry.message.empty())
        text += stashTextSeparator + entry.message;
    return text;
}

std::string stashInfoText(const StashEntry& entry)
{
    std::string text = entry.ref;
    if (!entry.branch.empty())
        text += "  on " + isolatedName(entry.branch);
    // Cuts an ISO date at its time part: "2024-05-01T10:20:30" becomes "2024-05-01". Without a
    // 'T', find returns npos and substr keeps the whole text.
    if (!entry.date.empty())
        text += stashTextSeparator + entry.date.substr(0, entry.date.find('T'));
    return text;
}

std::string stashFileRowText(const WorkingFileChange& file)
{
    // The letter and the space after it have to stay in front, since StatusBadgeTreeStyle looks
    // for them there. The counts have to stay last, because populateFilesList passes their length
    // as the tail to keep.
    return std::string(1, file.status) + "  " + isolatedName(file.path) + changeCountsSuffix(file);
}

std::size_t stashStatusPaletteEntry(char status)
{
    switch (status) {
    case 'A': return 18;
    case 'C':
    case 'R': return 15;
    case 'D': return 17;
    case 'M': return 19;
    default: return 13;
    }
}

StashesPage::StashesPage(std::function<asio::any_io_executor()> nextWorkerExecutor, asio::any_io_executor uiExecutor,
    std::filesystem::path assetsDir, vantor::SettingsStore* settingsStore)
    : m_nextWorkerExecutor(std::move(nextWorkerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(std::move(assetsDir))
{
    if (settingsStore)
        m_loader = std::make_shared<GitRepoLoader>(settingsStore);
    // With no repository set yet this shows the empty page: "No stashes" in the list and "Select a
    // stash" in the files card.
    rebuild();
}

StashesPage::~StashesPage()
{
    // Stops all three kinds of load, so that no worker goes on reading for a page that is gone.
    // The callbacks are wrapped in ifAlive for answers already on their way.
    m_listLoads.stopAll();
    stopDiffLoad();
    stopFilesLoad();
}

void StashesPage::paint(gfx::Canvas* canvas, const Rect&)
{
    if (width() <= 0 || height() <= 0)
        return;
    gfx::Paint fill(currentPalette()[4]);
    fill.setAntiAlias(false);
    canvas->drawRect(gfx::RectF { 0, 0, float(width()), float(height()) }, fill);
}

void StashesPage::repaint()
{
    // The constructor already gets here through rebuild, before the page can have been placed in a
    // window.
    if (window())
        update();
}

// [SECTION] What the main window calls

void StashesPage::setRepository(std::filesystem::path repository)
{
    // The state of the old repository is emptied before rebuild runs. A selection left in place
    // would make rebuild call loadFiles with an old index against the new path.
    m_repoPath = std::move(repository);
    m_stashes.clear();
    m_selectedIndex.reset();
    m_files.clear();
    m_currentDiffPath.clear();
    stopDiffLoad();
    m_loadingStashes = true;
    m_loadFailure.clear();
    m_filesFailure.clear();
    ++m_filesGeneration; // a file list still loading belongs to the previous repository
    stopFilesLoad();
    m_listLoads.stopAll(); // so does a stash list
    rebuild();
    reload();
}

void StashesPage::closeRepository()
{
    if (!m_repoPath.empty())
        setRepository({});
}

void StashesPage::reload()
{
    if (!m_loader || m_repoPath.empty())
        return;
    const asio::any_io_executor worker = m_nextWorkerExecutor();
    // The callback carries the repository and a fresh generation, taken as the load starts.
    // Reloads may overlap and answer out of order, and onStashesLoaded compares both values with
    // the current ones to show only the newest list.
    spawnLoad(worker, m_uiExecutor, m_loader, m_loader->loadStashes(m_repoPath), m_listLoads.add(worker),
        ifAlive(m_alive, [this, repository = m_repoPath, generation = ++m_listGeneration](std::exception_ptr error,
                             Loaded<std::vector<StashEntry>> result) {
            onStashesLoaded(error, std::move(result), repository, generation);
        }));
}

void StashesPage::setBusy(bool busy)
{
    m_actionRuns = busy;
    if (!busy) {
        // If the newest load is number 5 when the action ends, 5 is stored here. Load 5 then fails
        // the test "generation > m_busyGeneration", while load 6, started by the caller's reload,
        // passes it. Without a reload after setBusy(false) the buttons stay disabled.
        m_busyGeneration = m_listGeneration; // a list read before the action ended says nothing of its end
        return; // the actions stay disabled until such a list arrives
    }
    setActionsEnabled(false);
}

void StashesPage::setActionsEnabled(bool enabled)
{
    // m_busy is the inverse of enabled, so equality here means nothing changes. Buttons made later
    // by buildFilesCard take their state from m_busy, which keeps flag and buttons in step across
    // rebuilds.
    if (m_busy == !enabled)
        return;
    m_busy = !enabled;
    for (Button* button : m_actionButtons)
        button->setEnabled(enabled);
    repaint();
}

TreeView::Item* StashesPage::stashItem(int index) const
{
    // The map is keyed by row for the selection handler, so the way back from an index is a scan.
    for (const auto& [item, itemIndex] : m_stashItems) {
        if (itemIndex == index)
            return item;
    }
    return nullptr;
}

TreeView::Item* StashesPage::fileItem(const std::string& path) const
{
    for (const auto& [item, itemPath] : m_fileItems) {
        if (itemPath == path)
            return item;
    }
    return nullptr;
}

void StashesPage::relayout()
{
    // The files card's header shows its buttons whole: the list gives way for it.
    if (m_listPanel && m_filesHeader) {
        const glimra::ui::Widget* rows[] = { m_filesHeader };
        // The second argument is what the list may take at most. On a page 1000 px wide, 32 px of
        // padding and the 12 px gap leave 956; if the files header needs 400, the list may have
        // 556. This comes before Widget::relayout so that the layout works with the fitted width.
        m_listPanelWidth.fit(*m_listPanel, width() - 2 * pagePadding - columnGap - leastWidthForRows(rows));
    }
    Widget::relayout();
}

// [SECTION] Building

void StashesPage::rebuild()
{
    // These pointers and maps refer to widgets that clearChildren is about to destroy. They are
    // reset first, so that nothing called during the rebuild, such as relayout, can reach a dead
    // widget.
    m_listPanel = nullptr;
    m_filesHeader = nullptr;
    m_stashList = nullptr;
    m_selectedStashItem = nullptr;
    m_filesTree = nullptr;
    m_filesHost = nullptr;
    m_diffHost = nullptr;
    m_stashItems.clear();
    m_actionButtons.clear();
    m_fileItems.clear();
    // The new diff card starts with no file. An answer still on its way for the old one no longer
    // matches the empty path and is dropped.
    m_currentDiffPath.clear();
    stopDiffLoad();
    setLayout(nullptr);
    clearChildren();

    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(FlexDirection::Row);
    layout->setPadding(pagePadding, pagePadding, pagePadding, pagePadding);
    layout->setGap(columnGap);

    auto panel = std::make_unique<ResizablePanel>();
    panel->setResizableEdges(ResizablePanel::Right);
    m_listPanelWidth.dress(*panel);
    panel->setContent(buildListContent());
    m_listPanel = layout->addWidget(std::move(panel), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });

    auto detail = std::make_unique<Widget>();
    auto detailLayout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 12);
    detailLayout->addWidget(buildFilesCard(), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    detailLayout->addWidget(buildDiffCard(), { .grow = 2, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    detail->setLayout(std::move(detailLayout));
    layout->addWidget(std::move(detail), fillStretchItem());

    setLayout(std::move(layout));
    relayout();

    // Selecting waits until the tree is in place. Should it fire currentChanged, onStashSelected
    // finds the index already selected and returns, so the rebuild does not start over.
    if (m_stashList && m_selectedStashItem)
        m_stashList->selectItem(m_selectedStashItem);
    populateFilesList();
    // Every rebuild with a selection reads the files again. Callers therefore only need to set
    // m_selectedIndex and rebuild.
    if (m_selectedIndex)
        loadFiles(*m_selectedIndex);
    repaint();
}

std::unique_ptr<Widget> StashesPage::buildListContent()
{
    const Palette& p = currentPalette();
    FlexLayout* header = nullptr;
    auto headerRow = makeStashCardHeaderRow("Stashes", header);
    header->addWidget(makeStashCountBadge(m_stashes.size()), fixedItem());
    header->addWidget(std::make_unique<Widget>(), spacerItem());
    auto refresh = std::make_unique<ToolbarIconButton>(loadTintedSvgIcon(m_assetsDir / "refresh.svg", p[13], 14), 14, 26, 26);
    refresh->setTooltip("Refresh");
    refresh->clicked.connect([this] { reload(); });
    header->addWidget(std::move(refresh), fixedItem());

    FlexLayout* card = nullptr;
    auto listCard = makeStashCard(std::move(headerRow), 30, card);
    // A failure comes before the loading and empty messages, since the list is empty after a
    // failure too and would otherwise read "No stashes". In all these cases m_stashList stays
    // null.
    if (!m_loadFailure.empty()) {
        card->addWidget(makeLoadFailureLabel(m_loadFailure, 11.5f), fixedBasisItem(20));
        return listCard;
    }
    if (m_loadingStashes || m_stashes.empty()) {
        card->addWidget(makeStashMessageLabel(m_loadingStashes ? "Loading\u2026" : "No stashes"), fixedBasisItem(20));
        return listCard;
    }
    auto tree = std::make_unique<TreeView>(makeStashTreeStyle(p));
    tree->setSelectionMode(TreeView::SelectionMode::Single);
    for (const StashEntry& entry : m_stashes) {
        TreeView::Item* item = tree->addItem(stashRowText(entry));
        // The row keeps the stash's own index, which is what the loader and the signals take. An
        // empty m_selectedIndex compares unequal to any index, so no row is marked without a
        // selection.
        m_stashItems.emplace(item, entry.index);
        if (m_selectedIndex == entry.index)
            m_selectedStashItem = item;
    }
    tree->currentChanged.connect([this](TreeView::Item* item) { onStashSelected(item); });
    m_stashList = card->addWidget(std::move(tree), fillStretchItem());
    return listCard;
}

std::unique_ptr<Widget> StashesPage::buildFilesCard()
{
    const Palette& p = currentPalette();
    const StashEntry* selected = nullptr;
    // The selected index also serves as the position in m_stashes, here and in emitForSelected.
    // That holds as long as the list is ordered by index without gaps; the range check covers a
    // list that has become shorter.
    if (m_selectedIndex && *m_selectedIndex >= 0 && std::size_t(*m_selectedIndex) < m_stashes.size())
        selected = &m_stashes[std::size_t(*m_selectedIndex)];

    FlexLayout* header = nullptr;
    auto headerRow = makeStashCardHeaderRow("Files", header);
    header->addWidget(std::make_unique<Widget>(), spacerItem());
    if (selected) {
        struct Action {
            const char* label;
            int kind;
            Signal<int, std::string>* signal;
        };
        for (const Action& action : { Action { "Apply", SecondaryButton, &applyRequested },
                 Action { "Pop", PrimaryButton, &popRequested }, Action { "Drop", SecondaryButton, &dropRequested } }) {
            auto button = makeButton(action.label, action.kind, 0);
            // The captured pointer names a signal member of this page, not the local Action, which
            // is gone by the time of a click.
            button->clicked.connect([this, signal = action.signal](ButtonClickEvent&) { emitForSelected(*signal); });
            // An action may be running while the page is rebuilt, so new buttons must start out
            // disabled then.
            button->setEnabled(!m_busy);
            m_actionButtons.push_back(header->addWidget(std::move(button), fixedItem()));
        }
    }

    FlexLayout* card = nullptr;
    // Taken before the move, which empties headerRow but leaves the widget where it is. relayout
    // measures this row to keep its buttons whole.
    m_filesHeader = headerRow.get();
    auto filesCard = makeStashCard(std::move(headerRow), 30, card);
    if (selected)
        card->addWidget(makeStyledLabel(stashInfoText(*selected), p[13], monospaceFont(11)), fixedItem());
    m_filesHost = card->addWidget(std::make_unique<Widget>(), fillStretchItem());
    return filesCard;
}

std::unique_ptr<Widget> StashesPage::buildDiffCard()
{
    FlexLayout* header = nullptr;
    FlexLayout* card = nullptr;
    auto diffCard = makeStashCard(makeStashCardHeaderRow("Diff", header), 22, card);
    auto host = std::make_unique<Widget>();
    showCentredStashMessage("Select a file to view its diff", *host);
    m_diffHost = card->addWidget(std::move(host), fillStretchItem());
    m_currentDiffPath.clear();
    stopDiffLoad();
    return diffCard;
}

void StashesPage::populateFilesList()
{
    if (!m_filesHost)
        return;
    // Only the host below the header and the info line is refilled. The action buttons and the
    // diff card stay untouched when a file list arrives.
    m_filesHost->setLayout(nullptr);
    m_filesHost->clearChildren();
    m_filesTree = nullptr;
    m_fileItems.clear();
    // Checked before the empty list, because onFilesLoaded clears m_files on failure and the card
    // would otherwise claim that the stash has no files.
    if (!m_filesFailure.empty()) {
        auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0, JustifyContent::Center);
        layout->addWidget(makeLoadFailureLabel(m_filesFailure, 11.5f), fixedItem());
        m_filesHost->setLayout(std::move(layout));
        m_filesHost->relayout();
        return;
    }
    if (m_files.empty()) {
        showCentredStashMessage(m_selectedIndex ? "No files in this stash" : "Select a stash", *m_filesHost);
        m_filesHost->relayout();
        return;
    }
    const Palette& p = currentPalette();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    auto tree = std::make_unique<TreeView>(makeStashTreeStyle(p));
    tree->setSelectionMode(TreeView::SelectionMode::Single);
    for (const WorkingFileChange& file : m_files) {
        TreeView::Item* item = tree->addItem(stashFileRowText(file));
        // The length is in bytes, as size() counts them, and matches the end of the row only
        // because stashFileRowText appends the same suffix last.
        item->keptTail = changeCountsSuffix(file).size(); // beside a path cut short
        item->setTextColor(p[stashStatusPaletteEntry(file.status)]);
        m_fileItems.emplace(item, file.path);
    }
    tree->currentChanged.connect([this](TreeView::Item* item) { onFileSelected(item); });
    m_filesTree = layout->addWidget(std::move(tree), fillStretchItem());
    m_filesHost->setLayout(std::move(layout));
    m_filesHost->relayout();
}

// [SECTION] Selection and loads

void StashesPage::emitForSelected(Signal<int, std::string>& signal)
{
    // Guards the emit itself and not just the button: no request leaves while the actions are
    // disabled or when the selection has no entry in the list.
    if (m_busy || !m_selectedIndex || *m_selectedIndex < 0 || std::size_t(*m_selectedIndex) >= m_stashes.size())
        return;
    const StashEntry& entry = m_stashes[std::size_t(*m_selectedIndex)];
    // The commit id goes along because git renumbers stashes: once stash@{0} is dropped, the
    // former stash@{1} takes its number. The index alone would not pin down the stash the user
    // saw.
    signal.emit(entry.index, entry.hash);
}

void StashesPage::onStashSelected(TreeView::Item* item)
{
    if (!item)
        return;
    const auto found = m_stashItems.find(item);
    if (found == m_stashItems.end() || m_selectedIndex == found->second)
        return;
    // The index is copied out of the map before rebuild, which clears m_stashItems and destroys
    // the tree that owns item. Neither may be used after that call.
    m_selectedIndex = found->second;
    // Emptied before rebuild so that the files of the stash just left do not appear under the new
    // one while its own are loading.
    m_files.clear();
    m_filesFailure.clear();
    m_currentDiffPath.clear();
    stopDiffLoad();
    // The tree whose handler runs is rebuilt: the framework's dispatch guard allows it.
    rebuild();
}

void StashesPage::loadFiles(int index)
{
    if (!m_loader || m_repoPath.empty())
        return;
    // Only the newest list is shown: one still loading for the stash left reads for nobody.
    stopFilesLoad();
    // Stopping ends the work, but an answer may already be queued for the UI thread. The new
    // number makes onFilesLoaded drop that one.
    const std::uint64_t generation = ++m_filesGeneration;
    m_filesWorker = m_nextWorkerExecutor();
    m_filesCancellation = std::make_shared<asio::cancellation_signal>();
    spawnLoad(m_filesWorker, m_uiExecutor, m_loader, m_loader->loadStashFiles(m_repoPath, index, m_readableDiffLimits),
        m_filesCancellation,
        ifAlive(m_alive, [this, generation](std::exception_ptr error, Loaded<std::vector<WorkingFileChange>> result) {
            onFilesLoaded(error, std::move(result), generation);
        }));
}

void StashesPage::stopFilesLoad()
{
    // Also called with nothing in flight, when the signal is null. The worker is handed over with
    // it because an asio cancellation_signal is not thread-safe and has to be emitted where the
    // load runs.
    stopLoad(m_filesWorker, m_filesCancellation);
    m_filesCancellation.reset();
}

void StashesPage::onFileSelected(TreeView::Item* item)
{
    if (!item || !m_selectedIndex)
        return;
    const auto found = m_fileItems.find(item);
    if (found == m_fileItems.end() || found->second == m_currentDiffPath)
        return;
    // Set before the request, since onFileDiffLoaded accepts an answer only for the path stored
    // here.
    m_currentDiffPath = found->second;
    showDiffMessage("Loading\u2026");
    requestFileDiff(*m_selectedIndex, m_currentDiffPath);
}

void StashesPage::stopDiffLoad()
{
    stopLoad(m_diffWorker, m_diffCancellation);
    m_diffCancellation.reset();
}

void StashesPage::requestFileDiff(int index, std::string path)
{
    if (!m_loader || m_repoPath.empty())
        return;
    // Only the newest load is ever shown: one still running for another file reads for nobody.
    stopDiffLoad();
    // Say the user asked for all of a.txt in stash 0. Picking b.txt, or a.txt in stash 1, clears
    // the mark, and going back to a.txt in stash 0 starts with the readable limits again.
    if (path != m_wholeDiffPath || index != m_wholeDiffIndex)
        m_wholeDiffPath.clear(); // a large diff asked for is asked for again when the user comes back to it
    // Comparing the path is enough here: a mark for another stash has just been cleared.
    const DiffLimits limits = path == m_wholeDiffPath ? m_requestedDiffLimits : m_readableDiffLimits;
    m_diffWorker = m_nextWorkerExecutor();
    m_diffCancellation = std::make_shared<asio::cancellation_signal>();
    spawnLoad(m_diffWorker, m_uiExecutor, m_loader,
        loadPreparedDiff(m_loader, m_loader->loadStashFileDiff(m_repoPath, index, path, limits)), m_diffCancellation,
        ifAlive(m_alive, [this, index, path](std::exception_ptr error, Loaded<ShownDiff> result) {
            // The same path in another stash is another diff.
            if (m_selectedIndex == index)
                onFileDiffLoaded(error, std::move(result), path);
        }));
}

void StashesPage::showWholeDiff()
{
    // This runs from a posted handler, so the file or the stash may have been deselected since the
    // click.
    if (m_currentDiffPath.empty() || !m_selectedIndex)
        return;
    // The mark is set before the request, because requestFileDiff reads it to choose the larger
    // limits and showDiff reads it to tell diffNotice that the user asked.
    m_wholeDiffPath = m_currentDiffPath;
    m_wholeDiffIndex = *m_selectedIndex;
    showDiffMessage("Loading\u2026");
    requestFileDiff(*m_selectedIndex, m_currentDiffPath);
}

void StashesPage::onStashesLoaded(std::exception_ptr error, Loaded<std::vector<StashEntry>> result,
    const std::filesystem::path& repository, std::uint64_t generation)
{
    const bool endsBusy = m_busy && !m_actionRuns && generation > m_busyGeneration;
    if (repository != m_repoPath || generation != m_listGeneration) {
        if (endsBusy)
            setActionsEnabled(true);
        return; // another repository's list, or one a newer load replaces
    }
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        // A list read before would name stashes that may be gone: git's words stand in its place.
        m_loadFailure = std::move(failure);
        m_loadingStashes = false;
        m_stashes.clear();
        m_selectedIndex.reset();
        m_files.clear();
        m_filesFailure.clear();
        ++m_filesGeneration; // the files of a stash no longer listed
        stopFilesLoad();
        m_currentDiffPath.clear();
        stopDiffLoad();
        rebuild();
        if (endsBusy)
            setActionsEnabled(true);
        return;
    }
    // An equal list is not enough to leave the page alone. For a new repository without stashes
    // both lists are empty, yet "Loading…" has to give way to "No stashes"; likewise a failure
    // message has to go. Dereferencing result relies on loadFailureText returning text for every
    // failed load.
    if (!m_loadingStashes && m_loadFailure.empty() && m_filesFailure.empty() && *result == m_stashes) {
        // The same stashes, by their commits: the files and the diff the user
        // picked still show what they hold, so they stay as they are.
        if (endsBusy)
            setActionsEnabled(true);
        return;
    }
    m_loadFailure.clear();
    m_filesFailure.clear(); // the selected stash's files are read again
    m_stashes = std::move(*result);
    m_loadingStashes = false;
    // The selection is kept by number. With index 2 selected and only two stashes left, 2 < 2
    // fails and the choice falls back to 0. The first load has no selection and lands on 0 as
    // well, so the newest stash opens by itself.
    const bool keepsSelection = m_selectedIndex && *m_selectedIndex >= 0 && std::size_t(*m_selectedIndex) < m_stashes.size();
    if (!keepsSelection) {
        if (m_stashes.empty()) {
            m_selectedIndex.reset();
            m_files.clear();
            m_currentDiffPath.clear();
            stopDiffLoad();
        } else {
            m_selectedIndex = 0;
        }
    }
    rebuild();
    if (endsBusy)
        setActionsEnabled(true);
}

void StashesPage::onFilesLoaded(std::exception_ptr error, Loaded<std::vector<WorkingFileChange>> result,
    std::uint64_t generation)
{
    // Answers of earlier file loads carry a lower number and end here, before they can overwrite
    // m_files.
    if (generation != m_filesGeneration || !m_filesHost)
        return;
    m_filesFailure = loadFailureText(error, result);
    if (m_filesFailure.empty())
        m_files = std::move(*result);
    else
        m_files.clear();
    populateFilesList();
    repaint();
}

void StashesPage::onFileDiffLoaded(std::exception_ptr error, Loaded<ShownDiff> result, const std::string& path)
{
    // The path alone does not catch each outdated answer: asking for the whole diff stops a load
    // of the same path. wasStopped keeps that cancellation from being shown as an error.
    if (path != m_currentDiffPath || !m_diffHost || wasStopped(error, result))
        return;
    if (std::string failure = loadFailureText(error, result); !failure.empty()) {
        showDiffMessage("Could not load diff: " + failure);
        return;
    }
    showDiff(std::move(*result));
}

// [SECTION] The diff card

void StashesPage::showDiffMessage(const std::string& text)
{
    if (!m_diffHost)
        return;
    // Empties the host first, which destroys the viewer or notice it held. Code running inside one
    // of those widgets should post its call, as the notice's button does.
    m_diffHost->setLayout(nullptr);
    m_diffHost->clearChildren();
    showCentredStashMessage(text, *m_diffHost);
    m_diffHost->relayout();
    repaint();
}

void StashesPage::showDiff(ShownDiff diff)
{
    if (!m_diffHost)
        return;
    const bool requested = m_selectedIndex && *m_selectedIndex == m_wholeDiffIndex && m_currentDiffPath == m_wholeDiffPath;
    // Has to come before the viewer is filled, since diff.diff is moved out there.
    const std::optional<DiffNotice> notice = diffNotice(diff, requested);
    if (notice && !notice->aboveRows) {
        m_diffHost->setLayout(nullptr);
        m_diffHost->clearChildren();
        auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0, JustifyContent::Center);
        layout->addWidget(makeDiffNotice(*notice, [this] {
            // Later: the button that asks is in the pane that reading again replaces.
            asio::post(m_uiExecutor, ifAlive(m_alive, [this] { showWholeDiff(); }));
        }), fixedItem());
        m_diffHost->setLayout(std::move(layout));
        m_diffHost->relayout();
        repaint();
        return;
    }
    auto viewer = std::make_unique<vantor::diff::DiffViewerWidget>();
    viewer->setColors(makeDiffViewerColors(currentPalette()));
    viewer->setDiff(std::move(diff.diff));
    // Tested before the host is emptied. A viewer without rows is simply discarded, and
    // showDiffMessage does the replacing.
    if (viewer->contentHeight() <= 0) {
        showDiffMessage("No changes for this file");
        return;
    }
    m_diffHost->setLayout(nullptr);
    m_diffHost->clearChildren();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    // A notice above the rows gets an empty callback, as the diff is already on screen below it.
    if (notice)
        layout->addWidget(makeDiffNotice(*notice, {}), fixedItem());
    // A narrow card shows the diff unified, with a row per line: its height follows its width.
    const vantor::diff::DiffViewerWidget& plainViewer = *viewer;
    // The reference was taken before the move and stays good after it, because only ownership
    // passes to the pane and the viewer itself does not move in memory. The lambda must not
    // outlive the viewer it measures.
    auto pane = std::make_unique<FittedScrollPane>(std::move(viewer),
        [&plainViewer](std::int32_t width) { return plainViewer.heightAt(width); });
    layout->addWidget(std::move(pane), fillStretchItem());
    m_diffHost->setLayout(std::move(layout));
    m_diffHost->relayout();
    repaint();
}

} // namespace vantor::desktop
