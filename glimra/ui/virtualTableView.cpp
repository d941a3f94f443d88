/*
 * Shows a long table with widgets for just a band of rows around the viewport. The row count is
 * read from the data source by reloadData and reloadRowCount. Scrolling, resizing and overscan
 * changes lead to updateVisibleRows, which compares the new band with the recorded one, pools the
 * widgets of rows that left and binds rows that entered. The content owns the row widgets;
 * m_boundRows and m_rowPool hold plain pointers to them. Mouse and key input is turned into row
 * indexes that drive the selection, whose signals may run slots that destroy the view.
 */
#include "glimra/ui/virtualTableView.h"

#include "glimra/common/logging.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/uiClock.h"
#include "glimra/ui/virtualTableContent.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace glimra::ui {

namespace {
// Compared with <=, so two presses exactly 500,000,000 ns apart are already separate clicks.
constexpr std::int64_t doubleClickNanoseconds = 499'999'999;
constexpr int unstyledRowHeight = 24;
constexpr int unstyledHeaderHeight = 40;
} // namespace

VirtualTableView::VirtualTableView(IDataSource* source, std::vector<Column> columns)
    : Widget(Rect {})
    , m_dataSource(source)
    , m_columns(std::move(columns))
    , m_style(currentTheme()->tableStyle())
{
    // Must come before init, which places the scroll view below m_headerHeight. The row count is
    // not read here: it stays 0 until a reload.
    applyRowMetrics();
    init();
}

VirtualTableView::~VirtualTableView()
{
    m_dragTextProvider = nullptr;
    // The content lives on until ~Widget destroys the children, after this class's members are
    // gone, and the drag slot captures this.
    m_dragStartConnection.disconnect();
    // The scroll view (a child) takes the content and every row widget with it; no releaseRow.
    m_boundRows.clear();
    m_rowPool.clear();
}

void VirtualTableView::applyRowMetrics()
{
    m_rowHeight = m_style ? int(m_style->rowHeight) : unstyledRowHeight;
    m_headerHeight = m_style ? int(m_style->headerHeight) : unstyledHeaderHeight;
}

void VirtualTableView::init()
{
    // The rectangle holds edges, not a size. With no height yet and a header of 40 it runs from 40
    // to 40: empty, but never inverted.
    auto scrollView = std::make_unique<ScrollView>(
        Rect { 0, m_headerHeight, width(), m_headerHeight + std::max(0, height() - m_headerHeight) });
    scrollView->setTakesFocus(false); // the table keeps the focus: its keys move the rows
    auto content = std::make_unique<VirtualTableContent>(this, scrollView->geometry());
    // Kept before the move: the scroll view owns the content from here on.
    m_content = content.get();
    scrollView->setContent(std::move(content));
    m_scrollView = addChild(std::move(scrollView));
    m_scrollView->scrolled.connect([this](int, int) { onScrolled(); });
    m_content->setDragEnabled(true);
    m_dragStartConnection = m_content->dragStarted.connect([this](DragStartEvent& event) {
        onRowDragStart(event.position(), event);
    });
}

void VirtualTableView::placeScrollView()
{
    if (!m_scrollView)
        return;
    // A view shorter than its header leaves the rows a height of 0, for which visibleRange reports
    // no band.
    const int bottom = height() > m_headerHeight ? height() : m_headerHeight;
    m_scrollView->setGeometry({ 0, m_headerHeight, width(), bottom });
}

// [SECTION] Geometry

int VirtualTableView::totalColumnWidth() const
{
    // The sum is kept until the cache is emptied, so a change to m_columns or to a width has to
    // reset it or later calls return the old total.
    if (!m_cachedTotalColumnWidth) {
        int sum = 0;
        for (const auto& column : m_columns)
            sum += column.width;
        m_cachedTotalColumnWidth = sum;
    }
    return *m_cachedTotalColumnWidth;
}

