#pragma once

#include "glimra/common/geometry.h"

#include <span>
#include <vector>

namespace glimra::ui {

/**
 * The part of a window to repaint: a few rectangles. Repaints far apart stay
 * apart, so a frame that repaints a scrollbar and a status line does not
 * repaint everything between them; rectangles that cost little more painted
 * as one are united. Two may overlap a little.
 */
class DirtyArea {
public:
    /** More rectangles than this are united pairwise, cheapest first. */
    static constexpr std::size_t maxRects = 4;

    /** Adds `rect`; an empty one adds nothing. */
    void add(const Rect& rect);
    bool isEmpty() const { return m_rects.empty(); }
    std::span<const Rect> rects() const { return m_rects; }
    /** Hands the rectangles over and leaves the area empty. */
    std::vector<Rect> take();

private:
    std::vector<Rect> m_rects;
};

} // namespace glimra::ui
