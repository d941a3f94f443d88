#pragma once

// The virtual table view: a table of any number of rows whose row widgets a
// data source creates and binds on demand, only for the rows in view.

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/ui/forward.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace glimra::ui {

class ScrollView;
class TableStyle;
class VirtualTableContent;

/**
 * A table of any number of rows (a whole commit history) whose contents a
 * data source supplies on demand. Only the rows inside the visible band,
 * widened by `overscan` rows on each side, have row widgets: the view takes a
 * released widget from its pool (last in, first out) or asks the source for a
 * new one, has the source bind it when its row enters the band, and releases
 * and pools it when the row leaves. Rows that stay in the band are never
 * bound again by scrolling, selection, hover or column changes.
 *
 * Above the rows a header strip shows the column titles, follows the
 * horizontal scroll, lets the user drag resizable column edges and toggles
 * a sort indicator on sortable columns (the indicator is the whole effect).
 * Rows can be dragged out: the pressed row, or the selection it belongs to,
 * as text with a picture of (at most a few of) the rows.
 *
 * Selection is a set of row indexes (none, single or multi). The keyboard
 * moves a cursor row; keys the table handles are accepted. Row positions are
 * 32-bit: a table keeps at most INT32_MAX / rowHeight rows.
 *
 * Subclasses change row input through the four onRow hooks; their points
 * are in content coordinates (x from the first column's left edge,
 * y = row × rowHeight + the offset inside the row).
 */
class VirtualTableView : public Widget {
public:
    /**
     * The row provider of a virtual table, implemented by the program. The
     * view holds it by plain pointer and never deletes it; the program keeps
     * it alive as long as the view. Everything runs on the UI thread.
     *
     * When a row becomes visible the view takes a widget from its pool of
     * released ones, or asks createRowWidget for a new one (it becomes a child
     * of the view's content), positions it, calls bindRow and shows it. When a
     * bound row leaves the visible band, or lies at or beyond a reduced row
     * count, the view calls releaseRow, hides the widget and pools it.
     */
    class IDataSource {
    public:
        virtual ~IDataSource() = default;

        /** The number of rows now. */
        virtual std::size_t rowCount() = 0;

        /** A new, unbound row widget; an empty result stops filling the visible band for this pass. */
        virtual std::unique_ptr<Widget> createRowWidget() = 0;

        /** Makes `widget` (one made by createRowWidget) show row `row`. */
        virtual void bindRow(Widget& widget, std::size_t row) = 0;

        /** `widget` stops showing `row`; the default does nothing. */
        virtual void releaseRow(Widget& widget, std::size_t row) {}
    };

    struct Column {
        std::string title;
        int width = 100; // columns run left to right from x = 0 without gaps
        bool resizable = false;     // its right edge can be dragged
        bool sortable = false;      // a header click toggles the sort indicator
        bool headerDivider = false; // a line after it in the header (not after the last column)
        bool rowDivider = false;    // a line after it in every row (not after the last column)
    };

    enum class SelectionMode : int { None = 0, Single = 1, Multi = 2 };

    /** Rows dragged out beyond this many are left out of the drag picture (never of the drag). */
    static constexpr std::size_t maxDragImageRows = 5;
    static constexpr int minColumnWidth = 30;

    VirtualTableView(IDataSource* source, std::vector<Column> columns);
    ~VirtualTableView() override;

    // [SECTION] Data and rows

    /** Reads the row count again and binds every row of the band afresh. */
    void reloadData();
    /** Reads the row count again; rows that stay bound keep what they show. */
    void reloadRowCount();
    /** Binds again every bound row r with first ≤ r < last. */
    void rebindRows(std::size_t first, std::size_t last);
    void rebindRow(std::size_t row);
    Widget* rowWidget(std::size_t row) const;
    void forEachBoundRow(const std::function<void(std::size_t row, Widget* widget)>& fn) const;
    /** Every row widget made so far: bound plus pooled. */
    std::size_t rowWidgetCount() const { return m_boundRows.size() + m_rowPool.size(); }
    std::size_t rowCount() const { return m_knownRowCount; }
    int overscan() const { return m_overscan; }
    void setOverscan(int rows);
    /** The band a binding pass would bind now (first, last inclusive), or none. */
    std::optional<std::pair<std::size_t, std::size_t>> visibleRange() const;

    // [SECTION] Geometry

    int rowHeight() const { return m_rowHeight; }
    int headerHeight() const { return m_headerHeight; }
    int totalColumnWidth() const;
    /** In content coordinates. */
    Rect rowRect(std::size_t row) const;
    std::optional<std::size_t> rowAtY(int y) const;
    /** Centred: the row's middle at the view's middle unless an end of the table is reached. */
    void scrollToRow(std::size_t row, bool center = false);
    void ensureRowVisible(std::size_t row);
    const std::shared_ptr<TableStyle>& style() const { return m_style; }
    /** Takes the style's row metrics and binds every row afresh. */
    void setStyle(std::shared_ptr<TableStyle> style);
    ScrollView* scrollView() const { return m_scrollView; }
    VirtualTableContent* content() const { return m_content; }

    // [SECTION] Selection

    SelectionMode selectionMode() const { return m_selectionMode; }
    /** A change empties a non-empty selection (selectionChanged). */
    void setSelectionMode(SelectionMode mode);
    /** The smallest selected row. */
    std::optional<std::size_t> currentRow() const;
    bool isRowSelected(std::size_t row) const { return m_selection.contains(row); }
    const std::set<std::size_t>& selection() const { return m_selection; }
    /** Selects one row (none: nothing); currentRowChanged and selectionChanged when it changes. */
    void setSelectedRow(std::optional<std::size_t> row);
    /** Replaces the set as given (no mode or count check); selectionChanged only. */
    void setSelectedRows(std::set<std::size_t> rows);
    void clearSelection();
    std::optional<std::size_t> cursorRow() const { return m_cursorRow; }
    std::optional<std::size_t> anchorRow() const { return m_anchorRow; }
    std::optional<std::size_t> hoverRow() const { return m_hoverRow; }

    void repaintRow(std::optional<std::size_t> row);
    void repaintRows();

    // [SECTION] Header, columns and row drags

    const std::vector<Column>& columns() const { return m_columns; }
    /** Replaces the columns and drops the sort indicator; rows are re-placed, not bound again. */
    void setColumns(std::vector<Column> columns);
    /** The column under a content x. */
    std::optional<std::size_t> columnAt(int x) const;
    /** The first resizable column whose right edge is within 4 px of a content x. */
    std::optional<std::size_t> columnDividerAt(int x) const;
    void toggleSort(std::size_t column);
    void clearSort();
    std::optional<std::size_t> sortColumn() const { return m_sortColumn; }
    bool isSortDescending() const { return m_sortDescending; }
    bool isResizingColumn() const { return m_resizingColumn; }
    /** The text of a row drag; without one the dragged rows are listed as "3,4,7". */
    void setDragTextProvider(std::function<std::string(const std::set<unsigned long long>&)> provider);
    /** One row's background and, when bound, its widget; transparent elsewhere. */
    gfx::Bitmap renderRowImage(std::size_t row);
    /** The rows stacked in ascending order. */
    gfx::Bitmap dragImage(const std::set<std::size_t>& rows);

    // [SECTION] Signals

    Signal<unsigned long long> currentRowChanged;
    Signal<> selectionChanged;
    /** Second left press on the same row within 500 ms. */
    Signal<unsigned long long> rowDoubleClicked;
    /** (row, column, x inside the column) of a left press. */
    Signal<unsigned long long, unsigned long long, int> cellPressed;
    Signal<> visibleRowsChanged;
    Signal<> columnsChanged;
    Signal<unsigned long long> rowDragStarted;
    /** A right press on a row, with the point in window coordinates. */
    Signal<unsigned long long, Point> rowContextMenuRequested;

    // [SECTION] Widget operations

    void setGeometry(const Rect& rect) override;
    bool acceptsFocus() const override { return true; }
    void themeChanged() override;
    Widget* childAt(Point point) override;

    // Row input, from the content (points in content coordinates).
    virtual void onRowMousePress(const Point& point, MouseButton button, KeyModifier modifiers);
    virtual void onRowMouseRelease(const Point& point, MouseButton button);
    virtual void onRowMouseMove(const Point& point);
    virtual void onRowDragStart(const Point& point, DragStartEvent& event);
    void onRowContextPress(const Point& point, const Point& windowPoint);
    void clearHoverRow();
    /** The press on a row ended without its release: no selection follows. */
    virtual void onRowPressAbandoned() { m_pressedRow.reset(); }
    /** Row backgrounds and lines, with y relative to the top of the viewport (`scrollY` above it). */
    void paintRows(gfx::Canvas* canvas, int scrollY);

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void paintOverChildren(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    void pressAbandonedEvent() override;

private:
    void applyRowMetrics();
    void init();
    void placeScrollView();
    int contentWidth() const;
    std::size_t cappedRowCount(std::size_t count) const;
    void updateContentGeometry();
    void updateVisibleRows();
    Widget* acquireWidget();
    void bindWidget(Widget* widget, std::size_t row);
    void recycleRow(Widget* widget, std::size_t row);
    void placeBoundRows();
    void pruneRowsPast(std::size_t count);
    void onScrolled();
    int scrollX() const;
    void setDividerHovered(bool hovered);
    std::optional<std::size_t> keyTarget(Key key, KeyModifier modifiers, bool& handled) const;

    IDataSource* m_dataSource;
    std::vector<Column> m_columns;
    std::shared_ptr<TableStyle> m_style;
    ScrollView* m_scrollView = nullptr;
    VirtualTableContent* m_content = nullptr;
    std::unordered_map<std::size_t, Widget*> m_boundRows;
    std::vector<Widget*> m_rowPool;
    std::size_t m_knownRowCount = 0;
    std::size_t m_firstVisibleRow = 0;
    std::size_t m_lastVisibleRow = 0;
    bool m_visibleRangeEmpty = true;
    std::optional<std::size_t> m_hoverRow;
    int m_overscan = 2;
    int m_rowHeight = 24;
    int m_headerHeight = 40;
    mutable std::optional<int> m_cachedTotalColumnWidth;
    std::size_t m_lastClickRow = 0;
    bool m_lastClickValid = false;
    std::int64_t m_lastClickTime = 0;
    std::set<std::size_t> m_selection;
    SelectionMode m_selectionMode = SelectionMode::Single;
    std::optional<std::size_t> m_anchorRow;
    std::optional<std::size_t> m_cursorRow;
    std::optional<std::size_t> m_pressedRow;
    KeyModifier m_pressModifiers = KeyModifier::None;
    std::optional<std::size_t> m_sortColumn;
    bool m_sortDescending = false;
    bool m_resizingColumn = false;
    std::size_t m_resizeColumn = 0;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
    bool m_dividerHovered = false;
    ScopedConnection m_dragStartConnection;
    std::function<std::string(const std::set<unsigned long long>&)> m_dragTextProvider;
};

} // namespace glimra::ui
