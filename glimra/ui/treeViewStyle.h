#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Image;

/** One row of a tree as its painters read it. */
struct TreeRowLook {
    std::string_view text;
    const Image* icon = nullptr;             // null or empty: no icon
    const Font* font = nullptr;              // null: the style's font
    std::optional<gfx::Color> textColor;     // the item's own text colour
    bool hasChildren = false;
    bool expanded = false;
    std::size_t depth = 0;
    bool selected = false;
    std::size_t keptTail = 0; // bytes ending the text (counts after a name) kept whole when it is elided
};

/** The visible rows of a tree: their count, the hot row and each row by index. */
struct TreeRows {
    std::size_t count = 0;
    std::optional<std::size_t> hotRow; // hovered, or the keyboard row
    std::function<TreeRowLook(std::size_t)> row;
};

/**
 * The tree view's background and rows. Trees that draw their rows differently
 * override `paintItem` and build rows from the protected painters.
 * Row i occupies y from i × rowHeight, independent of scrolling.
 */
class TreeViewStyle {
public:
    gfx::Color background;
    gfx::Color textColor;
    gfx::Color selectedBackground;
    gfx::Color selectedTextColor;
    gfx::Color hoverBackground;
    gfx::Color disclosureColor;
    float rowHeight;
    float indent; // per depth level
    float iconSize;
    float spacing; // after the disclosure slot and after the icon
    float disclosureSize;
    float paddingLeft;
    Font font;
    gfx::Color focusRing = 0; // around the tree while it has the keyboard focus; alpha 0: none

    TreeViewStyle(gfx::Color background, gfx::Color textColor, gfx::Color selectedBackground,
        gfx::Color selectedTextColor, gfx::Color hoverBackground, gfx::Color disclosureColor, float rowHeight,
        float indent, float iconSize, float spacing, float disclosureSize, float paddingLeft, const Font& font)
        : background(background)
        , textColor(textColor)
        , selectedBackground(selectedBackground)
        , selectedTextColor(selectedTextColor)
        , hoverBackground(hoverBackground)
        , disclosureColor(disclosureColor)
        , rowHeight(rowHeight)
        , indent(indent)
        , iconSize(iconSize)
        , spacing(spacing)
        , disclosureSize(disclosureSize)
        , paddingLeft(paddingLeft)
        , font(font)
    {
    }
    virtual ~TreeViewStyle() = default;

    /** Fills the widget's own rectangle {0, 0, size}. */
    virtual void paintBackground(Size widgetSize, gfx::Canvas* canvas) const;
    /** Highlight, disclosure triangle (slot kept on leaves too), icon, text. */
    virtual void paintItem(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, bool hovered) const;

    /** The rows meeting `clip`, each through `paintItem`. */
    void paintRows(const TreeRows& rows, gfx::Canvas* canvas, float width, const Rect& clip) const;

protected:
    void paintRowHighlight(gfx::Canvas* canvas, const Rect& rowRect, bool selected, bool hovered) const;
    void paintDisclosure(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const;
    void paintIcon(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const;
    /**
     * The row's text from `x` to the row's right less `paddingLeft`: where it
     * is too wide, its beginning shows in every script and its logical end is
     * elided, its kept tail whole after the ellipsis (fitLine).
     */
    void paintText(gfx::Canvas* canvas, const TreeRowLook& row, const Rect& rowRect, float x) const;
};

} // namespace glimra::ui
