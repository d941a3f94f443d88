// The three-way view on the offscreen backend: what each pane holds, how a
// click and the navigation decide conflicts, and what the view composes.

#include "desktop/conflicts/threeWayConflictView.h"

#include "tests/desktop/kit/kitFixture.h"
#include "tests/support/chineseText.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vantor::desktop;
using glimra::ui::Rect;

namespace {

class ThreeWayConflictViewTest : public vantor::test::KitFixture {
protected:
    ThreeWayConflictView* makeView(std::string_view text)
    {
        auto* view = place(std::make_unique<ThreeWayConflictView>(), { 0, 0, 780, 560 });
        view->changed.connect([this] { ++changes; });
        view->setContent(parseConflictMarkers(text), DeletedSide::none);
        changes = 0;
        return view;
    }
    /** The window point on the middle of row `row` of a pane. */
    Point rowPoint(const ThreeWayConflictView& view, int pane, int row)
    {
        const Rect rect = view.paneRect(pane);
        const int y = ThreeWayConflictView::headerHeight + row * view.rowHeight() + view.rowHeight() / 2
            - static_cast<int>(view.scrollOffset(pane));
        return { (rect.left + rect.right) / 2, y };
    }
    static std::vector<std::string> texts(const std::vector<ConflictRow>& rows)
    {
        std::vector<std::string> result;
        for (const ConflictRow& row : rows)
            result.push_back(row.lineNumber > 0 ? std::to_string(row.lineNumber) + " " + row.text : row.text);
        return result;
    }

    int changes = 0;
    static constexpr std::string_view threeConflicts = "head\n"
                                                       "<<<<<<< HEAD\no1\n=======\nt1\n>>>>>>> topic\n"
                                                       "mid\n"
                                                       "<<<<<<< HEAD\no2a\no2b\n=======\n>>>>>>> topic\n"
                                                       "<<<<<<< HEAD\no3\n=======\nt3\n>>>>>>> topic\n"
                                                       "tail\n";
};

} // namespace

TEST_F(ThreeWayConflictViewTest, ShowsEachSideNumberedInItsOwnFileAndTheResolutionAsItWillBeStaged)
{
    ThreeWayConflictView* view = makeView(threeConflicts);
    EXPECT_EQ(texts(view->rows(0)), (std::vector<std::string> { "1 head", "2 o1", "3 mid", "4 o2a", "5 o2b", "6 o3", "7 tail" }));
    EXPECT_EQ(texts(view->rows(2)),
              (std::vector<std::string> { "1 head", "2 t1", "3 mid", "— no lines —", "4 t3", "5 tail" }));
    EXPECT_EQ(texts(view->rows(1)),
              (std::vector<std::string> { "1 head", "↕ unresolved — choose left or right", "2 mid",
                                          "↕ unresolved — choose left or right", "↕ unresolved — choose left or right",
                                          "3 tail" }));
    EXPECT_EQ(view->currentConflict(), 0);
    EXPECT_EQ(view->unresolvedCount(), 3);

    view->nextConflict();
    view->useLeft(); // conflict 1: its lines take the staged file's numbers
    EXPECT_EQ(view->currentConflict(), 1);
    EXPECT_EQ(texts(view->rows(1))[2], "2 mid");
    EXPECT_EQ(texts(view->rows(1))[3], "3 o2a");
    EXPECT_EQ(texts(view->rows(1))[4], "4 o2b");
    view->useAllTheirs();
    EXPECT_TRUE(view->allResolved());
    EXPECT_EQ(view->mergedText(), "head\nt1\nmid\nt3\ntail\n");
    EXPECT_EQ(changes, 3) << "every change notifies";
}

TEST_F(ThreeWayConflictViewTest, NavigationWrapsAndRestoredChoicesMakeTheFirstUndecidedCurrent)
{
    ThreeWayConflictView* view = makeView(threeConflicts);
    view->previousConflict();
    EXPECT_EQ(view->currentConflict(), 2) << "back from the first is the last";
    view->nextConflict();
    EXPECT_EQ(view->currentConflict(), 0) << "on from the last is the first";

    view->restoreChoices({ 1, 0, 2, 1, 1 }); // too long: cut
    EXPECT_EQ(view->choices(), (std::vector<int> { 1, 0, 2 }));
    EXPECT_EQ(view->currentConflict(), 1);
    view->restoreChoices({ 2 }); // too short: padded undecided
    EXPECT_EQ(view->choices(), (std::vector<int> { 2, 0, 0 }));
}

