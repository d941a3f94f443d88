#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/virtualTableView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantor::desktop {

/**
 * The history table: a virtual table with one column that holds the commit
 * graph. The columns share the table's width: each keeps its minimum (the
 * graph column the width of its header); the graph column then grows toward
 * the width of the widest graph the history has shown, up to a share of the
 * table, and keeps it while narrower rows scroll by, so the other columns do
 * not slide with every scroll or jump; the stretch column grows toward the
 * width it was made with, then the other columns toward theirs; and the
 * stretch column takes what is left. So the stretch column gives way last of
 * the growing and first of the shrinking, the others only down to their
 * minimums; the table scrolls sideways only when even the minimums do not
 * fit. A column whose edge the user dragged keeps the user's width. A graph wider than its column is clipped with a fade and can be
 * panned sideways by dragging inside the column (a drag anywhere else drags
 * rows out); moving the selection pans the graph so that the selected
 * commit's node stays in view. UI thread only.
 */
class CommitHistoryTableView : public glimra::ui::VirtualTableView {
public:
    /** The graph column never takes more than this share of the table's width on its own. */
    static constexpr float maxGraphShare = 0.35f;

    CommitHistoryTableView(IDataSource* source, std::vector<Column> columns);
    ~CommitHistoryTableView() override;

    /** The column that shows the graph; none: no panning and no fitting of it. */
    void setGraphColumn(std::optional<std::size_t> column);
    std::optional<std::size_t> graphColumn() const { return m_graphColumn; }
    /** The narrowest each column becomes, in column order; a column not listed keeps the width it was made with. */
    void setMinimumWidths(std::vector<int> minimums);
    /** The column that takes the width the others leave; none: that width stays empty. */
    void setStretchColumn(std::optional<std::size_t> column);

    /** The width the graph of the rows in view needs (negative counts as 0): how far it pans. */
    void setGraphContentWidth(int width);
    int graphContentWidth() const { return m_graphContentWidth; }
    /** The width the graph column grows toward: the widest graph the history has shown so far. */
    void setWidestGraphContentWidth(int width);
    int widestGraphContentWidth() const { return m_widestGraphContentWidth; }
    /** Clamped to [minGraphPanOffset, 0]; repaints the rows when it changes. */
    void setGraphPanOffset(int offset);
    int graphPanOffset() const { return m_graphPanOffset; }
    /** min(0, graph column width − graph content width); 0 without a graph column. */
    int minGraphPanOffset() const;
    /** Pans as little as needed to show a node at `centreX` (graph coordinates) with `margin` px around it. */
    void revealGraphX(float centreX, float margin);
    /** True once the user has dragged the graph column's edge. */
    bool isGraphWidthUserSet() const { return m_graphColumn && isUserSized(*m_graphColumn); }
    bool isPanning() const { return m_panning; }

    void setGeometry(const glimra::ui::Rect& rect) override;

    void onRowMousePress(const glimra::ui::Point& point, glimra::ui::MouseButton button,
        glimra::ui::KeyModifier modifiers) override;
    void onRowMouseRelease(const glimra::ui::Point& point, glimra::ui::MouseButton button) override;
    void onRowMouseMove(const glimra::ui::Point& point) override;
    void onRowDragStart(const glimra::ui::Point& point, glimra::ui::DragStartEvent& event) override;
    void onRowPressAbandoned() override;

protected:
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;

private:
    void endPanning();
    int graphColumnWidth() const;
    bool isUserSized(std::size_t column) const;
    int minimumWidth(std::size_t column) const;
    void fitColumns();
    void onColumnsChanged();

    std::optional<std::size_t> m_graphColumn;
    std::optional<std::size_t> m_pressedColumn;
    int m_graphContentWidth = 0;
    int m_widestGraphContentWidth = 0;
    int m_graphPanOffset = 0;
    int m_initialGraphWidth = 0;
    std::vector<int> m_madeWidths;  // the widths the columns were made with
    std::vector<int> m_minimums;
    std::optional<std::size_t> m_stretchColumn;
    std::vector<int> m_knownWidths; // as last set or seen: a drag shows as a change
    std::vector<bool> m_userSized;
    bool m_fittingColumn = false;
    bool m_panning = false;
    int m_lastPanX = 0;
    glimra::ui::ScopedConnection m_columnsConnection;
};

} // namespace vantor::desktop
