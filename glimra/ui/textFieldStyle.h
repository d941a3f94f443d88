#pragma once

#include "glimra/common/geometry.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/font.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

/** What the text field painter reads of its widget. */
struct TextFieldLook {
    Size size;
    std::string_view displayText; // the text, or one bullet per character in password mode
    std::size_t caret = 0;
    std::size_t selectionAnchor = 0;
    std::size_t selectionEnd = 0;
    float scrollX = 0;
    bool enabled = true;
    bool focused = false;
    bool caretForced = false;
    bool caretVisible = false;
    std::function<float(std::size_t)> glyphX; // x of the caret at a byte offset, from the text's left edge
    // Where the selection shows, left to right, from the text's left edge: in
    // bidi text a range of the text may be drawn in pieces. Empty: from
    // glyphX of the lower end to glyphX of the upper.
    std::vector<std::pair<float, float>> selectionSpans;
};

/** The single-line text field: background, selection, text, caret and border. */
class TextFieldStyle {
public:
    gfx::Color background;
    gfx::Color text; // while enabled; a disabled field's text is 0xff808080
    gfx::Color selection;
    gfx::Color caret;
    gfx::Color border;
    gfx::Color focusBorder;
    float borderWidth;  // 0 or less: no border
    float cornerRadius; // 0 or less: square corners
    float padding;      // text inset from the left; top and bottom inset of selection and caret
    Font font;

    static constexpr gfx::Color disabledTextColor = 0xff808080;

    TextFieldStyle(gfx::Color background, gfx::Color text, gfx::Color selection, gfx::Color caret, gfx::Color border,
        gfx::Color focusBorder, float borderWidth, float cornerRadius, float padding, const Font& font)
        : background(background)
        , text(text)
        , selection(selection)
        , caret(caret)
        , border(border)
        , focusBorder(focusBorder)
        , borderWidth(borderWidth)
        , cornerRadius(cornerRadius)
        , padding(padding)
        , font(font)
    {
    }

    /** Everything is clipped to the field; the selection shows only with focus or a forced caret. */
    void paint(const TextFieldLook& field, gfx::Canvas* canvas) const;
    /** The baseline of the text: (font size + height) / 2 − 2. */
    float baseline(float height) const { return (font.size + height) / 2 - 2; }
};

} // namespace glimra::ui
