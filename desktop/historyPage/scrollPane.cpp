/*
 * Fits the scroll view to the pane on relayout and makes the content as tall as the pane or the
 * given content height, whichever is larger.
 */
#include "desktop/historyPage/scrollPane.h"

#include "glimra/ui/scrollView.h"

#include <algorithm>

namespace vantor::desktop {

ScrollPane::ScrollPane(std::unique_ptr<glimra::ui::Widget> content, int contentHeight)
    : m_contentHeight(contentHeight)
{
    auto scrollView = std::make_unique<glimra::ui::ScrollView>();
    // Taken before the move, which leaves `content` null.
    m_content = content.get();
    scrollView->setContent(std::move(content));
    m_scrollView = addChild(std::move(scrollView));
}

ScrollPane::~ScrollPane() = default;

void ScrollPane::relayout()
{
    const int w = std::max(width(), 0);
    const int h = std::max(height(), 0);
    if (!m_scrollView || !m_content)
        return;
    m_scrollView->setGeometry({ 0, 0, w, h });
    const int contentHeight = std::max(h, m_contentHeight);
    // For content 500 tall, a 300 x 400 pane gives 290 x 500 and a 300 x 600 pane gives 300 x 600.
    // A pane too narrow for the bar gives width 0, not a negative one.
    const int contentWidth = h >= m_contentHeight ? w : (w <= 10 ? 0 : w - 10);
    m_content->setGeometry({ 0, 0, contentWidth, contentHeight });
    m_scrollView->setContentSize(glimra::ui::Size { contentWidth, contentHeight });
    m_content->relayout();
}

} // namespace vantor::desktop
