#pragma once

#include "glimra/ui/button.h"
#include "glimra/ui/buttonLook.h"

#include <memory>

namespace glimra::ui {

class CheckBoxStyle;

/**
 * A button that flips its checked flag on every click. The flip happens in
 * the check box's own first slot, so callers' slots already read the new value.
 * Its style may be a `ToggleSwitchStyle`, which paints a switch.
 */
class CheckBox : public Button {
public:
    /** A null style takes the current theme's check box style. */
    CheckBox(const Rect& geometry, const std::string& text, std::shared_ptr<CheckBoxStyle> style = nullptr);
    CheckBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
        std::shared_ptr<CheckBoxStyle> style = nullptr);
    explicit CheckBox(const std::string& text, std::shared_ptr<CheckBoxStyle> style = nullptr);
    ~CheckBox() override;

    bool isChecked() const { return m_checked; }
    /** Sets the flag and repaints; emits nothing. */
    void setChecked(bool checked);

    const std::shared_ptr<CheckBoxStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<CheckBoxStyle> style);
    ButtonLook look() const;

    /** Takes the theme's check box style, replacing a switch style given at construction. */
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    bool m_checked = false;
    std::shared_ptr<CheckBoxStyle> m_style;
};

} // namespace glimra::ui
