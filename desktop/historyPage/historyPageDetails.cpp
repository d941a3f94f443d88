// The history page's details panel: loading the selected commit's details,
// the resizable and collapsible host, and the panel's sections (meta, message,
// changed files with each file's patch).

#include "desktop/historyPage/historyPage.h"

#include "common/textHelpers.h"
#include "desktop/history/pager/commitPager.h"
#include "common/disposeOnWorker.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/detailPatches.h"
#include "desktop/historyPage/historyLabels.h"
#include "desktop/historyPage/historyLoads.h"
#include "desktop/historyPage/lazyColumn.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/kit/binaryNotice.h"
#include "desktop/kit/fittedScrollPane.h"
#include "desktop/historyPage/selectableMultilineText.h"
#include "desktop/historyPage/selectableTextField.h"
#include "desktop/git/gitError.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"
#include "diff/diffViewerWidget.h"
#include "diff/unifiedDiffParser.h"
#include "glimra/ui/application.h"
#include "glimra/ui/button.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/window.h"

#include <boost/asio/cancellation_signal.hpp>

#include <algorithm>
#include <optional>

namespace vantor::desktop {

using glimra::ui::FlexItem;

namespace {

// The strip's 28-pixel button, centred in this width, keeps 8 pixels free on either side. The
// host's minimum, maximum and geometry all take this value while collapsed, so they have to change
// together.
constexpr int collapsedWidth = 44;

// The basis is the row's exact height, since the row may neither grow nor shrink. DetailSection
// relies on this: the sum it keeps is right only while each row gets the height it was counted at.
FlexItem fixedRow(int height)
{
    return FlexItem { .grow = 0, .shrink = 0, .basis = height, .alignSelf = glimra::ui::AlignSelf::Stretch };
}

FlexItem fixedInRow() { return FlexItem { .grow = 0, .shrink = 0 }; }

FlexItem stretchItem() { return FlexItem { .grow = 1, .shrink = 1, .alignSelf = glimra::ui::AlignSelf::Stretch }; }

/**
 * What a file's patch block says above its rows: that its kind changed (its
 * rows then read as a file emptied and another filled) or its mode (which
 * has no rows), and that it is binary, in git's words, with the file named
 * as the user names it.
 */
std::vector<std::string> patchNotes(const FileChange& file, const vantor::diff::PreparedDiff& patch)
{
    // Mode lines come before the binary notice. A plain text change has neither, and the empty
    // result then adds no item to the patches column.
    std::vector<std::string> notes = modeChangeLines(patch.file);
    if (patch.file.binary) {
        // The notice is taken from the patch text itself; the fixed text stands in only when none
        // is found there.
        std::string notice = binaryNoticeOf(file.patch);
        notes.push_back(notice.empty() ? std::string(binaryFileChangedText) : std::move(notice));
    }
    return notes;
}

/** git diffs no line of a binary file: its block holds no viewer. */
bool patchHasViewer(const vantor::diff::PreparedDiff& patch)
{
    // Only a binary file without rows goes without a viewer: a text file whose patch has no rows,
    // such as a mode change alone, still gets one. The item count and the items themselves in
    // addDetailFilesSection both ask this function, so their indexes agree.
    return !patch.rows.empty() || !patch.file.binary;
}

// A column of rows placed at fixed heights; counts its own height while it is filled.
struct DetailSection {
    std::unique_ptr<glimra::ui::Widget> widget = std::make_unique<glimra::ui::Widget>();
    // Points into the layout that `widget` owns, so rows can be added only while that widget is
    // alive.
    glimra::ui::FlexLayout* layout = nullptr;
    int height = 0;

