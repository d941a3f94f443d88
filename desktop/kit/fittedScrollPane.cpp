#include "desktop/kit/fittedScrollPane.h"

#include "glimra/ui/scrollView.h"

#include <algorithm>

namespace vantor::desktop {

FittedScrollPane::FittedScrollPane(std::unique_ptr<glimra::ui::Widget> content, std::int32_t contentHeight)
    : FittedScrollPane(std::move(content), [height = std::max(contentHeight, 0)](std::int32_t) { return height; })
{
}

FittedScrollPane::FittedScrollPane(std::unique_ptr<glimra::ui::Widget> content, HeightForWidth contentHeight)
    : m_contentHeight(std::move(contentHeight))
{
    auto scrollView = std::make_unique<glimra::ui::ScrollView>();
    m_content = content.get();
    scrollView->setContent(std::move(content));
    // Known only once added: adding relayouts this pane, still without a size.
    m_scrollView = addChild(std::move(scrollView));
}

FittedScrollPane::~FittedScrollPane() = default;

void FittedScrollPane::relayout()
{
    if (!m_scrollView || !m_content) // adding the scroll view relayouts before it is known
        return;
    const std::int32_t w = std::max(width(), 0);
    const std::int32_t h = std::max(height(), 0);
    m_scrollView->setGeometry({ 0, 0, w, h });
    const auto heightAt = [this](std::int32_t width) { return std::max(m_contentHeight(width), 0); };
    const std::int32_t contentWidth = heightAt(w) > h ? std::max(w - 10, 0) : w;
    const std::int32_t contentHeight = std::max(heightAt(contentWidth), h);
    m_content->setGeometry({ 0, 0, contentWidth, contentHeight });
    m_scrollView->setContentSize(glimra::ui::Size { contentWidth, contentHeight });
    // Content that follows the viewport lays out again once it has its size.
    m_content->relayout();
}

} // namespace vantor::desktop
