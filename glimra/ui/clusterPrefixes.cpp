/*
 * Sums the cluster advances once, so that the width of a run is one subtraction and the longest
 * fitting run one binary search.
 */
#include "glimra/ui/clusterPrefixes.h"

#include <algorithm>

namespace glimra::ui {

ClusterPrefixes::ClusterPrefixes(const LaidOutLine& line)
{
    m_offsets.reserve(line.clusters.size() + 1);
    m_widths.reserve(line.clusters.size() + 1);
    float sum = 0;
    for (const TextCluster& cluster : line.clusters) {
        m_offsets.push_back(cluster.start);
        m_widths.push_back(sum);
        sum += cluster.advance;
    }
    m_offsets.push_back(line.clusters.empty() ? 0 : line.clusters.back().end);
    m_widths.push_back(sum);
}

std::size_t ClusterPrefixes::fittingEnd(std::size_t first, float limit) const
{
    // Sums only grow: the first end past the limit is found by a binary search.
    const float reach = m_widths[first] + limit;
    const auto past = std::upper_bound(m_widths.begin() + std::ptrdiff_t(first), m_widths.end(), reach);
    // With sums 0, 10, 20, 30, first 1 and limit 15 the reach is 25; index 3 is past it, so the
    // end is 2.
    return past == m_widths.begin() + std::ptrdiff_t(first) ? first : std::size_t(past - m_widths.begin()) - 1;
}

} // namespace glimra::ui
