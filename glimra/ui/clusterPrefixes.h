#pragma once

#include "glimra/ui/laidOutLine.h"

#include <cstddef>
#include <vector>

namespace glimra::ui {

/**
 * The widths of a laid-out line's pieces that start and end between its
 * grapheme clusters: each cluster's advance summed in text order. Glyphs keep
 * their advances wherever bidi text draws them, so a piece is as wide as its
 * clusters; shaping across its ends (letters that join, kerning) may move that
 * by a little, which callers that must fit check by measuring what they show.
 * Measuring every prefix of a line this way costs one layout, not one a prefix.
 */
class ClusterPrefixes {
public:
    /** Of a line laid out with its clusters (layoutLine, TextMeasurer::layout). */
    explicit ClusterPrefixes(const LaidOutLine& line);

    /** How many clusters the line has. */
    std::size_t count() const { return m_widths.size() - 1; }
    /** The byte where cluster `index` starts; the end of the laid-out text for `count()`. */
    std::size_t offset(std::size_t index) const { return m_offsets[index]; }
    /** The width of the clusters from `first` up to (not including) `end`. */
    float width(std::size_t first, std::size_t end) const { return m_widths[end] - m_widths[first]; }
    /** The end of the most clusters from `first` on that are at most `limit` wide; `first` when none is. */
    std::size_t fittingEnd(std::size_t first, float limit) const;

private:
    std::vector<std::size_t> m_offsets; // count() + 1
    std::vector<float> m_widths;        // before each cluster, and all of them last
};

} // namespace glimra::ui
