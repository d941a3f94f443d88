// The history page's table: building it over the pager, painting its cells,
// the selection and key handlers, copying a row and dragging rows out.

#include "desktop/historyPage/historyPage.h"

#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitLoadingOverlay.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/historyPage/historyTabContainer.h"
#include "desktop/historyPage/rowDragOverlay.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/event.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/shortcut.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"


namespace vantor::desktop {

namespace {

// Both the table and the pager take their starting widths from here. The order counts: the graph
// column is addressed as 0, messageColumn as 1, and historyColumnMinimums lists its widths in the
// same order.
std::vector<glimra::ui::VirtualTableView::Column> historyColumns()
{
    const auto column = [](std::string title, int width) {
        return glimra::ui::VirtualTableView::Column { .title = std::move(title), .width = width, .resizable = true,
            .sortable = false, .headerDivider = true, .rowDivider = false };
    };
    return { column("Graph", 84), column("Message", 240), column("Author", 150), column("Date", 160) };
}

// The narrowest each column becomes when the table is short of width: the
// message gives way first, down to a short subject; the author keeps its
// avatar and a name, the date the longest text of its formats ("10 years,
// 11 months ago").
const std::vector<int> historyColumnMinimums { 84, 140, 110, 154 };
constexpr std::size_t messageColumn = 1;

/** A row's height: the subject above, the id and the badges below. */
constexpr int commitRowHeight = 52;

// Works on a copy of the theme's table style, so the row height and the selection colour change
// for this table alone. Returns null when there is no theme or it has no table style, and the
// caller then leaves the table's style as it is.
std::shared_ptr<glimra::ui::TableStyle> historyTableStyle(const Palette& palette)
{
    std::shared_ptr<glimra::ui::TableStyle> themed;
    if (const auto theme = glimra::ui::currentTheme())
        themed = theme->tableStyle();
    if (!themed)
        return nullptr;
    auto style = std::make_shared<glimra::ui::TableStyle>(*themed);
    // An alpha of 0x26 is 38 of 255, a tint of about 15 percent.
    style->rowSelectedBackground = withAlpha(palette[15], 0x26);
    style->rowHeight = float(commitRowHeight);
    return style;
}

} // namespace

// Builds the tab from the inside out: a pager for the snapshot's repository, the table reading
// from it, the overlays that follow the table, and last the failure band. The returned container
// owns the widgets; m_historyTable, m_historyFailureLabel and the overlay captured in
// m_rowDragFeedback merely point into it.
std::unique_ptr<glimra::ui::Widget> HistoryPage::buildHistoryTab()
{
    const Palette& palette = currentPalette();
    auto container = std::make_unique<HistoryTabContainer>(palette[26]);
    std::vector<glimra::ui::VirtualTableView::Column> columns = historyColumns();

    // The pager that setRepository started is kept; one that streams another
    // repository (a refresh rebuilt the view of the previous one meanwhile) is not.
    if (!pagerStreamsSnapshot())
        startHistory(m_snapshot.repoPath);

    auto table = std::make_unique<CommitHistoryTableView>(m_commitPager.get(), std::move(columns));
    table->setGraphColumn(0);
    table->setMinimumWidths(historyColumnMinimums);
    table->setStretchColumn(messageColumn);
    table->setWidestGraphContentWidth(m_widestGraphShown); // a view built again keeps the graph's width
    if (auto style = historyTableStyle(palette))
        table->setStyle(std::move(style));
    table->setSelectionMode(glimra::ui::VirtualTableView::SelectionMode::Multi);
    m_historyTable = table.get();
    // The link runs both ways: the table was built with the pager as its source, and the pager has
    // to know the table that shows its rows.
    m_commitPager->setView(m_historyTable);

    m_tableConnections.push_back(m_historyTable->selectionChanged.connect([this] { onTableSelectionChanged(); }));
    m_tableConnections.push_back(
        m_historyTable->keyPressed.connect([this](glimra::ui::KeyPressEvent& event) { onTableKeyPress(event); }));
    // The table counts rows as unsigned long long and the page as std::size_t, hence the copy into
    // a set of the other type.
    m_historyTable->setDragTextProvider([this](const std::set<unsigned long long>& rows) {
        return dragTextForRows(std::set<std::size_t>(rows.begin(), rows.end()));
    });
    m_tableConnections.push_back(
        m_historyTable->rowDragStarted.connect([this](unsigned long long row) { onRowDragStarted(std::size_t(row)); }));
    m_historyTable->setDropEnabled(true);
    m_tableConnections.push_back(
        m_historyTable->dragEntered.connect([this](glimra::ui::DragEnterEvent& event) { onRowDragEnter(event); }));
    m_tableConnections.push_back(
        m_historyTable->dragLeft.connect([this](glimra::ui::DragLeaveEvent&) { endRowDrag(); }));
    m_tableConnections.push_back(
        m_historyTable->dropped.connect([this](glimra::ui::DropEvent& event) { onRowDrop(event); }));
    m_tableConnections.push_back(m_historyTable->rowContextMenuRequested.connect(
        [this](unsigned long long row, glimra::ui::Point point) { onHistoryTableContextMenu(std::size_t(row), point); }));
    m_tableConnections.push_back(m_historyTable->visibleRowsChanged.connect([this] { updateGraphWidth(); }));

    container->addChild(std::move(table));
    auto* loading = container->addChild(std::make_unique<CommitLoadingOverlay>(m_commitPager.get(), m_historyTable));
    container->setOverlayTargets(m_historyTable, loading);
    auto* dragOverlay = container->addChild(std::make_unique<RowDragOverlay>(m_historyTable));
    // One callback serves both ends of a drag: onRowDragStarted passes the dragged rows,
    // endRowDrag an empty set to clear them.
    m_rowDragFeedback = [dragOverlay](std::set<std::size_t> rows) {
        if (rows.empty())
            dragOverlay->clearRows();
        else
            dragOverlay->setRows(std::move(rows));
    };
    container->setDragOverlay(dragOverlay);
    // Painted over the rows it may cover: a band of the page's own colour.
    auto failureBand = std::make_unique<Panel>(palette[26], palette[9], Panel::Top);
    auto failureRow = std::make_unique<glimra::ui::FlexLayout>();
    failureRow->setDirection(glimra::ui::FlexDirection::Row);
    failureRow->setAlignItems(glimra::ui::AlignItems::Center);
    failureRow->setPadding(0, 16, 0, 16);
    // The label starts with empty text, which is the state "no failure". setHistoryFailure touches
    // the band's visibility only when the text changes, so the band has to be hidden by hand below
    // to match.
    m_historyFailureLabel = failureRow->addWidget(makeLoadFailureLabel({}, 13), glimra::ui::FlexItem { .grow = 1, .shrink = 1 });
    failureBand->setLayout(std::move(failureRow));
    auto* band = container->addChild(std::move(failureBand));
    band->setVisible(false); // after adding it: a child added is shown
    // The container must know the band before the failure is shown, because setHistoryFailure
    // relies on the container's relayout to place it.
    container->setFailureBand(band);
    showHistoryFailure(); // the stream may have failed before the repository's view was built
    return container;
}

// An error code of zero counts as false and becomes an empty text, which hides the band. Having no
// pager is treated the same way.
void HistoryPage::showHistoryFailure()
{
    const std::error_code failure = m_commitPager ? m_commitPager->streamFailure() : std::error_code();
    setHistoryFailure(failure ? failure.message() : std::string());
}

// The label's text is the only record of the failure, and historyFailure reads it back. Before the
// tab is built there is no label and the call does nothing; buildHistoryTab asks the pager again
// at its end.
void HistoryPage::setHistoryFailure(const std::string& failure)
{
    if (!m_historyFailureLabel)
        return;
    glimra::ui::Widget* band = m_historyFailureLabel->parent();
    if (failure != m_historyFailureLabel->text()) {
        m_historyFailureLabel->setText(failure);
        m_historyFailureLabel->setTooltip(failure);
        band->setVisible(!failure.empty()); // repaints the tab where the band shows or was
    }
    if (failure.empty())
        return; // a hidden band has no place to keep
    // Runs even when the text is unchanged, because the band's place depends on whether the table
    // has rows: the same failure moves from below the header to the foot once rows have arrived.
    if (auto* container = band->parent())
        container->relayout(); // below the header of an empty table, else over its foot
}

std::string HistoryPage::historyFailure() const
{
    return m_historyFailureLabel ? m_historyFailureLabel->text() : std::string();
}

// Compares the paths as plain strings, so two spellings of one directory count as different
// repositories and buildHistoryTab starts the history afresh.
bool HistoryPage::pagerStreamsSnapshot() const
{
    return m_commitPager && m_commitPager->repoPath().string() == m_snapshot.repoPath;
}

// Replaces the pager and starts reading the given repository. The handlers are set before
// resetAndRestream, so they are in place when the first results arrive. They and the cell painter
// capture this page, so the pager must not outlive it.
void HistoryPage::startHistory(const std::string& repoPath)
{
    std::vector<int> widths;
    for (const auto& column : historyColumns())
        widths.push_back(column.width);
    // Assigning the new pager straight over the old one would construct the new one while the old
    // one still existed.
    m_commitPager.reset(); // stops the git runs of the history it read
    // This width belongs to the previous history. buildHistoryTab hands it to the next table,
    // which would otherwise start with a graph column sized for another repository.
    m_widestGraphShown = 0;
    m_commitPager = std::make_unique<CommitPager>(m_loader.get(), m_nextWorkerExecutor, m_uiExecutor, std::move(widths),
        [this](glimra::gfx::Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column, const CommitRow& commit,
            std::size_t row) { paintCommitCell(canvas, cell, column, commit, row); });
    m_commitPager->setRowWidget<CommitRowWidget>();
    m_commitPager->setTaskKeepAlive(m_loader);
    m_commitPager->setResetHandler([this] { onPagerReset(); });
    m_commitPager->setStreamCompleteHandler([this] { onPagerIndexSettled(); });
    m_commitPager->setRowsChangedHandler([this] { onPagerRowsChanged(); });
    m_commitPager->setFirstCommitsHandler([this](std::span<const ParsedCommit> commits, std::size_t firstRow) {
        return warmFirstRowsGlyphs(commits, firstRow);
    });
    // The badges are warmed only if firstScreenCommits finds commits of this batch to show;
    // otherwise the batch is passed over.
    m_commitPager->setFirstCommitLabelsHandler([this](std::span<const ParsedCommit> commits, std::size_t firstRow) {
        if (const auto shown = firstScreenCommits(commits, firstRow))
            warmFirstRowsBadges(*shown);
    });
    // The selection follows a moved commit only while the table's current row is still the one the
    // jump showed. If the user has gone to another row meanwhile, that choice stands.
    m_commitPager->setJumpMovedHandler([this](std::size_t shown, std::size_t indexed) {
        if (m_historyTable && m_historyTable->currentRow() == shown)
            selectAndCentre(indexed);
    });
    // Without a value of its own the page leaves the pager's wait as it is.
    if (m_firstRowsLabelWait)
        m_commitPager->setFirstRowsLabelWait(*m_firstRowsLabelWait);
    // "--all" asks git for the commits reachable from every ref, not just from the checked-out
    // branch.
    m_commitPager->resetAndRestream(std::filesystem::path(repoPath), "--all");
    m_commitPager->kickoffTotalCount();
    if (m_commitCellsWarming)
        m_commitPager->holdFirstRowsForView(m_firstRowsWarmupWait);
}

// Estimates how many rows the first screen needs. The two extra rows cover those cut off at the
// top and bottom edges: a height of 800 with rows of 52 gives 15 + 2 = 17. With neither a table
// height nor a window height the answer is 32.
std::size_t HistoryPage::firstScreenRows() const
{
    // Before the table is laid out, the window's height bounds what it shows.
    int height = m_historyTable ? m_historyTable->height() : 0;
    if (height <= 0 && window())
        height = window()->height();
    // The lower bound of 1 keeps the division below from dividing by zero.
    const int rowHeight = m_historyTable ? std::max(m_historyTable->rowHeight(), 1) : commitRowHeight;
    return height > 0 ? std::size_t(height / rowHeight) + 2 : 32;
}

// Gathers what the commit itself does not know, namely the head, the current row and the graph's
// pan, afresh for each cell, so a repaint is enough to show a change in them.
void HistoryPage::paintCommitCell(glimra::gfx::Canvas& canvas, const glimra::ui::Rect& cell, std::size_t column,
    const CommitRow& commit, std::size_t row)
{
    CommitCellContext context { .headHash = m_snapshot.headHash };
    if (m_historyTable) {
        context.isCurrentRow = m_historyTable->currentRow() == row;
        context.graphPanOffset = m_historyTable->graphPanOffset();
    }
    // The qualified name is needed: inside the class the plain name finds this method, which hides
    // the free function.
    vantor::desktop::paintCommitCell(canvas, cell, column, commit, context);
}

// Details load only when detailRow names a row, but the signal goes out in every case, so
// listeners also hear of a selection that leaves no row to detail.
void HistoryPage::onTableSelectionChanged()
{
    if (m_historyTable) {
        if (const auto row = detailRow())
            loadDetailForRow(*row);
        revealSelectedNode();
    }
    selectionChanged.emit();
}

// Handles copying, which has a fixed key, and branch creation, whose shortcut is looked up at each
// press so that a changed binding applies at once. An event that leads to neither is not accepted.
void HistoryPage::onTableKeyPress(glimra::ui::KeyPressEvent& event)
{
    using glimra::ui::KeyModifier;
    // Either modifier will do, which covers both Ctrl+C and Cmd+C.
    const bool command = glimra::ui::hasFlag(event.modifiers(), KeyModifier::Control)
        || glimra::ui::hasFlag(event.modifiers(), KeyModifier::Meta);
    if (event.key() == glimra::ui::Key::Character && event.text() == "c" && command) {
        copyCurrentRow();
        event.accept();
        return;
    }
    if (!m_shortcutFor || !m_commitPager || !m_historyTable)
        return;
    const glimra::ui::Shortcut shortcut = m_shortcutFor("ref.createBranch");
    if (!shortcut.isSet() || !shortcut.matches(event.key(), event.modifiers(), event.text()))
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    // A row may have no commit id to give. The event is then left unaccepted and no branch is
    // requested.
    if (auto id = m_commitPager->commitIdAt(*row)) {
        createBranchRequested.emit(*id);
        event.accept();
    }
}

// Copies the current row alone, even if several are selected, as subject, author and id parted by
// tabs, so it pastes into a spreadsheet as three cells. If the row, its commit or the clipboard is
// missing, the clipboard keeps its content.
void HistoryPage::copyCurrentRow()
{
    if (!m_historyTable || !m_commitPager)
        return;
    const auto row = m_historyTable->currentRow();
    if (!row)
        return;
    const auto commit = m_commitPager->commitAt(*row);
    if (!commit)
        return;
    auto* app = glimra::ui::Application::instance();
    if (!app || !app->clipboard())
        return;
    app->clipboard()->setText(
        commit->subject + '\t' + commit->author + '\t' + std::string(commit->id.data(), commit->id.size()));
}

// Lists the ids from the bottom row up: rows 2, 5 and 9 give "commit:" followed by the ids of 9, 5
// and 2, parted by commas. Rows without an id are left out, so the result can be the bare prefix;
// without a pager it is empty.
std::string HistoryPage::dragTextForRows(const std::set<std::size_t>& rows) const
{
    if (!m_commitPager)
        return {};
    std::string text = "commit:";
    bool first = true;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const auto id = m_commitPager->commitIdAt(*row);
        if (!id)
            continue;
        // The flag turns false only after an id was written, so a skipped row leaves no stray
        // comma.
        if (!first)
            text += ',';
        text += *id;
        first = false;
    }
    return text;
}

