#include "glimra/ui/dirtyArea.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace glimra::ui {

namespace {

std::int64_t areaOf(const Rect& r) { return std::int64_t(r.width()) * r.height(); }

/**
 * Whether two rectangles are better painted as their union: it paints
 * little that neither holds. Each rectangle is a pass over the widget tree,
 * so small ones go together too. Rectangles that overlap a little may stay
 * apart (a sidebar and a status line meeting in a corner): a pass paints
 * every layer of its rectangle from the window's background up, so the
 * common part painted twice shows the same.
 */
bool worthUniting(const Rect& a, const Rect& b)
{
    constexpr std::int64_t smallArea = 64 * 64;
    const std::int64_t apart = areaOf(a) + areaOf(b);
    const std::int64_t together = areaOf(a.united(b));
    return 8 * together <= 9 * apart || together <= smallArea;
}

} // namespace

void DirtyArea::add(const Rect& rect)
{
    if (rect.isEmpty())
        return;
    Rect merged = rect;
    // A union may now be worth uniting with another: go round until none is.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = m_rects.begin(); it != m_rects.end(); ++it) {
            if (worthUniting(*it, merged)) {
                merged = merged.united(*it);
                m_rects.erase(it);
                grown = true;
                break;
            }
        }
    }
    m_rects.push_back(merged);
    if (m_rects.size() <= maxRects)
        return;
    // Too many: unite the pair whose union adds least, and place that anew.
    std::size_t first = 0, second = 1;
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        for (std::size_t j = i + 1; j < m_rects.size(); ++j) {
            const std::int64_t added = areaOf(m_rects[i].united(m_rects[j])) - areaOf(m_rects[i]) - areaOf(m_rects[j]);
            if (added < least) {
                least = added;
                first = i;
                second = j;
            }
        }
    }
    const Rect pair = m_rects[first].united(m_rects[second]);
    m_rects.erase(m_rects.begin() + std::ptrdiff_t(second)); // the later one first: `first` keeps its place
    m_rects.erase(m_rects.begin() + std::ptrdiff_t(first));
    add(pair);
}

std::vector<Rect> DirtyArea::take() { return std::exchange(m_rects, {}); }

} // namespace glimra::ui
