/*
 * A widget that shows a key's text and leaves both measuring and painting to its style, taken from
 * the current theme when none is given.
 */
#include "glimra/ui/kbd.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/kbdStyle.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

Kbd::Kbd(const Rect& geometry, const std::string& key, std::shared_ptr<KbdStyle> style)
    : Widget(geometry)
    , m_text(key)
    , m_style(style ? std::move(style) : currentTheme()->kbdStyle())
{
}

Kbd::Kbd(const std::string& key, std::shared_ptr<KbdStyle> style)
    : Kbd(Rect {}, key, std::move(style))
{
}

Kbd::~Kbd() = default;

void Kbd::setText(std::string text)
{
    // Setting the same text again asks for no repaint.
    if (text == m_text)
        return;
    m_text = std::move(text);
    update();
}

Size Kbd::preferredSize() const { return m_style ? m_style->sizeFor(m_text) : Size {}; }

// Replaces a style given to the constructor as well.
void Kbd::themeChanged() { m_style = currentTheme()->kbdStyle(); }

void Kbd::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, localRect(), m_text);
}

} // namespace glimra::ui
