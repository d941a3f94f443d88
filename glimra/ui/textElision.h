#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimra::gfx {
class Canvas;
}

namespace glimra::ui {

class Font;
class TextMeasurer;

/**
 * The text unchanged when it fits `maxWidth` as `measure` measures it; else
 * its longest prefix of whole grapheme clusters (never a letter without its
 * marks, never part of an emoji sequence) followed by `ellipsis`, the whole at
 * most `maxWidth` wide; nothing when not even one cluster fits so. The prefix
 * keeps the text's direction (paragraphDirection.h): right-to-left text keeps
 * its beginning, the ellipsis at its left. The text is laid out once, and only
 * as far as `maxWidth` reaches into it: a line of many kilobytes costs what
 * shows of it.
 */
std::optional<std::string> elideToWidth(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure);

/**
 * elideToWidth in `font` with "..." (three full stops), or "..." alone when
 * not even one cluster fits.
 */
std::string elideText(const std::string& text, const Font& font, float maxWidth);

/** The small select chevron: a three-point polyline 8 wide and 4 high, pointing down or up. */
void paintChevron(gfx::Canvas* canvas, float centreX, float centreY, bool pointsDown);

} // namespace glimra::ui
