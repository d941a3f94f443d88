/*
 * Keeps a popup exactly as large as its text needs in the current style, and leaves measuring and
 * drawing to that style.
 */
#include "glimra/ui/tooltip.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/tooltipStyle.h"

namespace glimra::ui {

Tooltip::Tooltip(Widget* anchor, std::string text, std::shared_ptr<TooltipStyle> style)
    : Popup(anchor, 0, 0)
    , m_text(std::move(text))
    , m_style(style ? std::move(style) : currentTheme()->tooltipStyle())
{
    measure();
}

Tooltip::~Tooltip() = default;

void Tooltip::measure()
{
    if (m_style)
        resize(m_style->measure(m_text));
}

void Tooltip::moveTo(Point topLeft) { move(topLeft); }

void Tooltip::themeChanged()
{
    // This also replaces a style given to the constructor. The new one may have another font or
    // paddings, so the box is measured again.
    m_style = currentTheme()->tooltipStyle();
    measure();
}

void Tooltip::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, localRect(), m_text);
}

} // namespace glimra::ui
