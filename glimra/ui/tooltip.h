#pragma once

#include "glimra/ui/popup.h"

#include <memory>
#include <string>

namespace glimra::ui {

class TooltipStyle;

/**
 * The box a TooltipController shows next to the pointer. It is owned and
 * painted by the controller, after everything else in the window; it is not
 * in the popup layer and takes no input.
 */
class Tooltip : public Popup {
public:
    /** Sized to its text; a null style takes the theme's tooltip style. */
    Tooltip(Widget* anchor, std::string text, std::shared_ptr<TooltipStyle> style = {});
    ~Tooltip() override;

    const std::string& text() const { return m_text; }
    void moveTo(Point topLeft);
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    void measure();

    std::string m_text;
    std::shared_ptr<TooltipStyle> m_style;
};

} // namespace glimra::ui