    // The returned function holds this section's address. It must be used before the section goes
    // away or its widget is moved out, and `height` is complete only after the last row was added.
    HistoryPage::AddToSection adder()
    {
        return [this](std::unique_ptr<glimra::ui::Widget> row, int rowHeight) {
            layout->addWidget(std::move(row), fixedRow(rowHeight));
            height += rowHeight;
        };
    }
};

DetailSection makeDetailSection(int top, int right, int bottom, int left)
{
    DetailSection section;
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Column);
    layout->setPadding(top, right, bottom, left);
    section.layout = layout.get();
    section.widget->setLayout(std::move(layout));
    // The padding is counted first, so the height ends as the whole column's. The meta section
    // starts at 8 + 8 = 16 and reaches 80 with its author, commit and id rows (24 + 18 + 22), or
    // 102 with a parents row of 22.
    section.height = top + bottom;
    return section;
}

void addMetaRow(const HistoryPage::AddToSection& add, const std::string& label,
    std::unique_ptr<glimra::ui::Widget> content, int height)
{
    glimra::ui::FlexLayout* layout = nullptr;
    auto row = makeChipRow(8, &layout);
    // A fixed basis for the label makes the contents of all meta rows start at the same x, however
    // long the label's text is.
    layout->addWidget(makeTextLabel(label, currentPalette()[13], 11, true), FlexItem { .grow = 0, .shrink = 0, .basis = 64 });
    layout->addWidget(std::move(content), FlexItem { .grow = 1, .shrink = 1 });
    add(std::move(row), height);
}

std::unique_ptr<glimra::ui::Widget> makeSelectableLabel(const std::string& text, std::uint32_t colour, float size,
    bool bold)
{
    return makeSelectableTextField(text, colour, uiFont(bold ? 700 : 400, size));
}

// A column panel that draws only a bottom rule, holding `content` stretched.
std::unique_ptr<glimra::ui::Widget> wrapWithRule(std::unique_ptr<glimra::ui::Widget> content)
{
    auto wrapper = std::make_unique<Panel>(0x00000000, currentPalette()[9], Panel::Bottom);
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Column);
    layout->addWidget(std::move(content), stretchItem());
    wrapper->setLayout(std::move(layout));
    return wrapper;
}

// A scroll pane around a lazy column, which makes only the items near what the pane shows.
std::unique_ptr<FittedScrollPane> makeLazyPane(std::unique_ptr<LazyColumn> column)
{
    // The reference is taken before the column is moved into the pane. Moving the pointer leaves
    // the column itself where it is, so the height function can go on using it as the pane's
    // content.
    LazyColumn& plain = *column;
    auto pane = std::make_unique<FittedScrollPane>(std::move(column),
        [&plain](std::int32_t width) { return plain.contentHeightAt(width); });
    // This has to wait until the pane exists, because the scroll view to follow belongs to the
    // pane.
    plain.followViewport(*pane->scrollView());
    return pane;
}

// Only the single letters A, D and M have colours of their own. Any other status, an empty one or
// a longer one such as "R100" gets the muted text colour.
std::uint32_t statusColour(const Palette& palette, const std::string& status)
{
    if (status.size() != 1)
        return palette[13];
    switch (status[0]) {
    case 'A':
        return palette[18];
    case 'D':
        return palette[17];
    case 'M':
        return palette[19];
    default:
        return palette[13];
    }
}

} // namespace


// Makes the panel follow a row, and may be called again for the same row at no cost: it does
// nothing when that commit is already loading or shown. The rows' events in onPagerRowsChanged
// depend on this, as they ask again each time rows change.
void HistoryPage::loadDetailForRow(std::size_t row)
{
    if (!m_commitPager || !m_loader)
        return;
    const auto id = m_commitPager->commitIdAt(row);
    if (!id)
        return;
    if (m_detailCancellation && *id == m_detailLoadingId)
        return; // the same commit at another row (a jump's page moved), or HEAD's after opening: its load goes on
    // After a failed load the stored detail is empty, so this does not match and selecting the
    // same commit again starts a new load.
    if (*id == m_snapshot.detail.hash) {
        // The panel shows this commit: a load of another one still running must not replace it.
        if (m_detailCancellation)
            stopDetailLoad();
        return;
    }
    // This must come before the load is spawned: it ends the previous load and creates the
    // cancellation signal that is passed along below.
    const std::uint64_t generation = beginDetailLoad(*id);
    spawnLoad(workerExecutor(), m_uiExecutor, m_loader,
        loadShownDetail(m_loader, std::filesystem::path(m_snapshot.repoPath), *id), m_detailCancellation,
        [this, alive = std::weak_ptr<bool>(m_aliveFlag), generation](std::exception_ptr error, Loaded<ShownDetail> result) {
            // The flag is tested before any member is read, as the page may be gone by the time
            // the answer comes. The generation is compared now, not when the load began, so a
            // later selection makes this answer stale.
            if (alive.lock())
                applyDetail(error, std::move(result), generation == m_detailGeneration);
        });
}

// Returns the generation the new load must carry. Stopping the old load has just raised the
// counter, so with a load of generation 5 running, the new one gets 6 and the answer of 5 is
// dropped in applyDetail.
std::uint64_t HistoryPage::beginDetailLoad(const std::string& commit)
{
    stopDetailLoad();
    m_detailCancellation = std::make_shared<boost::asio::cancellation_signal>();
    m_detailLoadingId = commit;
    return m_detailGeneration;
}

