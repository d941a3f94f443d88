#pragma once

// The framework's own text layout. Simple text (see complexText.h: Latin,
// Greek, Cyrillic, CJK, single emoji) is UTF-8 decoded into code points,
// grouped into runs by the typeface that draws each one (the font
// collection's fallback), one glyph per code point, placed left to right at
// their advance widths on one baseline, without kerning or ligatures. Text
// that holds right-to-left or complex-script characters, marks or emoji
// sequences goes through the bidirectional algorithm and HarfBuzz instead
// (complexTextLayout.h). A line break is laid out like any character, so
// callers split lines first. Text ends at its first NUL character.

#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/typeface.h"
#include "glimra/ui/laidOutLine.h"
#include "glimra/ui/shapedText.h"

#include <string_view>
#include <vector>

namespace glimra::ui {

class Font;
class FontCollection;

/** Consecutive code points that one typeface draws. */
struct FontRun {
    gfx::Typeface typeface;
    std::vector<char32_t> codePoints;
};

/**
 * The text's runs: per code point the collection's fallback for `requested`;
 * a new run starts whenever the typeface changes (so one typeface may own
 * several runs).
 */
std::vector<FontRun> splitFontRuns(std::string_view text, const gfx::Typeface& requested,
    const gfx::FontStyle& style, FontCollection& fonts);

/**
 * Lays the text out in `font`'s size and edging, each run in its own typeface.
 * A character the requested typeface has costs one lookup in it: text that
 * needs no fallback is laid out as fast as in that typeface alone.
 */
ShapedText shapeText(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection& fonts);

/** The width `shapeText` gives the text, without laying it out. */
float shapedWidth(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection& fonts);

/**
 * The text laid out as `shapeText` lays it out, with where each grapheme
 * cluster lies: what carets and selections go by. Without a collection the
 * requested typeface draws every character.
 */
LaidOutLine layoutLine(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection* fonts);

/** `shapeText` with the font converted through the collection. */
ShapedText layoutText(std::string_view text, const Font& font, FontCollection& fonts);

} // namespace glimra::ui
