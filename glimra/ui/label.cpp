/*
 * Shows a text by handing it, with the widget's local rectangle, to a LabelStyle that may be
 * shared with other widgets. The constructors all end in the one taking a Rect, where a null style
 * is replaced by the theme's.
 */
#include "glimra/ui/label.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

Label::Label(const Rect& geometry, const std::string& text, std::shared_ptr<LabelStyle> style)
    : Widget(geometry)
    , m_text(text)
    , m_style(style ? std::move(style) : currentTheme()->labelStyle())
{
}

Label::Label(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
    std::shared_ptr<LabelStyle> style)
    : Label(Rect::fromXYWH(x, y, width, height), text, std::move(style))
{
}

Label::Label(const std::string& text, std::shared_ptr<LabelStyle> style)
    : Label(Rect {}, text, std::move(style))
{
}

Label::~Label() = default;

void Label::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    update();
}

void Label::setStyle(std::shared_ptr<LabelStyle> style)
{
    // Unlike in the constructors, null is stored as it is, and paint then draws nothing.
    m_style = std::move(style);
    update();
}

// This also replaces a style that was passed in explicitly.
void Label::themeChanged() { m_style = currentTheme()->labelStyle(); }

void Label::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, localRect(), m_text);
}

} // namespace glimra::ui
