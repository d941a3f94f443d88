#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

struct Rect;

/**
 * The virtual table view: header strip, column titles, sort indicator, row
 * backgrounds, cell text and one-pixel divider lines. A copyable record:
 * programs may copy it, change values and hand the copy to one table.
 */
class TableStyle {
public:
    gfx::Color background; // not read by the table's own painting
    gfx::Color headerBackground;
    gfx::Color headerText;
    gfx::Color rowBackground;          // even rows
    gfx::Color alternateRowBackground; // odd rows
    gfx::Color rowHoverBackground;
    gfx::Color rowSelectedBackground;
    gfx::Color cellText;
    gfx::Color borderColor; // alpha 0: no divider lines
    float borderWidth;      // the dividers are always one pixel; kept as a style value
    float rowHeight;
    float headerHeight;
    float cellPadding;
    Font headerFont;
    Font cellFont;
    gfx::Color focusRing = 0; // around the table while it has the keyboard focus; alpha 0: none

    TableStyle(gfx::Color background, gfx::Color headerBackground, gfx::Color headerText, gfx::Color rowBackground,
        gfx::Color alternateRowBackground, gfx::Color rowHoverBackground, gfx::Color rowSelectedBackground,
        gfx::Color cellText, gfx::Color borderColor, float borderWidth, float rowHeight, float headerHeight,
        float cellPadding, const Font& headerFont, const Font& cellFont)
        : background(background)
        , headerBackground(headerBackground)
        , headerText(headerText)
        , rowBackground(rowBackground)
        , alternateRowBackground(alternateRowBackground)
        , rowHoverBackground(rowHoverBackground)
        , rowSelectedBackground(rowSelectedBackground)
        , cellText(cellText)
        , borderColor(borderColor)
        , borderWidth(borderWidth)
        , rowHeight(rowHeight)
        , headerHeight(headerHeight)
        , cellPadding(cellPadding)
        , headerFont(headerFont)
        , cellFont(cellFont)
    {
    }

    void paintHeaderBackground(gfx::Canvas* canvas, const Rect& rect) const;
    /** The title from cellPadding, centred vertically; not clipped to the cell. */
    void paintHeaderCell(gfx::Canvas* canvas, const Rect& cell, const std::string& title) const;
    /** A small triangle cellPadding from the cell's right edge, pointing up when ascending. */
    void paintSortIndicator(gfx::Canvas* canvas, const Rect& cell, bool ascending) const;
    /** Selection wins over hover, hover over the row's parity. */
    void paintRowBackground(gfx::Canvas* canvas, const Rect& row, bool even, bool hovered, bool selected) const;
    /** The text from cellPadding, clipped to the cell. */
    void paintCellText(gfx::Canvas* canvas, const Rect& cell, const std::string& text) const;
    /** A one-pixel line from x 0 to `right` at y rounded to a whole pixel. */
    void paintHeaderBottomBorder(gfx::Canvas* canvas, float y, float right) const;
    /** A one-pixel vertical line at x rounded to a whole pixel. */
    void paintRowDivider(gfx::Canvas* canvas, float x, float top, float height) const;
    void paintColumnDivider(gfx::Canvas* canvas, float x, float top, float height) const;

private:
    float cellBaseline(const Font& font, const Rect& cell) const;
};

} // namespace glimra::ui
