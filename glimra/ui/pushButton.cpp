/*
 * Joins the button's state, label and icon to a shared style that does the measuring and drawing.
 * look() gathers what the style paints from, while the width methods pass only the text and
 * whether the icon is valid.
 */
#include "glimra/ui/pushButton.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

PushButton::PushButton(const Rect& geometry, const std::string& text, std::shared_ptr<PushButtonStyle> style)
    : Button(geometry, text)
    , m_style(style ? std::move(style) : currentTheme()->pushButtonStyle())
{
}

PushButton::PushButton(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    const std::string& text, std::shared_ptr<PushButtonStyle> style)
    : PushButton(Rect::fromXYWH(x, y, width, height), text, std::move(style))
{
}

PushButton::PushButton(const std::string& text, std::shared_ptr<PushButtonStyle> style)
    : PushButton(Rect {}, text, std::move(style))
{
}

PushButton::~PushButton() = default;

void PushButton::setIcon(Image icon)
{
    m_icon = std::move(icon);
    update();
}

void PushButton::setStyle(std::shared_ptr<PushButtonStyle> style)
{
    // Unlike in the constructors, null is kept here: paint then draws nothing and both width
    // methods give 0.
    m_style = std::move(style);
    update();
}

ButtonLook PushButton::look() const
{
    // The look points at this button's own icon, so it must not outlive the button.
    return { size(), state(), hasFocus(), text(), false, &m_icon };
}

int PushButton::widthForLabel() const { return m_style ? m_style->widthFor(text(), m_icon.isValid()) : 0; }

Size PushButton::minimumSize() const
{
    // Only the width gets a lower bound from the style; the height is left at 0.
    return { m_style ? m_style->leastWidthFor(text(), m_icon.isValid()) : 0, 0 };
}

void PushButton::themeChanged() { m_style = currentTheme()->pushButtonStyle(); }

void PushButton::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(look(), canvas);
}

} // namespace glimra::ui