void HistoryPage::stopDetailLoad()
{
    // Its git is ended, and an answer already on its way finds its generation passed.
    stopLoad(m_cachedWorkerExecutor, m_detailCancellation);
    // An empty signal is how the other methods tell that no details are loading, so it is cleared
    // together with the commit id it belongs to.
    m_detailCancellation.reset();
    m_detailLoadingId.clear();
    ++m_detailGeneration;
}

// The row whose commit the details should show, or nothing without a table or a current row. With
// the cursor left on row 3 and row 10 selected by code, row 3 is not part of the selection and the
// answer is row 10.
std::optional<std::size_t> HistoryPage::detailRow() const
{
    if (!m_historyTable)
        return std::nullopt;
    std::optional<std::size_t> row = m_historyTable->cursorRow();
    // The cursor row stays where the user left it when code selects a row:
    // follow it only while it is part of the selection.
    if (!row || !m_historyTable->isRowSelected(*row))
        row = m_historyTable->currentRow();
    return row;
}

void HistoryPage::spawnWaitingDetailSections()
{
    // The field holds the generation of the load whose sections still wait, and 0 when none do. A
    // number left by an earlier load does not match and starts nothing.
    if (m_detailSectionsWaiting == 0 || m_detailSectionsWaiting != m_loadGeneration)
        return;
    // The sections are held back until the first commits are indexed. A history with no commits
    // never gets there, so the end of its stream lets them start too; without a pager there is
    // nothing to wait for.
    if (m_commitPager && m_commitPager->indexedCount() == 0 && !m_commitPager->isStreamComplete())
        return;
    // Cleared before spawning, so the sections start once although both the settled index and each
    // change of rows call this method.
    m_detailSectionsWaiting = 0;
    spawnDetailSections(m_loadGeneration);
}

// Starts the loads of status, tags, stash count and git version, each with a signal of its own, so
// that one can end without the others. The details come last and only if the user has not already
// begun a load of another commit.
void HistoryPage::spawnDetailSections(std::uint64_t generation)
{
    const std::filesystem::path path(m_snapshot.repoPath);
    const std::string repoPath = m_snapshot.repoPath;
    const std::weak_ptr<bool> alive = m_aliveFlag;
    auto executor = workerExecutor();
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadStatus(path), newLoadSignal(),
        [this, alive, generation, repoPath](std::exception_ptr error, Loaded<StatusInfo> result) {
            if (alive.lock())
                applyStatus(error, std::move(result), generation, repoPath, nullptr);
        });
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadTags(path), newLoadSignal(),
        [this, alive, generation, repoPath](std::exception_ptr error, Loaded<TagsInfo> result) {
            if (alive.lock())
                applyTags(error, std::move(result), generation, repoPath, nullptr);
        });
    spawnLoad(executor, m_uiExecutor, m_loader, m_loader->loadStashCount(path), newLoadSignal(),
        [this, alive, generation, repoPath](std::exception_ptr error, Loaded<int> result) {
            if (alive.lock())
                applyStashCount(error, std::move(result), generation, repoPath, nullptr);
        });
    spawnGitVersionLoad(generation, newLoadSignal());
    if (m_snapshot.detail.hash.empty() || m_detailCancellation)
        return; // no commit, or one the user selected meanwhile, whose load shows it
    // The details load like a selected commit's: the user moving on ends their git.
    const std::uint64_t detailGeneration = beginDetailLoad(m_snapshot.detail.hash);
    spawnLoad(executor, m_uiExecutor, m_loader, loadShownDetail(m_loader, path, m_snapshot.detail.hash), m_detailCancellation,
        [this, alive, generation, detailGeneration](std::exception_ptr error, Loaded<ShownDetail> result) {
            // Two counters guard this answer: the page's load generation, which passes when the
            // repository is loaded again, and the detail generation, which passes when another
            // commit is selected.
            if (!alive.lock() || generation != m_loadGeneration)
                return;
            const bool current = detailGeneration == m_detailGeneration;
            // Worked out before the result is moved into applyDetail. A failure is still handed
            // on, so that the panel can show it, but only details that arrived are announced as a
            // changed snapshot.
            const bool applied = current && !error && result;
            applyDetail(error, std::move(result), current);
            if (applied)
                snapshotChanged.emit();
        });
}

