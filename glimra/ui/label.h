#pragma once

#include "glimra/ui/widget.h"

#include <memory>
#include <string>

namespace glimra::ui {

class LabelStyle;

/** Static text of one or more lines (split at line feeds), painted by a `LabelStyle`. */
class Label : public Widget {
public:
    /** A null style takes the current theme's label style. */
    Label(const Rect& geometry, const std::string& text, std::shared_ptr<LabelStyle> style = nullptr);
    Label(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
        std::shared_ptr<LabelStyle> style = nullptr);
    explicit Label(const std::string& text, std::shared_ptr<LabelStyle> style = nullptr);
    ~Label() override;

    const std::string& text() const { return m_text; }
    /** Repaints when the text changes; the preferred size stays (a creator that sized the label resizes it). */
    void setText(std::string text);
    const std::shared_ptr<LabelStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<LabelStyle> style);

    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    std::string m_text;
    std::shared_ptr<LabelStyle> m_style;
};

} // namespace glimra::ui
