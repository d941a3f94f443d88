/*
 * Paints one commit's cells from left to right, or a placeholder while no commit is bound. The
 * setters only store what the next paint reads, and the drawing inside each cell is left to the
 * callback.
 */
#include "desktop/historyPage/commitRowWidget.h"

#include "desktop/historyPage/commitCellPainting.h"

#include <utility>

namespace vantor::desktop {

CommitRowWidget::CommitRowWidget(std::vector<int> columnWidths, PaintCell paintCell)
    : m_columnWidths(std::move(columnWidths))
    , m_paintCell(std::move(paintCell))
{
}

CommitRowWidget::~CommitRowWidget() = default;

void CommitRowWidget::setCommit(std::optional<CommitRow> commit)
{
    if (commit)
        m_commit = std::move(commit);
    else
        m_commit.reset();
    update();
}

void CommitRowWidget::setColumnWidths(std::vector<int> widths)
{
    if (widths == m_columnWidths)
        return;
    m_columnWidths = std::move(widths);
    update();
}

void CommitRowWidget::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    if (!canvas)
        return;
    if (!m_commit) {
        paintPlaceholderRow(*canvas, height());
        return;
    }
    const int h = height();
    // A negative height swaps the edges so that top never exceeds bottom: h = -5 gives top -5,
    // bottom 0.
    const int top = h < 0 ? h : 0;
    const int bottom = h < 0 ? 0 : h;
    int x = 0;
    for (std::size_t column = 0; column < m_columnWidths.size(); ++column) {
        const int w = m_columnWidths[column];
        if (w > 0 && m_paintCell)
            m_paintCell(*canvas, glimra::ui::Rect { x, top, x + w, bottom }, column, *m_commit, m_row);
        // Skipped columns still advance x: widths 40, 0, 60 put column 2 at 40 to 100.
        x += w;
    }
}

} // namespace vantor::desktop
