/*
 * Draws one frame of a text field from a snapshot of its state, back to front: background,
 * selection, text, caret and border. Horizontal positions inside the text are measured from its
 * left edge and shifted by one common origin, so scrolling moves selection, text and caret
 * together.
 */
#include "glimra/ui/textFieldStyle.h"

#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

using namespace styleSupport;

void TextFieldStyle::paint(const TextFieldLook& field, gfx::Canvas* canvas) const
{
    if (!canvas)
        return;
    float w = float(field.size.width), h = float(field.size.height);
    // With padding 4 and scrollX 10 the origin is -6, so a caret 30 into the text is drawn at 24.
    float x0 = padding - field.scrollX;
    // Calling an empty std::function would throw, so without one each offset maps to 0.
    auto glyphX = [&](std::size_t offset) { return field.glyphX ? field.glyphX(offset) : 0.0f; };
    int saved = canvas->save();
    canvas->clipRect({ 0, 0, w, h });
    drawRoundedOrPlain(*canvas, { 0, 0, w, h }, cornerRadius, fillPaint(background, true));

    if (field.selectionAnchor != field.selectionEnd && (field.focused || field.caretForced)) {
        std::size_t low = std::min(field.selectionAnchor, field.selectionEnd);
        std::size_t high = std::max(field.selectionAnchor, field.selectionEnd);
        if (field.selectionSpans.empty())
            canvas->drawRect({ x0 + glyphX(low), padding, x0 + glyphX(high), h - padding }, fillPaint(selection, false));
        for (const auto& [left, right] : field.selectionSpans)
            canvas->drawRect({ x0 + left, padding, x0 + right, h - padding }, fillPaint(selection, false));
    }
    if (!field.displayText.empty())
        drawText(canvas, field.displayText, font, x0, baseline(h), field.enabled ? text : disabledTextColor);
    if (field.caretVisible) {
        float x = x0 + glyphX(field.caret);
        canvas->drawLine(x, padding, x, h - padding, strokePaint(caret, 1.0f, false));
    }
    // The focus ring replaces the border; a focus colour without alpha leaves the ordinary border
    // showing.
    if (field.focused && hasAlpha(focusBorder))
        drawFocusRing(*canvas, { 0, 0, w, h }, cornerRadius, focusBorder);
    else if (borderWidth > 0)
        strokeInside(*canvas, { 0, 0, w, h }, cornerRadius, border, borderWidth, true);
    canvas->restoreToCount(saved);
}

} // namespace glimra::ui