int VirtualTableView::contentWidth() const
{
    // At least as wide as the viewport, so row backgrounds reach its right edge: columns of 300 in
    // a view of 500 give 500.
    return std::max(totalColumnWidth(), m_scrollView ? m_scrollView->width() : width());
}

Rect VirtualTableView::rowRect(std::size_t row) const
{
    const int top = int(row) * m_rowHeight;
    return { 0, top, contentWidth(), top + m_rowHeight };
}

std::optional<std::size_t> VirtualTableView::rowAtY(int y) const
{
    // A negative y is refused before the division, which rounds towards zero: -5 / 24 would give
    // row 0.
    if (m_rowHeight <= 0 || y < 0)
        return std::nullopt;
    const auto row = std::size_t(y / m_rowHeight);
    if (row >= m_knownRowCount)
        return std::nullopt;
    return row;
}

std::size_t VirtualTableView::cappedRowCount(std::size_t count) const
{
    if (m_rowHeight <= 0)
        return count;
    // Row positions and the content height are 32-bit.
    const auto limit = std::size_t(INT_MAX / m_rowHeight);
    // At a height of 24 the limit is 89,478,485 rows, whose last bottom edge, 2,147,483,640, still
    // fits an int.
    if (count <= limit)
        return count;
    logWarning() << "VirtualTableView: " << count << " rows exceed the 32-bit content height; showing " << limit;
    return limit;
}

void VirtualTableView::updateContentGeometry()
{
    if (!m_content || !m_scrollView)
        return;
    const int w = contentWidth();
    const int h = int(m_knownRowCount) * m_rowHeight;
    m_content->setGeometry({ 0, 0, w, h });
    m_scrollView->setContentSize(Size { w, h });
}

void VirtualTableView::setGeometry(const Rect& rect)
{
    // Compared before the base class stores the new rectangle. A plain move skips the row work,
    // since the band depends on the scroll offset and not on the view's position.
    const bool resized = rect.size() != size();
    Widget::setGeometry(rect);
    // Before updateContentGeometry, because contentWidth reads the scroll view's new width.
    placeScrollView();
    if (resized) {
        updateContentGeometry();
        updateVisibleRows();
    }
}

void VirtualTableView::ensureRowVisible(std::size_t row)
{
    if (!m_scrollView || row >= m_knownRowCount)
        return;
    const int top = int(row) * m_rowHeight;
    m_scrollView->ensureVisible({ 0, top, 1, top + m_rowHeight });
}

void VirtualTableView::scrollToRow(std::size_t row, bool center)
{
    if (!m_scrollView || row >= m_knownRowCount)
        return;
    if (!center) {
        ensureRowVisible(row);
        return;
    }
    const std::int64_t viewHeight = m_scrollView->height();
    // Row 100 of 1000 at height 24 in a view of 240 gives 2400 + 12 - 120 = 2292. Row 0 gives
    // -108, which the clamp raises to 0.
    const std::int64_t target = std::int64_t(row) * m_rowHeight + m_rowHeight / 2 - viewHeight / 2;
    const std::int64_t limit = std::int64_t(m_knownRowCount) * m_rowHeight - viewHeight;
    // The limit is negative when the rows are shorter than the view; raising it to 0 keeps the
    // clamp's bounds in order.
    m_scrollView->setScrollY(int(std::clamp<std::int64_t>(target, 0, std::max<std::int64_t>(0, limit))));
}

void VirtualTableView::setStyle(std::shared_ptr<TableStyle> style)
{
    m_style = std::move(style);
    applyRowMetrics();
    placeScrollView();
    updateContentGeometry();
    // Bound widgets still have rectangles of the old row height; releasing and binding them again
    // places them by the new one.
    reloadData();
    update();
}

void VirtualTableView::themeChanged()
{
    // A style given to setStyle lasts until the next theme change, which replaces it here.
    m_style = currentTheme()->tableStyle();
    applyRowMetrics();
    placeScrollView();
    updateContentGeometry();
    update();
}

// [SECTION] The band

