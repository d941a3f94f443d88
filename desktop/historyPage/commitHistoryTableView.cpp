/*
 * Divides the table's width among its columns and keeps the graph's sideways pan within its
 * limits. New minimums, another stretch column, a wider graph, a new geometry and the end of an
 * edge drag lead to fitColumns, which hands widths to setColumns only if they differ from the
 * present ones. onColumnsChanged tells a user's drag from such a fit and clamps the pan again,
 * since its limit depends on the graph column's width. A press, a drag start, moves and a release
 * or abandonment make up one pan, tracked in m_panning and m_lastPanX.
 */
#include "desktop/historyPage/commitHistoryTableView.h"

#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/cursorShape.h"
#include "glimra/ui/event.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantor::desktop {

using glimra::ui::Point;

CommitHistoryTableView::CommitHistoryTableView(IDataSource* source, std::vector<Column> columns)
    : VirtualTableView(source, std::move(columns))
{
    // The parameter of the same name has been moved from by now, so the widths are read back from
    // the base class.
    for (const Column& column : this->columns())
        m_madeWidths.push_back(column.width);
    m_knownWidths = m_madeWidths;
    m_userSized.assign(m_madeWidths.size(), false);
    m_columnsConnection = columnsChanged.connect([this] { onColumnsChanged(); });
}

CommitHistoryTableView::~CommitHistoryTableView() = default;

// The width the column has now becomes the floor of the graph's cap in fitColumns, and its minimum
// while there is no style. No fit happens here. Setting the pan to its own value clamps it:
// without a graph column the limit is 0, so the pan returns to 0.
void CommitHistoryTableView::setGraphColumn(std::optional<std::size_t> column)
{
    m_graphColumn = column;
    m_initialGraphWidth = graphColumnWidth();
    setGraphPanOffset(m_graphPanOffset);
}

void CommitHistoryTableView::setMinimumWidths(std::vector<int> minimums)
{
    m_minimums = std::move(minimums);
    fitColumns();
}

void CommitHistoryTableView::setStretchColumn(std::optional<std::size_t> column)
{
    m_stretchColumn = column;
    fitColumns();
}

bool CommitHistoryTableView::isUserSized(std::size_t column) const
{
    return column < m_userSized.size() && m_userSized[column];
}

int CommitHistoryTableView::minimumWidth(std::size_t column) const
{
    if (column == m_graphColumn) {
        // Narrow graphs are common: the title sets the least width, not the width the column was made with.
        if (!style() || column >= columns().size())
            return m_initialGraphWidth;
        const float title = style()->headerFont.toScaledFont().measureText(columns()[column].title);
        return int(std::ceil(title + 2 * style()->cellPadding));
    }
    // A minimum above the made width counts as the made width: 150 asked for a column made 120
    // wide gives 120.
    const int made = column < m_madeWidths.size() ? m_madeWidths[column] : 0;
    return column < m_minimums.size() ? std::min(m_minimums[column], made) : made;
}

int CommitHistoryTableView::graphColumnWidth() const
{
    if (!m_graphColumn || *m_graphColumn >= columns().size())
        return 0;
    return columns()[*m_graphColumn].width;
}

int CommitHistoryTableView::minGraphPanOffset() const
{
    if (!m_graphColumn || *m_graphColumn >= columns().size())
        return 0;
    // A graph of 500 px in a column of 200 gives -300; one of 150 px gives 0, as it fits whole.
    return std::min(0, graphColumnWidth() - m_graphContentWidth);
}

void CommitHistoryTableView::setGraphContentWidth(int width)
{
    m_graphContentWidth = std::max(width, 0);
    setGraphPanOffset(m_graphPanOffset);
}

void CommitHistoryTableView::setWidestGraphContentWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_widestGraphContentWidth)
        return;
    m_widestGraphContentWidth = width;
    // The fit can change the graph column's width and so the pan's limit, which is why the pan is
    // clamped after it.
    fitColumns();
    setGraphPanOffset(m_graphPanOffset);
}

void CommitHistoryTableView::setGraphPanOffset(int offset)
{
    const int clamped = offset > 0 ? 0 : std::max(offset, minGraphPanOffset());
    if (clamped == m_graphPanOffset)
        return;
    m_graphPanOffset = clamped;
    repaintRows();
}

// The node's place on screen is its graph coordinate plus the pan. In a column of 200 px with no
// pan, a node at 250 with margin 10 lies too far right, so the pan becomes 200 - 10 - 250 = -60
// and the node shows at 190. setGraphPanOffset still clamps the result, so near the graph's ends
// the margin can be smaller.
void CommitHistoryTableView::revealGraphX(float centreX, float margin)
{
    const int columnWidth = graphColumnWidth();
    if (columnWidth <= 0)
        return;
    const float shown = centreX + float(m_graphPanOffset);
    if (shown - margin < 0)
        setGraphPanOffset(int(std::floor(margin - centreX)));
    else if (shown + margin > float(columnWidth))
        setGraphPanOffset(int(std::ceil(float(columnWidth) - margin - centreX)));
}

void CommitHistoryTableView::setGeometry(const glimra::ui::Rect& rect)
{
    VirtualTableView::setGeometry(rect);
    fitColumns();
    setGraphPanOffset(m_graphPanOffset);
}

