// The history table's pieces on the offscreen backend: the cell painter's
// colours and elision, the row widget's columns, and the graph column that
// stays a share of the table and pans to show the selected node.

#include "common/textHelpers.h"
#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "desktop/historyPage/commitRowWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/matrix.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/font.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/textPainter.h"
#include "tests/glimra/widgets/widgetFixture.h"
#include "tests/support/chineseText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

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
    /** The least width of the graph column: its title's. */
    static int graphTitleWidth(const CommitHistoryTableView& table)
    {
        const auto& style = *table.style();
        return int(std::ceil(style.headerFont.toScaledFont().measureText("Graph") + 2 * style.cellPadding));
    }
    /** What the history page hands the table as its rows in view change: their graph, and the widest yet. */
    static void showGraph(CommitHistoryTableView& table, int content)
    {
        table.setWidestGraphContentWidth(std::max(table.widestGraphContentWidth(), content));
        table.setGraphContentWidth(content);
    }

    PlainRows rows;
};

GraphEdge passing(std::int32_t lane) { return { lane, lane, lane }; }
GraphEdge endingInNode(std::int32_t lane) { return { lane, std::nullopt, lane }; }
GraphEdge leavingNode(std::int32_t lane, std::int32_t colour) { return { std::nullopt, lane, colour }; }

CommitRow graphRow(std::int32_t node, std::int32_t lanes, std::vector<GraphEdge> edges)
{
    CommitRow row;
    row.nodeLane = node;
    row.laneCount = lanes;
    row.colour = node;
    row.edges = std::move(edges);
    return row;
}

/** The graph cell of `row`, `width` × `height`, panned by `pan`, painted alone. */
glimra::gfx::Bitmap paintedGraph(const CommitRow& row, int width, int height, int pan)
{
    glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(width, height);
    glimra::gfx::Canvas canvas(bitmap);
    paintCommitCell(canvas, { 0, 0, width, height }, 0, row, CommitCellContext { .graphPanOffset = pan });
    return bitmap;
}

