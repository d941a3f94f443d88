/*
 * Draws a translucent band over the rows given to setRows, turning row indices into pixels at
 * paint time from the table's header height, row height and vertical scroll. Nothing about
 * positions is stored, so a scroll of the table needs just a repaint, which the connection made in
 * the constructor asks for while there are rows to show.
 */
#include "desktop/historyPage/rowDragOverlay.h"

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/virtualTableView.h"

namespace vantor::desktop {

RowDragOverlay::RowDragOverlay(glimra::ui::VirtualTableView* table)
    : m_table(table)
{
    if (m_table && m_table->scrollView()) {
        m_scrollConnection = m_table->scrollView()->scrolled.connect([this](int, int) {
            if (!m_rows.empty())
                update();
        });
    }
}

RowDragOverlay::~RowDragOverlay() = default;

void RowDragOverlay::setRows(std::set<std::size_t> rows)
{
    m_rows.swap(rows);
    update();
}

void RowDragOverlay::clearRows()
{
    m_rows.clear();
    update();
}

void RowDragOverlay::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    if (!canvas || m_rows.empty() || !m_table || !m_table->style() || !m_table->scrollView())
        return;
    const int headerHeight = int(m_table->style()->headerHeight);
    const int rowHeight = int(m_table->style()->rowHeight);
    const int scrollY = m_table->scrollView()->scrollY();
    const glimra::gfx::Paint fill(withAlpha(currentPalette()[26], 0xA0));
    for (std::size_t row : m_rows) {
        // Computed in long long so that a large row index does not overflow int. With a header of
        // 30, rows of 24 and a scroll of 100, row 5 starts at 30 + 120 - 100 = 50.
        const long long top = headerHeight + (long long)row * rowHeight - scrollY;
        if (top + rowHeight > 0 && top < height())
            canvas->drawRect({ 0, float(top), float(width()), float(top + rowHeight) }, fill);
    }
}

} // namespace vantor::desktop
