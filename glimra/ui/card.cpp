/*
 * Arranges a header, a content widget and a footer widget inside a padded panel. The setters and
 * the resize signal lead to layoutContent, which stores the result as the geometry of the two
 * widgets. Painting, hit-testing and point mapping read that geometry back, so they agree on where
 * each widget is. The style supplies the spacings for layout and does the drawing of the panel and
 * its header.
 */
#include "glimra/ui/card.h"

#include "glimra/ui/cardStyle.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"

#include <cmath>

namespace glimra::ui {

namespace {
constexpr int defaultFooterHeight = 36;
} // namespace

Card::Card(std::shared_ptr<CardStyle> style)
    : Card(Rect {}, std::move(style))
{
}

Card::Card(const Rect& geometry, std::shared_ptr<CardStyle> style)
    : Widget(geometry)
    , m_style(style ? std::move(style) : currentTheme()->cardStyle())
{
    // The constructor needs no layout of its own: there are no widgets to place until setContent
    // or setFooter, which lay out themselves.
    sizeChanged.connect([this](SizeChangedEvent&) { layoutContent(); });
}

Card::Card(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::shared_ptr<CardStyle> style)
    : Card(Rect::fromXYWH(x, y, width, height), std::move(style))
{
}

Card::~Card()
{
    m_content.reset(); // while this is still a card: they unlink themselves from us
    m_footer.reset();
}

void Card::setTitle(std::string title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    layoutContent();
    update();
}

void Card::setDescription(std::string description)
{
    if (description == m_description)
        return;
    m_description = std::move(description);
    layoutContent();
    update();
}

void Card::adopt(Widget& widget)
{
    widget.setVisible(true);
    widget.setParent(this);
    invalidateFocusChain();
}

void Card::setContent(std::unique_ptr<Widget> content)
{
    m_content.reset();
    m_content = std::move(content);
    if (m_content)
        adopt(*m_content);
    layoutContent();
    update();
}

void Card::setFooter(std::unique_ptr<Widget> footer)
{
    // Read before the move leaves `footer` null and before layoutContent gives the widget a new
    // geometry. A height of 0 is kept here and becomes defaultFooterHeight during layout.
    m_footerHeight = footer ? footer->height() : 0;
    m_footer.reset();
    m_footer = std::move(footer);
    if (m_footer)
        adopt(*m_footer);
    layoutContent();
    update();
}

void Card::layoutContent()
{
    // An empty card leaves its widgets where they are; the resize that gives it an area places
    // them.
    if (!m_style || geometry().isEmpty())
        return;
    const int p = int(std::trunc(m_style->padding));
    const int g = int(std::trunc(m_style->contentSpacing));
    const int w = width();
    const int h = height();
    // With padding 16, spacing 12 and a header of 40.6, top is 16 + 40 + 12 = 68. In a card 200
    // high with a footer of 36, the footer runs from 148 to 184 and the content ends at 136, one
    // spacing above it.
    const int top = m_title.empty() ? p : p + int(std::trunc(m_style->measureHeader(m_title, m_description))) + g;
    const int f = m_footerHeight < 1 ? defaultFooterHeight : m_footerHeight;
    // In a card narrower than twice the padding, w - p lies left of p, hence the normalizing here
    // and for the content.
    if (m_footer)
        m_footer->setGeometry(Rect { p, h - p - f, w - p, h - p }.normalized());
    if (m_content) {
        const int bottom = m_footer ? h - p - g - f : h - p;
        m_content->setGeometry(Rect { p, top, w - p, bottom }.normalized());
    }
}

void Card::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!m_style)
        return;
    m_style->paintBackground(canvas, localRect());
    if (!m_title.empty()) {
        const gfx::FontMetrics title = fontMetrics(m_style->titleFont);
        // Ascent is negative, so subtracting it moves down from the top of the line to its
        // baseline: padding 16 and ascent -12 give 28.
        m_style->paintTitle(canvas, m_style->padding, m_style->padding - title.ascent, m_title);
        if (!m_description.empty()) {
            const gfx::FontMetrics description = fontMetrics(m_style->descriptionFont);
            const float baseline = m_style->padding + (title.descent - title.ascent) + m_style->titleSpacing
                - description.ascent;
            m_style->paintDescription(canvas, m_style->padding, baseline, m_description);
        }
    }
    // The footer is painted last, so it covers the content where they overlap, matching the order
    // in childAt.
    for (Widget* widget : { m_content.get(), m_footer.get() }) {
        if (!widget || !widget->isVisible() || !dirty.meets(widget->geometry()))
            continue;
        const Rect& area = widget->geometry();
        // The widget gets the dirty part in its own coordinates: for an area starting at (16, 68),
        // a dirty corner at (20, 70) becomes (4, 2).
        widget->render(canvas, dirty.intersected(area).translated(Point {} - area.topLeft()));
    }
}

Widget* Card::childAt(Point point)
{
    if (m_footer && m_footer->isVisible() && m_footer->geometry().contains(point))
        return m_footer.get(); // the footer wins where the content overlaps it
    if (m_content && m_content->isVisible() && m_content->geometry().contains(point))
        return m_content.get();
    return nullptr;
}

Point Card::mapToChild(Point point, Widget* child) { return point - child->geometry().topLeft(); }

void Card::propagateWindow(const WindowAttach& attach)
{
    Widget::propagateWindow(attach);
    if (m_content)
        m_content->attachToWindow(attach);
    if (m_footer)
        m_footer->attachToWindow(attach);
}

// Focus goes through the content before the footer, each widget ahead of what it contains. A
// hidden one is skipped together with everything inside it.
void Card::collectFocusChain(std::vector<Widget*>& chain)
{
    Widget::collectFocusChain(chain);
    for (Widget* widget : { m_content.get(), m_footer.get() }) {
        if (!widget || !widget->isVisible())
            continue;
        if (widget->isFocusable())
            chain.push_back(widget);
        widget->collectFocusChain(chain);
    }
}

void Card::themeChanged() { m_style = currentTheme()->cardStyle(); }

} // namespace glimra::ui