// Both ways of loading details end here. The outcome is one of four: a stale answer and a
// cancelled one leave the panel as it is, a failure replaces the commit by its message, and a
// success replaces commit and patches together.
void HistoryPage::applyDetail(std::exception_ptr error, Loaded<ShownDetail> result, bool current)
{
    // A stale answer must return before the lines below: the signal and the id they clear may
    // already belong to the newer load.
    if (!current)
        return;
    m_detailCancellation.reset();
    m_detailLoadingId.clear();
    if (!error && !result && result.error() == GitError::cancelled)
        return;
    // An empty text means success, so this also removes the message of an earlier failure.
    m_detailFailure = loadFailureText(error, result);
    if (!m_detailFailure.empty()) {
        // The panel shows the selected commit or why it cannot, never the one selected before.
        disposeOnWorker(m_cachedWorkerExecutor, std::exchange(m_snapshot.detail, {}), std::exchange(m_detailPatches, {}));
        // There is no panel while the host is collapsed. The new state is stored all the same, and
        // makeDetailPanel builds from it when the user opens the panel again.
        if (m_detailPanel) {
            populateDetailPanel(*m_detailPanel);
            m_detailPanel->update();
        }
        return;
    }
    // The old details and patches are held in locals until the panel is rebuilt, because the items
    // of the old patches column still share the patches.
    DetailInfo previous = std::exchange(m_snapshot.detail, std::move(result->info));
    auto previousPatches = std::exchange(m_detailPatches,
        std::make_shared<const std::vector<vantor::diff::PreparedDiff>>(std::move(result->patches)));
    if (m_detailPanel) {
        populateDetailPanel(*m_detailPanel);
        m_detailPanel->update(); // what changed; the table beside it stays as painted
    }
    // The panel no longer shares them: the last of a thousand patches die on the worker.
    disposeOnWorker(m_cachedWorkerExecutor, std::move(previous), std::move(previousPatches));
}

std::unique_ptr<ToolbarIconButton> HistoryPage::makeDetailToggleButton(int size, int iconSize)
{
    auto button = std::make_unique<ToolbarIconButton>(
        loadTintedSvgIcon(m_assetsDir / "sidebar.svg", currentPalette()[13], iconSize), iconSize, size, size);
    button->setFocusable(true);
    // The toggle destroys the button: run it after the click has returned.
    button->clicked.connect([this, alive = std::weak_ptr<bool>(m_aliveFlag)] {
        // Without an application there is no queue to post to, and the click does nothing.
        if (auto* app = glimra::ui::Application::instance()) {
            app->post([this, alive] {
                // Tested when the posted task runs, since the page can be destroyed between the
                // click and that moment.
                if (alive.lock())
                    toggleDetailsPanel();
            });
        }
    });
    // Remembers the button made last. Strip and panel header each make their own, so after a
    // toggle this names the new one, which toggleDetailsPanel then gives the focus.
    m_detailToggleButton = button.get();
    return button;
}

std::unique_ptr<glimra::ui::Widget> HistoryPage::buildDetailStrip()
{
    const Palette& palette = currentPalette();
    auto strip = std::make_unique<Panel>(palette[28], palette[9], Panel::Left);
    auto layout = std::make_unique<glimra::ui::FlexLayout>();
    layout->setDirection(glimra::ui::FlexDirection::Column);
    layout->setAlignItems(glimra::ui::AlignItems::Center);
    layout->setPadding(8, 0, 0, 0);
    layout->addWidget(makeDetailToggleButton(28, 16), fixedInRow());
    strip->setLayout(std::move(layout));
    return strip;
}

std::unique_ptr<glimra::ui::Widget> HistoryPage::makeDetailPanel()
{
    const Palette& palette = currentPalette();
    auto panel = std::make_unique<Panel>(palette[28], palette[9], Panel::Top | Panel::Left);
    // Kept so that applyDetail can refill this same panel in place; toggleDetailsPanel clears it
    // before the panel is replaced.
    m_detailPanel = panel.get();
    populateDetailPanel(*panel);
    return panel;
}

std::unique_ptr<glimra::ui::ResizablePanel> HistoryPage::buildDetailPanelHost()
{
    // A stored width below zero is taken as 0, so the host's rectangle never starts inverted.
    const int width = m_detailsCollapsed ? collapsedWidth : std::max(m_detailsWidth, 0);
    auto host = std::make_unique<glimra::ui::ResizablePanel>(glimra::ui::Rect { 0, 0, width, 0 });
    m_detailHost = host.get();
    if (m_detailsCollapsed) {
        host->setResizableEdges(0);
        // Equal limits pin the strip's width, in addition to its edges not being resizable.
        host->minWidth = host->maxWidth = collapsedWidth;
        host->setContent(buildDetailStrip());
    } else {
        host->setResizableEdges(1);
        host->minWidth = 200;
        host->maxWidth = 700;
        host->setContent(makeDetailPanel());
    }
    return host;
}