// Several hundred lanes can be open at once in a long-lived project: the
// graph column grows with the lanes only into the width the other columns'
// minimums leave, and only up to a share of the table, so author and date
// stay readable; the rest of the graph is panned into view.
void CommitHistoryTableView::fitColumns()
{
    const std::vector<Column>& current = columns();
    // Placing the columns anew would end a drag of a column's edge: the release fits them.
    if (width() <= 0 || current.size() != m_madeWidths.size() || isResizingColumn())
        return;
    // For example, a table of 1000 px has a graph with minimum 60 and widest content 500, a
    // subject of 200 made 400, an author of 100 made 150 and a date of 80 made 120. The minimums
    // leave 560. The graph grows to its cap of 350, the subject to 400 and the author to 150; the
    // date gets the last 20 and ends at 100.
    std::vector<int> widths(current.size());
    int room = width();
    for (std::size_t i = 0; i < current.size(); ++i) {
        widths[i] = isUserSized(i) ? current[i].width : minimumWidth(i);
        room -= widths[i];
    }
    const auto grow = [&](std::size_t column, int wanted) {
        // Room is negative when the starting widths exceed the table. The inner max keeps the
        // clamp's upper bound from falling below 0, and then nothing grows.
        const int added = std::clamp(wanted - widths[column], 0, std::max(room, 0));
        widths[column] += added;
        room -= added;
    };
    if (m_graphColumn && *m_graphColumn < widths.size() && !isUserSized(*m_graphColumn)) {
        const int cap = std::max(m_initialGraphWidth, int(float(width()) * maxGraphShare));
        grow(*m_graphColumn, std::min(m_widestGraphContentWidth, cap));
    }
    // The subject is what a row is read for: it takes back its own width before the author and date grow.
    const bool stretches = m_stretchColumn && *m_stretchColumn < widths.size() && !isUserSized(*m_stretchColumn);
    if (stretches)
        grow(*m_stretchColumn, m_madeWidths[*m_stretchColumn]);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i != m_graphColumn && i != m_stretchColumn && !isUserSized(i))
            grow(i, m_madeWidths[i]);
    }
    if (stretches)
        grow(*m_stretchColumn, widths[*m_stretchColumn] + room);

    bool same = true;
    for (std::size_t i = 0; i < widths.size(); ++i)
        same = same && widths[i] == current[i].width;
    if (same)
        return;
    std::vector<Column> changed = current;
    for (std::size_t i = 0; i < widths.size(); ++i)
        changed[i].width = widths[i];
    // While this is set, onColumnsChanged does not take the fitted widths for ones the user chose.
    m_fittingColumn = true;
    setColumns(std::move(changed));
    m_fittingColumn = false;
}

void CommitHistoryTableView::mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event)
{
    // Read before the base class handles the release, which can end the drag; fitColumns does
    // nothing while one is under way.
    const bool resizing = isResizingColumn();
    VirtualTableView::mouseReleaseEvent(event);
    // The drag has ended: the stretch column takes up what the user's width left or asked for.
    if (resizing && !isResizingColumn())
        fitColumns();
}

// During a drag, the columns whose width differs from the last known one are marked as the user's,
// and later fits keep their width. The known widths are renewed at each change, so the next one is
// compared with the latest state.
void CommitHistoryTableView::onColumnsChanged()
{
    const std::vector<Column>& current = columns();
    if (!m_fittingColumn && isResizingColumn() && current.size() == m_knownWidths.size()) {
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i].width != m_knownWidths[i])
                m_userSized[i] = true;
        }
    }
    m_knownWidths.clear();
    for (const Column& column : current)
        m_knownWidths.push_back(column.width);
    // A wider column raises the limit: from 200 to 350 px with a graph of 500, it goes from -300
    // to -150, and a pan of -300 must follow. Only the lower bound needs a check, because the
    // stored pan is never above 0.
    const int clamped = std::max(m_graphPanOffset, minGraphPanOffset());
    if (clamped != m_graphPanOffset) {
        m_graphPanOffset = clamped;
        repaintRows();
    }
}

void CommitHistoryTableView::onRowMousePress(const Point& point, glimra::ui::MouseButton button,
    glimra::ui::KeyModifier modifiers)
{
    // Kept for onRowDragStart: the column where the button went down decides between panning and
    // dragging rows, even if the pointer has since crossed an edge.
    m_pressedColumn = columnAt(point.x);
    VirtualTableView::onRowMousePress(point, button, modifiers);
}

void CommitHistoryTableView::onRowDragStart(const Point& point, glimra::ui::DragStartEvent& event)
{
    if (m_graphColumn && m_pressedColumn && *m_graphColumn == *m_pressedColumn) {
        m_panning = true;
        m_lastPanX = point.x;
        if (window())
            window()->setCursor(glimra::ui::CursorShape::Hand);
        return;
    }
    VirtualTableView::onRowDragStart(point, event);
}

void CommitHistoryTableView::onRowMouseMove(const Point& point)
{
    if (!m_panning) {
        VirtualTableView::onRowMouseMove(point);
        return;
    }
    // The pan moves by the pointer's step since the last move: from 100 to 90, a pan of -40
    // becomes -50. The last position advances even when the pan is clamped, so turning back after
    // overshooting moves the graph at once.
    setGraphPanOffset(point.x + m_graphPanOffset - m_lastPanX);
    m_lastPanX = point.x;
}

void CommitHistoryTableView::onRowMouseRelease(const Point& point, glimra::ui::MouseButton button)
{
    // Another button's release goes to the base class and leaves the pan running.
    if (button == glimra::ui::MouseButton::Left && m_panning) {
        endPanning();
        return;
    }
    VirtualTableView::onRowMouseRelease(point, button);
}

void CommitHistoryTableView::onRowPressAbandoned()
{
    // Without this a later move with no button held would go on panning the graph.
    if (m_panning)
        endPanning();
    VirtualTableView::onRowPressAbandoned();
}

void CommitHistoryTableView::endPanning()
{
    m_panning = false;
    if (window())
        window()->setCursor(glimra::ui::CursorShape::Arrow);
}

} // namespace vantor::desktop
