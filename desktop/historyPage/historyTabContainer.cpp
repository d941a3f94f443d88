#include "desktop/historyPage/historyTabContainer.h"

#include "desktop/kit/palette.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/layout.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/virtualTableView.h"

#include <algorithm>

namespace vantor::desktop {

HistoryTabContainer::HistoryTabContainer(std::uint32_t background)
    : m_background(background)
{
    setOpaque(background >> 24 == 0xff); // paint fills the whole tab
}

HistoryTabContainer::~HistoryTabContainer() = default;

void HistoryTabContainer::setOverlayTargets(glimra::ui::VirtualTableView* table, glimra::ui::Widget* loadingOverlay)
{
    m_table = table;
    m_loadingOverlay = loadingOverlay;
}

void HistoryTabContainer::relayout()
{
    if (!m_table || width() <= 0 || height() <= 0)
        return;
    // The table fills the tab; the overlays lie over it and are no items of a
    // layout: one would size them apart from the table first, and each relayout
    // would repaint the whole table twice.
    m_table->setGeometry(localRect());
    if (m_loadingOverlay)
        m_loadingOverlay->setGeometry(m_table->geometry());
    if (m_dragOverlay)
        m_dragOverlay->setGeometry(m_table->geometry());
    // A hidden band keeps its place until it shows: a move would repaint its
    // children, whose updates do not ask whether an ancestor is hidden.
    if (m_failure && m_failure->isVisible())
        m_failure->setGeometry(failureBand());
}

glimra::ui::Rect HistoryTabContainer::failureBand() const
{
    constexpr int bandHeight = 40;
    const glimra::ui::Rect table = m_table->geometry();
    const int header = table.top + (m_table->style() ? int(m_table->style()->headerHeight) : 0);
    const int top = m_table->rowCount() == 0 ? header : std::max(header, table.bottom - bandHeight);
    return { table.left, top, table.right, top + bandHeight };
}

glimra::ui::Widget* HistoryTabContainer::childAt(glimra::ui::Point point)
{
    Widget* child = Widget::childAt(point);
    if (!child || (child != m_loadingOverlay && child != m_dragOverlay))
        return child;
    if (m_table && m_table->geometry().contains(point))
        return m_table;
    return nullptr;
}

void HistoryTabContainer::paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect&)
{
    if (!canvas)
        return;
    const float w = float(width());
    canvas->drawRect({ 0, 0, w, float(height()) }, glimra::gfx::Paint(m_background));
    glimra::gfx::Paint rule(currentPalette()[9]);
    rule.setStyle(glimra::gfx::PaintStyle::Stroke);
    rule.setStrokeWidth(1.0f);
    canvas->drawLine(0, 0.5f, w, 0.5f, rule);
    if (m_table && m_table->style()) {
        const float h = m_table->style()->headerHeight;
        canvas->drawLine(0, h - 0.5f, w, h - 0.5f, rule);
    }
}

} // namespace vantor::desktop