void HistoryPage::toggleDetailsPanel()
{
    if (!m_detailHost)
        return;
    m_detailsCollapsed = !m_detailsCollapsed;
    // The geometry is read before anything changes: its width is what the next opening restores,
    // and its left, top and bottom are kept.
    const glimra::ui::Rect old = m_detailHost->geometry();
    if (m_detailsCollapsed) {
        m_detailsWidth = old.width();
        // The panel and the panes that the scroll function points to go away with the old content.
        // Both are cleared first, so that a load finishing while collapsed, or a late click, finds
        // nothing to use.
        m_detailPanel = nullptr;
        m_scrollPatchesTo = nullptr;
        m_detailHost->setResizableEdges(0);
        m_detailHost->minWidth = m_detailHost->maxWidth = collapsedWidth;
        m_detailHost->setContent(buildDetailStrip());
        // The left edge stays and the right one moves: a host from 900 to 1250 becomes 900 to 944
        // and remembers 350. The parent's layout below then shares out the freed room.
        m_detailHost->setGeometry({ old.left, old.top, old.left + collapsedWidth, old.bottom });
    } else {
        m_detailHost->setResizableEdges(1);
        m_detailHost->minWidth = 200;
        m_detailHost->maxWidth = 700;
        m_detailHost->setContent(makeDetailPanel());
        m_detailHost->setGeometry(glimra::ui::Rect { old.left, old.top, old.left + m_detailsWidth, old.bottom }.normalized());
    }
    if (auto* parent = m_detailHost->parent()) {
        parent->relayout();
        parent->update();
    }
    // The button that was activated went with the old content. Focusing its successor lets a
    // keyboard user toggle back at once.
    if (m_detailToggleButton)
        m_detailToggleButton->setFocus(true);
}

// Builds the panel's whole content from the snapshot, the patches and the failure text. It serves
// a new panel and an existing one alike, so it begins by removing what is there.
void HistoryPage::populateDetailPanel(glimra::ui::Widget& panel)
{
    panel.clearChildren();
    // This function points at the pane just removed. It is set again only at the end of a full
    // build, so a panel showing a message has none.
    m_scrollPatchesTo = nullptr;
    const Palette& palette = currentPalette();
    auto root = std::make_unique<glimra::ui::FlexLayout>();
    root->setDirection(glimra::ui::FlexDirection::Column);

    auto header = std::make_unique<Panel>(palette[5], palette[9], Panel::Bottom);
    auto headerLayout = std::make_unique<glimra::ui::FlexLayout>();
    headerLayout->setDirection(glimra::ui::FlexDirection::Row);
    headerLayout->setAlignItems(glimra::ui::AlignItems::Center);
    headerLayout->setPadding(0, 16, 0, 16);
    headerLayout->addWidget(makeTextLabel("Commit Details", palette[15], 15, true), FlexItem { .grow = 1, .shrink = 1 });
    headerLayout->addWidget(makeDetailToggleButton(26, 14), fixedInRow());
    header->setLayout(std::move(headerLayout));
    root->addWidget(std::move(header), fixedRow(44));

    // A failure's message goes before "No commits", and either one takes the place of all the
    // sections.
    if (!m_detailFailure.empty() || !m_snapshot.headResolved) {
        DetailSection empty = makeDetailSection(16, 16, 16, 16);
        empty.adder()(m_detailFailure.empty() ? makeTextLabel("No commits", palette[13], 13, false)
                                              : makeLoadFailureLabel(m_detailFailure, 13),
            20);
        // The pane is told its content's height, here 16 + 20 + 16 = 52. Changing the row's height
        // or the padding above means changing this number as well.
        root->addWidget(std::make_unique<FittedScrollPane>(std::move(empty.widget), 52), stretchItem());
        panel.setLayout(std::move(root));
        panel.relayout();
        return;
    }

    DetailSection meta = makeDetailSection(8, 16, 8, 16);
    addDetailMetaSection(meta.adder());
    const int metaHeight = meta.height;
    root->addWidget(wrapWithRule(std::move(meta.widget)), fixedRow(metaHeight));

    DetailSection message = makeDetailSection(12, 16, 8, 16);
    addDetailMessageSection(message.adder());
    // The pane keeps 120 pixels whatever the message's length. A subject alone needs 12 + 8 + 22 +
    // 8 = 50 and fits; a body 200 high makes it 50 + 200 + 10 = 260, which scrolls.
    root->addWidget(wrapWithRule(std::make_unique<FittedScrollPane>(std::move(message.widget), message.height)), fixedRow(120));

    auto list = std::make_unique<LazyColumn>(8, 16, 8, 16);
    auto patches = std::make_unique<LazyColumn>(16, 16, 16, 16);
    // One call fills both columns, because the rows of the list link to items of the patches
    // column. It must run before either column is moved into its pane.
    addDetailFilesSection(*list, *patches);
    root->addWidget(wrapWithRule(makeLazyPane(std::move(list))), fixedRow(140));
    auto* patchPane = root->addWidget(makeLazyPane(std::move(patches)), stretchItem());
    // The cast holds because this pane was made around a LazyColumn a line earlier. The file rows
    // look this function up when clicked, so it may be set after they were added.
    m_scrollPatchesTo = [patchPane, column = static_cast<LazyColumn*>(patchPane->content())](std::size_t item) {
        // Leaves 4 pixels above the title and never goes below 0: an item at 300 scrolls to 296,
        // one at 2 scrolls to 0.
        patchPane->scrollView()->setScrollY(std::max(column->itemTop(item), 4) - 4);
    };

    panel.setLayout(std::move(root));
    panel.relayout();
}

