/*
 * Checks how a DirtyArea reduces the rectangles added to it to a short list for repainting. One
 * test adds hand-picked rectangles, compares the exact result and then drains the area with
 * take(). The other adds random ones and checks what must hold for any input: the count limit, the
 * coverage and the outer bounds. Each case or round builds a fresh area, so nothing carries over.
 */
#include "glimra/ui/dirtyArea.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

using glimra::ui::DirtyArea;
using glimra::ui::Rect;

namespace {

std::vector<Rect> rectsOf(const DirtyArea& area) { return { area.rects().begin(), area.rects().end() }; }

// Folds the rectangles into one box around them; with no rectangles the default Rect comes back.
Rect boundsOf(std::span<const Rect> rects)
{
    Rect all;
    for (const Rect& r : rects)
        all = all.united(r);
    return all;
}

/** How many of the area's rectangles hold the point. */
int timesHeld(const DirtyArea& area, int x, int y)
{
    int held = 0;
    for (const Rect& r : area.rects())
        held += r.contains({ x, y }) ? 1 : 0;
    return held;
}

} // namespace

TEST(DirtyArea, RepaintsFarApartStayApartAndTheRestAreUnited)
{
    struct Case {
        const char* what;
        std::vector<Rect> added;
        std::vector<Rect> expected;
    };
    // The comparison is ordered, so rectangles kept apart are listed as they were added. Overlap
    // alone does not unite: the sidebar and the status line share a corner, but one box would
    // cover 1920 x 932 pixels, over four times what the two hold. Waste relative to size does not
    // decide either: the two 8 x 8 squares become 48 x 48, 2304 pixels for 128 dirty ones.
    const Case cases[] = {
        { "nothing", {}, {} },
        { "an empty rectangle adds nothing", { { 5, 5, 5, 50 } }, {} },
        { "a scrollbar and a status line far apart", { { 1572, 112, 1580, 1054 }, { 252, 1062, 260, 1070 } },
            { { 1572, 112, 1580, 1054 }, { 252, 1062, 260, 1070 } } },
        { "a sidebar and a details panel on either side of a table", { { 0, 28, 240, 1080 }, { 1580, 28, 1920, 1080 } },
            { { 0, 28, 240, 1080 }, { 1580, 28, 1920, 1080 } } },
        { "overlapping mostly: one", { { 0, 0, 100, 100 }, { 20, 10, 110, 100 } }, { { 0, 0, 110, 100 } } },
        { "a sidebar and a status line meeting in a corner", { { 0, 148, 380, 1080 }, { 240, 1054, 1920, 1080 } },
            { { 0, 148, 380, 1080 }, { 240, 1054, 1920, 1080 } } },
        { "a status icon next to the sidebar goes with it", { { 0, 28, 240, 1080 }, { 252, 1062, 260, 1070 } },
            { { 0, 28, 260, 1080 } } },
        { "the table and a label of the details", { { 240, 76, 1580, 1080 }, { 1596, 89, 1878, 107 } },
            { { 240, 76, 1580, 1080 }, { 1596, 89, 1878, 107 } } },
        { "rows next to each other", { { 240, 100, 1580, 126 }, { 240, 126, 1580, 152 } }, { { 240, 100, 1580, 152 } } },
        { "inside another", { { 0, 0, 500, 500 }, { 10, 10, 20, 20 } }, { { 0, 0, 500, 500 } } },
        { "small ones go together", { { 0, 0, 8, 8 }, { 40, 40, 48, 48 } }, { { 0, 0, 48, 48 } } },
        { "one that bridges two unites all three",
            { { 0, 0, 100, 100 }, { 400, 0, 500, 100 }, { 100, 0, 400, 100 } }, { { 0, 0, 500, 100 } } },
        { "the whole window takes in everything", { { 0, 0, 10, 1000 }, { 900, 0, 910, 1000 }, { 0, 0, 1920, 1080 } },
            { { 0, 0, 1920, 1080 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirtyArea area;
        for (const Rect& r : c.added)
            area.add(r);
        EXPECT_EQ(rectsOf(area), c.expected);
        EXPECT_EQ(area.isEmpty(), c.expected.empty());
        const std::vector<Rect> taken = area.take();
        EXPECT_EQ(taken, c.expected);
        EXPECT_TRUE(area.isEmpty()) << "taking leaves nothing dirty";
    }
}

TEST(DirtyArea, AnyRepaintsEndAsAFewRectanglesThatHoldEveryPoint)
{
    // Whatever comes in: every invalidated point is repainted, and the
    // frame is never more than a few passes over the widget tree.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> coordinate(0, 400);
    // Starting at 1 keeps every rectangle non-empty, so each has at least its top left corner to
    // sample below.
    std::uniform_int_distribution<int> extent(1, 120);
    for (int round = 0; round < 200; ++round) {
        DirtyArea area;
        std::vector<Rect> added;
        // Cycles through 1 to 12 rectangles: round 0 adds one, round 11 twelve, round 12 one
        // again.
        const int count = 1 + round % 12;
        for (int i = 0; i < count; ++i) {
            const int x = coordinate(random), y = coordinate(random);
            added.push_back({ x, y, x + extent(random), y + extent(random) });
            area.add(added.back());
        }
        ASSERT_LE(area.rects().size(), DirtyArea::maxRects);
        // Right and bottom edges are exclusive. A point may be held more than once, since the
        // resulting rectangles may overlap.
        for (const Rect& r : added) {
            for (int y = r.top; y < r.bottom; y += 7)
                for (int x = r.left; x < r.right; x += 7)
                    ASSERT_GE(timesHeld(area, x, y), 1) << "round " << round << " at " << x << "," << y;
        }
        // Coverage alone would also pass for one oversized rectangle; equal bounds rule that out.
        EXPECT_EQ(boundsOf(area.rects()), boundsOf(added)) << "round " << round << ": nothing beyond what was added";
    }
}
