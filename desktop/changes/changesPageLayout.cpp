// Room for the changes page's cards across: the main column is never narrower
// than its headers and the commit button need, and the side panel gives way
// for it, down to its minimum, without forgetting the width the user gave it.

#include "desktop/changes/changesPage.h"

#include "glimra/ui/flexLayout.h"
#include "glimra/ui/resizablePanel.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int pagePadding = 16;
constexpr int columnGap = 12;
constexpr int sidePanelMinWidth = 220;
constexpr int sidePanelMaxWidth = 640;

int horizontalPadding(const Widget* widget)
{
    const Layout* layout = widget ? widget->layout() : nullptr;
    return layout ? layout->padding().left + layout->padding().right : 0;
}

// What a row of items needs across: each at its preferred width, the gaps between them, its padding.
int naturalRowWidth(const Widget& row)
{
    int width = 0;
    int items = 0;
    for (const auto& child : row.children()) {
        if (!child->isVisible())
            continue;
        width += child->preferredSize().width;
        ++items;
    }
    if (const auto* flex = dynamic_cast<const FlexLayout*>(row.layout()); flex && items > 1)
        width += flex->gap() * (items - 1);
    return width + horizontalPadding(&row);
}

} // namespace

void ChangesPage::relayout()
{
    fitSidePanel();
    Widget::relayout();
    if (m_mainColumn)
        m_mainColumn->relayout(); // its cards may have changed at the same width
}

void ChangesPage::keepWhole(const Widget* row)
{
    if (row)
        m_wholeRows.push_back(row);
}

int ChangesPage::mainColumnLeastWidth() const
{
    int least = 0;
    for (const Widget* row : m_wholeRows)
        least = std::max(least, naturalRowWidth(*row) + horizontalPadding(row->parent()));
    return least;
}

void ChangesPage::fitSidePanel()
{
    if (!m_sidePanel || m_sidebarCollapsed)
        return;
    if (m_sidePanel->width() != m_sidePanelGivenWidth)
        m_sidePanelWidth = m_sidePanel->width(); // the user dragged its edge
    const int room = width() - 2 * pagePadding - columnGap - mainColumnLeastWidth();
    // A drag stops where the main column would be cut.
    m_sidePanel->maxWidth = std::clamp(room, sidePanelMinWidth, sidePanelMaxWidth);
    const int shown = std::clamp(m_sidePanelWidth, sidePanelMinWidth, m_sidePanel->maxWidth);
    m_sidePanelGivenWidth = shown;
    if (shown != m_sidePanel->width())
        m_sidePanel->resize({ shown, m_sidePanel->height() });
}

} // namespace vantor::desktop
