#pragma once

// Widgets that draw one shape in colours given at construction and never
// change: a tinted picture, a flat panel with edge lines, a rounded panel, a
// dot and an initials avatar. They take no input.

#include "glimra/ui/image.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimra::gfx {
class ScaledFont;
}

namespace vantor::desktop {

/** A fixed-size picture drawn as a one-colour silhouette in the tint (scaled by its alpha). */
class SvgWidget : public glimra::ui::Widget {
public:
    SvgWidget(glimra::ui::Image image, glimra::ui::Size size, std::uint32_t tint);
    ~SvgWidget() override;

    glimra::ui::Size preferredSize() const override { return m_size; }
    glimra::ui::Size minimumSize() const override { return m_size; }
    glimra::ui::Size maximumSize() const override { return m_size; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    glimra::ui::Image m_image;
    glimra::ui::Size m_size;
    std::uint32_t m_tint;
};

/** A filled rectangle with 1 px lines on the sides set in `borderSides` (1 top, 2 right, 4 bottom, 8 left). */
class Panel : public glimra::ui::Widget {
public:
    enum Side : int { Top = 1, Right = 2, Bottom = 4, Left = 8 };

    /** borderColor 0 draws no lines. */
    Panel(std::uint32_t fill, std::uint32_t borderColor, int borderSides);
    ~Panel() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::uint32_t m_fill;
    std::uint32_t m_borderColor;
    int m_borderSides;
};

/** A filled rounded rectangle with a border inside its edge (none for colour 0 or width 0 or less). */
class RoundPanel : public glimra::ui::Widget {
public:
    RoundPanel(std::uint32_t fill, std::uint32_t borderColor, float radius, float borderWidth);
    ~RoundPanel() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::uint32_t m_fill;
    std::uint32_t m_borderColor;
    float m_radius;
    float m_borderWidth;
};

/** A filled circle of a fixed diameter. */
class Dot : public glimra::ui::Widget {
public:
    Dot(std::uint32_t color, int diameter);
    ~Dot() override;

    glimra::ui::Size preferredSize() const override { return { m_diameter, m_diameter }; }
    glimra::ui::Size minimumSize() const override { return { m_diameter, m_diameter }; }
    glimra::ui::Size maximumSize() const override { return { m_diameter, m_diameter }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::uint32_t m_color;
    int m_diameter;
};

/** A coloured disc with its text (an author's initials) centred in bold white at 0.42 x the diameter. */
class Avatar : public glimra::ui::Widget {
public:
    Avatar(std::string text, std::uint32_t color, int diameter);
    ~Avatar() override;

    glimra::ui::Size preferredSize() const override { return { m_diameter, m_diameter }; }
    glimra::ui::Size minimumSize() const override { return { m_diameter, m_diameter }; }
    glimra::ui::Size maximumSize() const override { return { m_diameter, m_diameter }; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    std::string m_text;
    std::uint32_t m_color;
    int m_diameter;
};

/**
 * The advance width of the text in the font, a character its typeface lacks
 * measured in the fallback's face that draws it (glimra::ui::advanceWithFallback);
 * remembered per thread by (typeface, size, text). The cache is emptied when it
 * holds more than 4095 entries.
 */
float measureTextCached(const glimra::gfx::ScaledFont& font, std::string_view text);

/** How many widths the calling thread's cache holds (for tests). */
std::size_t measureTextCacheSize();

} // namespace vantor::desktop