// Drags the whole selection; the row given stands in only when nothing is selected. m_rowDragRows
// therefore holds at least one row from here on, and onRowDragEnter and onRowDrop read it as the
// sign that the drag is the table's own.
void HistoryPage::onRowDragStarted(std::size_t row)
{
    m_rowDragRows = m_historyTable ? m_historyTable->selection() : std::set<std::size_t> {};
    if (m_rowDragRows.empty())
        m_rowDragRows.insert(row);
    if (m_rowDragFeedback)
        m_rowDragFeedback(m_rowDragRows);
}

// Only the table's own row drags are taken: a branch dragged from the sidebar is refused.
void HistoryPage::onRowDragEnter(glimra::ui::DragEnterEvent& event)
{
    if (m_rowDragRows.empty())
        return;
    event.setDropAccepted(true);
    event.setAcceptedAction(glimra::ui::DropAction::Move);
    event.accept();
}

// Rows dropped back onto the table change nothing in the repository; the drop is only logged.
void HistoryPage::onRowDrop(glimra::ui::DropEvent& event)
{
    if (m_rowDragRows.empty() || !m_historyTable)
        return;
    // Turns the drop position into a distance from the top of the first row. With a header of 30,
    // rows of 52 and a scroll of 520, a drop at 100 gives 100 + 520 - 30 = 590, which is row 11.
    const int scrollY = m_historyTable->scrollView() ? m_historyTable->scrollView()->scrollY() : 0;
    const int y = event.position().y + scrollY - m_historyTable->headerHeight();
    // A drop on the header of an unscrolled table gives a negative distance. It is caught before
    // the conversion to an unsigned type, where it would become a huge row number.
    const std::size_t target = y < 0 ? 0 : std::size_t(y / std::max(m_historyTable->rowHeight(), 1));
    glimra::logInfo() << "Row drag: sources=" << m_rowDragRows.size() << " target=" << target;
    event.setDropAccepted(true);
    event.setAcceptedAction(glimra::ui::DropAction::Move);
    event.accept();
    // Comes last because it empties the rows whose number is logged above.
    endRowDrag();
}

// Ends a drag both on a drop and when the pointer leaves the table. The rows and the overlay are
// cleared together, so no row stays highlighted without a drag.
void HistoryPage::endRowDrag()
{
    m_rowDragRows.clear();
    if (m_rowDragFeedback)
        m_rowDragFeedback({});
}

} // namespace vantor::desktop