std::optional<std::pair<std::size_t, std::size_t>> VirtualTableView::visibleRange() const
{
    if (m_rowHeight <= 0 || m_knownRowCount == 0 || !m_scrollView || m_scrollView->height() <= 0)
        return std::nullopt;
    const std::int64_t top = m_scrollView->scrollY();
    const std::int64_t bottom = top + m_scrollView->height();
    // The bottom edge is exclusive, hence the - 1. With an offset of 100, a view of 240, rows of
    // 24 and an overscan of 2, the last row is 2 + 339 / 24 = 16 and the first is 100 / 24 - 2 =
    // 2.
    const std::int64_t last = std::min<std::int64_t>(m_overscan + (bottom - 1) / m_rowHeight,
        std::int64_t(m_knownRowCount) - 1);
    const std::int64_t first = std::max<std::int64_t>(0, top / m_rowHeight - m_overscan);
    // Happens when the offset lies far enough past the end of the rows, for example while it still
    // belongs to a longer table.
    if (last < first)
        return std::nullopt;
    return std::pair { std::size_t(first), std::size_t(last) };
}

void VirtualTableView::updateVisibleRows()
{
    if (!m_dataSource)
        return;
    const auto band = visibleRange();
    // An unchanged band ends the pass here, so scrolling within a row costs no binding.
    // m_visibleRangeEmpty tells "no band" apart from a band of row 0 alone, as both store 0 and 0.
    if (band ? (!m_visibleRangeEmpty && band->first == m_firstVisibleRow && band->second == m_lastVisibleRow)
             : m_visibleRangeEmpty)
        return;
    // Collected first: releaseRow is the program's code.
    std::vector<std::pair<std::size_t, Widget*>> leaving;
    for (const auto& [row, widget] : m_boundRows) {
        if (!band || row < band->first || row > band->second)
            leaving.emplace_back(row, widget);
    }
    for (const auto& [row, widget] : leaving) {
        // Erased before releaseRow runs, so rowWidget already answers null for the row. Rows leave
        // before others enter, which lets the entering ones reuse the widgets just pooled.
        m_boundRows.erase(row);
        recycleRow(widget, row);
    }
    if (band) {
        for (std::size_t row = band->first; row <= band->second; ++row) {
            // Rows that stay in the band keep their widget and are not bound again.
            if (m_boundRows.contains(row))
                continue;
            Widget* widget = acquireWidget();
            if (!widget)
                break; // the source made none: the rest of the band waits for the next pass
            bindWidget(widget, row);
        }
    }
    // Recorded before the signal, so a slot that causes another pass over the same band ends at
    // the comparison above.
    m_visibleRangeEmpty = !band;
    m_firstVisibleRow = band ? band->first : 0;
    m_lastVisibleRow = band ? band->second : 0;
    visibleRowsChanged.emit();
}

Widget* VirtualTableView::acquireWidget()
{
    if (!m_rowPool.empty()) {
        // A pooled widget may still hold what its previous row put there, so bindRow has to set
        // everything a row shows.
        Widget* widget = m_rowPool.back();
        m_rowPool.pop_back();
        return widget;
    }
    auto made = m_dataSource->createRowWidget();
    if (!made || !m_content)
        return nullptr;
    made->setVisible(false);
    return m_content->addChild(std::move(made));
}

void VirtualTableView::bindWidget(Widget* widget, std::size_t row)
{
    const int top = int(row) * m_rowHeight;
    // The rectangle is set before bindRow, so the source can rely on the widget's size, and the
    // widget is shown after it, so a reused one doesn't appear with its old row. The row enters
    // m_boundRows last: during bindRow, rowWidget doesn't find it yet.
    widget->setGeometry({ 0, top, std::max(totalColumnWidth(), m_content ? m_content->width() : 0), top + m_rowHeight });
    m_dataSource->bindRow(*widget, row);
    widget->setVisible(true);
    m_boundRows[row] = widget;
}

