/*
 * Tests a table that makes widgets just for the rows near its viewport and reuses them while it
 * scrolls. A fake data source logs which rows the table binds and releases and counts widgets and
 * paints, so a test can tell recycling from rebuilding. The fixture joins that source, a table of
 * fixed row and header heights, and a page that logs keys the table leaves unhandled. Changing the
 * source's row count does nothing by itself: a test follows it with a full reload or a row count
 * reload, and the difference between the two is part of what is checked.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/virtualTableContent.h"
#include "glimra/ui/virtualTableView.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;
using Band = std::optional<std::pair<std::size_t, std::size_t>>;

namespace {

// Counts its paints; asked to, paints its row in a colour of the row's own.
class RowWidget : public Widget {
public:
    // The counter is held by reference, so the paints of all row widgets add up in one place. It
    // has to exist whenever a widget made here paints.
    RowWidget(int& paints, bool coloured)
        : m_paints(paints)
        , m_coloured(coloured)
    {
    }
    // Starts at a value no real row has, so a widget that was not bound cannot pass for row 0.
    std::size_t row = std::numeric_limits<std::size_t>::max();

protected:
    void paint(glimra::gfx::Canvas* canvas, const Rect&) override
    {
        ++m_paints;
        // The paint is counted before this return. An uncoloured row leaves the table's own
        // background visible, which the pixel test of row backgrounds relies on.
        if (!m_coloured)
            return;
        // The shade runs through 0, 40, 80, 120, 160 and repeats after five rows, so neighbouring
        // rows differ and a row drawn one place off changes the picture. Row 1 has shade 40, which
        // gives 0xff28a060.
        const auto shade = static_cast<std::uint32_t>(row * 40 % 200);
        canvas->drawRect({ 0, 0, float(width()), float(height()) },
            glimra::gfx::Paint(0xff000000u | shade << 16 | (200 - shade) << 8 | 0x60u));
    }

private:
    int& m_paints;
    bool m_coloured;
};

// Counts what the view asks of it.
class Source : public VirtualTableView::IDataSource {
public:
    std::size_t rows = 1000;
    // Empty means no limit.
    std::optional<int> widgetLimit;
    int created = 0;
    int paints = 0;        // of every row widget
    bool colourRows = false; // row widgets made from now on paint their rows
    // Rows in the order the table bound them; a row bound twice appears twice.
    std::vector<std::size_t> bound;
    std::vector<std::size_t> released;

    std::size_t rowCount() override { return rows; }
    std::unique_ptr<Widget> createRowWidget() override
    {
        // The limit counts widgets made over the source's lifetime, not those in use. An empty
        // pointer tells the table that it will get no more.
        if (widgetLimit && created >= *widgetLimit)
            return {};
        ++created;
        return std::make_unique<RowWidget>(paints, colourRows);
    }
    void bindRow(Widget& widget, std::size_t row) override
    {
        // The cast holds because the widgets handed to the table for this source all come from
        // createRowWidget.
        static_cast<RowWidget&>(widget).row = row;
        bound.push_back(row);
    }
    // Just logs the row. The widget keeps its old row number until it is bound again, so that
    // number alone does not show that a row is bound.
    void releaseRow(Widget&, std::size_t row) override { released.push_back(row); }
    // Clears the two logs but leaves the widget and paint counters running.
    void forget()
    {
        bound.clear();
        released.clear();
    }
};

// A table with 24 px rows under a 40 px header, in a page that records the keys reaching it.
class VirtualTableTest : public vantor::test::WidgetFixture {
protected:
    // The signals are connected last, so nothing from the setup is recorded. The view gets room
    // for 10 rows, and the source starts with 1000.
    VirtualTableTest()
    {
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
        table = page->addChild(std::make_unique<VirtualTableView>(&source, columns()));
        style = currentTheme()->tableStyle();
        style->rowHeight = 24;
        style->headerHeight = 40;
        table->setStyle(style);
        resizeRows(240);
        table->reloadData();
        table->selectionChanged.connect([this] { ++selectionSignals; });
        table->currentRowChanged.connect([this](unsigned long long row) { current.push_back(row); });
    }
    // The widths add up to 634, more than the table's 400, so the columns scroll sideways. Their
    // right edges are at 84, 324, 474 and 634, which the header tests use. As those tests show,
    // the first flag lets a column be resized and the second lets it be sorted.
    static std::vector<VirtualTableView::Column> columns()
    {
        return {
            { "Graph", 84, true, false, true, false },
            { "Message", 240, true, false, true, false },
            { "Author", 150, false, true, true, false },
            { "Date", 160, false, true, false, false },
        };
    }
    /** The scroll view below the header gets `height`. */
    void resizeRows(int height) { table->setGeometry({ 0, 0, 400, 40 + height }); }
    // Takes pixels, not rows. The view limits the value to its scroll range, so a test may ask for
    // more than there is.
    void scrollTo(int y) { table->scrollView()->setScrollY(y); }
    // The middle of a row in window coordinates: header, rows above, half a row, less the
    // scrolling. Row 5 of an unscrolled table gives y = 40 + 120 + 12 = 172.
    Point rowPoint(std::size_t row, int x = 100) const
    {
        return { x, 40 + int(row) * 24 + 12 - table->scrollView()->scrollY() };
    }

    EventLog log;
    Source source;
    RecordingWidget* page = nullptr;
    VirtualTableView* table = nullptr;
    std::shared_ptr<TableStyle> style;
    int selectionSignals = 0;
    std::vector<unsigned long long> current;
};

} // namespace

