#pragma once

#include "glimra/ui/laidOutLine.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace glimra::gfx {
class ScaledFont;
}

namespace glimra::ui {

class Font;

/**
 * Where carets and selections go in a line of text as it is drawn. A caret
 * stands at a grapheme cluster boundary (never inside 👨‍👩‍👧 or a Devanagari
 * conjunct) and is drawn where the text shows it: at the leading edge of the
 * cluster that starts there, which in right-to-left text is its right edge;
 * at the end of the text, at the trailing edge of the last cluster. Arrow keys
 * move it to the next caret position on screen, so it moves visually through
 * bidi text; a selection of a range of the text covers its clusters wherever
 * they are drawn, in several pieces when the range crosses a change of
 * direction. Offsets are bytes of the text; x is from the line's origin.
 */
class CaretGeometry {
public:
    /** An empty line: one caret position, 0 at x 0. */
    CaretGeometry() = default;
    /** Of the clusters of a line `textSize` bytes long, in text order. */
    CaretGeometry(std::vector<TextCluster> clusters, std::size_t textSize, bool rightToLeft);
    /** The text as `drawText` draws it in `font`, with the installed resources' fallback. */
    static CaretGeometry ofText(std::string_view text, const Font& font);
    /** The text as `layoutWithFallback` draws it in `font`. */
    static CaretGeometry ofText(std::string_view text, const gfx::ScaledFont& font);

    float width() const { return m_width; }
    /** The paragraph's direction, from its first strong character. */
    bool isRightToLeft() const { return m_rightToLeft; }
    const std::vector<TextCluster>& clusters() const { return m_clusters; }

    /** `offset` when a caret may stand there, else the caret position before it; the text's size at most. */
    std::size_t boundaryAtOrBefore(std::size_t offset) const;
    /** The caret position after `offset` in text order; the text's size at most. */
    std::size_t nextBoundary(std::size_t offset) const;
    /** The caret position before `offset` in text order; 0 at least. */
    std::size_t previousBoundary(std::size_t offset) const;

    /** Where the caret at `offset` is drawn. */
    float caretX(std::size_t offset) const;
    /** The caret position drawn nearest to `x`. */
    std::size_t offsetAtX(float x) const;
    /** The caret position drawn next to the left of the one at `offset`; itself at the left end. */
    std::size_t leftOf(std::size_t offset) const;
    /** The caret position drawn next to the right of the one at `offset`; itself at the right end. */
    std::size_t rightOf(std::size_t offset) const;

    /** The pieces, left to right, that show the text between two offsets as selected. */
    std::vector<std::pair<float, float>> selectionSpans(std::size_t low, std::size_t high) const;

private:
    struct Stop {
        float x;
        std::size_t offset;
    };
    std::size_t stopIndexOf(std::size_t offset) const;

    std::vector<TextCluster> m_clusters;
    std::vector<Stop> m_stops { { 0, 0 } }; // every caret position, by x and then by offset
    std::size_t m_textSize = 0;
    float m_width = 0;
    bool m_rightToLeft = false;
};

} // namespace glimra::ui
