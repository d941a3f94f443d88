#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Image;
struct Rect;

/**
 * The sidebar: panel and right edge, dividers, section headers with a
 * disclosure triangle, item rows and the resize handle. Public fields:
 * applications may read them and change a record they share with a sidebar.
 */
class SidebarStyle {
public:
    gfx::Color background;
    gfx::Color borderColor; // the right edge line
    gfx::Color headerBackground;
    gfx::Color footerBackground;
    gfx::Color textColor;
    gfx::Color hoverBackground;
    gfx::Color selectedBackground;
    gfx::Color selectedTextColor;
    gfx::Color secondaryTextColor; // section titles, footer text
    gfx::Color dividerColor;       // alpha 0: no dividers
    gfx::Color accentColor;        // resize handle
    gfx::Color chevronColor;
    float borderWidth; // 0 or less: no right edge
    float itemHeight;
    float sectionHeaderHeight;
    float headerHeight;
    float footerHeight;
    float insetX;
    float resizeHandleWidth;
    float resizeHitSlop = 8; // added to resizeHandleWidth for the grip band
    float chevronSize;
    float iconSize;
    float iconSpacing;
    Font font;
    Font sectionFont;
    gfx::Color focusRing = 0; // around the sidebar while it has the keyboard focus; alpha 0: none

    SidebarStyle(gfx::Color background, gfx::Color borderColor, gfx::Color headerBackground,
        gfx::Color footerBackground, gfx::Color textColor, gfx::Color hoverBackground, gfx::Color selectedBackground,
        gfx::Color selectedTextColor, gfx::Color secondaryTextColor, gfx::Color dividerColor, gfx::Color accentColor,
        gfx::Color chevronColor, float borderWidth, float itemHeight, float sectionHeaderHeight, float headerHeight,
        float footerHeight, float insetX, float resizeHandleWidth, float chevronSize, float iconSize,
        float iconSpacing, const Font& font, const Font& sectionFont)
        : background(background)
        , borderColor(borderColor)
        , headerBackground(headerBackground)
        , footerBackground(footerBackground)
        , textColor(textColor)
        , hoverBackground(hoverBackground)
        , selectedBackground(selectedBackground)
        , selectedTextColor(selectedTextColor)
        , secondaryTextColor(secondaryTextColor)
        , dividerColor(dividerColor)
        , accentColor(accentColor)
        , chevronColor(chevronColor)
        , borderWidth(borderWidth)
        , itemHeight(itemHeight)
        , sectionHeaderHeight(sectionHeaderHeight)
        , headerHeight(headerHeight)
        , footerHeight(footerHeight)
        , insetX(insetX)
        , resizeHandleWidth(resizeHandleWidth)
        , chevronSize(chevronSize)
        , iconSize(iconSize)
        , iconSpacing(iconSpacing)
        , font(font)
        , sectionFont(sectionFont)
    {
    }
    virtual ~SidebarStyle() = default;

    /** Highlight (selection wins over hover), optional icon, then the text in the text column. */
    virtual void paintItem(gfx::Canvas* canvas, const Rect& row, const std::string& text, const Image* icon,
        bool selected, bool hovered) const;
    void paintSectionHeader(gfx::Canvas* canvas, const Rect& row, const std::string& title, bool expanded) const;
    /** The panel from (0, 0) with the bounds' size, and the right edge line inside it. */
    void paintBackground(gfx::Canvas* canvas, const Rect& bounds) const;
    void paintDivider(gfx::Canvas* canvas, float y, float width) const;
    void paintResizeHandle(gfx::Canvas* canvas, const Rect& bounds, bool active) const;

    /** Where item texts and section titles start. */
    float textColumn() const { return insetX + chevronSize + 8; }
};

} // namespace glimra::ui