TEST_F(VirtualTableTest, TheBandIsTheVisibleRowsWidenedByTheOverscan)
{
    struct Case {
        const char* name;
        int viewHeight;
        int scrollY;
        int overscan;
        std::size_t rows;
        Band band;
    };
    // In "scrolled", 600 px from 2400 show rows 100 to 124, and two more on either side make 98 to
    // 126. Ten pixels further, row 125 shows in part at the bottom, so the end becomes 127, while
    // row 100 is still the first one showing. At the end, scrolling stops at 23400, which is row
    // 975, so the band starts at 973 and is cut off at the last row, 999.
    const Case cases[] = {
        { "top", 600, 0, 2, 1000, { { 0, 26 } } },
        { "scrolled", 600, 2400, 2, 1000, { { 98, 126 } } },
        { "a partial row at the bottom", 600, 2410, 2, 1000, { { 98, 127 } } },
        { "no overscan", 600, 2400, 0, 1000, { { 100, 124 } } },
        { "fewer rows than fit", 600, 0, 2, 10, { { 0, 9 } } },
        { "the end", 600, 1000 * 24, 2, 1000, { { 973, 999 } } }, // clamped to 1000 × 24 − 600
        { "no rows", 600, 0, 2, 0, std::nullopt },
        { "no height", 0, 0, 2, 1000, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.rows = c.rows;
        resizeRows(c.viewHeight);
        table->setOverscan(c.overscan);
        table->reloadData();
        // Scrolling comes last because its range depends on the row count and view height set
        // above.
        scrollTo(c.scrollY);
        EXPECT_EQ(table->visibleRange(), c.band);
        std::size_t boundCount = 0;
        table->forEachBoundRow([&](std::size_t row, Widget* widget) {
            ++boundCount;
            EXPECT_EQ(static_cast<RowWidget*>(widget)->row, row);
            // Row widgets are placed in content coordinates, so their top does not depend on the
            // scroll position.
            EXPECT_EQ(widget->geometry().top, int(row) * 24);
        });
        // Both ends of the band are inclusive, hence the + 1. Without a band no row may be bound.
        EXPECT_EQ(boundCount, c.band ? c.band->second - c.band->first + 1 : 0);
    }
}

TEST_F(VirtualTableTest, OneRowOfScrollingRecyclesOneWidget)
{
    resizeRows(600);
    scrollTo(2400);
    const std::size_t widgets = table->rowWidgetCount();
    source.forget();
    // The band goes from 98 to 126 to 99 to 127: one row leaves and one enters.
    scrollTo(2424);
    EXPECT_EQ(source.released, std::vector<std::size_t> { 98 });
    EXPECT_EQ(source.bound, std::vector<std::size_t> { 127 });
    EXPECT_EQ(table->rowWidgetCount(), widgets); // the released widget was reused

    scrollTo(2425); // a partial row shows at the bottom
    source.forget();
    // From 2425 to 2447 the first row in view is 101 and the last is 126, so the band stays at 99
    // to 128 and the source should hear nothing.
    scrollTo(2440); // within the same band
    scrollTo(2446);
    EXPECT_TRUE(source.bound.empty());
    EXPECT_TRUE(source.released.empty());
}

TEST_F(VirtualTableTest, AnEmptySourceOrOneThatStopsMakingWidgetsBindsWhatItCan)
{
    Source limited;
    // The view has room for more than two rows, so the table runs into the empty pointer while it
    // fills its band and has to stop there.
    limited.widgetLimit = 2;
    auto* other = page->addChild(std::make_unique<VirtualTableView>(&limited, columns()));
    other->setGeometry({ 0, 0, 400, 280 });
    other->reloadData();
    EXPECT_EQ(limited.bound, (std::vector<std::size_t> { 0, 1 }));

    source.rows = 0;
    table->setSelectedRow(3);
    selectionSignals = 0;
    source.forget();
    table->reloadData();
    EXPECT_TRUE(source.bound.empty());
    EXPECT_TRUE(table->selection().empty());
    EXPECT_EQ(selectionSignals, 0); // the rows went away; nothing was deselected
    table->setFocus(true);
    key(Key::Down);
    // The page logs a key without text by its number.
    EXPECT_EQ(log, EventLog { "page:key:9" }); // not handled without rows
}

TEST_F(VirtualTableTest, RowCountChangesBindOnlyTheRowsThatEnter)
{
    source.rows = 5;
    table->reloadData();
    table->setSelectedRow(4);
    // If this key had counted, the cursor row checked below would be 2 and not 3.
    key(Key::Up); // needs focus: nothing happens
    table->setFocus(true);
    key(Key::Up);
    ASSERT_EQ(table->cursorRow(), std::size_t(3));

    source.forget();
    source.rows = 8;
    // Unlike a full reload, this leaves the rows that are already bound alone. All 8 rows fit in
    // the view, so the three new ones are bound at once.
    table->reloadRowCount();
    EXPECT_EQ(source.bound, (std::vector<std::size_t> { 5, 6, 7 })); // rows 0 to 4 keep what they show
    EXPECT_TRUE(source.released.empty());

    source.forget();
    table->setSelectedRows({ 1, 6 });
    selectionSignals = 0;
    source.rows = 3;
    table->reloadRowCount();
    // Sorted because the order in which the table lets rows go is not part of the test.
    std::sort(source.released.begin(), source.released.end());
    EXPECT_EQ(source.released, (std::vector<std::size_t> { 3, 4, 5, 6, 7 }));
    // Row 6 no longer exists and leaves the selection, while row 1 stays. The cursor row is
    // dropped too, and as the check of the signal count shows, all this happens silently.
    EXPECT_EQ(table->selection(), std::set<std::size_t> { 1 });
    EXPECT_EQ(table->cursorRow(), std::nullopt);
    EXPECT_EQ(selectionSignals, 0);
}

// A history streaming in lengthens the table after every batch. Rows that
// come in below the view leave what it shows as it was: the frame paints the
// scrollbar's new thumb and no row again, and shows what a whole repaint shows.
TEST_F(VirtualTableTest, RowsThatComeInBelowTheViewRepaintOnlyTheScrollbar)
{
    // Marks the whole window for repainting and returns the pixels, as the reference for a frame
    // that repainted just a part.
    const auto wholeRepaint = [&] {
        window.update();
        return frame().readRgba();
    };
    source.colourRows = true;
    source.rows = 4;
    table->reloadData();
    frame();
    struct Step {
        const char* what;
        std::size_t rows;
        bool rowsPainted;
    };
    // The steps build on one another: each starts from the row count the one before left behind.
    // The view holds 10 rows, so going from 4 to 7 changes what it shows, while going from 400 to
    // 2000 does not.
    const Step steps[] = {
        { "rows that come in inside the view", 7, true },
        { "rows that fill the view and more: the scrollbar appears", 400, true },
        { "rows that come in below the view", 2000, false },
        { "a long history", 1000000, false },
        { "rows taken away", 300, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        source.rows = step.rows;
        table->reloadRowCount();
        // Reset after the count changes and before the frame, so that it counts the paints of that
        // one frame.
        source.paints = 0;
        const std::vector<std::uint8_t> shown = frame().readRgba();
        // Has to come before the comparison below, whose whole repaint paints the rows as well.
        EXPECT_EQ(source.paints > 0, step.rowsPainted);
        EXPECT_TRUE(shown == wholeRepaint()) << "the frame shows what a whole repaint shows";
    }
}

TEST_F(VirtualTableTest, KeysMoveTheSelectionAndStopAtTheTable)
{
    // 100 rows, 240 px of rows: 10 rows a page.
    source.rows = 100;
    table->reloadData();
    struct Step {
        Key key;
        KeyModifier modifiers;
        std::set<std::size_t> selection;
    };
    struct Case {
        const char* name;
        VirtualTableView::SelectionMode mode;
        std::optional<std::size_t> start;
        std::vector<Step> steps;
    };
    const auto None = KeyModifier::None, Shift = KeyModifier::Shift;
    // Arrows wrap around at the ends, while page keys stop there: Up from row 0 goes to 99, but
    // PageUp from 3 goes to 0 and PageDown from 95 to 99. In the Multi case, Shift grows the
    // selection from 5 to 5, 6, 7, and the plain Up then moves from the cursor row, 7, and selects
    // just 6.
    const Case cases[] = {
        { "down from nothing", VirtualTableView::SelectionMode::Single, std::nullopt,
            { { Key::Down, None, { 1 } } } }, // the current row counts as 0
        { "up from nothing wraps", VirtualTableView::SelectionMode::Single, std::nullopt,
            { { Key::Up, None, { 99 } } } },
        { "down on the last wraps", VirtualTableView::SelectionMode::Single, 99, { { Key::Down, None, { 0 } } } },
        { "pages", VirtualTableView::SelectionMode::Single, 3,
            { { Key::PageDown, None, { 13 } }, { Key::PageUp, None, { 3 } }, { Key::PageUp, None, { 0 } } } },
        { "page down past the end", VirtualTableView::SelectionMode::Single, 95, { { Key::PageDown, None, { 99 } } } },
        { "home and end", VirtualTableView::SelectionMode::Single, 50,
            { { Key::End, None, { 99 } }, { Key::Home, None, { 0 } } } },
        { "shift extends in multi", VirtualTableView::SelectionMode::Multi, 5,
            { { Key::Down, Shift, { 5, 6 } }, { Key::Down, Shift, { 5, 6, 7 } }, { Key::Up, None, { 6 } } } },
        { "shift does not extend in single", VirtualTableView::SelectionMode::Single, 5,
            { { Key::Down, Shift, { 6 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setSelectionMode(c.mode);
        table->reloadData();
        table->setSelectedRow(c.start);
        if (c.start) {
            // A press makes the row the cursor row, as a user would.
            scrollTo(int(*c.start) * 24);
            // The scrolling above put the row inside the viewport, so that the click can hit it.
            // For rows near the end it stops early, and rowPoint uses the position really reached.
            click(rowPoint(*c.start));
        } else {
            // Without a click the table has to be given the focus, or the keys would not reach it.
            table->setFocus(true);
        }
        for (const Step& step : c.steps) {
            key(step.key, step.modifiers);
            EXPECT_EQ(table->selection(), step.selection);
            // While Shift extends a selection, its first row can be the fixed end, so the row that
            // moved is the cursor row. Otherwise one row is selected, and that is the one that
            // moved.
            const std::size_t moved = c.mode == VirtualTableView::SelectionMode::Multi && step.modifiers == Shift
                ? *table->cursorRow()
                : *table->selection().begin();
            // The row a key moves to must be scrolled to. The range checked includes the overscan
            // rows.
            EXPECT_TRUE(table->visibleRange()->first <= moved && moved <= table->visibleRange()->second);
        }
        // The cursor row outlives the selection: drop both for the next case.
        table->clearSelection();
        // A reload without rows is what resets the cursor row; the second reload brings the 100
        // rows back.
        source.rows = 0;
        table->reloadData();
        source.rows = 100;
        table->reloadData();
    }
    EXPECT_TRUE(log.empty()); // every key was the table's own
}

TEST_F(VirtualTableTest, EnterReportsTheCurrentRowAndControlPagesAreLeftToTheParent)
{
    table->setFocus(true);
    key(Key::Enter);
    EXPECT_TRUE(current.empty());
    table->setSelectedRow(7);
    // Leaves the list to what the Enter key alone reports.
    current.clear();
    key(Key::Enter);
    EXPECT_EQ(current, std::vector<unsigned long long> { 7 });
    key(Key::PageDown, KeyModifier::Control);
    key(Key::Escape);
    // The two entries are Ctrl+PageDown and Escape. Neither press of Enter is there, not even the
    // first, which had no row to report.
    EXPECT_EQ(log, (EventLog { "page:key:13", "page:key:4" }));
}

TEST_F(VirtualTableTest, APressAndAReleaseOnOneRowSelectIt)
{
    press(rowPoint(5));
    release(rowPoint(6));
    // The press and the release were on different rows, so nothing is selected.
    EXPECT_TRUE(table->selection().empty());
    click(rowPoint(5));
    EXPECT_EQ(table->selection(), std::set<std::size_t> { 5 });
    EXPECT_EQ(window.focusWidget(), table); // not the scroll view inside it

    table->setSelectionMode(VirtualTableView::SelectionMode::Multi);
    click(rowPoint(3), MouseButton::Left, KeyModifier::Shift); // no anchor yet: just that row
    EXPECT_EQ(table->selection(), std::set<std::size_t> { 3 });
    click(rowPoint(6), MouseButton::Left, KeyModifier::Shift);
    EXPECT_EQ(table->selection(), (std::set<std::size_t> { 3, 4, 5, 6 }));
    // Meta takes row 4 out of the range and leaves the others selected.
    click(rowPoint(4), MouseButton::Left, KeyModifier::Meta);
    EXPECT_EQ(table->selection(), (std::set<std::size_t> { 3, 5, 6 }));
    click(rowPoint(8), MouseButton::Left, KeyModifier::Control); // Control is no toggle
    EXPECT_EQ(table->selection(), std::set<std::size_t> { 8 });
}

TEST_F(VirtualTableTest, DoubleClicksPairWithinHalfASecond)
{
    std::vector<unsigned long long> doubles;
    table->rowDoubleClicked.connect([&](unsigned long long row) { doubles.push_back(row); });
    // The clicks come at 0, 400, 500 and 1000 ms. The second pairs with the first. The third is
    // just 100 ms later but does not pair with a click already used, and the fourth comes exactly
    // 500 ms after the third, which is too late.
    click(rowPoint(2));
    advance(400);
    click(rowPoint(2));
    EXPECT_EQ(doubles, std::vector<unsigned long long> { 2 });
    advance(100);
    click(rowPoint(2)); // a third press starts a new pair
    advance(500);
    click(rowPoint(2));
    EXPECT_EQ(doubles.size(), 1u);
}

TEST_F(VirtualTableTest, ARightPressAsksForAContextMenuInWindowCoordinates)
{
    std::vector<std::pair<unsigned long long, Point>> requests;
    table->rowContextMenuRequested.connect([&](unsigned long long row, Point p) { requests.push_back({ row, p }); });
    table->setSelectedRow(1);
    click(rowPoint(4, 30), MouseButton::Right);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, 4u);
    // The point is (30, 148): it counts the 40 px header, so it is relative to the window and not
    // to the rows.
    EXPECT_EQ(requests[0].second, rowPoint(4, 30));
    // The press was on row 4, but the selection stays on row 1.
    EXPECT_EQ(table->selection(), std::set<std::size_t> { 1 });
    EXPECT_EQ(window.focusWidget(), table);
}

TEST_F(VirtualTableTest, RowsLandOnExactPixelsBeyondABillionPixelsOfScrolling)
{
    // 50 million rows of 24 px: 1.2 billion pixels. Even rows red, odd rows blue, no lines.
    style->rowBackground = 0xffff0000;
    style->alternateRowBackground = 0xff0000ff;
    style->rowHoverBackground = 0xffff0000;
    style->borderColor = 0;
    table->setStyle(style);
    source.rows = 50'000'000;
    table->reloadData();
    // Near this value a float can only step by 128, so a position kept in one would put rows
    // several lines off. The full height, 1.2 billion, still fits in an int.
    const int s = 1'100'000'010;
    scrollTo(s);
    // Confirms that the scroll range did not cut the value off; the row arithmetic below depends
    // on it.
    ASSERT_EQ(table->scrollView()->scrollY(), s);
    const auto picture = frame();
    // 1,100,000,010 / 24 gives row 45,833,333, which starts 18 px above the viewport. The next row
    // therefore begins at viewport y 6, and that is the boundary.
    const std::size_t firstRow = std::size_t(s / 24);
    const int boundary = int((firstRow + 1) * 24 - std::size_t(s)); // the next row starts here in the viewport
    const auto colourOf = [](std::size_t row) { return row % 2 == 0 ? 0xffff0000u : 0xff0000ffu; };
    const int x = 200;
    EXPECT_EQ(picture.pixel(x, 40), colourOf(firstRow));
    EXPECT_EQ(picture.pixel(x, 40 + boundary - 1), colourOf(firstRow));
    EXPECT_EQ(picture.pixel(x, 40 + boundary), colourOf(firstRow + 1));
    EXPECT_EQ(picture.pixel(x, 40 + boundary + 24), colourOf(firstRow + 2));
    // The columns are wider than the view: a horizontal bar takes the last 8 px.
    EXPECT_EQ(picture.pixel(x, 40 + 231), colourOf(firstRow + (231 - boundary) / 24 + 1));
}

TEST_F(VirtualTableTest, HeaderEdgesResizeTheirColumns)
{
    struct Case {
        int x;
        std::optional<std::size_t> divider;
    };
    // An edge can be grabbed from 4 px on either side, both ends included: 80 to 88 for the edge
    // at 84.
    const Case cases[] = {
        { 79, std::nullopt }, { 80, 0 }, { 88, 0 }, { 89, std::nullopt }, // Graph's edge at 84
        { 324, 1 },                                                         // Message's at 84 + 240
        { 474, std::nullopt },                                              // Author is not resizable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(table->columnDividerAt(c.x), c.divider);
    }

    int changes = 0;
    table->columnsChanged.connect([&] { ++changes; });
    press({ 84, 20 });
    EXPECT_EQ(native().cursor(), CursorShape::Arrow);
    move({ 60, 20 });
    EXPECT_EQ(table->columns()[0].width, 60);
    move({ 84 - 200, 20 }); // never narrower than 30
    EXPECT_EQ(table->columns()[0].width, VirtualTableView::minColumnWidth);
    // One signal for each of the two moves and none for the press.
    EXPECT_EQ(changes, 2);
    table->forEachBoundRow([&](std::size_t, Widget* widget) {
        // The columns are now 30 + 240 + 150 + 160 = 580 wide, and the bound row widgets have to
        // follow. If the columns were narrower than the content, the rows would fill the content.
        EXPECT_EQ(widget->width(), std::max(table->totalColumnWidth(), table->content()->width()));
    });
    // The release ends the resizing although the pointer has left the header.
    release({ 100, 200 }); // over the rows
    EXPECT_EQ(native().cursor(), CursorShape::Arrow);
    EXPECT_FALSE(table->isResizingColumn());
}

TEST_F(VirtualTableTest, TwoEdgesWithinReachGoToTheLeftOne)
{
    // The edges are at 84 and 87. A pointer at 86 is nearer to the second, but the first one in
    // reach from the left is taken.
    table->setColumns({ { "a", 84, true }, { "b", 3, true }, { "c", 100, true } });
    EXPECT_EQ(table->columnDividerAt(86), std::size_t(0));
}

TEST_F(VirtualTableTest, SortableHeadersToggleTheIndicatorAndFollowTheHorizontalScroll)
{
    click({ 40, 20 }); // Graph is not sortable
    EXPECT_EQ(table->sortColumn(), std::nullopt);
    click({ 400 - 10, 20 }); // Author, 324 to 474
    EXPECT_EQ(table->sortColumn(), std::size_t(2));
    EXPECT_FALSE(table->isSortDescending());
    click({ 400 - 10, 20 });
    EXPECT_TRUE(table->isSortDescending());

    // The furthest scroll position is 634 - 400 = 234, so 200 is reached in full.
    table->scrollView()->setScrollX(200); // 634 wide in 400: scrolled to the right
    click({ 400 - 10, 20 }); // content x 590: Date
    EXPECT_EQ(table->sortColumn(), std::size_t(3));
    // A newly chosen column starts ascending, although the column before it was sorted descending.
    EXPECT_FALSE(table->isSortDescending());

    table->ensureRowVisible(3); // back to the left edge
    EXPECT_EQ(table->scrollView()->scrollX(), 0);
}

TEST_F(VirtualTableTest, DraggingRowsCarriesTheirTextAndAPictureOfAFewOfThem)
{
    table->setSelectionMode(VirtualTableView::SelectionMode::Multi);
    std::optional<std::string> text;
    std::optional<DragImage> image;
    std::vector<unsigned long long> started;
    table->rowDragStarted.connect([&](unsigned long long row) { started.push_back(row); });
    // The text and the picture are copied out inside the handler, where the event is at hand.
    table->content()->dragStarted.connect([&](DragStartEvent& event) {
        text = event.data().text();
        image = event.dragImage();
    });
    // Presses the given number of pixels below the row's top and moves 6 px down, enough to start
    // a drag. Both results are reset first, so a drag that does not start cannot pass with the
    // values of an earlier one.
    const auto drag = [&](std::size_t row, int inRow) {
        text.reset();
        image.reset();
        const Point p { 100, 40 + int(row) * 24 + inRow - table->scrollView()->scrollY() };
        native().dragMouse(p, { { p.x, p.y + 6 } });
    };

    struct Case {
        const char* name;
        std::set<std::size_t> selection;
        std::size_t row;
        std::string text;
        int imageRows;
        int hotspotRow; // the pressed row's place in the picture
    };
    // A row outside the selection is dragged alone, while a row inside it takes the whole
    // selection along. For row 4 of 2 to 5, two selected rows lie above it in the picture, so the
    // hotspot is at y = 2 * 24 + 3 + 6 = 57.
    const Case cases[] = {
        { "outside the selection", { 2, 3, 4, 5 }, 7, "7", 1, 0 },
        { "inside the selection", { 2, 3, 4, 5 }, 4, "2,3,4,5", 4, 2 },
        { "one row of a single selection", { 4 }, 4, "4", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setSelectedRows(c.selection);
        drag(c.row, 3);
        ASSERT_TRUE(text && image);
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(image->bitmap.height(), c.imageRows * 24);
        EXPECT_EQ(image->hotspot, (Point { 100, c.hotspotRow * 24 + 3 + 6 }));
        EXPECT_EQ(started.back(), c.row);
    }

    // A huge selection: the picture keeps a few rows around the pressed one.
    std::set<std::size_t> many;
    for (std::size_t r = 0; r < 100; ++r)
        many.insert(r);
    table->setSelectedRows(many);
    // Replaces the default text, the row numbers joined by commas. The provider gets all 100 rows,
    // although the picture shows just a few.
    table->setDragTextProvider([](const std::set<unsigned long long>& rows) { return std::to_string(rows.size()) + " rows"; });
    drag(5, 3);
    ASSERT_TRUE(text && image);
    EXPECT_EQ(*text, "100 rows");
    EXPECT_EQ(image->bitmap.height(), int(VirtualTableView::maxDragImageRows) * 24);
    EXPECT_EQ(image->hotspot.y, 2 * 24 + 3 + 6); // rows 3 to 7: the pressed row is the third

    // Below the last row: no drag.
    source.rows = 3;
    table->reloadData();
    started.clear();
    // The three rows end at y = 40 + 72 = 112, and this press is at 163, on empty space.
    drag(5, 3);
    EXPECT_TRUE(started.empty());
}
