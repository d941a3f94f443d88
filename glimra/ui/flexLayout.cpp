/*
 * Lays children out in one line. apply finds the content box, lists the children with their items
 * and bases, has mainSizes settle the main-axis sizes and mainOffsets the positions, then gives
 * each child its rectangle. The steps share scratch lists in which index i is the same child
 * throughout, so the lists must be filled before mainSizes runs, and mainSizes must run before
 * mainOffsets. Widgets added before there is an owner wait here until setOwner hands them over.
 */
#include "glimra/ui/flexLayout.h"

#include <algorithm>
#include <cmath>

namespace glimra::ui {

namespace {

// Single-precision value rounded to the nearest integer, halves away from zero.
std::int32_t nearest(float value) { return static_cast<std::int32_t>(std::lround(value)); }

std::int32_t mainOf(Size size, bool row) { return row ? size.width : size.height; }
std::int32_t crossOf(Size size, bool row) { return row ? size.height : size.width; }

} // namespace

FlexLayout::~FlexLayout() = default;

FlexItem FlexLayout::itemFor(const Widget* widget) const
{
    // A widget without an entry, such as one added straight to the owner, gets grow 0, shrink 1
    // and no basis.
    auto it = m_items.find(widget);
    return it == m_items.end() ? FlexItem {} : it->second;
}

void FlexLayout::setOwner(Widget* owner)
{
    Layout::setOwner(owner);
    // A null owner takes nothing, so pending widgets stay owned by the layout.
    if (!owner)
        return;
    // The loop walks a local list, so code reached from addChild cannot change the vector under
    // it.
    auto pending = std::move(m_pendingWidgets);
    m_pendingWidgets.clear();
    for (auto& widget : pending)
        owner->addChild(std::move(widget));
}

// Items are keyed by address; a stale entry would pass to a later widget allocated at the same
// address.
void FlexLayout::widgetRemoved(Widget* widget) { m_items.erase(widget); }

void FlexLayout::apply(const Rect& area, std::span<Widget* const> children)
{
    const auto n = static_cast<std::int32_t>(children.size());
    // mainSizes and mainOffsets index the first or last child without a check, so they rely on
    // this return.
    if (n == 0)
        return;
    const Padding& pad = padding();
    const std::int32_t x0 = area.left + pad.left;
    const std::int32_t y0 = area.top + pad.top;
    const std::int32_t contentWidth = area.right - x0 - pad.right;
    const std::int32_t contentHeight = area.bottom - y0 - pad.bottom;
    // With no room left inside the padding, the children keep the geometry they had.
    if (contentWidth <= 0 || contentHeight <= 0)
        return;

    const bool row = m_direction == FlexDirection::Row || m_direction == FlexDirection::RowReverse;
    const std::int32_t mainSize = row ? contentWidth : contentHeight;
    const std::int32_t crossSize = row ? contentHeight : contentWidth;

    // Only the order is reversed; offsets still run from the left or top. Children A, B, C under
    // RowReverse and Start appear as C, B, A from the left edge.
    m_order.assign(children.begin(), children.end());
    if (m_direction == FlexDirection::RowReverse || m_direction == FlexDirection::ColumnReverse)
        std::reverse(m_order.begin(), m_order.end());
    m_orderItems.clear();
    m_bases.clear();
    for (Widget* child : m_order) {
        const FlexItem item = itemFor(child);
        m_orderItems.push_back(item);
        m_bases.push_back(item.basis.value_or(mainOf(child->preferredSize(), row)));
    }

    const std::int32_t totalGap = n >= 2 ? m_gap * (n - 1) : 0;
    const std::int32_t used = mainSizes(row, mainSize, totalGap);
    // Negative when minimum sizes or zero shrink weights keep the children larger than the content
    // box.
    mainOffsets(mainSize - (used + totalGap));

    for (std::int32_t i = 0; i < n; ++i) {
        Widget* child = m_order[i];
        const std::int32_t preference = crossOf(child->preferredSize(), row);
        AlignItems mode = m_alignItems;
        switch (m_orderItems[i].alignSelf) {
        case AlignSelf::Stretch: mode = AlignItems::Stretch; break;
        case AlignSelf::Start: mode = AlignItems::Start; break;
        case AlignSelf::End: mode = AlignItems::End; break;
        case AlignSelf::Center: mode = AlignItems::Center; break;
        default: break;
        }
        std::int32_t crossExtent = crossSize;
        std::int32_t crossOffset = 0;
        switch (mode) {
        case AlignItems::Start:
        case AlignItems::End:
        case AlignItems::Center:
            // The preference is not capped: with 30 available and 50 preferred, End gives offset
            // -20 and Center -10, so the child overhangs the content box.
            crossExtent = preference >= 1 ? preference : crossSize; // 0 or less means fill
            if (mode == AlignItems::End)
                crossOffset = crossSize - crossExtent;
            else if (mode == AlignItems::Center)
                crossOffset = (crossSize - crossExtent) / 2;
            break;
        default: // stretch, and any value outside the four
            break;
        }
        const std::int32_t x = row ? x0 + m_offsets[i] : x0 + crossOffset;
        const std::int32_t y = row ? y0 + crossOffset : y0 + m_offsets[i];
        const std::int32_t w = row ? m_sizes[i] : crossExtent;
        const std::int32_t h = row ? crossExtent : m_sizes[i];
        child->setGeometry(Rect { x, y, x + w, y + h }.normalized());
    }
}

// Fills m_sizes from m_bases; returns their sum.
std::int32_t FlexLayout::mainSizes(bool row, std::int32_t mainSize, std::int32_t totalGap)
{
    const std::size_t n = m_bases.size();
    std::int32_t sumBases = 0;
    for (std::int32_t base : m_bases)
        sumBases += base;
    const std::int32_t free = mainSize - (sumBases + totalGap);
    // The bases stand as they are when nothing is free, or when no child has a weight to grow or
    // shrink by.
    m_sizes.assign(m_bases.begin(), m_bases.end());

    if (free > 0) {
        float totalGrow = 0;
        for (const FlexItem& item : m_orderItems)
            totalGrow += item.grow;
        // Guards the division below; with no grow weights the free space is left for mainOffsets
        // to spread.
        if (totalGrow > 0) {
            std::int32_t sumShares = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // With 100 free and three children of grow 1, each share is 33 and the last child
                // gets the remaining 1. With 101 free and two children, both round up to 51 and
                // the last gives 1 back.
                const std::int32_t share = nearest((m_orderItems[i].grow * static_cast<float>(free)) / totalGrow);
                m_sizes[i] += share;
                sumShares += share;
            }
            // Rounding left over, in either direction, goes to the last child whatever its grow.
            m_sizes[n - 1] += free - sumShares;
        }
    } else if (free < 0) {
        // Shrinking is weighted by basis, so larger children give up more: bases 100 and 300 with
        // shrink 1 and 100 missing lose 25 and 75.
        float weighted = 0;
        for (std::size_t i = 0; i < n; ++i)
            weighted += static_cast<float>(m_bases[i]) * m_orderItems[i].shrink;
        if (weighted > 0) {
            const std::int32_t overflow = -free;
            std::int32_t given = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const float weight = static_cast<float>(m_bases[i]) * m_orderItems[i].shrink;
                const std::int32_t amount = nearest((weight / weighted) * static_cast<float>(overflow));
                // The minimum also lifts a child whose basis is below it, which makes its
                // contribution to given negative.
                m_sizes[i] = std::max(m_bases[i] - amount, mainOf(m_order[i]->minimumSize(), row));
                // Counts what was really given up. Bases 100 and 100 with 100 missing and a
                // minimum of 80 on the first: it gives 20, the second 50, and the leftover of -30
                // takes the second down to 20 if its own minimum allows.
                given += m_bases[i] - m_sizes[i];
            }
            // A child held at its minimum pushes its share onto the last child.
            if (const std::int32_t leftover = given - overflow; leftover != 0)
                m_sizes[n - 1] = std::max(m_sizes[n - 1] + leftover, mainOf(m_order[n - 1]->minimumSize(), row));
        }
    }

    // Summed afresh because minimums can hold the total above the space available.
    std::int32_t sum = 0;
    for (std::int32_t size : m_sizes)
        sum += size;
    return sum;
}

