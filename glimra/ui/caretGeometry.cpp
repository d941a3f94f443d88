/*
 * Maps between byte offsets in a line and caret positions on screen. The layout's clusters stay in
 * text order and serve the searches by offset; the constructor derives m_stops from them, sorted
 * by x, for hit-testing and left or right movement. Offsets are first snapped to a cluster start
 * or the text's end, so one inside a cluster is accepted. Nothing changes after construction,
 * which keeps the two lists in step.
 */
#include "glimra/ui/caretGeometry.h"

#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textResources.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

namespace {

FontCollection* installedFonts()
{
    auto* resources = TextResources::current();
    return resources ? &resources->fonts() : nullptr;
}

/** The line's clusters, with what follows a NUL (which is not laid out) as clusters without width at its right end. */
std::vector<TextCluster> clustersOf(LaidOutLine& line, std::string_view text)
{
    std::vector<TextCluster> clusters = std::move(line.clusters);
    std::size_t pos = clusters.empty() ? 0 : clusters.back().end;
    const float end = line.shaped.width;
    while (pos < text.size()) {
        const std::size_t next = nextGraphemeBoundary(text, pos);
        clusters.push_back({ pos, next, end, end, false, 0 });
        pos = next;
    }
    return clusters;
}

} // namespace

// The clusters must come sorted by start, because the lookups here are binary searches on it.
CaretGeometry::CaretGeometry(std::vector<TextCluster> clusters, std::size_t textSize, bool rightToLeft)
    : m_clusters(std::move(clusters))
    , m_textSize(textSize)
    , m_rightToLeft(rightToLeft)
{
    // Both extremes start at the origin, so clusters spanning 5 to 40 give a width of 40, not 35.
    float left = 0, right = 0;
    for (const TextCluster& cluster : m_clusters) {
        left = std::min(left, cluster.left);
        right = std::max(right, cluster.right);
    }
    m_width = right - left;
    // The member starts out with the stop of an empty line, which would otherwise remain as a
    // duplicate of offset 0.
    m_stops.clear();
    for (const TextCluster& cluster : m_clusters)
        m_stops.push_back({ caretX(cluster.start), cluster.start });
    // The end of the text gets its own stop unless a cluster already starts there. With no
    // clusters this adds the only one, so m_stops is never empty, as offsetAtX and stopIndexOf
    // require.
    if (m_clusters.empty() || m_clusters.back().start != m_textSize)
        m_stops.push_back({ caretX(m_textSize), m_textSize });
    // Stops can share an x where the direction changes; the offset then decides. stopIndexOf must
    // search with this same order.
    std::ranges::sort(m_stops, [](const Stop& a, const Stop& b) { return a.x < b.x || (a.x == b.x && a.offset < b.offset); });
}

CaretGeometry CaretGeometry::ofText(std::string_view text, const Font& font)
{
    LaidOutLine line = layoutLine(text, font.toScaledFont(), font.fontStyle(), installedFonts());
    return { clustersOf(line, text), text.size(), line.rightToLeft };
}

CaretGeometry CaretGeometry::ofText(std::string_view text, const gfx::ScaledFont& font)
{
    LaidOutLine line = layoutLine(text, font, font.typeface().style(), installedFonts());
    return { clustersOf(line, text), text.size(), line.rightToLeft };
}

std::size_t CaretGeometry::boundaryAtOrBefore(std::size_t offset) const
{
    if (offset >= m_textSize)
        return m_textSize;
    // With clusters starting at 0, 1 and 5, offset 3 finds 5 as the first start after it and steps
    // back to 1.
    auto after = std::ranges::upper_bound(m_clusters, offset, {}, &TextCluster::start);
    return after == m_clusters.begin() ? 0 : std::prev(after)->start;
}

std::size_t CaretGeometry::nextBoundary(std::size_t offset) const
{
    auto after = std::ranges::upper_bound(m_clusters, offset, {}, &TextCluster::start);
    return after == m_clusters.end() ? m_textSize : after->start;
}

std::size_t CaretGeometry::previousBoundary(std::size_t offset) const
{
    // Unlike boundaryAtOrBefore, this moves off a boundary: with starts 0, 1 and 5, offset 5 gives
    // 1, and so does 3.
    auto at = std::ranges::lower_bound(m_clusters, std::min(offset, m_textSize), {}, &TextCluster::start);
    return at == m_clusters.begin() ? 0 : std::prev(at)->start;
}

float CaretGeometry::caretX(std::size_t offset) const
{
    if (m_clusters.empty())
        return 0;
    const std::size_t at = boundaryAtOrBefore(offset);
    auto cluster = std::ranges::lower_bound(m_clusters, at, {}, &TextCluster::start);
    if (cluster == m_clusters.end() || cluster->start != at) {
        const TextCluster& last = m_clusters.back(); // the end of the text: the last cluster's trailing edge
        return last.rightToLeft ? last.left : last.right;
    }
    return cluster->rightToLeft ? cluster->right : cluster->left;
}

std::size_t CaretGeometry::offsetAtX(float x) const
{
    auto after = std::ranges::lower_bound(m_stops, x, {}, &Stop::x);
    if (after == m_stops.begin())
        return after->offset;
    if (after == m_stops.end())
        return m_stops.back().offset;
    const Stop& before = *std::prev(after);
    // A tie goes to the right: between stops at 10 and 20, x 14 picks the left one and x 15 the
    // right one.
    return x - before.x < after->x - x ? before.offset : after->offset;
}

std::size_t CaretGeometry::stopIndexOf(std::size_t offset) const
{
    const Stop wanted { caretX(offset), boundaryAtOrBefore(offset) };
    auto at = std::ranges::lower_bound(m_stops, wanted,
        [](const Stop& a, const Stop& b) { return a.x < b.x || (a.x == b.x && a.offset < b.offset); });
    return at == m_stops.end() ? m_stops.size() - 1 : std::size_t(at - m_stops.begin());
}

std::size_t CaretGeometry::leftOf(std::size_t offset) const
{
    const std::size_t index = stopIndexOf(offset);
    return m_stops[index > 0 ? index - 1 : index].offset;
}

std::size_t CaretGeometry::rightOf(std::size_t offset) const
{
    const std::size_t index = stopIndexOf(offset);
    // Take a left-to-right cluster 0-1 drawn at 0 to 10, then right-to-left ones 1-3 at 20 to 30
    // and 3-5 at 10 to 20. The stops by x have offsets 0, 5, 3, 1, so moving right from 0 goes to
    // 5 first.
    return m_stops[index + 1 < m_stops.size() ? index + 1 : index].offset;
}

std::vector<std::pair<float, float>> CaretGeometry::selectionSpans(std::size_t low, std::size_t high) const
{
    std::vector<std::pair<float, float>> spans;
    for (const TextCluster& cluster : m_clusters) {
        // A cluster counts only when it lies wholly in the range. Bounds given in the wrong order
        // select nothing.
        if (cluster.start >= low && cluster.end <= high && cluster.start < cluster.end)
            spans.emplace_back(cluster.left, cluster.right);
    }
    // Text order need not be screen order, and merging compares only with the last piece, so the
    // spans are sorted first. Spans 0-10, 10.3-20 and 30-40 become 0-20 and 30-40.
    std::ranges::sort(spans);
    std::vector<std::pair<float, float>> merged;
    for (const auto& span : spans) {
        // Neighbours on screen make one piece: no hairline between them.
        if (!merged.empty() && span.first <= merged.back().second + 0.5f)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

} // namespace glimra::ui