void VirtualTableView::recycleRow(Widget* widget, std::size_t row)
{
    // The caller must have taken the row out of m_boundRows first, or the widget would be bound
    // and pooled at once.
    m_dataSource->releaseRow(*widget, row);
    // Hiding also makes Widget::setVisible let go of a press, hover or focus held in the row, so
    // keys don't go to a widget out of view.
    widget->setVisible(false);
    m_rowPool.push_back(widget);
}

void VirtualTableView::placeBoundRows()
{
    // Gives bound widgets the same rectangle as bindWidget but without bindRow, so their contents
    // stay. Pooled widgets get theirs when they are next bound.
    const int w = std::max(totalColumnWidth(), m_content ? m_content->width() : 0);
    for (const auto& [row, widget] : m_boundRows) {
        const int top = int(row) * m_rowHeight;
        widget->setGeometry({ 0, top, w, top + m_rowHeight });
    }
}

void VirtualTableView::onScrolled()
{
    updateVisibleRows();
    update(); // the header follows the horizontal offset
}

void VirtualTableView::setOverscan(int rows)
{
    // A negative overscan would make the band smaller than the viewport and leave rows in view
    // without widgets.
    rows = std::max(0, rows);
    if (rows == m_overscan)
        return;
    m_overscan = rows;
    updateVisibleRows();
}

// [SECTION] Data

void VirtualTableView::pruneRowsPast(std::size_t count)
{
    // No selectionChanged: the rows themselves went away.
    m_selection.erase(m_selection.lower_bound(count), m_selection.end());
    // These are plain indexes: with a count of 10 a cursor on row 10 is dropped and one on row 9
    // stays, whatever the source now shows there.
    if (m_cursorRow && *m_cursorRow >= count)
        m_cursorRow.reset();
    if (m_anchorRow && *m_anchorRow >= count)
        m_anchorRow.reset();
    if (m_hoverRow && *m_hoverRow >= count)
        m_hoverRow.reset();
    // With no pressed row, the release that follows selects nothing.
    if (m_pressedRow && *m_pressedRow >= count)
        m_pressedRow.reset();
}

void VirtualTableView::reloadData()
{
    if (!m_dataSource || !m_content || !m_scrollView)
        return;
    m_knownRowCount = cappedRowCount(m_dataSource->rowCount());
    updateContentGeometry();
    // The map is emptied before releaseRow is called, so the source's code never sees a
    // half-released set of bound rows.
    auto bound = std::exchange(m_boundRows, {});
    for (const auto& [row, widget] : bound)
        recycleRow(widget, row);
    // Forgets the recorded band; otherwise an unchanged band would end updateVisibleRows early
    // with no row bound.
    m_visibleRangeEmpty = true;
    m_firstVisibleRow = m_lastVisibleRow = 0;
    pruneRowsPast(m_knownRowCount);
    updateVisibleRows();
    m_content->update();
}

void VirtualTableView::reloadRowCount()
{
    if (!m_dataSource || !m_content || !m_scrollView)
        return;
    const std::size_t count = cappedRowCount(m_dataSource->rowCount());
    // Going from 100 rows to 95 with rows 90 to 99 bound releases 95 to 99, while 90 to 94 keep
    // their widgets and contents.
    if (count != m_knownRowCount) {
        m_knownRowCount = count;
        updateContentGeometry();
        std::vector<std::pair<std::size_t, Widget*>> gone;
        for (const auto& [row, widget] : m_boundRows) {
            if (row >= count)
                gone.emplace_back(row, widget);
        }
        for (const auto& [row, widget] : gone) {
            m_boundRows.erase(row);
            recycleRow(widget, row);
        }
        pruneRowsPast(count);
    }
    updateVisibleRows();
}

void VirtualTableView::rebindRows(std::size_t first, std::size_t last)
{
    if (!m_dataSource)
        return;
    // Unbound rows are skipped, as they are bound when they enter the band. The map is being
    // walked while bindRow runs, so bindRow must not cause rows to be bound or released.
    for (const auto& [row, widget] : m_boundRows) {
        if (row >= first && row < last)
            m_dataSource->bindRow(*widget, row);
    }
}

