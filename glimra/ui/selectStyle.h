#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Image;

/** One item of a select as its painters read it. */
struct SelectItemLook {
    std::string_view text;
    const Image* icon = nullptr; // null or empty: no icon
};

/** What the closed-select painter reads of its widget. */
struct SelectLook {
    float width = 0;
    bool focused = false;
    bool open = false;
    std::optional<std::size_t> chosen; // index into items
    std::span<const SelectItemLook> items;
    std::string_view placeholder;
};

/** The select control: the closed box, its dropdown panel and rows. */
class SelectStyle {
public:
    gfx::Color background;
    gfx::Color text; // chosen item, rows and check mark
    gfx::Color placeholder;
    gfx::Color border;
    gfx::Color hover;
    gfx::Color selected; // the chosen row when not hovered
    gfx::Color focusBorder;
    gfx::Color dropdownBackground;
    gfx::Color shadow;
    float borderWidth;
    float cornerRadius;
    float height; // of the painted box, whatever the widget's height
    float itemHeight;
    float paddingX;
    Font font;
    float iconSize;
    float iconSpacing;
    std::size_t maxVisibleItems;

    SelectStyle(gfx::Color background, gfx::Color text, gfx::Color placeholder, gfx::Color border, gfx::Color hover,
        gfx::Color selected, gfx::Color focusBorder, gfx::Color dropdownBackground, gfx::Color shadow,
        float borderWidth, float cornerRadius, float height, float itemHeight, float paddingX, const Font& font,
        float iconSize, float iconSpacing, std::size_t maxVisibleItems)
        : background(background)
        , text(text)
        , placeholder(placeholder)
        , border(border)
        , hover(hover)
        , selected(selected)
        , focusBorder(focusBorder)
        , dropdownBackground(dropdownBackground)
        , shadow(shadow)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , height(height)
        , itemHeight(itemHeight)
        , paddingX(paddingX)
        , font(font)
        , iconSize(iconSize)
        , iconSpacing(iconSpacing)
        , maxVisibleItems(maxVisibleItems)
    {
    }

    /** The closed box: chosen item (or placeholder) elided to fit beside the chevron. */
    void paint(const SelectLook& select, gfx::Canvas* canvas) const;
    void paintDropdown(gfx::Canvas* canvas, float width, float height) const;
    /** Every item as a row of the width, its text elided to fit; the chosen one carries a check mark. */
    void paintDropdownItems(const SelectLook& select, gfx::Canvas* canvas, float width,
        std::optional<std::size_t> hoveredIndex) const;
    /** Panel and rows together; nothing without items. */
    void paintDropdownWithItems(const SelectLook& select, gfx::Canvas* canvas,
        std::optional<std::size_t> hoveredIndex) const;

    /** The room left for the text of the closed box, from `textStart`. */
    float availableTextWidth(float width, float textStart) const { return width - paddingX - 8 - 12 - textStart; }
};

/** Panel of a dropdown: shadow, rounded body and border (shared by select and combo box). */
void paintDropdownPanel(gfx::Canvas* canvas, float width, float height, float cornerRadius, gfx::Color shadow,
    gfx::Color background, gfx::Color border, float borderWidth);

} // namespace glimra::ui
