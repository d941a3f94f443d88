#pragma once

#include "glimra/ui/widget.h"

#include <memory>
#include <string>

namespace glimra::ui {

class KbdStyle;

/** One keycap showing a key name; it prefers the size its style measures for the name. */
class Kbd : public Widget {
public:
    /** A null style takes the current theme's keycap style. */
    Kbd(const Rect& geometry, const std::string& key, std::shared_ptr<KbdStyle> style = nullptr);
    explicit Kbd(const std::string& key, std::shared_ptr<KbdStyle> style = nullptr);
    ~Kbd() override;

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::shared_ptr<KbdStyle>& style() const { return m_style; }

    Size preferredSize() const override;
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    std::string m_text;
    std::shared_ptr<KbdStyle> m_style;
};

} // namespace glimra::ui
