#include "desktop/historyPage/commitHistoryTableView.h"

#include "glimra/ui/cursorShape.h"
#include "glimra/ui/event.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantor::desktop {

using glimra::ui::Point;

CommitHistoryTableView::CommitHistoryTableView(IDataSource* source, std::vector<Column> columns)
    : VirtualTableView(source, std::move(columns))
{
    m_columnsConnection = columnsChanged.connect([this] { onColumnsChanged(); });
}

CommitHistoryTableView::~CommitHistoryTableView() = default;

void CommitHistoryTableView::setGraphColumn(std::optional<std::size_t> column)
{
    m_graphColumn = column;
    m_initialGraphWidth = graphColumnWidth();
    setGraphPanOffset(m_graphPanOffset);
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
    return std::min(0, graphColumnWidth() - m_graphContentWidth);
}

void CommitHistoryTableView::setGraphContentWidth(int width)
{
    m_graphContentWidth = std::max(width, 0);
    fitGraphColumn();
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
    fitGraphColumn();
    setGraphPanOffset(m_graphPanOffset);
}

// Several hundred lanes can be open at once in a long-lived project: the
// column grows with the lanes only up to a share of the table, so the other
// columns stay in the window; the rest of the graph is panned into view.
void CommitHistoryTableView::fitGraphColumn()
{
    if (m_graphWidthUserSet || !m_graphColumn || *m_graphColumn >= columns().size())
        return;
    const int cap = std::max(m_initialGraphWidth, int(float(width()) * maxGraphShare));
    const int wanted = std::clamp(m_graphContentWidth, m_initialGraphWidth, cap);
    if (wanted == graphColumnWidth())
        return;
    std::vector<Column> changed = columns();
    changed[*m_graphColumn].width = wanted;
    m_fittingColumn = true;
    setColumns(std::move(changed));
    m_fittingColumn = false;
}

void CommitHistoryTableView::onColumnsChanged()
{
    if (!m_fittingColumn && isResizingColumn())
        m_graphWidthUserSet = true;
    const int clamped = std::max(m_graphPanOffset, minGraphPanOffset());
    if (clamped != m_graphPanOffset) {
        m_graphPanOffset = clamped;
        repaintRows();
    }
}

void CommitHistoryTableView::onRowMousePress(const Point& point, glimra::ui::MouseButton button,
    glimra::ui::KeyModifier modifiers)
{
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
    setGraphPanOffset(point.x + m_graphPanOffset - m_lastPanX);
    m_lastPanX = point.x;
}

void CommitHistoryTableView::onRowMouseRelease(const Point& point, glimra::ui::MouseButton button)
{
    if (button == glimra::ui::MouseButton::Left && m_panning) {
        m_panning = false;
        if (window())
            window()->setCursor(glimra::ui::CursorShape::Arrow);
        return;
    }
    VirtualTableView::onRowMouseRelease(point, button);
}

} // namespace vantor::desktop
