#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <set>

namespace glimra::ui {
class VirtualTableView;
}

namespace vantor::desktop {

/** Lies on the history table and dims the rows of a row drag in progress. Takes no input. */
class RowDragOverlay : public glimra::ui::Widget {
public:
    /** The table is not owned; it follows the table's scrolling. */
    explicit RowDragOverlay(glimra::ui::VirtualTableView* table);
    ~RowDragOverlay() override;

    void setRows(std::set<std::size_t> rows);
    void clearRows();
    const std::set<std::size_t>& rows() const { return m_rows; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    glimra::ui::VirtualTableView* m_table;
    std::set<std::size_t> m_rows;
    glimra::ui::ScopedConnection m_scrollConnection;
};

} // namespace vantor::desktop
