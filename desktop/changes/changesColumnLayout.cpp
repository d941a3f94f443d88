/*
 * Divides a column's height among two lists, a diff card and an optional commit card, and sets
 * each child's rectangle. Heights are dealt out in rounds from one shrinking remainder, so a later
 * round gets only what the earlier ones left. The same split also tells how tall the diff would be
 * without moving a widget. Children are told apart by position alone, so their order and number
 * decide what each gets.
 */
#include "desktop/changes/changesColumnLayout.h"

#include "glimra/ui/widget.h"

#include <algorithm>

namespace vantor::desktop {

using glimra::ui::Rect;
using glimra::ui::Widget;

namespace {

// Raises both heights toward their targets out of `left`, half each; what one
// does not need goes to the other.
void raiseEvenly(std::int32_t& a, std::int32_t targetA, std::int32_t& b, std::int32_t targetB, std::int32_t& left)
{
    const std::int32_t needA = std::max(0, targetA - a);
    const std::int32_t needB = std::max(0, targetB - b);
    // B claims at most half, A takes what it needs of the rest, then B is offered whatever A left.
    // With 100 left and needs of 20 and 200, A gets 20 and B goes from 50 to 80.
    std::int32_t giveB = std::min(needB, left / 2);
    const std::int32_t giveA = std::min(needA, left - giveB);
    giveB = std::min(needB, left - giveA);
    a += giveA;
    b += giveB;
    left -= giveA + giveB;
}

} // namespace

ChangesColumnLayout::ChangesColumnLayout(ListHeights staged, ListHeights unstaged, std::int32_t diffLeast,
    std::int32_t commitHeight, std::int32_t gap)
    : m_staged(staged)
    , m_unstaged(unstaged)
    , m_diffLeast(diffLeast)
    , m_commitHeight(commitHeight)
    , m_gap(gap)
{
}

ChangesColumnLayout::Heights ChangesColumnLayout::share(std::int32_t room, ListHeights staged, ListHeights unstaged,
    std::int32_t diffLeast)
{
    Heights heights;
    std::int32_t left = std::max(0, room);
    raiseEvenly(heights.staged, staged.bare, heights.unstaged, unstaged.bare, left);
    raiseEvenly(heights.staged, staged.least, heights.unstaged, unstaged.least, left);
    // All or nothing. Take lists of bare 40, least 90 and wanted 110, and a diffLeast of 70: a
    // room of 400 has 220 left here and ends as 110, 110 and 180; a room of 240 has 60 left, so
    // the lists end at 120 each.
    if (left >= diffLeast) {
        heights.diff = diffLeast;
        left -= diffLeast;
    }
    raiseEvenly(heights.staged, staged.wanted, heights.unstaged, unstaged.wanted, left);
    if (heights.diff == 0) {
        // Too little for the diff to show anything: the lists show more rows instead.
        raiseEvenly(heights.staged, heights.staged + left, heights.unstaged, heights.unstaged + left, left);
        return heights;
    }
    // A quarter of the whole room, not of the remainder; a list already taller keeps its height,
    // as raiseEvenly never lowers one.
    const std::int32_t quarter = left > 0 ? std::max(0, room) / 4 : 0;
    raiseEvenly(heights.staged, quarter, heights.unstaged, quarter, left);
    heights.diff += left;
    return heights;
}

std::int32_t ChangesColumnLayout::room(std::int32_t columnHeight, bool withCommit) const
{
    const std::int32_t gaps = m_gap * std::int32_t(withCommit ? 3 : 2);
    // Negative in a very short column; share() takes that as 0.
    return columnHeight - padding().top - padding().bottom - gaps - (withCommit ? m_commitHeight : 0);
}

std::int32_t ChangesColumnLayout::sharedDiffHeight(std::int32_t columnHeight, bool withCommit) const
{
    return share(room(columnHeight, withCommit), m_staged, m_unstaged, m_diffLeast).diff;
}

void ChangesColumnLayout::applyInPlace(const Rect& area, std::span<Widget* const> children)
{
    const Padding& pad = padding();
    const std::int32_t left = area.left + pad.left;
    const std::int32_t right = std::max(left, area.right - pad.right);
    const std::int32_t top = area.top + pad.top;
    const bool withCommit = children.size() >= 2;
    const std::int32_t commitHeight = withCommit ? m_commitHeight : 0;
    // Held at top or below: in a short column the diff card shrinks to nothing while the commit
    // card keeps its height and runs past the area.
    const std::int32_t bottom = std::max(top, area.bottom - pad.bottom - commitHeight - (withCommit ? m_gap : 0));
    children[0]->setGeometry({ left, top, right, bottom });
    if (withCommit)
        children[1]->setGeometry({ left, bottom + m_gap, right, bottom + m_gap + commitHeight });
}

void ChangesColumnLayout::apply(const Rect& area, std::span<Widget* const> children)
{
    if (m_diffInPlace && !children.empty() && children.size() <= 2) {
        applyInPlace(area, children);
        return;
    }
    if (children.size() < 3)
        return;
    const Padding& pad = padding();
    const std::int32_t left = area.left + pad.left;
    const std::int32_t right = std::max(left, area.right - pad.right);
    const std::int32_t top = area.top + pad.top;
    const bool withCommit = children.size() >= 4;
    const std::int32_t commitHeight = withCommit ? m_commitHeight : 0;
    Heights heights = share(room(area.height(), withCommit), m_staged, m_unstaged, m_diffLeast);
    // room() has already deducted the gap before the diff, so without a diff it must be handed
    // back for the cards to still fill the column.
    const bool diffShown = heights.diff > 0;
    if (!diffShown)
        heights.unstaged += m_gap; // the gap before the diff is not needed

    std::int32_t y = top;
    // Each call moves y on, so cards must be placed from top to bottom.
    auto place = [&](Widget* card, std::int32_t height, std::int32_t gapAfter) {
        card->setGeometry({ left, y, right, y + height });
        y += height + gapAfter;
    };
    place(children[0], heights.staged, m_gap);
    place(children[1], heights.unstaged, m_gap);
    if (diffShown)
        place(children[2], heights.diff, m_gap);
    else
        children[2]->setGeometry({ left, y, right, y });
    if (withCommit)
        place(children[3], commitHeight, 0);
}

} // namespace vantor::desktop
