#pragma once

#include "desktop/history/commitRow.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace vantor::desktop {

/**
 * One row of the history table. The pager creates it, binds it to a row
 * (setRowIndex, setColumnWidths, setCommit) and recycles it while the user
 * scrolls; it paints each column by calling the paint function with the
 * column's cell, or a faint "…" while its commit is not loaded. Selection and
 * hover backgrounds are the table's, painted beneath it. UI thread only.
 */
class CommitRowWidget : public glimra::ui::Widget {
public:
    using PaintCell = std::function<void(glimra::gfx::Canvas&, const glimra::ui::Rect& cell, std::size_t column,
        const CommitRow&, std::size_t row)>;

    CommitRowWidget(std::vector<int> columnWidths, PaintCell paintCell);
    ~CommitRowWidget() override;

    /** Stores the row (empty: the placeholder) and repaints. */
    void setCommit(std::optional<CommitRow> commit);
    /** The row passed on to the paint function; no repaint. */
    void setRowIndex(std::size_t row) { m_row = row; }
    /** Repaints only when the widths differ; never relayouts. */
    void setColumnWidths(std::vector<int> widths);

    const std::optional<CommitRow>& commit() const { return m_commit; }
    std::size_t rowIndex() const { return m_row; }
    const std::vector<int>& columnWidths() const { return m_columnWidths; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::vector<int> m_columnWidths;
    PaintCell m_paintCell;
    std::optional<CommitRow> m_commit;
    std::size_t m_row = 0;
};

} // namespace vantor::desktop
