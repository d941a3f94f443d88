// The conflict page in the default window of a 1440 x 900 screen (three
// quarters of it, 1080 x 675): the middle pane shows the placeholder of an
// undecided conflict whole, as it is painted.

#include "tests/desktop/conflicts/conflictPageFixture.h"

#include "desktop/kit/styleMakers.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/paintedInk.h"

#include <algorithm>

namespace vantor::test {
namespace {

constexpr std::string_view unresolvedText = "↕ unresolved — choose left or right";

class ConflictPageLayoutTest : public ConflictPageFixture {
protected:
    /**
     * The ink of the middle pane's row `row` in the window's picture, left to
     * right, up to the scroll bar's strip: anything but the row's own
     * background and the gutter's.
     */
    std::vector<testing::InkRun> inkOfMiddleRow(const desktop::ThreeWayConflictView& view, int row)
    {
        app.offscreen().processPending();
        const glimra::gfx::Bitmap frame = native().picture();
        const glimra::ui::Point origin = view.windowPosition();
        const int top = origin.y + view.paneRect(1).top + row * view.rowHeight() - int(view.scrollOffset(1));
        // The current conflict's lines run along the row's edges: look between them.
        const glimra::ui::Rect band { origin.x + view.paneRect(1).left, top + 3, clipRight(view),
            top + view.rowHeight() - 3 };
        return testing::inkRuns(frame, band, { testing::commonestColour(frame, band), desktop::currentPalette()[5] });
    }

    /** The middle pane's row of the first undecided conflict. */
    int placeholderRow(const desktop::ThreeWayConflictView& view)
    {
        const auto& rows = view.rows(1);
        const auto placeholder = std::ranges::find(rows, std::string(unresolvedText), &desktop::ConflictRow::text);
        EXPECT_NE(placeholder, rows.end());
        return int(placeholder - rows.begin());
    }

    /** Where the middle pane's rows are cut: the scroll bar's strip begins. */
    static int clipRight(const desktop::ThreeWayConflictView& view)
    {
        return view.windowPosition().x + view.paneRect(1).right - desktop::ThreeWayConflictView::scrollBarWidth;
    }
};

TEST_F(ConflictPageLayoutTest, TheUnresolvedPlaceholderShowsWholeInTheDefaultWindow)
{
    window->setGeometry({ 0, 0, 1080, 675 });
    openPage(makeConflictedRepo());
    ASSERT_EQ(page()->shownPath(), "a.txt");
    desktop::ThreeWayConflictView* view = page()->view();
    ASSERT_NE(view, nullptr);

    const std::vector<testing::InkRun> ink = inkOfMiddleRow(*view, placeholderRow(*view));
    ASSERT_FALSE(ink.empty()) << "the placeholder is painted";
    EXPECT_LT(ink.back().right, clipRight(*view)) << "nothing is cut at the scroll bar's strip";
    const glimra::gfx::RectF whole = glimra::ui::textInkBounds(unresolvedText, desktop::monospaceFont(12));
    EXPECT_NEAR(ink.back().right - ink.front().left, whole.width(), 2) << "every glyph of it shows";
    EXPECT_GE(view->paneRect(0).width(), 120) << "the sides keep room to read";
    EXPECT_GE(view->paneRect(2).width(), 120);
}

// A window too narrow for the whole placeholder shows it cut short with an
// ellipsis, not a glyph cut in half.
TEST_F(ConflictPageLayoutTest, ANarrowMiddlePaneEndsThePlaceholderInAnEllipsis)
{
    window->setGeometry({ 0, 0, 860, 560 });
    openPage(makeConflictedRepo());
    desktop::ThreeWayConflictView* view = page()->view();
    ASSERT_NE(view, nullptr);

    const std::vector<testing::InkRun> ink = inkOfMiddleRow(*view, placeholderRow(*view));
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.back().right, clipRight(*view));
    EXPECT_TRUE(testing::endsInDots(ink));
}

} // namespace
} // namespace vantor::test