void VirtualTableView::rebindRow(std::size_t row)
{
    if (Widget* widget = rowWidget(row); widget && m_dataSource)
        m_dataSource->bindRow(*widget, row);
}

Widget* VirtualTableView::rowWidget(std::size_t row) const
{
    auto it = m_boundRows.find(row);
    return it == m_boundRows.end() ? nullptr : it->second;
}

void VirtualTableView::forEachBoundRow(const std::function<void(std::size_t row, Widget* widget)>& fn) const
{
    // The order is that of the hash map, not of the rows, and fn must not change which rows are
    // bound.
    for (const auto& [row, widget] : m_boundRows)
        fn(row, widget);
}

// [SECTION] Selection

void VirtualTableView::setSelectionMode(SelectionMode mode)
{
    if (mode == m_selectionMode)
        return;
    // Stored before the signal, so a slot reads the new mode. The cursor and anchor rows are kept.
    m_selectionMode = mode;
    if (m_selection.empty())
        return;
    m_selection.clear();
    selectionChanged.emit();
    repaintRows();
}

std::optional<std::size_t> VirtualTableView::currentRow() const
{
    if (m_selection.empty())
        return std::nullopt;
    // The set is sorted, so with 7 and 3 selected this is 3, whichever was clicked last.
    return *m_selection.begin();
}

void VirtualTableView::setSelectedRow(std::optional<std::size_t> row)
{
    // An ignored call leaves the selection as it was; in mode None even clearing through here does
    // nothing.
    if (m_selectionMode == SelectionMode::None || (row && *row >= m_knownRowCount))
        return;
    std::set<std::size_t> selection;
    if (row)
        selection.insert(*row);
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    // Slots see the new selection already stored, and either signal may destroy the view, so the
    // guard is asked before members are used again.
    GuardScope guard(*this);
    if (row)
        currentRowChanged.emit(*row);
    if (guard.widgetDestroyed())
        return;
    selectionChanged.emit();
    if (!guard.widgetDestroyed())
        repaintRows();
}

void VirtualTableView::setSelectedRows(std::set<std::size_t> rows)
{
    if (rows == m_selection)
        return;
    m_selection = std::move(rows);
    GuardScope guard(*this);
    selectionChanged.emit();
    if (!guard.widgetDestroyed())
        repaintRows();
}

void VirtualTableView::clearSelection()
{
    if (m_selection.empty())
        return;
    m_selection.clear();
    GuardScope guard(*this);
    selectionChanged.emit();
    if (!guard.widgetDestroyed())
        repaintRows();
}

void VirtualTableView::repaintRow(std::optional<std::size_t> row)
{
    if (!row || !m_content)
        return;
    const int top = int(*row) * m_rowHeight;
    // The extra pixel takes in the line that paintRows draws at the row's bottom edge: row 2 at
    // height 24 repaints 48 to 73.
    m_content->update(Rect { 0, top, std::max(totalColumnWidth(), m_content->width()), top + m_rowHeight + 1 });
}

void VirtualTableView::repaintRows()
{
    if (m_content)
        m_content->update();
}

// [SECTION] Painting

void VirtualTableView::paintRows(gfx::Canvas* canvas, int scrollY)
{
    if (!m_style || !m_content)
        return;
    const int h = m_rowHeight;
    const int w = contentWidth();
    // Integer positions relative to the viewport, exact at any depth.
    const auto topOf = [&](std::size_t row) { return int(std::int64_t(row) * h - scrollY); };
    for (const auto& [row, widget] : m_boundRows) {
        const int top = topOf(row);
        m_style->paintRowBackground(canvas, { 0, top, w, top + h }, row % 2 == 0, m_hoverRow == row,
            isRowSelected(row));
        float sum = 0;
        // Written as i + 1 < size so that the last column gets no divider and an empty list
        // doesn't wrap below zero.
        for (std::size_t i = 0; i + 1 < m_columns.size(); ++i) {
            sum += float(m_columns[i].width);
            if (m_columns[i].rowDivider)
                m_style->paintRowDivider(canvas, sum, float(top), float(h));
        }
    }
    // A second pass, because the map has no row order: a neighbour's background painted later
    // could cover a line on the shared edge.
    for (const auto& [row, widget] : m_boundRows)
        m_style->paintHeaderBottomBorder(canvas, float(topOf(row) + h), float(w));
}

