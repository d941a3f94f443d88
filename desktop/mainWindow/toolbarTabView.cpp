/*
 * Keeps one page widget per strip tab in step with the strip's selection. The strip leads:
 * selectTab, nextTab and previousTab only call its setCurrentIndex, and m_currentIndex changes in
 * showPage, which runs when tabSelected comes back. The pages are children of the view, and
 * m_pages holds plain pointers to them in the order they were added. Without a strip these calls
 * do nothing, so attachStrip has to come first.
 */
#include "desktop/mainWindow/toolbarTabView.h"

#include "desktop/mainWindow/toolbarTabStrip.h"
#include "glimra/ui/event.h"

namespace vantor::desktop {

using glimra::ui::Key;
using glimra::ui::KeyModifier;

ToolbarTabView::ToolbarTabView() = default;
ToolbarTabView::~ToolbarTabView() = default;

void ToolbarTabView::attachStrip(ToolbarTabStrip* strip)
{
    m_strip = strip;
    m_stripConnection = strip ? strip->tabSelected.connect([this](int index) { showPage(index); })
                              : glimra::ui::ScopedConnection {};
}

void ToolbarTabView::addPage(std::string label, std::unique_ptr<glimra::ui::Widget> page)
{
    // The strip gets the tab before m_pages has its page. If it selects the first tab at once,
    // showPage(0) stores index 0 with no page to show yet, and the comparison below (size 0, index
    // 0) then makes the page visible.
    if (m_strip)
        m_strip->addTab(std::move(label));
    glimra::ui::Widget* plain = addChild(std::move(page));
    // Only the current tab of a shown view is visible: before the first
    // selection there is none, and the view may still be hidden.
    plain->setVisible(static_cast<int>(m_pages.size()) == m_currentIndex && isVisible());
    m_pages.push_back(plain);
    layoutCurrentPage();
}

glimra::ui::Widget* ToolbarTabView::currentPage() const
{
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(m_currentIndex)];
}

void ToolbarTabView::selectTab(int index)
{
    if (index < 0 || index == m_currentIndex || index >= static_cast<int>(m_pages.size()) || !m_strip)
        return;
    // Set only around this call, so a showPage that runs inside it changes the page without
    // emitting currentChanged.
    m_selecting = true;
    m_strip->setCurrentIndex(index);
    m_selecting = false;
}

void ToolbarTabView::nextTab()
{
    if (m_pages.empty() || !m_strip)
        return;
    // With nothing selected, -1 + 1 gives the first page; on the last of three, (2 + 1) % 3 wraps
    // to 0.
    m_strip->setCurrentIndex((m_currentIndex + 1) % static_cast<int>(m_pages.size()));
}

void ToolbarTabView::previousTab()
{
    if (m_pages.empty() || !m_strip)
        return;
    const int count = static_cast<int>(m_pages.size());
    // Both -1 (nothing selected) and 0 lead to the last page.
    m_strip->setCurrentIndex(m_currentIndex <= 0 ? count - 1 : m_currentIndex - 1);
}

void ToolbarTabView::showPage(int index)
{
    // The old page has to be hidden before m_currentIndex changes, as currentPage() goes by that
    // index.
    if (glimra::ui::Widget* old = currentPage())
        old->setVisible(false);
    m_currentIndex = index;
    if (glimra::ui::Widget* page = currentPage()) {
        page->setVisible(isVisible());
        layoutCurrentPage();
    }
    if (!m_selecting)
        currentChanged.emit(index);
}

void ToolbarTabView::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (glimra::ui::Widget* page = currentPage())
        page->setVisible(visible);
}

void ToolbarTabView::relayout()
{
    layoutCurrentPage();
}

void ToolbarTabView::layoutCurrentPage()
{
    // Every page gets the view's rectangle, so the one shown next needs no layout pass.
    for (glimra::ui::Widget* page : m_pages)
        page->setGeometry(localRect());
}

void ToolbarTabView::keyPressEvent(glimra::ui::KeyPressEvent& event)
{
    if (m_pages.empty() || !m_strip || !m_strip->isInteractive()
        || !glimra::ui::hasFlag(event.modifiers(), KeyModifier::Control))
        return;
    if (event.key() == Key::PageDown) {
        nextTab();
        event.accept();
    } else if (event.key() == Key::PageUp) {
        previousTab();
        event.accept();
    }
}

} // namespace vantor::desktop