/** Whether the two pictures agree inside `area`. */
bool sameArea(const glimra::gfx::Bitmap& a, const glimra::gfx::Bitmap& b, const glimra::ui::Rect& area)
{
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

/** Whether the two pictures agree in the columns from `left` to `right` (exclusive), every row. */
bool sameColumns(const glimra::gfx::Bitmap& a, const glimra::gfx::Bitmap& b, int left, int right)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = left; x < right; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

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

// The cells keep the fonts they resolve, per thread. A window made after
// another on the same thread (a second client, the next test) or a face
// registered since must still have its rows drawn in its own typefaces: the
// warm-up of the rows' glyphs asks for those, and rows drawn in the ones
// before rendered every glyph of their first frames themselves.
TEST_F(CommitTable, CellsDrawInTheTypefacesOfTheFontsInstalledNow)
{
    const auto subjectFace = [] { return commitCellFonts().front().typeface(); };
    const glimra::gfx::Typeface windowFace = uiFont(400, 13).toScaledFont().typeface();
    ASSERT_TRUE(windowFace);
    EXPECT_EQ(subjectFace(), windowFace);
    {
        glimra::ui::FontCollection fonts;
        fonts.setFontManager(app.fonts().fontManager());
        glimra::ui::TextLayoutCache layouts { 64, fonts };
        const glimra::ui::TextResources installed(fonts, layouts);
        ASSERT_TRUE(fonts.loadTypeface(vantor::test::assetPath("JetBrainsMono-Regular.ttf"), "Inter", {}, 0));
        const glimra::gfx::Typeface otherFace = uiFont(400, 13).toScaledFont().typeface();
        ASSERT_NE(otherFace, windowFace);
        EXPECT_EQ(subjectFace(), otherFace) << "a collection installed later";
        ASSERT_TRUE(fonts.loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0));
        EXPECT_EQ(subjectFace(), uiFont(400, 13).toScaledFont().typeface()) << "a face registered since";
    }
    EXPECT_EQ(subjectFace(), windowFace) << "the window's own again";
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
    ASSERT_NE(table->style(), nullptr);
    const int title = graphTitleWidth(*table);
    ASSERT_LT(title, 84);

    struct Case {
        int content;
        int column; // the graph column's width afterwards
    };
    const Case cases[] = {
        { 26, title }, // one lane: the column is as wide as its title
        { 180, 180 },  // a dozen lanes: it grows with them
        { 5000, 350 }, // hundreds: it stops at 35 % of the table
        { 40, 350 },   // and keeps its width when the rows in view have fewer lanes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        showGraph(*table, c.content);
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
    ASSERT_NE(table->style(), nullptr);
    const int g = graphTitleWidth(*table); // the graph column's least width
    struct Case {
        int tableWidth;
        int graphContent;
        std::vector<int> widths;
    };
    const Case cases[] = {
        { 1000, 26, { g, 1000 - g - 310, 150, 160 } }, // room for all: the message takes the rest
        { 500, 26, { g, 500 - g - 264, 110, 154 } },   // the message above its minimum, the author and date at theirs
        { 500, 600, { 500 - 404, 140, 110, 154 } },    // lanes: the graph grows only into what the minimums leave
        { 800, 600, { 280, 240, 126, 154 } },          // the graph up to its share, the message to its width, then the others
        { 400, 26, { g, 140, 110, 154 } },             // not even the minimums fit: the table scrolls sideways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tableWidth) + " px, graph " + std::to_string(c.graphContent));
        table->setGeometry({ 0, 0, c.tableWidth, 600 });
        table->setWidestGraphContentWidth(c.graphContent);
        table->setGraphContentWidth(c.graphContent);
        std::vector<int> widths;
        for (const auto& column : table->columns())
            widths.push_back(column.width);
        EXPECT_EQ(widths, c.widths);
    }

    // The user drags the author's edge from 150 to 190: the message gives up the width once the drag ends.
    table->setGeometry({ 0, 0, 1000, 600 });
    table->setWidestGraphContentWidth(26);
    table->setGraphContentWidth(26);
    frame();
    const int headerY = table->headerHeight() / 2;
    const int edge = 1000 - 160;
    press({ edge, headerY });
    move({ edge + 20, headerY });
    move({ edge + 40, headerY });
    release({ edge + 40, headerY });
    EXPECT_EQ(table->columns()[2].width, 190);
    EXPECT_EQ(table->columns()[1].width, 1000 - g - 190 - 160);
    EXPECT_FALSE(table->isGraphWidthUserSet()) << "another column's edge";
    table->setGeometry({ 0, 0, 560, 600 });
    EXPECT_EQ(table->columns()[2].width, 190) << "the author keeps the user's width";
    EXPECT_EQ(table->columns()[1].width, std::max(140, 560 - g - 190 - 154));
    EXPECT_EQ(table->columns()[3].width, 154);
}

// Wide rows draw their lanes in few strokes; what shows must be what each
// segment drawn on its own, in the row's order, shows. Around each passing
// lane the cell is compared with a row of only the segments that reach there
// (the lane and any curve crossing it), kept in their order: a curve lies on
// the lanes listed before it and beneath those listed after it.
TEST_F(CommitTable, AWideRowPaintsEachLaneAsThatLaneAloneWithTheCurvesCrossingIt)
{
    selectAppearance("tideMinimal", 0xFF4D9DE0);
    constexpr std::int32_t lanes = 60;
    struct Case {
        const char* name;
        std::int32_t node;
        std::vector<GraphEdge> curves; // placed in lane order among the passing lanes, as the layout lists them
        int width;
        int height;
        int pan;
    };
    const Case cases[] = {
        { "a lane closing from the right crosses lanes listed before it", 20, { endingInNode(27) },
            graphContentWidth(lanes), 52, 0 },
        { "a lane closing from the left crosses lanes listed after it", 40, { endingInNode(33) },
            graphContentWidth(lanes), 52, 0 },
        { "a merge crosses every lane, drawn last", 10, { leavingNode(18, 3) }, graphContentWidth(lanes), 52, 0 },
        { "an odd height puts the node between pixels", 30, { endingInNode(24), leavingNode(36, 5) },
            graphContentWidth(lanes), 51, 0 },
        { "panned and clipped, faded at both edges", 45, { endingInNode(38) }, 400, 52, -300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row as the lane layout lists it: each lane in order, the node's own lane ending in it.
        std::vector<GraphEdge> edges;
        for (std::int32_t lane = 0; lane < lanes; ++lane) {
            const auto curve = std::find_if(c.curves.begin(), c.curves.end(),
                [lane](const GraphEdge& e) { return e.upperLane == lane; });
            if (lane == c.node)
                edges.push_back(endingInNode(lane));
            else if (curve != c.curves.end())
                edges.push_back(*curve);
            else
                edges.push_back(passing(lane));
        }
        edges.push_back(leavingNode(c.node, c.node));
        for (const GraphEdge& curve : c.curves) {
            if (!curve.upperLane)
                edges.push_back(curve);
        }
        const glimra::gfx::Bitmap whole = paintedGraph(graphRow(c.node, lanes, edges), c.width, c.height, c.pan);

        int compared = 0;
        for (std::int32_t lane = 0; lane < lanes; ++lane) {
            const float x = graphLaneCentre(lane) + float(c.pan);
            // Clear of the node, the fades and the cell's edges.
            if (std::abs(lane - c.node) < 1 || x < 26 || x > float(c.width) - 26)
                continue;
            if (std::find(edges.begin(), edges.end(), passing(lane)) == edges.end())
                continue;
            const auto reaches = [&](const GraphEdge& e) {
                if (e == passing(lane))
                    return true;
                const std::int32_t top = e.upperLane.value_or(c.node), bottom = e.lowerLane.value_or(c.node);
                return top != bottom && std::min(top, bottom) <= lane && lane <= std::max(top, bottom);
            };
            std::vector<GraphEdge> alone;
            std::copy_if(edges.begin(), edges.end(), std::back_inserter(alone), reaches);
            const glimra::gfx::Bitmap reference
                = paintedGraph(graphRow(c.node, lanes, alone), c.width, c.height, c.pan);
            const int left = int(x) - 4;
            EXPECT_TRUE(sameColumns(whole, reference, left, left + 9)) << "lane " << lane;
            ++compared;
        }
        EXPECT_GT(compared, 5);
    }

    // The order the comparison relies on shows: the same two segments in the other order paint otherwise.
    const std::vector<GraphEdge> curveFirst { endingInNode(27), passing(24) };
    const std::vector<GraphEdge> laneFirst { passing(24), endingInNode(27) };
    const int width = graphContentWidth(lanes);
    const int left = int(graphLaneCentre(24)) - 4;
    EXPECT_FALSE(sameColumns(paintedGraph(graphRow(20, lanes, curveFirst), width, 52, 0),
        paintedGraph(graphRow(20, lanes, laneFirst), width, 52, 0), left, left + 9));
}

// Nodes and author discs are copied from pictures drawn once per look; what
// shows must be the mark drawn in place (a transform beyond a translation
// draws in place; one too small to move a pixel gives the reference), up to
// the rounding of a blend on the rim.
TEST_F(CommitTable, NodesAndAuthorDiscsShowAsIfDrawnInPlace)
{
    selectAppearance("tideMinimal", 0xFF4D9DE0);
    const auto paintRow = [](const CommitRow& row, bool inPlace) {
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(300, 52);
        glimra::gfx::Canvas canvas(bitmap);
        if (inPlace)
            canvas.concat(glimra::gfx::Matrix { 1, 1e-7f, 0, 0, 1, 0 });
        paintCommitCell(canvas, { 0, 0, 120, 52 }, 0, row, {});
        paintCommitCell(canvas, { 120, 0, 300, 52 }, 2, row, {});
        return bitmap;
    };
    const auto channelGap = [](std::uint32_t a, std::uint32_t b) {
        int gap = 0;
        for (int shift = 0; shift < 32; shift += 8)
            gap = std::max(gap, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return gap;
    };
    for (const bool merge : { false, true }) {
        for (const std::int32_t lane : { 0, 3, 6 }) {
            SCOPED_TRACE(std::string(merge ? "merge" : "commit") + " on lane " + std::to_string(lane));
            CommitRow row = graphRow(lane, 7, { endingInNode(lane), leavingNode(lane, lane) });
            row.isMerge = merge;
            row.colour = lane + 2;
            // No name and no initials: text under a transform draws by another road, which is not compared here.
            row.author = "";
            row.initials = "";
            const glimra::gfx::Bitmap copied = paintRow(row, false);
            const glimra::gfx::Bitmap drawn = paintRow(row, true);
            int worst = 0;
            int marked = 0;
            for (int y = 0; y < 52; ++y) {
                for (int x = 0; x < 300; ++x) {
                    worst = std::max(worst, channelGap(copied.pixel(x, y), drawn.pixel(x, y)));
                    marked += copied.pixel(x, y) != copied.pixel(2, 2);
                }
            }
            EXPECT_LE(worst, 2);
            EXPECT_GT(marked, 100) << "the node and the disc show";
        }
    }
}

// The shade along the graph's edge and the fades where lanes are cut off are
// copied from pictures of their gradients, and a curve is stroked only across
// the cell: what shows must be the gradients drawn in place (a transform
// beyond a translation draws in place; one too small to move a pixel gives
// the reference), up to the rounding of a blend, and the curve as a cell wide
// enough for all of it shows it, up to its rim: Cairo flattens a curve to
// within a tenth of a pixel, and the part of a curve flattens otherwise than
// the whole.
TEST_F(CommitTable, TheGraphsShadeFadesAndCurvesShowAsDrawnInPlaceAndWhole)
{
    constexpr std::int32_t lanes = 60;
    const auto channelGap = [](std::uint32_t a, std::uint32_t b) {
        int gap = 0;
        for (int shift = 0; shift < 32; shift += 8)
            gap = std::max(gap, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return gap;
    };
    const auto paintCell = [](const CommitRow& row, int width, int height, int pan, bool inPlace) {
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(width, height);
        glimra::gfx::Canvas canvas(bitmap);
        if (inPlace)
            canvas.concat(glimra::gfx::Matrix { 1, 1e-7f, 0, 0, 1, 0 });
        paintCommitCell(canvas, { 0, 0, width, height }, 0, row, CommitCellContext { .graphPanOffset = pan });
        return bitmap;
    };
    struct Case {
        const char* name;
        const char* appearance;
        std::int32_t node;
        std::int32_t reached; // the lane a merge reaches, far from the node
        int height;
    };
    const Case cases[] = {
        { "light, a merge reaching right across the cell", "tideMinimal", 2, 55, 52 },
        { "dark, a merge reaching left across the cell", "consoleDeep", 57, 4, 52 },
        { "an odd height puts the node between pixels", "tideMinimal", 3, 50, 51 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectAppearance(c.appearance, 0xFF4D9DE0);
        std::vector<GraphEdge> edges;
        for (std::int32_t lane = 0; lane < lanes; ++lane)
            edges.push_back(lane == c.node ? endingInNode(lane) : passing(lane));
        edges.push_back(leavingNode(c.node, c.node));
        edges.push_back(leavingNode(c.reached, 3));
        const CommitRow row = graphRow(c.node, lanes, edges);
        std::vector<GraphEdge> withoutMerge = edges;
        withoutMerge.pop_back();

        // Lanes 20 to 40 of the graph: cut off on both sides, faded there, the merge crossing it.
        constexpr int width = 300, pan = -280;
        const glimra::gfx::Bitmap copied = paintCell(row, width, c.height, pan, false);
        const glimra::gfx::Bitmap drawn = paintCell(row, width, c.height, pan, true);
        int worst = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < width; ++x)
                worst = std::max(worst, channelGap(copied.pixel(x, y), drawn.pixel(x, y)));
        }
        EXPECT_LE(worst, 2) << "the shade and the fades";

        const glimra::gfx::Bitmap whole = paintCell(row, graphContentWidth(lanes), c.height, 0, false);
        const glimra::gfx::Bitmap unmerged = paintCell(graphRow(c.node, lanes, withoutMerge), width, c.height, pan, false);
        int curveGap = 0, curvePixels = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 30; x < width - 30; ++x) { // clear of the fades and the shade
                curveGap = std::max(curveGap, channelGap(copied.pixel(x, y), whole.pixel(x - pan, y)));
                curvePixels += copied.pixel(x, y) != unmerged.pixel(x, y);
            }
        }
        EXPECT_LE(curveGap, 32) << "the merge as the whole of it shows";
        EXPECT_GT(curvePixels, 100) << "the merge crosses the cell";
        // Faded, but there to the very edges of the cell.
        int leftmost = width, rightmost = -1;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (channelGap(copied.pixel(x, y), unmerged.pixel(x, y)) > 1) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        EXPECT_LE(leftmost, 3);
        EXPECT_GE(rightmost, width - 5);
    }
}

// The pictures of nodes and discs a worker draws ahead are those the painting
// thread would draw: once adopted, rows of every lane colour, merge or not,
// and authors of each disc colour take them all and draw none of their own,
// and show what a thread that drew its own shows.
TEST_F(CommitTable, MarksDrawnAheadOnAWorkerAreTheOnesTheRowsShow)
{
    selectAppearance("tideMinimal", 0xFF4D9DE0);
    const Palette palette = currentPalette();
    std::vector<CommitRow> rows;
    for (const bool merge : { false, true }) {
        for (std::int32_t lane = 0; lane < 8; ++lane) {
            CommitRow row = graphRow(lane, 8, { endingInNode(lane), leavingNode(lane, lane) });
            row.isMerge = merge;
            row.colour = lane;
            row.author = "author " + std::to_string(lane);
            row.initials = "A" + std::to_string(lane);
            rows.push_back(row);
        }
    }
    const auto paintRows = [&] {
        std::vector<std::vector<std::uint8_t>> painted;
        for (const CommitRow& row : rows) {
            glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(300, 52);
            glimra::gfx::Canvas canvas(bitmap);
            paintCommitCell(canvas, { 0, 0, 120, 52 }, 0, row, {});
            paintCommitCell(canvas, { 120, 0, 300, 52 }, 2, row, {});
            painted.push_back(bitmap.readRgba());
        }
        return painted;
    };
    std::set<std::uint32_t> discColours;
    for (const CommitRow& row : rows)
        discColours.insert(authorColor(palette, row.author));
    ASSERT_EQ(discColours.size(), 4u) << "the names cover every disc colour";

    std::vector<std::vector<std::uint8_t>> reference;
    std::size_t drawnHere = 0;
    std::thread([&] {
        reference = paintRows();
        drawnHere = keptCommitMarks();
    }).join();

    std::shared_ptr<CommitMarkPictures> ahead;
    std::thread([&] { ahead = renderCommitMarks(palette); }).join();
    std::vector<std::vector<std::uint8_t>> adopted;
    std::size_t kept = 0, keptAfterPainting = 0;
    std::thread([&] {
        adoptCommitMarks(*ahead);
        kept = keptCommitMarks();
        adopted = paintRows();
        keptAfterPainting = keptCommitMarks();
    }).join();
    EXPECT_EQ(kept, drawnHere);
    EXPECT_EQ(keptAfterPainting, kept) << "no row drew a picture of its own";
    EXPECT_TRUE(adopted == reference);
}


namespace {

// A history written in Chinese, with the CJK fonts the client installs.
class ChineseCommitCells : private vantor::test::SystemCjkFonts, public vantor::test::WidgetFixture {
protected:
    static constexpr int cellWidth = 400;
    static constexpr int cellHeight = 52; // the history table's rows

    /** Column `column` of `row` painted alone. */
    static glimra::gfx::Bitmap painted(const CommitRow& row, std::size_t column)
    {
        glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(cellWidth, cellHeight);
        glimra::gfx::Canvas canvas(bitmap);
        paintCommitCell(canvas, { 0, 0, cellWidth, cellHeight }, column, row, {});
        return bitmap;
    }
};

} // namespace

// Each text of a row draws every character through the window's fallback,
// not as the boxes of the row's own faces: the subject, a ref badge, the
// author's initial on its disc and the author's name each paint unlike their
// twins of characters that no font has.
TEST_F(ChineseCommitCells, EveryTextOfARowDrawsItsCharactersNotBoxes)
{
    using vantor::test::boxTwin;
    selectAppearance("tideMinimal", 0xFF4D9DE0);
    const Palette& palette = currentPalette();
    CommitRow chinese;
    chinese.id.fill('a');
    chinese.date = "Mar 1, 2024";
    chinese.subject = vantor::test::chineseSubject;
    chinese.branches = { std::string(vantor::test::chineseBranch) };
    chinese.author = vantor::test::chineseAuthor;
    chinese.initials = vantor::authorInitials(chinese.author);
    ASSERT_EQ(chinese.initials, "张");
    CommitRow twin = chinese;
    twin.subject = boxTwin(chinese.subject);
    twin.branches = { boxTwin(chinese.branches[0]) };
    // A disc's colour comes from the name's bytes: the twin takes one of the same colour.
    twin.author = boxTwin(chinese.author);
    for (char32_t variant = 1; authorColor(palette, twin.author) != authorColor(palette, chinese.author); ++variant)
        twin.author = boxTwin(chinese.author, variant);
    twin.initials = vantor::authorInitials(twin.author);

    const glimra::gfx::Bitmap message = painted(chinese, 1), twinMessage = painted(twin, 1);
    const glimra::gfx::Bitmap author = painted(chinese, 2), twinAuthor = painted(twin, 2);
    struct Part {
        const char* name;
        const glimra::gfx::Bitmap& drawn;
        const glimra::gfx::Bitmap& boxes;
        glimra::ui::Rect area;
    };
    const Part parts[] = {
        { "subject", message, twinMessage, { 0, 0, cellWidth, cellHeight / 2 } },
        { "badge (beside the same short id)", message, twinMessage, { 0, cellHeight / 2, cellWidth, cellHeight } },
        { "initial on the disc", author, twinAuthor, { 0, 0, 36, cellHeight } },
        { "name", author, twinAuthor, { 36, 0, cellWidth, cellHeight } },
    };
    for (const Part& part : parts)
        EXPECT_FALSE(sameArea(part.drawn, part.boxes, part.area)) << "the " << part.name << " paints as boxes";
}

// A text too long for its cell is cut where the glyphs that draw it end: at
// the widths the window lays the text out with, not those of boxes. In the
// monospace face a box is much narrower than a Chinese character.
TEST_F(ChineseCommitCells, ALongTextIsCutAtTheWidthsOfItsGlyphs)
{
    const glimra::ui::Font font = monospaceFont(13);
    const std::string ellipsis = "\xE2\x80\xA6";
    const float room = glimra::ui::textAdvance("初始", font) + glimra::ui::textAdvance(ellipsis, font) + 0.5f;
    EXPECT_EQ(elideText("初始提交添加文件", font.toScaledFont(), room), "初始" + ellipsis);
}

namespace {

// Rows written in Hebrew, with the fonts the client installs for it.
class ScriptCommitCells : private vantor::test::SystemScriptFonts, public vantor::test::WidgetFixture { };

} // namespace

// However shaping joins the ellipsis to the letters before it, a text cut for
// its cell is never wider than its room: an unassigned character measures
// nothing at the end of a prefix but takes the width of its box once the
// ellipsis follows it, and the cut text came back wider by that box.
TEST_F(ScriptCommitCells, ACutTextIsNeverWiderThanItsRoom)
{
    const glimra::gfx::ScaledFont font = uiFont(400, 13).toScaledFont();
    const std::string text = "\xE0\xA2\x90\xD7\x90\xD7\x91\xCD\xB9\xEF\xBF\xB0 and more words"; // U+0890, two letters, U+0379, U+FFF0
    const float full = measureTextCached(font, text);
    for (float room = 1; room < full; room += 0.5f) {
        const std::string shown = elideText(text, font, room);
        if (shown != ellipsis) {
            ASSERT_LE(measureTextCached(font, shown), room) << shown;
        }
    }
}

// A subject too long for its cell is shaped once for the check that what it
// shows fits and once more only where that check cuts it shorter: the cell
// draws the layout the check measured.
TEST_F(ScriptCommitCells, ACutTextIsDrawnFromTheLayoutItWasMeasuredBy)
{
    const glimra::gfx::ScaledFont font = uiFont(400, 13).toScaledFont();
    const std::string text = "תיקון באג בקובץ ההגדרות של המשתמש כשהוא נפתח בפעם הראשונה";
    const float room = measureTextCached(font, text) / 2;
    const std::string shown = elideText(text, font, room);
    ASSERT_NE(shown, text);
    ASSERT_NE(shown, std::string(ellipsis));
    glimra::gfx::Bitmap bitmap = glimra::gfx::Bitmap::allocate(400, 30);
    glimra::gfx::Canvas canvas(bitmap);
    const std::size_t before = glimra::ui::complexLayoutCount();
    EXPECT_EQ(drawElidedText(canvas, 0, 20, text, font, 0xFF000000, room), shown);
    EXPECT_EQ(glimra::ui::complexLayoutCount(), before);
}

// A subject too long for its cell is cut where the widths of one layout of it
// place the cut, not by laying out each prefix a search tries: a dozen
// layouts of each cut row held the first frames of a history. A row painted
// again draws the cut it made, laying nothing out.
TEST_F(ScriptCommitCells, ACutTextIsPlacedByOneLayoutOfItAndKeptForTheNextFrames)
{
    const glimra::gfx::ScaledFont font = uiFont(400, 13).toScaledFont();
    const std::string text = "שינוי סדר הטעינה של ההגדרות כך שקובץ המשתמש נקרא לפני קובץ המערכת ולא אחריו בכל הפעלה";
    const float room = glimra::ui::TextMeasurer(font).advance(text) / 3;
    const std::size_t before = glimra::ui::complexLayoutCount();
    const std::string shown = elideText(text, font, room);
    ASSERT_TRUE(shown.ends_with(ellipsis));
    ASSERT_NE(shown, std::string(ellipsis));
    EXPECT_LE(glimra::ui::complexLayoutCount() - before, 4u)
        << "the text for its width and its clusters, what shows and, if shaping widened it, one cluster less";
    const std::size_t cut = glimra::ui::complexLayoutCount();
    EXPECT_EQ(elideText(text, font, room), shown);
    EXPECT_EQ(glimra::ui::complexLayoutCount(), cut) << "the row painted again cut its text again";
}