// [SECTION] Row input

void VirtualTableView::onRowMousePress(const Point& point, MouseButton button, KeyModifier modifiers)
{
    if (button != MouseButton::Left)
        return;
    // Before the row check, so a press below the last row gives the table the focus too.
    setFocus(true);
    const auto row = rowAtY(point.y);
    if (!row)
        return;
    GuardScope guard(*this);
    int left = 0;
    for (std::size_t column = 0; column < m_columns.size(); ++column) {
        const int right = left + m_columns[column].width;
        // With columns of 100 and 50, x = 120 is column 1 at 20. A press to the right of the last
        // column emits no cellPressed but still counts as a press on the row.
        if (right > point.x) {
            cellPressed.emit(*row, column, point.x - left);
            if (guard.widgetDestroyed())
                return;
            break;
        }
        left = right;
    }
    const std::int64_t now
        = std::chrono::duration_cast<std::chrono::nanoseconds>(uiClockNow().time_since_epoch()).count();
    if (m_lastClickValid && m_lastClickRow == *row && now - m_lastClickTime <= doubleClickNanoseconds) {
        // Forgetting the click makes a third quick press start a new pair instead of reporting a
        // second double click.
        m_lastClickValid = false;
        rowDoubleClicked.emit(*row);
        if (guard.widgetDestroyed())
            return;
    } else {
        m_lastClickRow = *row;
        m_lastClickValid = true;
        m_lastClickTime = now;
    }
    m_cursorRow = row;
    // The selection waits for the release, so an abandoned press leaves it alone. The modifiers
    // are kept because the release is passed none.
    m_pressedRow = row;
    m_pressModifiers = modifiers;
}

void VirtualTableView::onRowMouseRelease(const Point& point, MouseButton button)
{
    if (button != MouseButton::Left || !m_pressedRow)
        return;
    // Taken out at once, so one press leads to at most one selection, whichever way the code below
    // returns.
    const std::size_t pressed = *std::exchange(m_pressedRow, std::nullopt);
    const auto row = rowAtY(point.y);
    if (row != pressed)
        return; // released on another row: no selection
    const bool shift = hasFlag(m_pressModifiers, KeyModifier::Shift);
    const bool meta = hasFlag(m_pressModifiers, KeyModifier::Meta);
    switch (m_selectionMode) {
    case SelectionMode::None: return;
    case SelectionMode::Single: setSelectedRow(pressed); return;
    case SelectionMode::Multi:
        // Shift leaves the anchor in place, so later Shift clicks span from the same row: with
        // anchor 5, row 8 selects 5 to 8 and then row 3 selects 3 to 5. Without an anchor, Shift
        // falls through to the cases below.
        if (shift && m_anchorRow) {
            std::set<std::size_t> range;
            for (std::size_t r = std::min(*m_anchorRow, pressed); r <= std::max(*m_anchorRow, pressed); ++r)
                range.insert(r);
            setSelectedRows(std::move(range));
        } else if (meta) {
            auto toggled = m_selection;
            // erase returns 0 for a row that was not selected, and the row is then added.
            if (!toggled.erase(pressed))
                toggled.insert(pressed);
            m_anchorRow = pressed;
            setSelectedRows(std::move(toggled));
        } else {
            // Set before the selection changes, since a slot may destroy the view.
            m_anchorRow = pressed;
            setSelectedRow(pressed);
        }
        return;
    }
}

