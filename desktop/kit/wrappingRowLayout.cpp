/*
 * Lays bar items out on as many lines as the width demands, leaving the one-line case to
 * FlexLayout. heightFor and apply make the same naturalWidth test and share flow, which only
 * assigns widths, lines and sides, so the height asked for matches the lines filled. That
 * agreement needs apply to receive the owner's visible children, which heightFor gathers itself.
 */
#include "desktop/kit/wrappingRowLayout.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

WrappingRowLayout::WrappingRowLayout(std::int32_t lineHeight)
    : m_lineHeight(lineHeight)
{
    setDirection(FlexDirection::Row);
}

std::vector<Widget*> WrappingRowLayout::visibleChildren() const
{
    std::vector<Widget*> visible;
    if (owner()) {
        for (const auto& child : owner()->children()) {
            if (child->isVisible())
                visible.push_back(child.get());
        }
    }
    return visible;
}

std::int32_t WrappingRowLayout::itemWidth(const Widget& child) const
{
    // A basis, where set, replaces the preferred width, and a negative result counts as zero.
    return std::max(itemFor(&child).basis.value_or(child.preferredSize().width), 0);
}

std::int32_t WrappingRowLayout::tallestItem(std::span<Widget* const> children) const
{
    std::int32_t tallest = 0;
    for (const Widget* child : children)
        tallest = std::max(tallest, child->preferredSize().height);
    return tallest;
}

std::int32_t WrappingRowLayout::naturalWidth() const
{
    std::int32_t width = padding().left + padding().right;
    int items = 0;
    for (const Widget* child : visibleChildren()) {
        width += itemWidth(*child);
        ++items;
    }
    // A zero-width spacer still counts as an item here: widths 40, 0 and 60 with gap 8 and no
    // padding give 116.
    return width + gap() * std::max(items - 1, 0);
}

std::vector<WrappingRowLayout::Placed> WrappingRowLayout::flow(std::span<Widget* const> children,
    std::int32_t lineWidth) const
{
    std::vector<Placed> placed;
    bool trailing = false;
    std::int32_t line = 0;
    std::int32_t used = 0; // of the current line, gaps included
    bool lineEmpty = true;
    for (Widget* child : children) {
        const FlexItem item = itemFor(child);
        std::int32_t width = itemWidth(*child);
        const bool grows = item.grow > 0;
        if (grows && width == 0) {
            trailing = true; // a spacer: it only parts the left items from the right ones
            continue;
        }
        if (item.shrink > 0)
            width = std::min(width, lineWidth);
        if (!lineEmpty && used + gap() + width > lineWidth) {
            ++line;
            used = 0;
            lineEmpty = true;
        }
        used += (lineEmpty ? 0 : gap()) + width;
        lineEmpty = false;
        placed.push_back({ child, width, line, trailing });
        // Set after the item is stored: a growing item with a width of its own stays on the left,
        // and only its successors go right.
        trailing = trailing || grows;
    }
    return placed;
}

std::int32_t WrappingRowLayout::heightFor(std::int32_t width) const
{
    if (width >= naturalWidth())
        return m_lineHeight;
    const std::vector<Widget*> children = visibleChildren();
    const std::vector<Placed> placed = flow(children, width - padding().left - padding().right);
    const std::int32_t lines = placed.empty() ? 1 : placed.back().line + 1;
    // Line numbers rise from zero, so the last item tells the count. With lineHeight 32, tallest
    // item 24 and gap 4, three lines need 32 + 2 * 28 = 88.
    return m_lineHeight + (lines - 1) * (tallestItem(children) + gap());
}

void WrappingRowLayout::apply(const Rect& area, std::span<Widget* const> children)
{
    if (area.width() >= naturalWidth()) {
        FlexLayout::apply(area, children);
        return;
    }
    const std::int32_t left = area.left + padding().left;
    const std::int32_t right = area.right - padding().right;
    const std::vector<Placed> placed = flow(children, right - left);
    const std::int32_t lineAdvance = tallestItem(children) + gap();
    for (Widget* child : children)
        child->setGeometry({ left, area.top, left, area.top }); // the spacers; the items are placed below

    std::size_t first = 0;
    while (first < placed.size()) {
        const std::int32_t line = placed[first].line;
        std::size_t end = first;
        std::int32_t trailingWidth = 0;
        int trailingItems = 0;
        for (; end < placed.size() && placed[end].line == line; ++end) {
            if (placed[end].trailing) {
                trailingWidth += placed[end].width;
                ++trailingItems;
            }
        }
        const std::int32_t centre = area.top + padding().top + m_lineHeight / 2 + line * lineAdvance;
        std::int32_t leadingX = left;
        // Starts the right-hand group so that its last item ends at the right edge: with right
        // 200, widths 30 and 40 and gap 8 it starts at 122, and the items span 122 to 152 and 160
        // to 200.
        std::int32_t trailingX = right - trailingWidth - gap() * std::max(trailingItems - 1, 0);
        for (std::size_t i = first; i < end; ++i) {
            const Placed& item = placed[i];
            std::int32_t& x = item.trailing ? trailingX : leadingX;
            const std::int32_t height = std::min(item.widget->preferredSize().height, m_lineHeight);
            const std::int32_t top = centre - height / 2;
            item.widget->setGeometry({ x, top, x + item.width, top + height });
            x += item.width + gap();
        }
        first = end;
    }
}

} // namespace vantor::desktop
