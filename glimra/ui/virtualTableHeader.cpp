// VirtualTableView: the header strip, column resizing and sorting, row drags.

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/image.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/virtualTableContent.h"
#include "glimra/ui/virtualTableView.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace glimra::ui {

namespace {
// Counts on both sides of the edge, so the first pixels of the next column grab it too: an edge at
// 100 answers from 96 to 104.
constexpr int dividerReach = 4; // a press this close to a column's right edge grabs it
} // namespace

// The header does not move with the rows by itself: painting shifts it left by this offset, and
// hit tests add it to a pointer x before comparing with column edges.
int VirtualTableView::scrollX() const { return m_scrollView ? m_scrollView->scrollX() : 0; }

// [SECTION] Columns

std::optional<std::size_t> VirtualTableView::columnAt(int x) const
{
    int left = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const int right = left + m_columns[i].width;
        // Half-open, so neighbours share no pixel: with widths 100 and 50, x = 100 is column 1,
        // while x = 150 or a negative x is no column.
        if (left <= x && x < right)
            return i;
        left = right;
    }
    return std::nullopt;
}

std::optional<std::size_t> VirtualTableView::columnDividerAt(int x) const
{
    int right = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        right += m_columns[i].width;
        // Where the reaches of two edges overlap, the leftmost resizable column wins; a column
        // that cannot be resized is passed over but still adds its width.
        if (m_columns[i].resizable && std::abs(right - x) <= dividerReach)
            return i;
    }
    return std::nullopt;
}

void VirtualTableView::setColumns(std::vector<Column> columns)
{
    m_columns = std::move(columns);
    m_sortColumn.reset();
    m_cachedTotalColumnWidth.reset();
    // A column drag in progress refers to a column that may be gone.
    m_resizingColumn = false;
    updateContentGeometry();
    placeBoundRows();
    updateVisibleRows();
    columnsChanged.emit();
    update();
}

void VirtualTableView::toggleSort(std::size_t column)
{
    if (column >= m_columns.size() || !m_columns[column].sortable)
        return;
    // Presses on one column alternate between ascending and descending. An empty m_sortColumn
    // equals no index, so the first press after a reset starts ascending, whatever direction was
    // left over.
    if (m_sortColumn == column) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortColumn = column;
        m_sortDescending = false;
    }
    update();
}

void VirtualTableView::clearSort()
{
    m_sortColumn.reset();
    m_sortDescending = false;
}

// [SECTION] Header painting and input

void VirtualTableView::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style)
        return;
    const int h = m_headerHeight;
    // At least the widget's width, so the background and the bottom border reach the right edge
    // when the columns end short of it.
    const int w = std::max(totalColumnWidth(), width());
    CanvasRestore restore(*canvas);
    // Clipped before the scroll shift, so the clip stays on the visible strip while the cells
    // slide beneath it.
    canvas->clipRect(toRectF({ 0, 0, width(), h }), false);
    canvas->translate(float(-scrollX()), 0);
    m_style->paintHeaderBackground(canvas, { 0, 0, w, h });
    float sum = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column& column = m_columns[i];
        const int x = int(sum);
        const Rect cell { x, 0, x + column.width, h };
        m_style->paintHeaderCell(canvas, cell, column.title);
        if (m_sortColumn == i)
            m_style->paintSortIndicator(canvas, cell, !m_sortDescending);
        if (column.headerDivider && i + 1 < m_columns.size())
            m_style->paintColumnDivider(canvas, sum + float(column.width), 0, float(h));
        sum += float(column.width);
    }
    m_style->paintHeaderBottomBorder(canvas, float(h - 1), float(w));
}

void VirtualTableView::paintOverChildren(gfx::Canvas* canvas, const Rect&)
{
    if (m_style && hasFocus())
        styleSupport::drawFocusRing(*canvas, toRectF(localRect()), 0, m_style->focusRing);
}

Widget* VirtualTableView::childAt(Point point)
{
    if (point.y < m_headerHeight && columnDividerAt(point.x + scrollX()))
        return nullptr; // the edge is ours even where a child covers the header
    return Widget::childAt(point);
}

void VirtualTableView::setDividerHovered(bool hovered)
{
    if (hovered == m_dividerHovered)
        return;
    m_dividerHovered = hovered;
    if (Window* window = this->window())
        window->setCursor(hovered ? CursorShape::ResizeWestEast : CursorShape::Arrow);
}

void VirtualTableView::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    setFocus(true);
    const Point p = event.position();
    if (p.y >= m_headerHeight)
        return;
    const int x = p.x + scrollX();
    // The edge is tried before the column, since the pixels near it also lie in a column: the
    // other way round, a grab would sort instead of resize.
    if (const auto divider = columnDividerAt(x)) {
        m_resizingColumn = true;
        m_resizeColumn = *divider;
        m_resizeStartX = p.x;
        m_resizeStartWidth = m_columns[*divider].width;
        event.accept();
        return;
    }
    if (const auto column = columnAt(x); column && m_columns[*column].sortable) {
        toggleSort(*column);
        event.accept();
    }
}

