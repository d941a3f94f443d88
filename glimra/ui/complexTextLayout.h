#pragma once

// The layout of text that needs the bidirectional algorithm or shaping (see
// complexText.h): the paragraph's direction comes from its first strong
// character (a Hebrew subject reads right to left, an English one with a
// Hebrew word left to right); fribidi resolves each character's level; the
// text is cut into runs of one level, one script and one typeface (each
// grapheme cluster drawn whole by one face, an emoji sequence by the colour
// emoji face); runs that are right to left or hold complex characters are
// shaped by HarfBuzz, the others take a glyph per character as simple text
// does; the runs are then put in visual order and placed left to right.

#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/laidOutLine.h"

#include <cstddef>
#include <string_view>

namespace glimra::ui {

class FontCollection;

/**
 * The text (up to its first NUL) laid out in `font`, characters its typeface
 * lacks from the fallback of `fonts` (none without a collection); with the
 * clusters when asked. Any text may be given; simple text is laid out the
 * slow way then.
 */
LaidOutLine layoutComplexText(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection* fonts, bool withClusters);

/**
 * How many texts this process has laid out the complex way, the bidi
 * algorithm and shaping included: what shows that simple text keeps its
 * fast path. Any thread.
 */
std::size_t complexLayoutCount();

} // namespace glimra::ui