void HistoryPage::addDetailMetaSection(const AddToSection& add)
{
    const Palette& palette = currentPalette();
    const DetailInfo& detail = m_snapshot.detail;

    glimra::ui::FlexLayout* authorLayout = nullptr;
    auto author = makeChipRow(6, &authorLayout);
    authorLayout->addWidget(
        std::make_unique<Avatar>(authorInitials(detail.author), authorColor(palette, detail.author), 18), fixedInRow());
    authorLayout->addWidget(makeSelectableLabel(detail.author, palette[11], 12.5f, false), fixedInRow());
    if (!detail.date.empty())
        authorLayout->addWidget(makeSelectableLabel(detail.date, palette[13], 11.5f, false), FlexItem { .grow = 1, .shrink = 1 });
    addMetaRow(add, "Author", std::move(author), 24);

    // The full id is wider than the room beside the row labels at the panel's
    // usual widths: it takes a line of its own under its label, where it shows whole.
    addMetaRow(add, "Commit", makeSpacer(), 18);
    glimra::ui::FlexLayout* commitLayout = nullptr;
    auto commit = makeChipRow(6, &commitLayout);
    commitLayout->addWidget(makeSelectableTextField(detail.hash, palette[12], monospaceFont(12)), fixedInRow());
    commitLayout->addWidget(makeSpacer(), FlexItem { .grow = 1, .shrink = 1 });
    add(std::move(commit), 22);

    // A root commit has no parents and gets no such row, which makes the section 22 pixels
    // shorter.
    if (detail.parents.empty())
        return;
    glimra::ui::FlexLayout* parentsLayout = nullptr;
    auto parents = makeChipRow(0, &parentsLayout);
    for (std::size_t i = 0; i < detail.parents.size(); ++i) {
        if (i > 0)
            parentsLayout->addWidget(makeTextLabel(", ", palette[13], 12, false), fixedInRow());
        const std::string& parent = detail.parents[i];
        auto link = makeLinkButton(parent.substr(0, 7), monospaceFont(12), palette[15], palette[6], palette[11]);
        // The link shows seven characters but jumps with the full id, which jumpToCommit can look
        // up in the pager without asking git. The handler keeps its own copy, since the details
        // holding the original are replaced when another commit loads.
        link->clicked.connect([this, alive = std::weak_ptr<bool>(m_aliveFlag), parent](glimra::ui::ButtonClickEvent&) {
            if (alive.lock())
                jumpToCommit(parent);
        });
        parentsLayout->addWidget(std::move(link), fixedInRow());
    }
    parentsLayout->addWidget(makeSpacer(), FlexItem { .grow = 1, .shrink = 1 });
    addMetaRow(add, "Parents", std::move(parents), 22);
}

void HistoryPage::addDetailMessageSection(const AddToSection& add)
{
    const Palette& palette = currentPalette();
    const DetailInfo& detail = m_snapshot.detail;
    add(makeSelectableLabel(detail.subject, palette[11], 14, true), 22);
    add(std::make_unique<glimra::ui::Widget>(), 8);
    if (detail.body.empty())
        return;
    auto body = std::make_unique<SelectableMultilineText>(detail.body, uiFont(400, 12.5f), palette[12],
        withAlpha(palette[15], 100));
    // The height is asked before the text is moved into the section, and is added to the total by
    // which the pane scrolls.
    const int height = body->preferredSize().height;
    add(std::move(body), height);
    add(std::make_unique<glimra::ui::Widget>(), 10);
}

