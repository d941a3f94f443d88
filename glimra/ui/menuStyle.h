#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <span>
#include <string>
#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Image;

/** One menu entry as the menu painters read it. */
struct MenuItemLook {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    std::string_view text;
    bool enabled = true;
    bool checked = false;
    const Image* icon = nullptr;     // null or empty: no icon
    std::string_view shortcutText;   // the shortcut as shown; empty when the item has none
};

/** Menu popups and the menu bar: colours, metrics, font, and their painting and measuring. */
class MenuStyle {
public:
    gfx::Color background;
    gfx::Color textColor;
    gfx::Color disabledTextColor;
    gfx::Color highlightColor;
    gfx::Color highlightedTextColor;
    gfx::Color separatorColor;
    gfx::Color shadowColor;
    gfx::Color shortcutTextColor;
    gfx::Color checkMarkColor;
    gfx::Color barBackground;
    gfx::Color barTextColor;
    gfx::Color barHoverColor;
    gfx::Color barOpenColor;
    float itemHeight;
    float separatorHeight;
    float paddingX;
    float iconSize;
    float iconSpacing;
    float shortcutSpacing;
    float submenuArrowSize;
    float cornerRadius;
    gfx::Color borderColor = 0x00000000;
    float borderWidth = 0;
    float popupPadding = 4; // above the first and below the last row; inset of the highlight
    float barHeight;
    float barItemPaddingX;
    Font font;

    MenuStyle(gfx::Color background, gfx::Color textColor, gfx::Color disabledTextColor, gfx::Color highlightColor,
        gfx::Color highlightedTextColor, gfx::Color separatorColor, gfx::Color shadowColor,
        gfx::Color shortcutTextColor, gfx::Color checkMarkColor, gfx::Color barBackground, gfx::Color barTextColor,
        gfx::Color barHoverColor, gfx::Color barOpenColor, float itemHeight, float separatorHeight, float paddingX,
        float iconSize, float iconSpacing, float shortcutSpacing, float submenuArrowSize, float cornerRadius,
        float barHeight, float barItemPaddingX, const Font& font)
        : background(background)
        , textColor(textColor)
        , disabledTextColor(disabledTextColor)
        , highlightColor(highlightColor)
        , highlightedTextColor(highlightedTextColor)
        , separatorColor(separatorColor)
        , shadowColor(shadowColor)
        , shortcutTextColor(shortcutTextColor)
        , checkMarkColor(checkMarkColor)
        , barBackground(barBackground)
        , barTextColor(barTextColor)
        , barHoverColor(barHoverColor)
        , barOpenColor(barOpenColor)
        , itemHeight(itemHeight)
        , separatorHeight(separatorHeight)
        , paddingX(paddingX)
        , iconSize(iconSize)
        , iconSpacing(iconSpacing)
        , shortcutSpacing(shortcutSpacing)
        , submenuArrowSize(submenuArrowSize)
        , cornerRadius(cornerRadius)
        , barHeight(barHeight)
        , barItemPaddingX(barItemPaddingX)
        , font(font)
    {
    }

    void paintPopupBackground(gfx::Canvas* canvas, float width, float height) const;
    /** One action or submenu row with its top at y; a hovered disabled item gets no highlight. */
    void paintItem(gfx::Canvas* canvas, const MenuItemLook& item, float width, float y, bool hovered) const;
    void paintSeparator(gfx::Canvas* canvas, float width, float y) const;
    /** Widest label and shortcut with paddings; at least 150. */
    float measurePopup(std::span<const MenuItemLook> items) const;
    float measurePopupHeight(std::span<const MenuItemLook> items) const;
    void paintBarBackground(gfx::Canvas* canvas, float width, float height) const;
    void paintBarItem(gfx::Canvas* canvas, const std::string& title, float x, float width, float height,
        bool hovered, bool open) const;
    /** The title's advance plus its paddings. */
    float measureBarItem(std::string_view title) const;
};

} // namespace glimra::ui
