// The history table's pieces on the offscreen backend: the cell painter's
// colours and elision, the row widget's columns, and the graph column that
// stays a share of the table and pans to show the selected node.

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/font.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include <set>

using namespace vantor::desktop;

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// Rows of plain widgets: the table's graph behaviour needs no commits.
class PlainRows : public glimra::ui::VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return 50; }
    std::unique_ptr<glimra::ui::Widget> createRowWidget() override { return std::make_unique<glimra::ui::Widget>(); }
    void bindRow(glimra::ui::Widget&, std::size_t) override { }
};

class CommitTable : public vantor::test::WidgetFixture {
protected:
    glimra::gfx::ScaledFont font = uiFont(400, 13).toScaledFont();
    float width(std::string_view text) const { return font.measureText(text); }

    /** The history's four columns over plain rows, 1000 × 600, graph in column 0. */
    CommitHistoryTableView* makeTable()
    {
        const auto column = [](const char* title, int w) {
            return glimra::ui::VirtualTableView::Column { .title = title, .width = w, .resizable = true, .headerDivider = true };
        };
        auto made = std::make_unique<CommitHistoryTableView>(&rows,
            std::vector { column("Graph", 84), column("Message", 240), column("Author", 150), column("Date", 160) });
        CommitHistoryTableView* table = add(std::move(made));
        table->setGeometry({ 0, 0, 1000, 600 });
        table->setGraphColumn(0);
        return table;
    }

    PlainRows rows;
};

} // namespace

TEST_F(CommitTable, ElisionCutsOnlyAtCharacterBoundaries)
{
    const std::string subject = "Fix the parser";
    const std::string accented = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // six é
    struct Case {
        const char* name;
        std::string text;
        float maxWidth;
        std::string expected;
    };
    const Case cases[] = {
        { "fits exactly", subject, width(subject), subject },
        { "no limit", subject, 0, subject },
        { "negative limit", subject, -5, subject },
        { "one pixel short", subject, width(subject) - 1, "" }, // some prefix and the ellipsis
        { "nothing fits", subject, width(ellipsis) + 1, std::string(ellipsis) },
        { "multi-byte", accented, width("\xC3\xA9\xC3\xA9") + width(ellipsis) + 0.5f, "\xC3\xA9\xC3\xA9" + std::string(ellipsis) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = elideText(c.text, font, c.maxWidth);
        if (!c.expected.empty()) {
            EXPECT_EQ(shown, c.expected);
        } else {
            EXPECT_TRUE(shown.ends_with(ellipsis));
            EXPECT_LT(shown.size(), c.text.size() + ellipsis.size());
        }
        if (c.maxWidth > 0) {
            EXPECT_LE(width(shown), std::max(c.maxWidth, width(ellipsis)));
        }
        // Never half a character: every lead byte keeps its continuation bytes.
        for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(shown[i]);
            if (byte >= 0xC0 && byte < 0xE0) {
                EXPECT_EQ(static_cast<unsigned char>(shown[i + 1]) & 0xC0, 0x80);
            }
        }
    }
}

TEST_F(CommitTable, AuthorAndLaneColoursComeFromTheLanePalette)
{
    selectAppearance("tideMinimal", 0xFF4D9DE0);
    const Palette& palette = currentPalette();
    const std::set<std::uint32_t> firstFour { palette[34], palette[35], palette[36], palette[37] };
    for (const char* name : { "Ann Lee", "Bob", "Zoë", "x" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(firstFour.contains(authorColor(palette, name)));
        EXPECT_EQ(authorColor(palette, name), authorColor(palette, name));
    }
    EXPECT_EQ(authorColor(palette, ""), palette[37]);
    EXPECT_EQ(laneColor(palette, 9), palette[35]) << "indexes wrap by their low three bits";
    EXPECT_EQ(laneColor(palette, -1), palette[41]);
    EXPECT_EQ(darkenColor(0x80FF8040, 0.5f), 0x807F4020u) << "alpha kept, channels truncated";
    EXPECT_EQ(lightenColor(0xFF000000), 0xFFA5A5A5u);
}

TEST_F(CommitTable, RowWidgetPaintsEachColumnInItsCellAndSkipsEmptyColumns)
{
    std::vector<std::pair<std::size_t, glimra::ui::Rect>> cells;
    auto row = std::make_unique<CommitRowWidget>(std::vector<int> { 40, 0, 30 },
        [&](glimra::gfx::Canvas&, const glimra::ui::Rect& cell, std::size_t column, const CommitRow&, std::size_t) {
            cells.emplace_back(column, cell);
        });
    CommitRowWidget* widget = add(std::move(row));
    widget->setGeometry({ 0, 0, 200, 52 });
    widget->setRowIndex(7);
    widget->setCommit(CommitRow {});
    frame();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], (std::pair<std::size_t, glimra::ui::Rect> { 0, { 0, 0, 40, 52 } }));
    EXPECT_EQ(cells[1], (std::pair<std::size_t, glimra::ui::Rect> { 2, { 40, 0, 70, 52 } })) << "a zero-width column moves nothing";

    cells.clear();
    widget->setCommit(std::nullopt);
    frame();
    EXPECT_TRUE(cells.empty()) << "a row not loaded yet shows only its placeholder";
}