// Works in three passes over the files: the first computes at which item each file's block will
// start, the second adds the list's rows with links to those items, the third adds the blocks. The
// first and third must agree on which items a file has.
void HistoryPage::addDetailFilesSection(LazyColumn& list, LazyColumn& patches)
{
    const DetailInfo& detail = m_snapshot.detail;
    // Patches are looked up by the file's index, so there must be exactly one for each file. They
    // are parsed here when details came without them or the counts differ.
    if (!m_detailPatches || m_detailPatches->size() != detail.files.size())
        m_detailPatches = std::make_shared<const std::vector<vantor::diff::PreparedDiff>>(parseDetailPatches(detail.files));

    const std::size_t binaryFiles = std::size_t(std::ranges::count_if(detail.files, &FileChange::binary));
    // The function runs whenever the item is made, which can be long after this method returned.
    // It therefore captures values rather than references into the details.
    list.addItem(
        [count = detail.files.size(),
            totals = lineTotalsText(detail.totalAdded, detail.totalRemoved, binaryFiles, detail.files.size())] {
            const Palette& palette = currentPalette();
            glimra::ui::FlexLayout* layout = nullptr;
            auto header = makeChipRow(8, &layout);
            layout->addWidget(makeMonoLabel("CHANGED FILES", palette[13], 11), fixedInRow());
            layout->addWidget(makeMonoLabel("(" + std::to_string(count) + ")", palette[13], 11), fixedInRow());
            layout->addWidget(makeSpacer(), FlexItem { .grow = 1, .shrink = 1 });
            // The lines of the text files, and beside them how many are binary, whose lines git counts none of.
            const std::pair<const std::string*, std::uint32_t> pieces[] = { { &totals.added, palette[18] },
                { &totals.removed, palette[17] }, { &totals.binary, palette[13] } };
            for (const auto& [text, colour] : pieces) {
                if (!text->empty())
                    layout->addWidget(makeTextLabel(*text, colour, 11, false), fixedInRow());
            }
            return header;
        },
        20);

    // Every block's height is known before any is made (its rows at the patches'
    // width, unified when that is narrow, × the viewers' row height), so each
    // file's link finds where its block starts at whatever width the panel has.
    auto metrics = std::make_shared<vantor::diff::DiffViewerWidget>();
    metrics->setColors(makeDiffViewerColors(currentPalette()));
    std::vector<std::optional<std::size_t>> titleItems;
    std::vector<std::vector<std::string>> notes(detail.files.size());
    // Starts at the column's present count rather than 0, so the computed indexes hold even if the
    // column already has items.
    std::size_t nextItem = patches.itemCount();
    for (std::size_t i = 0; i < detail.files.size(); ++i) {
        const FileChange& file = detail.files[i];
        // An entry is added for files without a patch as well, before they are skipped, so that
        // the index i means the same file here and in the list.
        titleItems.push_back(file.patch.empty() ? std::nullopt : std::optional(nextItem));
        if (file.patch.empty())
            continue;
        notes[i] = patchNotes(file, (*m_detailPatches)[i]);
        // A text file with one mode note takes 2 + 1 + 1 = 4 items, so with its title at 0 the
        // next title is at 4. If that next file is binary with one note and no viewer, it takes 3,
        // and the one after starts at 7.
        nextItem += 2 + notes[i].size() + (patchHasViewer((*m_detailPatches)[i]) ? 1 : 0); // title, notes, viewer, gap
    }

    for (std::size_t i = 0; i < detail.files.size(); ++i) {
        const FileChange& file = detail.files[i];
        // The row's own copy, without the patch: it is made again whenever it scrolls back into view.
        FileChange shown { file.status, file.directory, file.fileName, file.added, file.removed, file.binary, {}, file.largeSize };
        list.addItem(
            [this, alive = std::weak_ptr<bool>(m_aliveFlag), shown = std::move(shown), title = titleItems[i]] {
                std::function<void()> onClick;
                if (title) {
                    // The target is looked up at the click, and is missing while the panel is
                    // being collapsed or shows only a message.
                    onClick = [this, alive, title] {
                        if (alive.lock() && m_scrollPatchesTo)
                            m_scrollPatchesTo(*title);
                    };
                }
                return buildFileRow(shown, std::move(onClick));
            },
            26);
    }
    list.addItem([] { return std::make_unique<glimra::ui::Widget>(); }, 8);

    // Adds title, notes, viewer and gap in the order the first pass counted them. An item added or
    // left out here without the same change there would send the links to wrong places.
    for (std::size_t i = 0; i < detail.files.size(); ++i) {
        const FileChange& file = detail.files[i];
        if (file.patch.empty())
            continue;
        patches.addItem(
            [title = file.directory + file.fileName] {
                return makeTextLabel(sanitizeUtf8(title), currentPalette()[13], 11, true);
            },
            18);
        // The notes are moved out, since nothing reads them after this loop.
        for (std::string& note : notes[i])
            patches.addItem(
                [note = std::move(note)] { return makeTextLabel(note, currentPalette()[13], 12, false); }, 18);
        if (patchHasViewer((*m_detailPatches)[i])) {
            // The item shares ownership of all the patches, so the one it shows stays valid even
            // after the page has taken those of another commit.
            patches.addItem(
                [shared = m_detailPatches, i] {
                    auto viewer = std::make_unique<vantor::diff::DiffViewerWidget>();
                    viewer->setColors(makeDiffViewerColors(currentPalette()));
                    viewer->setDiff((*shared)[i]); // a copy: made again when it scrolls back into view
                    return viewer;
                },
                [metrics, shape = (*m_detailPatches)[i].shape](int width) {
                    return metrics->heightFor(shape, width);
                });
        }
        patches.addItem([] { return std::make_unique<glimra::ui::Widget>(); }, 24);
    }
}