void VirtualTableView::onRowMouseMove(const Point& point)
{
    setDividerHovered(false);
    const auto row = rowAtY(point.y);
    if (row == m_hoverRow)
        return;
    // The new row is stored before the repaints, since painting reads m_hoverRow; repaintRow
    // ignores an empty one.
    const auto old = std::exchange(m_hoverRow, row);
    repaintRow(old);
    repaintRow(row);
}

void VirtualTableView::clearHoverRow()
{
    if (const auto old = std::exchange(m_hoverRow, std::nullopt))
        repaintRow(old);
}

void VirtualTableView::onRowContextPress(const Point& point, const Point& windowPoint)
{
    // The row is just reported: a right press moves neither the selection nor the cursor.
    if (const auto row = rowAtY(point.y))
        rowContextMenuRequested.emit(*row, windowPoint);
}

// [SECTION] Keys

std::optional<std::size_t> VirtualTableView::keyTarget(Key key, KeyModifier modifiers, bool& handled) const
{
    const std::size_t n = m_knownRowCount;
    // With neither a cursor nor a selection the keys count from row 0, so Down goes to row 1. The
    // caller has ruled out an empty table, for which n - 1 would wrap.
    const std::size_t c = m_cursorRow.value_or(currentRow().value_or(0));
    handled = true;
    switch (key) {
    // Row 0 wraps to the last row. The min covers a selected row past the end, which
    // setSelectedRows allows: 50 in a table of 10 gives 9.
    case Key::Up: return c == 0 ? n - 1 : std::min(c, n) - 1;
    case Key::Down: return c + 1 >= n ? 0 : c + 1;
    case Key::Home: return 0;
    case Key::End: return n - 1;
    case Key::PageUp:
    case Key::PageDown: {
        // Left unhandled, the key is not accepted and Widget::dispatchKey offers it to the
        // ancestors.
        if (hasFlag(modifiers, KeyModifier::Control) || !m_scrollView || m_rowHeight <= 0) {
            handled = false;
            return std::nullopt;
        }
        // At least one row, so the key still moves in a view lower than a row. A view of 240 with
        // rows of 24 pages by 10: from row 95 of 100, PageDown stops at 99.
        const std::size_t page = std::size_t(std::max(1, m_scrollView->height() / m_rowHeight));
        if (key == Key::PageUp)
            return c < page ? 0 : c - page;
        return c + page >= n ? n - 1 : c + page;
    }
    default: handled = false; return std::nullopt;
    }
}

void VirtualTableView::keyPressEvent(KeyPressEvent& event)
{
    if (m_knownRowCount == 0 || m_selectionMode == SelectionMode::None)
        return;
    if (event.key() == Key::Enter) {
        event.accept();
        // Enter reports the smallest selected row again without changing anything; the key counts
        // as handled even with no selection.
        if (const auto row = currentRow())
            currentRowChanged.emit(*row);
        return;
    }
    bool handled = false;
    const auto target = keyTarget(event.key(), event.modifiers(), handled);
    if (!handled || !target)
        return;
    event.accept();
    const std::size_t e = *target;
    m_cursorRow = e;
    GuardScope guard(*this);
    if (m_selectionMode == SelectionMode::Multi && hasFlag(event.modifiers(), KeyModifier::Shift)) {
        // Without an anchor the range starts at the target, so the first Shift move selects that
        // row alone. With anchor 4 and the cursor on 6, Shift+Down selects 4 to 7.
        if (!m_anchorRow)
            m_anchorRow = e;
        std::set<std::size_t> range;
        for (std::size_t r = std::min(e, *m_anchorRow); r <= std::max(e, *m_anchorRow); ++r)
            range.insert(r);
        setSelectedRows(std::move(range));
    } else {
        m_anchorRow = e;
        setSelectedRow(e);
    }
    // Slots have run by now: the view may be gone, and if they shortened the table,
    // ensureRowVisible ignores a row past its end.
    if (!guard.widgetDestroyed())
        ensureRowVisible(e);
}

} // namespace glimra::ui
