#pragma once

// Text as styles and widgets measure and draw it: laid out through the shared
// text-layout cache of the installed `TextResources`, so every character is
// drawn by a typeface that has it (per-character fallback) and repeated frames
// reuse the layout. Without installed resources nothing is drawn and every
// measure is 0.

#include "glimra/gfx/color.h"
#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/fontMetrics.h"
#include "glimra/gfx/rectF.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/laidOutLine.h"
#include "glimra/ui/shapedText.h"

#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Font;

/** The laid-out text with its advance width; an empty blob for text without glyphs. */
ShapedText layoutForPainting(std::string_view text, const Font& font);
/** The advance width of the text. */
float textAdvance(std::string_view text, const Font& font);
/** The text's ink bounds relative to its baseline origin; empty for text without ink. */
gfx::RectF textInkBounds(std::string_view text, const Font& font);
/** The font's line metrics (ascent negative, descent positive, leading). */
gfx::FontMetrics fontMetrics(const Font& font);
/** Draws the text with its baseline origin at (x, baseline). Does nothing with a null canvas. */
void drawText(gfx::Canvas* canvas, std::string_view text, const Font& font, float x, float baseline, gfx::Color color);

/**
 * Measures text without laying it out for drawing: each code point's advance
 * in the typeface that draws it (the requested one, or its fallback), summed;
 * text that needs shaping (complexText.h) is measured as it is shaped, its
 * letters joined. Like the layout, it ends the text at its first NUL.
 * Converts the font once; for callers that measure many pieces in one font.
 */
class TextMeasurer {
public:
    explicit TextMeasurer(const Font& font);
    /** In a converted font, as layoutWithFallback lays text out in it (fallback faces in its typeface's style). */
    explicit TextMeasurer(const gfx::ScaledFont& font);
    float advance(std::string_view utf8) const;
    /** The text laid out as it is drawn, with where each of its grapheme clusters lies. */
    LaidOutLine layout(std::string_view utf8) const;
    float lineHeight() const;

private:
    gfx::ScaledFont m_font;
    gfx::FontStyle m_style;
};

/** The baseline that centres the font's ascent-to-descent box in a band from `top` of height `height`. */
float centredBaseline(const gfx::FontMetrics& metrics, float top, float height);

} // namespace glimra::ui
