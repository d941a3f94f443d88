/*
 * Gives each page in m_pages the same area, the stack's whole local rectangle, on relayout.
 */
#include "desktop/mainWindow/pageStack.h"

namespace vantor::desktop {

PageStack::PageStack() = default;
PageStack::~PageStack() = default;

void PageStack::relayout()
{
    const glimra::ui::Rect area = localRect().normalized();
    for (glimra::ui::Widget* page : m_pages)
        page->setGeometry(area);
}

} // namespace vantor::desktop
