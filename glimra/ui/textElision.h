#pragma once

#include <string>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Font;

/**
 * The text unchanged when it fits `maxWidth` in `font`; else its longest
 * prefix of whole UTF-8 characters that fits together with "..." (three full
 * stops), or "..." alone when not even one character fits. A character cut off
 * by the end of malformed text is dropped. Text that needs shaping is cut
 * between grapheme clusters only, never between a letter and its marks.
 */
std::string elideText(const std::string& text, const Font& font, float maxWidth);

/** The small select chevron: a three-point polyline 8 wide and 4 high, pointing down or up. */
void paintChevron(gfx::Canvas* canvas, float centreX, float centreY, bool pointsDown);

} // namespace glimra::ui