void VirtualTableView::mouseMoveEvent(MouseMoveEvent& event)
{
    const Point p = event.position();
    if (!m_resizingColumn) {
        setDividerHovered(p.y < m_headerHeight && columnDividerAt(p.x + scrollX()));
        return;
    }
    event.accept();
    if (m_resizeColumn >= m_columns.size())
        return;
    // Worked out from the start of the drag, not from the last move, so moves clamped at
    // minColumnWidth leave no drift. A press at 203 on a column 200 wide, moved to 253, gives 253
    // + 200 - 203 = 250, unless the minimum is larger.
    const int newWidth = std::max(minColumnWidth, p.x + m_resizeStartWidth - m_resizeStartX);
    if (newWidth == m_columns[m_resizeColumn].width)
        return;
    m_columns[m_resizeColumn].width = newWidth;
    m_cachedTotalColumnWidth.reset();
    updateContentGeometry();
    placeBoundRows();
    {
        GuardScope guard(*this); // a slot may rebuild the page that holds the table
        columnsChanged.emit();
        if (guard.widgetDestroyed())
            return;
    }
    repaintRows();
    update();
}

void VirtualTableView::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left || !m_resizingColumn)
        return;
    m_resizingColumn = false;
    const Point p = event.position();
    // The pointer may end away from the edge, for instance when the minimum width stopped the
    // column; only then is the resize cursor dropped.
    if (p.y >= m_headerHeight || !columnDividerAt(p.x + scrollX()))
        setDividerHovered(false);
    event.accept();
}

void VirtualTableView::pressAbandonedEvent()
{
    // Tests and ends the drag in one step. The width reached so far stays; no position comes with
    // this call, so the hover is dropped and the next move decides it again.
    if (!std::exchange(m_resizingColumn, false))
        return;
    setDividerHovered(false);
}

void VirtualTableView::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (!m_resizingColumn) // a column drag keeps its cursor while the pointer runs ahead
        setDividerHovered(false);
}

// [SECTION] Row drags

void VirtualTableView::setDragTextProvider(std::function<std::string(const std::set<unsigned long long>&)> provider)
{
    m_dragTextProvider = std::move(provider);
}

void VirtualTableView::onRowDragStart(const Point& point, DragStartEvent& event)
{
    const auto row = rowAtY(point.y);
    if (!row)
        return; // no row under the press: no drag
    std::set<std::size_t> dragged;
    if (m_selection.contains(*row) && m_selection.size() >= 2)
        dragged = m_selection;
    else
        dragged.insert(*row);

    std::string text;
    if (m_dragTextProvider) {
        text = m_dragTextProvider(std::set<unsigned long long>(dragged.begin(), dragged.end()));
    } else {
        // The set is ordered, so the default text lists the rows ascending, whatever order they
        // were selected in: "3,7,12".
        for (std::size_t r : dragged) {
            if (!text.empty())
                text += ',';
            text += std::to_string(r);
        }
    }
    DataTransfer data;
    data.setText(text);
    event.setData(std::move(data));
    event.setAllowedActions(DropAction::Move);

    // The picture shows at most a few rows around the pressed one: a huge
    // selection must not become a huge bitmap.
    const auto position = std::size_t(std::distance(dragged.begin(), dragged.find(*row)));
    const std::size_t shown = std::min(dragged.size(), maxDragImageRows);
    // Centres the shown rows on the pressed one, held inside the dragged rows; the inner min keeps
    // the unsigned subtraction from wrapping. With 20 rows dragged and 5 shown, position 10 starts
    // at 8, position 1 at 0 and position 19 at 15.
    const std::size_t first = std::min(position - std::min(position, shown / 2), dragged.size() - shown);
    auto from = std::next(dragged.begin(), std::ptrdiff_t(first));
    const std::set<std::size_t> pictured(from, std::next(from, std::ptrdiff_t(shown)));
    const int inRow = point.y - int(*row) * m_rowHeight;
    // The second value is the pressed point within the picture: with rows 24 high, a press 12 into
    // a row that is two below the first pictured one gives y = 12 + 48 = 60.
    event.setDragImage({ dragImage(pictured), { point.x, inRow + int(position - first) * m_rowHeight } });
    rowDragStarted.emit(*row);
}

gfx::Bitmap VirtualTableView::renderRowImage(std::size_t row)
{
    const int w = std::max(totalColumnWidth(), m_content ? m_content->width() : 0);
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(std::max(1, w), std::max(1, m_rowHeight));
    if (bitmap.isEmpty())
        return bitmap;
    gfx::Canvas canvas(bitmap);
    // The stripe follows the row's own number, not its place in the picture.
    if (m_style)
        m_style->paintRowBackground(&canvas, { 0, 0, w, m_rowHeight }, row % 2 == 0, false, isRowSelected(row));
    if (Widget* widget = rowWidget(row)) {
        canvas.translate(0, float(-std::int64_t(row) * m_rowHeight));
        widget->render(&canvas, widget->localRect());
    }
    return bitmap;
}

gfx::Bitmap VirtualTableView::dragImage(const std::set<std::size_t>& rows)
{
    if (rows.size() == 1)
        return renderRowImage(*rows.begin());
    const int w = std::max(totalColumnWidth(), m_content ? m_content->width() : 0);
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(std::max(1, w), std::max(1, m_rowHeight * int(rows.size())));
    if (bitmap.isEmpty())
        return bitmap;
    gfx::Canvas canvas(bitmap);
    int y = 0;
    // Rows are packed without the gaps between them in the table: rows 3 and 7, each 24 high, land
    // at y = 0 and 24.
    for (std::size_t row : rows) {
        canvas.drawImage(renderRowImage(row).snapshot(), 0, float(y));
        y += m_rowHeight;
    }
    return bitmap;
}

} // namespace glimra::ui