TEST_F(CommitTable, GraphColumnStaysAShareOfTheTableAndPansToTheSelectedNode)
{
    CommitHistoryTableView* table = makeTable();

    struct Case {
        int content;
        int column; // the graph column's width afterwards
    };
    const Case cases[] = {
        { 26, 84 },    // one lane: the column keeps its starting width
        { 180, 180 },  // a dozen lanes: it grows with them
        { 5000, 350 }, // hundreds: it stops at 35 % of the table
        { 40, 84 },    // and shrinks back when the lanes close
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        table->setGraphContentWidth(c.content);
        EXPECT_EQ(table->columns()[0].width, c.column);
        EXPECT_EQ(table->columns()[1].width, 240) << "the other columns keep their widths";
        EXPECT_EQ(table->minGraphPanOffset(), std::min(0, c.column - c.content));
    }

    table->setGraphContentWidth(5000);
    table->setGraphPanOffset(40);
    EXPECT_EQ(table->graphPanOffset(), 0) << "never right of the start";
    table->setGraphPanOffset(-99999);
    EXPECT_EQ(table->graphPanOffset(), 350 - 5000);
    table->setGraphPanOffset(0);

    // A node beyond the column's right edge pans into view, one lane's room around it.
    table->revealGraphX(graphLaneCentre(200), float(graphLaneWidth));
    const float shown = graphLaneCentre(200) + float(table->graphPanOffset());
    EXPECT_GE(shown, float(graphLaneWidth));
    EXPECT_LE(shown, 350.0f - float(graphLaneWidth) + 1);
    // A node already in view moves nothing.
    const int offset = table->graphPanOffset();
    table->revealGraphX(graphLaneCentre(200) - 50, float(graphLaneWidth));
    EXPECT_EQ(table->graphPanOffset(), offset);

    // A narrower content brings the offset back into range.
    table->setGraphContentWidth(60);
    EXPECT_EQ(table->graphPanOffset(), 0);
}

TEST_F(CommitTable, AGraphColumnTheUserSizedKeepsItsWidth)
{
    CommitHistoryTableView* table = makeTable();
    frame();
    // Drag the graph column's right edge in the header from 84 to 124.
    const int headerY = table->headerHeight() / 2;
    press({ 84, headerY });
    move({ 104, headerY });
    move({ 124, headerY });
    release({ 124, headerY });
    ASSERT_EQ(table->columns()[0].width, 124);
    EXPECT_TRUE(table->isGraphWidthUserSet());
    table->setGraphContentWidth(600);
    EXPECT_EQ(table->columns()[0].width, 124) << "the lanes no longer size the column";
    EXPECT_EQ(table->minGraphPanOffset(), 124 - 600);
}

TEST_F(CommitTable, ColumnsShareTheTablesWidthTheStretchColumnGivingWayFirst)
{
    CommitHistoryTableView* table = makeTable();
    table->setMinimumWidths({ 84, 140, 110, 154 });
    table->setStretchColumn(1);
    struct Case {
        int tableWidth;
        int graphContent;
        std::vector<int> widths;
    };
    const Case cases[] = {
        { 1000, 26, { 84, 606, 150, 160 } }, // room for all: the message takes the rest
        { 500, 26, { 84, 140, 122, 154 } },  // the message at its minimum, the author and the date above theirs
        { 500, 600, { 96, 140, 110, 154 } }, // lanes: the graph grows only into what the minimums leave
        { 800, 600, { 280, 210, 150, 160 } }, // the graph up to its share, then the others, then the message
        { 400, 26, { 84, 140, 110, 154 } },  // not even the minimums fit: the table scrolls sideways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tableWidth) + " px, graph " + std::to_string(c.graphContent));
        table->setGeometry({ 0, 0, c.tableWidth, 600 });
        table->setGraphContentWidth(c.graphContent);
        std::vector<int> widths;
        for (const auto& column : table->columns())
            widths.push_back(column.width);
        EXPECT_EQ(widths, c.widths);
    }

    // The user drags the author's edge from 150 to 190: the message gives up the width once the drag ends.
    table->setGeometry({ 0, 0, 1000, 600 });
    table->setGraphContentWidth(26);
    frame();
    const int headerY = table->headerHeight() / 2;
    const int edge = 84 + 606 + 150;
    press({ edge, headerY });
    move({ edge + 20, headerY });
    move({ edge + 40, headerY });
    release({ edge + 40, headerY });
    EXPECT_EQ(table->columns()[2].width, 190);
    EXPECT_EQ(table->columns()[1].width, 1000 - 84 - 190 - 160);
    EXPECT_FALSE(table->isGraphWidthUserSet()) << "another column's edge";
    table->setGeometry({ 0, 0, 560, 600 });
    EXPECT_EQ(table->columns()[2].width, 190) << "the author keeps the user's width";
    EXPECT_EQ(table->columns()[1].width, 140);
    EXPECT_EQ(table->columns()[3].width, 154);
}
