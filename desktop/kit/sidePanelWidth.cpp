/*
 * Adds up what rows of widgets need across and holds a draggable panel between bounds. dress and
 * fit share m_given, the width last given to the panel; fit reads any other width as a drag, so
 * dress has to run on a new panel before the first fit.
 */
#include "desktop/kit/sidePanelWidth.h"

#include "glimra/ui/flexLayout.h"
#include "glimra/ui/resizablePanel.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Gives 0 for a null widget or one without a layout, so rows without a parent can be measured too.
int horizontalPadding(const Widget* widget)
{
    const Layout* layout = widget ? widget->layout() : nullptr;
    return layout ? layout->padding().left + layout->padding().right : 0;
}

} // namespace

namespace {

int rowWidth(const Widget& row, int (*childWidth)(const Widget&))
{
    int width = 0;
    int items = 0;
    for (const auto& child : row.children()) {
        if (!child->isVisible())
            continue;
        width += childWidth(*child);
        ++items;
    }
    // Three visible children of 50 with a gap of 8 need 150 + 16 = 166. Hidden children add
    // neither width nor gap.
    if (const auto* flex = dynamic_cast<const FlexLayout*>(row.layout()); flex && items > 1)
        width += flex->gap() * (items - 1);
    return width + horizontalPadding(&row);
}

} // namespace

int naturalRowWidth(const Widget& row)
{
    return rowWidth(row, [](const Widget& child) { return child.preferredSize().width; });
}

int shrunkRowWidth(const Widget& row)
{
    return rowWidth(row, [](const Widget& child) { return child.minimumSize().width; }) + horizontalPadding(row.parent());
}

int leastWidthForRows(std::span<const Widget* const> rows)
{
    int least = 0;
    for (const Widget* row : rows)
        least = std::max(least, naturalRowWidth(*row) + horizontalPadding(row->parent()));
    return least;
}

SidePanelWidth::SidePanelWidth(int least, int most, int wanted)
    : m_least(least)
    , m_most(most)
    , m_wanted(wanted)
{
}

void SidePanelWidth::dress(ResizablePanel& panel)
{
    panel.minWidth = m_least;
    panel.maxWidth = m_most;
    m_given = std::clamp(m_wanted, m_least, m_most);
    panel.resize({ m_given, panel.height() });
}

void SidePanelWidth::fit(ResizablePanel& panel, int room)
{
    if (panel.width() != m_given)
        m_wanted = panel.width(); // the user dragged its edge
    // With least 200, most 500, wanted 400 and room 300, the panel gets 300 while m_wanted stays
    // 400, so a later room of 450 brings back 400. A room below 200 still gives 200.
    panel.maxWidth = std::clamp(room, m_least, m_most);
    m_given = std::clamp(m_wanted, m_least, panel.maxWidth);
    if (m_given != panel.width())
        panel.resize({ m_given, panel.height() });
}

} // namespace vantor::desktop
