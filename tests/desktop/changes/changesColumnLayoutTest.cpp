// How the changes page's main column shares its height between the Staged and
// Unstaged lists and the Diff card, from a roomy window down to one too short
// for anything but the lists' headers.

#include "desktop/changes/changesColumnLayout.h"

#include <gtest/gtest.h>

namespace vantor::test {
namespace {

using vantor::desktop::ChangesColumnLayout;

// A list card of rows 24 px tall under a header that takes 54 px and a gap of 8:
// three rows wanted, two at least.
constexpr ChangesColumnLayout::ListHeights manyRows { 134, 110, 54 };
constexpr ChangesColumnLayout::ListHeights oneRow { 86, 86, 54 };
constexpr int diffLeast = 78;

TEST(ChangesColumnLayout, TheDiffGivesWayToTheListsFirstTwoRowsAndEveryHeaderStaysWhole)
{
    struct Case {
        const char* name;
        int room;
        ChangesColumnLayout::ListHeights staged, unstaged;
        int expectedStaged, expectedUnstaged, expectedDiff;
    };
    const Case cases[] = {
        { "roomy: a quarter to each list, half to the diff", 800, manyRows, manyRows, 200, 200, 400 },
        // The default window beside the commit card: a quarter would show one row and a half.
        { "the lists keep three rows, the diff takes the rest", 363, manyRows, manyRows, 134, 134, 95 },
        { "the diff at its least, the lists give up rows evenly", 300, manyRows, manyRows, 111, 111, 78 },
        { "too short for the diff: it goes, the lists take its room", 248, manyRows, manyRows, 124, 124, 0 },
        // Room for the diff's least and a row and a half each: two rows each come first.
        { "two rows each before the diff", 260, manyRows, manyRows, 130, 130, 0 },
        { "too short for a row each: the headers first", 150, manyRows, manyRows, 75, 75, 0 },
        { "shorter than two headers", 100, manyRows, manyRows, 50, 50, 0 },
        { "a list of one row leaves the other its three", 300, oneRow, manyRows, 86, 134, 80 },
        { "roomy with a list of one row: the quarters again", 600, oneRow, manyRows, 150, 150, 300 },
        { "no room at all", -10, manyRows, manyRows, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto heights = ChangesColumnLayout::share(c.room, c.staged, c.unstaged, diffLeast);
        EXPECT_EQ(heights.staged, c.expectedStaged);
        EXPECT_EQ(heights.unstaged, c.expectedUnstaged);
        EXPECT_EQ(heights.diff, c.expectedDiff);
        if (c.room > 0) {
            EXPECT_EQ(heights.staged + heights.unstaged + heights.diff, c.room) << "the whole room is used";
        }
    }
}

} // namespace
} // namespace vantor::test