// Fills m_offsets (relative to the content box) for the justification.
void FlexLayout::mainOffsets(std::int32_t remaining)
{
    const std::size_t n = m_sizes.size();
    m_offsets.assign(n, 0);
    // Packs the children one gap apart; Start, End and Center differ only in where the first one
    // begins.
    auto chainFrom = [&](std::int32_t start) {
        m_offsets[0] = start;
        for (std::size_t i = 1; i < n; ++i)
            m_offsets[i] = m_offsets[i - 1] + m_sizes[i - 1] + m_gap;
    };
    std::int32_t before = 0; // sum of the sizes before child i
    switch (m_justifyContent) {
    case JustifyContent::End: chainFrom(remaining); break;
    case JustifyContent::Center: chainFrom(remaining / 2); break;
    // Each offset is rounded from the whole remainder, so rounding errors do not add up. Four
    // children of 10 with 10 remaining and no gap start at 0, 13, 27 and 40. A single child never
    // enters the loop, which avoids dividing by zero, and stays at 0.
    case JustifyContent::SpaceBetween:
        for (std::size_t i = 1; i < n; ++i) {
            before += m_sizes[i - 1];
            const auto fi = static_cast<float>(i);
            m_offsets[i] = before + m_gap * static_cast<std::int32_t>(i)
                + nearest((fi * static_cast<float>(remaining)) / static_cast<float>(n - 1));
        }
        break;
    // Half a portion lies at each end and a whole one between children: two of size 20 with 40
    // remaining and no gap start at 10 and 50.
    case JustifyContent::SpaceAround: {
        const float per = static_cast<float>(remaining) / static_cast<float>(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto fi = static_cast<float>(i);
            m_offsets[i] = nearest(static_cast<float>(m_gap * static_cast<std::int32_t>(i))
                + (static_cast<float>(before) + (fi + 0.5f) * per));
            before += m_sizes[i];
        }
        break;
    }
    // The ends get the same portion as the spaces between: two children of 20 with 30 remaining
    // and no gap start at 10 and 40.
    case JustifyContent::SpaceEvenly: {
        const float per = static_cast<float>(remaining) / static_cast<float>(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            m_offsets[i] = nearest(static_cast<float>(m_gap * static_cast<std::int32_t>(i))
                + (static_cast<float>(before) + static_cast<float>(i + 1) * per));
            before += m_sizes[i];
        }
        break;
    }
    default: chainFrom(0); break;
    }
}

} // namespace glimra::ui
