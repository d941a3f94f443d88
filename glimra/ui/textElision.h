#pragma once

#include "glimra/gfx/color.h"
#include "glimra/ui/shapedText.h"

#include <cstddef>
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
 *
 * The last `keptTail` bytes (the counts after a name) are kept whole after
 * the ellipsis, and what the cut leaves open of an isolate or an embedding
 * is closed before them (closingMarks), so they keep their place beside the
 * name; where not even one cluster fits beside them, the whole text is
 * elided. A tail that does not start a cluster is none.
 */
std::optional<std::string> elideToWidth(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure, std::size_t keptTail = 0);

/** What elideToWidth shows of a text, and where in it stands what it keeps of the text. */
struct ElidedText {
    std::string shown;
    std::size_t keptAt = 0; // the byte of `shown` the text's kept beginning starts at: after a direction mark
    std::size_t kept = 0;   // how many bytes of the text's beginning `shown` keeps
};

/** elideToWidth, telling where what it keeps of the text stands in what it shows (marks, say, where it is highlighted). */
std::optional<ElidedText> elideShowingKept(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure, std::size_t keptTail = 0);

/**
 * elideToWidth in `font` with "..." (three full stops), or "..." alone when
 * not even one cluster fits.
 */
std::string elideText(const std::string& text, const Font& font, float maxWidth);

/** What fitTextToWidth shows where not even one cluster fits beside "…". */
enum class WhenNothingFits {
    drawEllipsis,            // "…" alone, even wider than asked
    drawEllipsisWhereItFits, // "…" alone where it fits, else nothing
    drawNothing,
};

/**
 * The text unchanged when it fits `maxWidth`; else its longest prefix of whole
 * grapheme clusters that fits together with "…" (U+2026), followed by it
 * (elideToWidth, with `keptTail`: laid out once, as far as the width reaches,
 * and never wider than asked). When not even one cluster fits: as `rule` says.
 */
std::string fitTextToWidth(std::string_view text, const Font& font, float maxWidth, WhenNothingFits rule,
    std::size_t keptTail = 0);

/** A line of text as its place shows it (fitLine): the text drawn, and its layout. */
struct FittedLine {
    std::string text;
    ShapedText shaped;
};

/**
 * The line `text` in `font` as the place from `left` to `right` shows it,
 * from `left`: whole where it fits; else fitTextToWidth with `keptTail`, so
 * that its beginning shows in every script and its logical end is elided at a
 * cluster boundary; "…" alone when not even one cluster fits, nothing when
 * that does not either. What every row, link and label of one
 * line that must keep to its place draws. The cut is kept with the text's
 * layout (TextLayoutCache::fittedText).
 */
FittedLine fitLine(std::string_view text, const Font& font, float left, float right, std::size_t keptTail = 0);

/** fitLine's line drawn on `baseline` in `colour`. Does nothing with a null canvas. */
void drawFittedLine(gfx::Canvas* canvas, std::string_view text, const Font& font, float left, float right,
    float baseline, gfx::Color colour, std::size_t keptTail = 0);

/** The small select chevron: a three-point polyline 8 wide and 4 high, pointing down or up. */
void paintChevron(gfx::Canvas* canvas, float centreX, float centreY, bool pointsDown);

} // namespace glimra::ui
