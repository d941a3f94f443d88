#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** What the combo box painter reads of its widget (its typed text is painted by its inner text field). */
struct ComboBoxLook {
    Size size;
    bool focused = false;
    bool open = false;
    std::string_view text;
    std::string_view placeholder;
};

/** The editable combo box: frame, button area with chevron, placeholder and dropdown rows. */
class ComboBoxStyle {
public:
    gfx::Color background;
    gfx::Color text;
    gfx::Color placeholder;
    gfx::Color border;
    gfx::Color focusBorder;
    gfx::Color dropdownBackground;
    gfx::Color shadow;
    gfx::Color highlight;
    gfx::Color itemText;
    float borderWidth;
    float cornerRadius;
    float itemHeight;
    float paddingX;
    Font font;
    float buttonWidth;
    gfx::Color chevron;
    std::size_t maxVisibleItems;

    ComboBoxStyle(gfx::Color background, gfx::Color text, gfx::Color placeholder, gfx::Color border,
        gfx::Color focusBorder, gfx::Color dropdownBackground, gfx::Color shadow, gfx::Color highlight,
        gfx::Color itemText, float borderWidth, float cornerRadius, float itemHeight, float paddingX,
        const Font& font, float buttonWidth, gfx::Color chevron, std::size_t maxVisibleItems)
        : background(background)
        , text(text)
        , placeholder(placeholder)
        , border(border)
        , focusBorder(focusBorder)
        , dropdownBackground(dropdownBackground)
        , shadow(shadow)
        , highlight(highlight)
        , itemText(itemText)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , itemHeight(itemHeight)
        , paddingX(paddingX)
        , font(font)
        , buttonWidth(buttonWidth)
        , chevron(chevron)
        , maxVisibleItems(maxVisibleItems)
    {
    }

    /** The placeholder shows only while the box has neither focus nor text. */
    void paint(const ComboBoxLook& box, gfx::Canvas* canvas) const;
    void paintDropdown(gfx::Canvas* canvas, float width, float height) const;
    /** One row per filtered index, showing the item it names. */
    void paintDropdownItems(const std::vector<std::string>& items, const std::vector<std::size_t>& filteredIndices,
        gfx::Canvas* canvas, float width, std::optional<std::size_t> highlightedIndex) const;
};

} // namespace glimra::ui