TEST_F(ThreeWayConflictViewTest, AClickOnASideChoosesItOnlyOnAConflictRow)
{
    ThreeWayConflictView* view = makeView(threeConflicts);
    const auto choicesBefore = view->choices();
    for (Point p : { rowPoint(*view, 1, 1), rowPoint(*view, 0, 0), Point { 100, 10 }, rowPoint(*view, 2, 40) }) {
        click(p); // middle pane, common row, header, below the last row
        frame();
    }
    EXPECT_EQ(view->choices(), choicesBefore);
    EXPECT_EQ(changes, 0);

    click(rowPoint(*view, 2, 4)); // "t3", conflict 2, right pane
    EXPECT_EQ(view->currentConflict(), 2);
    EXPECT_EQ(view->choices(), (std::vector<int> { 0, 0, 2 }));
    click(rowPoint(*view, 0, 3)); // "o2a", conflict 1, left pane
    EXPECT_EQ(view->choices(), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(view->currentConflict(), 1);
}

TEST_F(ThreeWayConflictViewTest, AModifyDeleteFileIsDeletedOnlyWhenItsDeletingSideIsChosen)
{
    // The kept side with lines, and an emptied file kept: choosing the kept side never deletes.
    struct Case {
        const char* name;
        std::vector<std::string> keptLines;
        std::vector<std::string> keptRow;
    };
    const Case cases[] = {
        { "lines", { "kept", "lines" }, { "1 kept", "2 lines" } },
        { "an empty file", {}, { "— no lines —" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConflictBlock block;
        block.kind = ConflictBlock::conflict;
        block.theirs = c.keptLines;
        ConflictFile file;
        file.blocks.push_back(block);
        auto* view = place(std::make_unique<ThreeWayConflictView>(), { 0, 0, 780, 560 });
        view->setContent(file, DeletedSide::ours);
        EXPECT_EQ(texts(view->rows(0)), (std::vector<std::string> { "✕ file deleted" }));
        EXPECT_EQ(texts(view->rows(2)), c.keptRow);
        EXPECT_FALSE(view->deletionChosen()) << "undecided";
        view->useRight();
        EXPECT_FALSE(view->deletionChosen()) << "kept";
        EXPECT_EQ(texts(view->rows(1)), c.keptRow);
        view->useLeft();
        EXPECT_TRUE(view->deletionChosen());
        EXPECT_EQ(texts(view->rows(1)), (std::vector<std::string> { "✕ file deleted" }));
    }
}

TEST_F(ThreeWayConflictViewTest, ScrollsEachPaneToTheCurrentConflictAndKeepsDividersApart)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "<<<<<<<\nours\n=======\ntheirs\n>>>>>>>\n";
    for (int i = 0; i < 60; ++i)
        text += "after " + std::to_string(i) + "\n";
    ThreeWayConflictView* view = makeView(text);
    for (int pane = 0; pane < 3; ++pane)
        EXPECT_EQ(view->scrollOffset(pane), 60 * view->rowHeight() - 40) << "the conflict sits 40 px below the header";

    const Rect pane0 = view->paneRect(0);
    press({ pane0.right + 1, 300 }); // on the first divider
    move({ 10, 300 });
    release({ 10, 300 });
    EXPECT_NEAR(view->dividerFraction(0) * 780, 80, 1) << "a pane keeps about 80 px";
    press({ view->paneRect(1).right + 1, 300 });
    move({ 0, 300 });
    release({ 0, 300 });
    EXPECT_NEAR((view->dividerFraction(1) - view->dividerFraction(0)) * 780, 80, 1);
}

// Every pane paints a line as its twin of spaces: a tab reaches the next stop
// of four columns from the line's start, no control character is drawn (a
// font draws them as boxes). What is staged keeps the file's own bytes.
TEST_F(ThreeWayConflictViewTest, TabsPaintAsSpacesToTheNextStopAndTheStagedTextKeepsThem)
{
    const auto picture = [this](std::string_view text, std::string* merged) {
        ThreeWayConflictView* view = makeView(text);
        view->useRight(); // the middle pane shows lines too
        auto drawn = frame().readRgba(); // a copy: the window's picture is painted over in place
        if (merged)
            *merged = view->mergedText();
        window.removeChild(view);
        return drawn;
    };
    std::string merged;
    const auto drawn = picture("static int\tadd(int a,\tint b)\n{\n"
                               "<<<<<<< HEAD\n\treturn a + b;\x1b\n=======\n\treturn b\t+ a;\x7f\n>>>>>>> topic\n"
                               "\x01}\n",
        &merged);
    const auto expected = picture("static int  add(int a,  int b)\n{\n"
                                  "<<<<<<< HEAD\n    return a + b;\n=======\n    return b    + a;\n>>>>>>> topic\n"
                                  "}\n",
        nullptr);
    ASSERT_EQ(drawn.size(), expected.size());
    const auto differs = std::ranges::mismatch(drawn, expected).in1;
    EXPECT_TRUE(differs == drawn.end()) << "the pictures differ from y = " << (differs - drawn.begin()) / (4 * 800);
    EXPECT_EQ(merged, "static int\tadd(int a,\tint b)\n{\n\treturn b\t+ a;\x7f\n\x01}\n");
}

namespace {

// The view with the CJK fonts the client installs.
class ChineseConflictView : private vantor::test::SystemCjkFonts, public ThreeWayConflictViewTest { };

} // namespace

// A conflict in a file commented in Chinese draws every character through
// the window's fallback, on each side and in the resolution: it paints
// unlike its twin of characters that no font has.
TEST_F(ChineseConflictView, ChineseTextDrawsItsCharactersNotBoxes)
{
    const auto picture = [this](const std::string& text) {
        ThreeWayConflictView* view = makeView(text);
        view->useRight(); // the middle pane shows lines too
        auto drawn = frame().readRgba(); // a copy: the window's picture is painted over in place
        window.removeChild(view);
        return drawn;
    };
    const std::string text = std::string(vantor::test::chineseComment)
        + "\n<<<<<<< HEAD\nint x; /* 我们的 */\n=======\nint x; /* 他们的 */\n>>>>>>> topic\n";
    EXPECT_NE(picture(text), picture(vantor::test::boxTwin(text)));
}