// Builds one line of the file list: status badge, path, and what is known of its size. Without a
// click handler, as for a file with no patch, the name is a plain label instead of a link.
std::unique_ptr<glimra::ui::Widget> HistoryPage::buildFileRow(const FileChange& file, std::function<void()> onClick)
{
    const Palette& palette = currentPalette();
    const std::uint32_t colour = statusColour(palette, file.status);
    glimra::ui::FlexLayout* layout = nullptr;
    auto row = makeChipRow(6, &layout);

    // The badge's fill is the status colour made mostly transparent, so the letter in the full
    // colour stays readable on it.
    auto badge = std::make_unique<RoundPanel>(withAlpha(colour, 45), 0x00000000, 4.0f, 0.0f);
    badge->setPreferredSize({ 18, 18 });
    auto badgeLayout = std::make_unique<glimra::ui::FlexLayout>();
    badgeLayout->setDirection(glimra::ui::FlexDirection::Row);
    badgeLayout->setAlignItems(glimra::ui::AlignItems::Center);
    badgeLayout->setJustifyContent(glimra::ui::JustifyContent::Center);
    badgeLayout->addWidget(makeMonoLabel(sanitizeUtf8(file.status), colour, 11), FlexItem { .grow = 0, .shrink = 1 });
    badge->setLayout(std::move(badgeLayout));
    layout->addWidget(std::move(badge), FlexItem { .grow = 0, .shrink = 0, .basis = 18 });

    // Paths are bytes: shown with replacement marks where they are not UTF-8.
    glimra::ui::FlexLayout* pathLayout = nullptr;
    auto path = makeChipRow(0, &pathLayout);
    if (!file.directory.empty())
        pathLayout->addWidget(makeTextLabel(shortenDirectory(sanitizeUtf8(file.directory)), palette[13], 12, false),
            fixedInRow());
    const std::string name = sanitizeUtf8(file.fileName);
    if (onClick) {
        auto link = makeLinkButton(name, uiFont(400, 12), palette[15], palette[6], palette[11]);
        link->clicked.connect([onClick = std::move(onClick)](glimra::ui::ButtonClickEvent&) { onClick(); });
        pathLayout->addWidget(std::move(link), FlexItem { .grow = 0, .shrink = 1 });
    } else {
        pathLayout->addWidget(makeTextLabel(name, palette[11], 12, false), FlexItem { .grow = 0, .shrink = 1 });
    }
    layout->addWidget(std::move(path), FlexItem { .grow = 1, .shrink = 1 });
    // Asked before `binary`, so a large file shows its size whichever way that flag is set.
    if (file.largeSize) {
        // Its lines were not read, so there are none to count.
        layout->addWidget(makeMonoLabel(largeFileText(*file.largeSize), palette[13], 10.5f), fixedInRow());
        return row;
    }
    // A binary file has no line counts to show, so the row ends with a word instead of two zeros.
    if (file.binary) {
        layout->addWidget(makeMonoLabel(std::string(binaryFileText), palette[13], 10.5f), fixedInRow());
        return row;
    }
    layout->addWidget(makeMonoLabel("+" + std::to_string(file.added), palette[18], 10.5f), fixedInRow());
    layout->addWidget(makeMonoLabel("\xE2\x88\x92" + std::to_string(file.removed), palette[17], 10.5f), fixedInRow());
    return row;
}

} // namespace vantor::desktop
