/*
 * Adds a checked flag and a themed look to a button. The flag is flipped by a slot on the button's
 * own clicked signal, so mouse, space bar and click() toggle it alike, and a disabled box stays as
 * it is. Painting hands a snapshot of the state to the style.
 */
#include "glimra/ui/checkBox.h"

#include "glimra/ui/checkBoxStyle.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

CheckBox::CheckBox(const Rect& geometry, const std::string& text, std::shared_ptr<CheckBoxStyle> style)
    : Button(geometry, text)
    , m_style(style ? std::move(style) : currentTheme()->checkBoxStyle())
{
    // Connected before anyone else can connect: the flag flips before their slots run.
    clicked.connect([this](ButtonClickEvent&) { setChecked(!m_checked); });
}

CheckBox::CheckBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
    std::shared_ptr<CheckBoxStyle> style)
    : CheckBox(Rect::fromXYWH(x, y, width, height), text, std::move(style))
{
}

CheckBox::CheckBox(const std::string& text, std::shared_ptr<CheckBoxStyle> style)
    : CheckBox(Rect {}, text, std::move(style))
{
}

CheckBox::~CheckBox() = default;

// Sets the flag without emitting clicked, so slots there hear of user toggles but not of this
// call.
void CheckBox::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

void CheckBox::setStyle(std::shared_ptr<CheckBoxStyle> style)
{
    // Null is kept here and paints nothing, whereas the constructor replaces it with the theme's
    // style.
    m_style = std::move(style);
    update();
}

// The text is a view into the button's own string, so the result must not outlive a change of
// text.
ButtonLook CheckBox::look() const { return { size(), state(), hasFocus(), text(), m_checked, nullptr }; }

void CheckBox::themeChanged() { m_style = currentTheme()->checkBoxStyle(); }

void CheckBox::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(look(), canvas);
}

} // namespace glimra::ui
