#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/virtualTableView.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantor::desktop {

/**
 * The history table: a virtual table with one column that holds the commit
 * graph. The graph column follows the width the lanes in view need, between
 * its starting width and a share of the table's width, until the user drags
 * its edge; then it keeps the user's width. A graph wider than its column is
 * clipped with a fade and can be panned sideways by dragging inside the
 * column (a drag anywhere else drags rows out); moving the selection pans the
 * graph so that the selected commit's node stays in view. UI thread only.
 */
class CommitHistoryTableView : public glimra::ui::VirtualTableView {
public:
    /** The graph column never takes more than this share of the table's width on its own. */
    static constexpr float maxGraphShare = 0.35f;

    CommitHistoryTableView(IDataSource* source, std::vector<Column> columns);
    ~CommitHistoryTableView() override;

    /** The column that shows the graph; none: no panning and no fitting. */
    void setGraphColumn(std::optional<std::size_t> column);
    std::optional<std::size_t> graphColumn() const { return m_graphColumn; }

    /** The width the graph needs (negative counts as 0); fits the column, then clamps the pan. */
    void setGraphContentWidth(int width);
    int graphContentWidth() const { return m_graphContentWidth; }
    /** Clamped to [minGraphPanOffset, 0]; repaints the rows when it changes. */
    void setGraphPanOffset(int offset);
    int graphPanOffset() const { return m_graphPanOffset; }
    /** min(0, graph column width − graph content width); 0 without a graph column. */
    int minGraphPanOffset() const;
    /** Pans as little as needed to show a node at `centreX` (graph coordinates) with `margin` px around it. */
    void revealGraphX(float centreX, float margin);
    /** True once the user has dragged the graph column's edge. */
    bool isGraphWidthUserSet() const { return m_graphWidthUserSet; }
    bool isPanning() const { return m_panning; }

    void setGeometry(const glimra::ui::Rect& rect) override;

    void onRowMousePress(const glimra::ui::Point& point, glimra::ui::MouseButton button,
        glimra::ui::KeyModifier modifiers) override;
    void onRowMouseRelease(const glimra::ui::Point& point, glimra::ui::MouseButton button) override;
    void onRowMouseMove(const glimra::ui::Point& point) override;
    void onRowDragStart(const glimra::ui::Point& point, glimra::ui::DragStartEvent& event) override;

private:
    int graphColumnWidth() const;
    void fitGraphColumn();
    void onColumnsChanged();

    std::optional<std::size_t> m_graphColumn;
    std::optional<std::size_t> m_pressedColumn;
    int m_graphContentWidth = 0;
    int m_graphPanOffset = 0;
    int m_initialGraphWidth = 0;
    bool m_graphWidthUserSet = false;
    bool m_fittingColumn = false;
    bool m_panning = false;
    int m_lastPanX = 0;
    glimra::ui::ScopedConnection m_columnsConnection;
};

} // namespace vantor::desktop
