#include "tests/diff/viewerFixture.h"

#include "glimra/ui/font.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/chineseText.h"
#include "tests/support/diffChangeShown.h"
#include "tests/support/tabbedSource.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <cstdlib>

using namespace vantor::diff;
using vantor::diff::test::ViewerFixture;
using vantor::diff::test::distinctColors;

namespace {

// Rows: 0 header, 1 context "a", 2 change (b|B), 3 change (c|-), 4 change (d|-),
// 5 context "e", 6 header, 7 change (-|x), 8 change (-|y).
const char* const mixedDiff = "--- a/f\n+++ b/f\n"
                              "@@ -1,5 +1,3 @@\n a\n-b\n-c\n-d\n+B\n e\n"
                              "@@ -20,0 +19,2 @@\n+x\n+y\n";

// Whether any pixel of the rectangle has the colour (text is anti-aliased: its
// strokes hold the exact colour in their middle).
bool contains(const glimra::gfx::Bitmap& picture, glimra::ui::Rect area, glimra::gfx::Color colour)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (picture.pixel(x, y) == colour)
                return true;
    return false;
}

// Whether text of `colour` shows over `background` in the rectangle: a pixel at
// least half way from the background to the colour, on the line between them.
bool hasText(const glimra::gfx::Bitmap& picture, glimra::ui::Rect area, glimra::gfx::Color colour,
    glimra::gfx::Color background)
{
    auto channel = [](glimra::gfx::Color c, int shift) { return int((c >> shift) & 0xFF); };
    int strongest = 0;
    for (int shift : { 0, 8, 16 })
        if (std::abs(channel(colour, shift) - channel(background, shift))
            > std::abs(channel(colour, strongest) - channel(background, strongest)))
            strongest = shift;
    const float span = float(channel(colour, strongest) - channel(background, strongest));
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const auto p = picture.pixel(x, y);
            const float t = float(channel(p, strongest) - channel(background, strongest)) / span;
            if (t < 0.5f || t > 1.05f)
                continue;
            bool onLine = true;
            for (int shift : { 0, 8, 16 }) {
                const float expected = float(channel(background, shift))
                    + t * float(channel(colour, shift) - channel(background, shift));
                onLine = onLine && std::abs(float(channel(p, shift)) - expected) <= 16;
            }
            if (onLine)
                return true;
        }
    }
    return false;
}

// Whether anything but the plain background colour shows in the rectangle.
bool hasInk(const glimra::gfx::Bitmap& picture, glimra::ui::Rect area, glimra::gfx::Color background)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (picture.pixel(x, y) != background)
                return true;
    return false;
}

} // namespace

TEST_F(ViewerFixture, RowHeightFollowsTheMonospaceFont)
{
    DiffViewerWidget* viewer = show(mixedDiff);
    auto metrics = glimra::ui::Font("JetBrainsMono", 400, 0, 11).toScaledFont().metrics();
    EXPECT_EQ(viewer->rowHeight(), int(std::ceil(metrics.descent - metrics.ascent)) + 4);
    EXPECT_EQ(viewer->contentHeight(), 9 * viewer->rowHeight());
    EXPECT_EQ(viewer->preferredSize(), (glimra::ui::Size { 0, 9 * viewer->rowHeight() }));

    DiffViewerColors larger = distinctColors();
    larger.fontSize = 22;
    larger.rowPadding = 0;
    viewer->setColors(larger);
    auto big = glimra::ui::Font("JetBrainsMono", 400, 0, 22).toScaledFont().metrics();
    EXPECT_EQ(viewer->rowHeight(), int(std::ceil(big.descent - big.ascent)));
}

TEST_F(ViewerFixture, EmptyDiffPaintsNothing)
{
    DiffViewerWidget* viewer = show("");
    EXPECT_EQ(viewer->contentHeight(), 0);
    EXPECT_EQ(viewer->preferredSize(), (glimra::ui::Size { 0, 0 }));
    viewer->setGeometry({ 0, 0, 780, 100 }); // even given room, it leaves the area to its host
    auto picture = frame();
    EXPECT_FALSE(contains(picture, { 0, 0, 780, 100 }, distinctColors().background));
}

TEST_F(ViewerFixture, PaintsRowsSideBySideWithGuttersAndBands)
{
    DiffViewerWidget* viewer = show(mixedDiff);
    const DiffViewerColors colors = distinctColors();
    auto picture = frame();
    // 780 wide: gutters 44, texts (780 − 64 − 88) / 2 = 314, middle at 358, new gutter at 422, new text at 466.
    const int oldTextRight = 357, middleLeft = 358, middleRight = 421, newTextRight = 779;
    const int rowHeight = viewer->rowHeight();

    struct Probe {
        const char* what;
        int row, x;
        glimra::gfx::Color colour;
    };
    const Probe probes[] = {
        { "hunk header spans the width", 0, newTextRight, colors.hunkBackground },
        { "context row shows the background", 1, oldTextRight, colors.background },
        { "context row, new side", 1, newTextRight, colors.background },
        { "paired change: old side", 2, oldTextRight, colors.removedBackground },
        { "paired change: old gutter too", 2, 2, colors.removedBackground },
        { "paired change: new side", 2, newTextRight, colors.addedBackground },
        { "removed only: no new side", 3, newTextRight, colors.background },
        { "removed only: old side", 4, oldTextRight, colors.removedBackground },
        { "added only: no old side", 7, oldTextRight, colors.background },
        { "added only: new gutter", 8, middleRight + 2, colors.addedBackground },
        // The changed block's band: its left edge covers three rows, its right edge one.
        { "band across the block's first row", 2, (middleLeft + middleRight) / 2, colors.bandChanged },
        { "band's left edge reaches the third old row", 4, middleLeft + 1, colors.bandChanged },
        { "band's right edge stops after one row", 3, middleRight - 1, colors.background },
        { "band of the pure addition", 7, middleRight - 1, colors.bandAdded },
        { "no band beside context", 5, (middleLeft + middleRight) / 2, colors.background },
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const int y = p.row == 4 ? 4 * rowHeight + 2 : rowMiddle(*viewer, p.row);
        EXPECT_EQ(picture.pixel(p.x, y), p.colour);
    }

    auto rowArea = [&](int row, int left, int right) {
        return glimra::ui::Rect { left, row * rowHeight, right, (row + 1) * rowHeight };
    };
    EXPECT_TRUE(hasText(picture, rowArea(0, 0, 200), colors.hunkText, colors.hunkBackground));
    EXPECT_TRUE(hasText(picture, rowArea(1, 0, 44), colors.lineNumberText, colors.background));
    EXPECT_TRUE(hasText(picture, rowArea(1, 44, 358), colors.contextText, colors.background));
    EXPECT_TRUE(hasText(picture, rowArea(2, 44, 358), colors.removedText, colors.removedBackground));
    EXPECT_TRUE(hasText(picture, rowArea(2, 466, 780), colors.addedText, colors.addedBackground));
    // An added-only row has no old line number and no old text.
    EXPECT_FALSE(hasInk(picture, rowArea(7, 0, 358), colors.background));
    EXPECT_TRUE(hasText(picture, rowArea(7, 422, 466), colors.lineNumberText, colors.addedBackground));
}

TEST_F(ViewerFixture, LineNumbersBelowOneAreLeftOut)
{
    // A malformed header starts the old side at -1: lines -1 and 0 get no number, line 1 does.
    DiffViewerWidget* viewer = show("--- a/f\n+++ b/f\n@@ --1,3 +1,3 @@\n a\n b\n c\n");
    auto picture = frame();
    const int h = viewer->rowHeight();
    const auto background = distinctColors().background;
    EXPECT_FALSE(hasInk(picture, { 0, 1 * h, 44, 2 * h }, background));
    EXPECT_FALSE(hasInk(picture, { 0, 2 * h, 44, 3 * h }, background));
    EXPECT_TRUE(hasInk(picture, { 0, 3 * h, 44, 4 * h }, background));
}

// Where a side is too narrow to show the file's changes, the viewer shows the
// diff unified: both gutters, then one text column across the rest, the
// removed line on a row above the added one, so the changed part of each line
// shows. "int main(void) { return helper(); }" changes at column 30.
TEST_F(ViewerFixture, ANarrowViewerShowsTheDiffUnifiedSoTheChangedPartShows)
{
    const std::string diff = "--- a/f.c\n+++ b/f.c\n@@ -1,2 +1,2 @@\n int helper(void);\n"
                             "-int main(void) { return helper(); }\n+int main(void) { return helper2(); }\n";
    DiffViewerWidget* viewer = show(diff, distinctColors(), 420);
    ASSERT_EQ(viewer->layout(), DiffViewerWidget::Layout::Unified);
    const int h = viewer->rowHeight();
    EXPECT_EQ(viewer->contentHeight(), 4 * h) << "header, context, the removed line, the added line";
    viewer->setGeometry({ 0, 0, 420, viewer->contentHeight() });
    const DiffViewerColors colors = distinctColors();
    auto picture = frame();
    const auto rowArea = [h](int row, int left, int right) { return glimra::ui::Rect { left, row * h, right, (row + 1) * h }; };
    // Rows 2 and 3 span the width in their colour; row 1 is context.
    EXPECT_EQ(picture.pixel(418, rowMiddle(*viewer, 2)), colors.removedBackground);
    EXPECT_EQ(picture.pixel(418, rowMiddle(*viewer, 3)), colors.addedBackground);
    EXPECT_EQ(picture.pixel(418, rowMiddle(*viewer, 1)), colors.background);
    // The old line's number in the first gutter, the new line's in the second.
    EXPECT_TRUE(hasText(picture, rowArea(2, 0, 44), colors.lineNumberText, colors.removedBackground));
    EXPECT_FALSE(hasInk(picture, rowArea(2, 44, 88), colors.removedBackground));
    EXPECT_FALSE(hasInk(picture, rowArea(3, 0, 44), colors.addedBackground));
    EXPECT_TRUE(hasText(picture, rowArea(3, 44, 88), colors.lineNumberText, colors.addedBackground));
    EXPECT_TRUE(hasText(picture, rowArea(1, 0, 44), colors.lineNumberText, colors.background));
    EXPECT_TRUE(hasText(picture, rowArea(1, 44, 88), colors.lineNumberText, colors.background));
    // The columns from the change on, on both lines.
    const int change = 88 + 6 + int(30 * viewer->columnWidth());
    const int end = change + int(5 * viewer->columnWidth());
    ASSERT_LT(end, 420);
    EXPECT_TRUE(hasText(picture, rowArea(2, change, end), colors.removedText, colors.removedBackground));
    EXPECT_TRUE(hasText(picture, rowArea(3, change, end), colors.addedText, colors.addedBackground));
    EXPECT_TRUE(hasText(picture, rowArea(1, 88, 200), colors.contextText, colors.background));

    // Wide enough for both sides to reach the change: side by side again, three rows.
    viewer->setGeometry({ 0, 0, 780, viewer->heightAt(780) });
    EXPECT_EQ(viewer->layout(), DiffViewerWidget::Layout::SideBySide);
    EXPECT_EQ(viewer->contentHeight(), 3 * h);
    picture = frame();
    EXPECT_TRUE(contains(picture, rowArea(2, 358, 422), colors.bandChanged));
}

// A line changed further right than even the unified column reaches shows
// from a little before its change, after an ellipsis: the old and the new
// line then paint unlike each other, where they would otherwise paint the
// same prefix and nothing of the change. Lines whose change shows keep their
// start, in either layout and view mode.
TEST_F(ViewerFixture, ALineChangedBeyondItsColumnShowsFromJustBeforeItsChange)
{
    const std::string same(60, 'a');
    const std::string diff = "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-" + same + "bcd\n+" + same + "xyz\n-short\n+shirt\n";
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        std::vector<vantor::test::AreaPixels> shortLines;
        for (const int width : { 420, 780 }) {
            SCOPED_TRACE(std::to_string(width) + (mode == DiffViewerWidget::Bands ? " px, bands" : " px, word highlights"));
            DiffViewerWidget* viewer = show(diff, distinctColors(), width, mode);
            viewer->setGeometry({ 0, 0, width, viewer->heightAt(width) });
            ASSERT_EQ(viewer->layout(), DiffViewerWidget::Layout::Unified);
            const auto picture = frame();
            const int h = viewer->rowHeight();
            if (mode == DiffViewerWidget::Bands) {
                EXPECT_EQ(vantor::testing::hiddenChange(picture, *viewer), "");
            } else {
                // The changed word's highlight shows on the old line and on the new one.
                EXPECT_TRUE(contains(picture, { 88, h, width, 2 * h }, distinctColors().removedWordHighlight));
                EXPECT_TRUE(contains(picture, { 88, 3 * h, width, 4 * h }, distinctColors().addedWordHighlight));
            }
            // Unified rows: the header, the two old lines, the two new lines. "short" is the second.
            shortLines.push_back(vantor::test::copyArea(picture, { 0, 2 * h, 300, 3 * h }));
        }
        EXPECT_EQ(vantor::test::firstDifferentLine(shortLines[0], shortLines[1]), -1)
            << "a line whose change shows keeps its start, however narrow the viewer";
    }
}

// The two sides stay while each shows what the file needs: the start of every
// change and a few columns of it, and its lines up to a useful width. Short
// lines stay side by side in a narrow viewer; a viewer too narrow for any
// text (the two gutters and the bands take it all) shows the diff unified.
TEST_F(ViewerFixture, TheLayoutFollowsTheColumnsEachSideShows)
{
    struct Case {
        const char* what;
        std::string lines;
    };
    const Case cases[] = {
        { "short lines", "-x = 1;\n+x = 2;\n" },
        { "a change far to the right", "-int main(void) { return helper(); }\n+int main(void) { return helper2(); }\n" },
        { "long lines", " " + std::string(120, 'c') + "\n-a\n+b\n" },
        { "a change past the useful width", "-" + std::string(60, 'a') + "b\n+" + std::string(60, 'a') + "c\n" },
    };
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + std::string(mode == DiffViewerWidget::Bands ? ", bands" : ", word highlights"));
            DiffViewerWidget* viewer = show("--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n" + c.lines, distinctColors(), 780, mode);
            const int middle = mode == DiffViewerWidget::Bands ? 64 : 1;
            // The narrowest viewer whose sides show the columns the file wants.
            const int side = int(std::ceil(float(viewer->shape().sideColumnsWanted) * viewer->columnWidth())) + 6;
            const int least = 2 * side + middle + 88;
            EXPECT_EQ(viewer->layoutAt(least), DiffViewerWidget::Layout::SideBySide) << least;
            EXPECT_EQ(viewer->layoutAt(least - 2), DiffViewerWidget::Layout::Unified) << least - 2;
            EXPECT_EQ(viewer->heightAt(least), int(viewer->shape().sideBySideRows) * viewer->rowHeight());
            EXPECT_EQ(viewer->heightAt(least - 2), int(viewer->shape().unifiedRows) * viewer->rowHeight());
            EXPECT_EQ(viewer->layoutAt(150), DiffViewerWidget::Layout::Unified) << "no room for a text column";
        }
    }
    DiffViewerWidget* shortLines = show("--- a/f\n+++ b/f\n@@ -1 +1 @@\n-x = 1;\n+x = 2;\n", distinctColors(), 300);
    EXPECT_EQ(shortLines->layout(), DiffViewerWidget::Layout::SideBySide) << "a 300 px viewer shows short lines side by side";
}

TEST_F(ViewerFixture, ScrollingShowsLaterRowsAtTheirPlace)
{
    std::string diff = "--- a/f\n+++ b/f\n@@ -1,300 +1,300 @@\n";
    for (int i = 1; i <= 300; ++i)
        diff += (i % 10 == 0) ? "-old " + std::to_string(i) + "\n+new " + std::to_string(i) + "\n"
                              : " same " + std::to_string(i) + "\n";
    DiffViewerWidget* viewer = show(diff);
    const DiffViewerColors colors = distinctColors();
    frame();
    // Row 200 is the change of line 200 (rows 10, 20, … are changes after the header).
    ASSERT_EQ(viewer->rows()[200].kind, DiffRow::Change);
    ASSERT_EQ(viewer->rows()[200].oldLineNo, 200);
    scroll->setScrollY(200 * viewer->rowHeight());
    auto picture = frame();
    EXPECT_EQ(picture.pixel(357, rowMiddle(*viewer, 200)), colors.removedBackground);
    EXPECT_EQ(picture.pixel(779, rowMiddle(*viewer, 200)), colors.addedBackground);
    EXPECT_EQ(picture.pixel(357, rowMiddle(*viewer, 201)), colors.background);
    EXPECT_EQ(picture.pixel(390, rowMiddle(*viewer, 200)), colors.bandChanged);
}

TEST_F(ViewerFixture, WordModeHighlightsChangedWordsOfVisibleRowsOnly)
{
    std::string diff = "--- a/f\n+++ b/f\n@@ -1,200 +1,200 @@\n";
    for (int i = 0; i < 200; ++i)
        diff += "-int x = 1;\n";
    for (int i = 0; i < 200; ++i)
        diff += "+int x = 2;\n";
    DiffViewerWidget* viewer = show(diff, distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const DiffViewerColors colors = distinctColors();
    auto picture = frame();

    // Rows past the viewport (300 px) are never compared.
    const int visibleRows = 300 / viewer->rowHeight() + 1;
    EXPECT_TRUE(viewer->hasWordDiff(1));
    EXPECT_TRUE(viewer->hasWordDiff(visibleRows - 1));
    EXPECT_FALSE(viewer->hasWordDiff(visibleRows + 2));
    EXPECT_FALSE(viewer->hasWordDiff(199));

    // Mode 1: middle = 1, texts (780 − 1 − 88) / 2 = 345, divider at 389, new gutter 390, new text 434.
    auto mono = glimra::ui::Font("JetBrainsMono", 400, 0, 11).toScaledFont();
    const float prefix = mono.measureText("int x = ");
    const float digit = mono.measureText("1");
    const int y = viewer->rowHeight() + 1; // above the glyphs of row 1
    const int oldDigit = int(44 + 6 + prefix + digit / 2);
    const int newDigit = int(434 + 6 + prefix + digit / 2);
    EXPECT_EQ(picture.pixel(oldDigit, y), colors.removedWordHighlight);
    EXPECT_EQ(picture.pixel(newDigit, y), colors.addedWordHighlight);
    EXPECT_EQ(picture.pixel(44 + 8, y), colors.removedBackground); // "int" is unchanged
    EXPECT_EQ(picture.pixel(434 + 8, y), colors.addedBackground);
    EXPECT_EQ(picture.pixel(389, y), colors.divider);
    EXPECT_EQ(picture.pixel(390, y), colors.addedBackground);

    scroll->setScrollY(150 * viewer->rowHeight());
    frame();
    EXPECT_TRUE(viewer->hasWordDiff(152));
    EXPECT_FALSE(viewer->hasWordDiff(100));
}

// The pages prepare a long diff on a worker and hand the viewer its rows: it
// must show exactly what it shows for the same file set on the UI thread, and
// a new diff forgets the word comparisons of the last one.
TEST_F(ViewerFixture, ADiffPreparedOnAWorkerShowsAsTheSameFileSetHere)
{
    DiffViewerWidget* direct = show(mixedDiff, distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const auto directPicture = frame();
    ASSERT_TRUE(direct->hasWordDiff(2));

    PreparedDiff prepared = std::async(std::launch::async, [] { return prepareDiff(mixedDiff); }).get();
    direct->setDiff(std::move(prepared));
    EXPECT_FALSE(direct->hasWordDiff(2)) << "compared again when painted";
    EXPECT_EQ(direct->diff(), parseFileDiff(mixedDiff));
    EXPECT_EQ(direct->rows(), buildDiffRows(parseFileDiff(mixedDiff)));
    EXPECT_EQ(direct->shape(), measureDiffShape(direct->rows())) << "the shape measured on the worker";
    EXPECT_EQ(direct->contentHeight(), 9 * direct->rowHeight());
    const auto preparedPicture = frame();
    EXPECT_TRUE(direct->hasWordDiff(2));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(preparedPicture.pixel(x, y), directPicture.pixel(x, y)) << x << ", " << y;
}

TEST_F(ViewerFixture, HostileTextPaintsWithinItsColumn)
{
    // A megabyte line, bytes that are not UTF-8, tabs and control bytes.
    std::string diff = "--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n-" + std::string(1'000'000, 'w') + "\n+\xff\xfe\xc3(\x80\t\x01 x\n";
    diff += "-\xe2\x82\n+\xf0\x9f\x98\x80 ok\n c\n";
    DiffViewerWidget* viewer = show(diff);
    const DiffViewerColors colors = distinctColors();
    auto picture = frame();
    const int h = viewer->rowHeight();
    EXPECT_TRUE(hasText(picture, { 44, h, 358, 2 * h }, colors.removedText, colors.removedBackground));
    // The long line is cut at its column: the band column beside it holds no text.
    EXPECT_FALSE(hasText(picture, { 358, h, 422, 2 * h }, colors.removedText, colors.bandChanged));
    EXPECT_FALSE(hasText(picture, { 358, h, 422, 2 * h }, colors.removedText, colors.removedBackground));
    EXPECT_TRUE(hasInk(picture, { 466, h, 780, 2 * h }, colors.addedBackground));
}

namespace {

// A hunk holding each line as context, then each line removed and added again
// (paired change rows), under a header that names `function`.
std::string diffOfLines(const std::vector<std::string>& lines, const std::string& function)
{
    const std::string count = std::to_string(2 * lines.size());
    std::string diff = "--- a/f.c\n+++ b/f.c\n@@ -1," + count + " +1," + count + " @@ " + function + "\n";
    for (const char kind : { ' ', '-', '+' })
        for (const std::string& line : lines)
            diff += kind + line + "\n";
    return diff;
}

// The first band of `rowHeight` pixels in which two copies of the window's
// picture (readRgba: the picture itself is painted over in place) differ; -1
// when none does.
int firstDifferentRow(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int rowHeight)
{
    constexpr std::size_t windowWidth = 800;
    if (a.size() != b.size())
        return 0;
    const auto differs = std::ranges::mismatch(a, b).in1;
    return differs == a.end() ? -1 : int(std::size_t(differs - a.begin()) / (4 * windowWidth)) / rowHeight;
}

} // namespace

// Each line must paint exactly as its twin: tabs as the spaces up to the next
// stop of four columns from the line's start, other control characters not at
// all (a font draws them as boxes). In both modes, on both sides, and in the
// hunk header.
TEST_F(ViewerFixture, TabsReachStopsOfFourColumnsAndNoControlCharacterIsDrawn)
{
    struct Twin {
        const char* line;
        const char* shown;
    };
    const Twin twins[] = {
        { "\tint x;", "    int x;" },
        { "a\tb", "a   b" },
        { "ab\tc", "ab  c" },
        { "abc\td", "abc d" },
        { "abcd\te", "abcd    e" }, // at a stop: a whole stop
        { "\t\tdeep;", "        deep;" },
        { "\xc3\xa9\tx", "\xc3\xa9   x" }, // a code point is one column
        { "bell\a\tx", "bell    x" },    // a dropped character takes no column
        { "esc\x1b[1mbold", "esc[1mbold" },
        { "del\x7f!", "del!" },
        { "\x01start", "start" },
        { "mid\rdle", "middle" },
        { "c1\xc2\x85x", "c1x" },
        { "page\f", "page" },
    };
    std::vector<std::string> lines;
    std::vector<std::string> shown;
    for (const Twin& twin : twins) {
        lines.emplace_back(twin.line);
        shown.emplace_back(twin.shown);
    }
    scroll->setGeometry({ 0, 0, 800, 600 });
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const DiffViewerWidget* viewer = show(diffOfLines(lines, "int\tmain(void)"), distinctColors(), 780, mode);
        ASSERT_LE(viewer->contentHeight(), 600) << "every row in view";
        const int rowHeight = viewer->rowHeight();
        const auto drawn = frame().readRgba();
        // The header's columns count from "@@", 21 of them before the tab.
        show(diffOfLines(shown, "int   main(void)"), distinctColors(), 780, mode); // the viewer goes
        const int row = firstDifferentRow(drawn, frame().readRgba(), rowHeight);
        EXPECT_EQ(row, -1) << (row == 0 ? "the hunk header" : twins[std::size_t(row - 1) % std::size(twins)].shown);
    }
}

// Word highlights are ranges of git's bytes: drawn on the columns the tabs
// before them reached, and a tab that became spaces is highlighted as wide as
// it is shown.
TEST_F(ViewerFixture, WordHighlightsLieOnTheColumnsTheTabsReach)
{
    const std::string tabbed = "--- a/f.c\n+++ b/f.c\n@@ -1,3 +1,3 @@\n"
                               "-\treturn a + b;\t/* sum */\n"
                               "-\tif (x)\tgoto out;\n"
                               "-a\x01" "b = 1;\n"
                               "+\treturn a - b;\t/* sum */\n"
                               "+\tif (y)\tgoto out;\n"
                               "+a\x01" "b = 2;\n";
    const std::string spaced = "--- a/f.c\n+++ b/f.c\n@@ -1,3 +1,3 @@\n"
                               "-    return a + b;   /* sum */\n"
                               "-    if (x)  goto out;\n"
                               "-ab = 1;\n"
                               "+    return a - b;   /* sum */\n"
                               "+    if (y)  goto out;\n"
                               "+ab = 2;\n";
    const int rowHeight = show(tabbed, distinctColors(), 780, DiffViewerWidget::WordHighlights)->rowHeight();
    const auto drawn = frame().readRgba();
    show(spaced, distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const int row = firstDifferentRow(drawn, frame().readRgba(), rowHeight);
    EXPECT_EQ(row, -1) << "row " << row;

    const DiffViewerWidget* viewer = show("--- a/f.c\n+++ b/f.c\n@@ -1 +1 @@\n-\tx = 1;\n+    x = 1;\n",
        distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const auto picture = frame();
    const DiffViewerColors colors = distinctColors();
    const float column = glimra::ui::Font("JetBrainsMono", 400, 0, 11).toScaledFont().measureText("x");
    const int y = viewer->rowHeight() + 1; // above the glyphs of row 1
    // Mode 1: the old text starts at 44, the new at 434, each 6 px in.
    for (const int textX : { 44 + 6, 434 + 6 }) {
        SCOPED_TRACE(textX);
        const auto highlight = textX < 434 ? colors.removedWordHighlight : colors.addedWordHighlight;
        const auto background = textX < 434 ? colors.removedBackground : colors.addedBackground;
        EXPECT_EQ(picture.pixel(textX + int(0.5f * column), y), highlight);
        EXPECT_EQ(picture.pixel(textX + int(3.5f * column), y), highlight) << "the tab's four columns";
        EXPECT_EQ(picture.pixel(textX + int(4.5f * column), y), background) << "x = 1; is unchanged";
    }
}

// What a row draws in place of its tabs is kept from frame to frame: a new
// diff on the same viewer (a page's reload) must draw its own texts.
TEST_F(ViewerFixture, ANewDiffDrawsItsOwnTextsNotThoseKeptForTheLast)
{
    const std::string first = "--- a/f.c\n+++ b/f.c\n@@ -1 +1 @@ one\tthing\n-\told = 1;\n+\tnew = 1;\n";
    const std::string second = "--- a/f.c\n+++ b/f.c\n@@ -1 +1 @@ other\tthing\n-\tfirst = 2;\n+\tsecond = 2;\n";
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        DiffViewerWidget* viewer = show(first, distinctColors(), 780, mode);
        const int rowHeight = viewer->rowHeight();
        frame();
        viewer->setDiff(parseFileDiff(second));
        const auto reused = frame().readRgba();
        show(second, distinctColors(), 780, mode);
        const int row = firstDifferentRow(reused, frame().readRgba(), rowHeight);
        EXPECT_EQ(row, -1) << "row " << row;
    }
}

namespace {

// The viewer with the CJK fonts the client installs.
class ChineseDiffViewer : private vantor::test::SystemCjkFonts, public ViewerFixture { };

} // namespace

// A file commented in Chinese draws every character through the window's
// fallback, in the hunk header, on context rows and on both sides of a
// changed row, in either view mode: each row holding Chinese paints unlike
// its twin of characters that no font has, and the others paint alike.
TEST_F(ChineseDiffViewer, ChineseTextDrawsItsCharactersNotBoxes)
{
    const std::string diff = "--- a/f.c\n+++ b/f.c\n"
                             "@@ -1,4 +1,4 @@ int 主函数(void)\n"
                             " int x;\n"
                             "-int y; /* 中文注释 */\n"
                             "+int y; /* 中文说明 */\n"
                             " " + std::string(vantor::test::chineseComment) + "\n";
    const bool holdsChinese[] = { true, false, true, true };
    const auto rowPixels = [&](std::string_view text, std::int32_t mode) {
        DiffViewerWidget* viewer = show(text, distinctColors(), 780, mode);
        const glimra::gfx::Bitmap picture = frame();
        std::vector<vantor::test::AreaPixels> rows;
        for (std::size_t row = 0; row < viewer->rows().size(); ++row) {
            const int top = int(row) * viewer->rowHeight();
            rows.push_back(vantor::test::copyArea(picture, { 0, top, 780, top + viewer->rowHeight() }));
        }
        return rows;
    };
    for (const std::int32_t mode : { DiffViewerWidget::Bands, DiffViewerWidget::WordHighlights }) {
        SCOPED_TRACE(mode == DiffViewerWidget::Bands ? "bands" : "word highlights");
        const auto chinese = rowPixels(diff, mode);
        const auto boxes = rowPixels(vantor::test::boxTwin(diff), mode);
        ASSERT_EQ(chinese.size(), std::size(holdsChinese));
        ASSERT_EQ(boxes.size(), chinese.size());
        for (std::size_t row = 0; row < chinese.size(); ++row) {
            const bool alike = vantor::test::firstDifferentLine(chinese[row], boxes[row]) == -1;
            EXPECT_EQ(alike, !holdsChinese[row]) << "row " << row << (alike ? " paints as boxes" : " differs");
        }
    }
}

namespace {

// The viewer with the fonts the client installs for Hebrew.
class ScriptsDiffViewer : private vantor::test::SystemScriptFonts, public ViewerFixture { };

} // namespace

// A Hebrew line wider than its column shows its beginning, at the column's
// right where it starts, and loses its end at the left: lines that begin
// alike paint alike however they end, and a line that begins otherwise
// paints otherwise, side by side and unified. A changed word at the start of
// such a line is highlighted where it shows.
TEST_F(ScriptsDiffViewer, ARightToLeftLineWiderThanItsColumnShowsItsBeginning)
{
    std::string alike;
    for (int i = 0; i < 8; ++i)
        alike += " שלום עולם יפה"; // "hello, beautiful world"
    // Two lines that begin alike and end otherwise, and one that begins with another word.
    const std::string lines[] = { "ראשון" + alike + " סוף", "ראשון" + alike + " קץ", "אחרון" + alike + " סוף" };
    const std::string context = "--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n " + lines[0] + "\n " + lines[1] + "\n " + lines[2] + "\n";
    for (const int width : { 780, 300 }) {
        SCOPED_TRACE(width);
        DiffViewerWidget* viewer = show(context, distinctColors(), width);
        viewer->setGeometry({ 0, 0, width, viewer->heightAt(width) });
        const glimra::gfx::Bitmap picture = frame();
        const int h = viewer->rowHeight();
        // The text columns, without the gutters' line numbers: the old one of
        // a side-by-side viewer (between its gutter and the 64-pixel bands),
        // or the one of a unified viewer (after both gutters).
        const bool sideBySide = width == 780;
        ASSERT_EQ(viewer->layout(), sideBySide ? DiffViewerWidget::Layout::SideBySide : DiffViewerWidget::Layout::Unified);
        const int left = sideBySide ? 44 : 88;
        const int right = sideBySide ? 44 + (width - 64 - 88) / 2 : width;
        const auto row = [&](int i) { return vantor::test::copyArea(picture, { left, (i + 1) * h, right, (i + 2) * h }); };
        EXPECT_EQ(vantor::test::firstDifferentLine(row(0), row(1)), -1) << "the line shows its end, not its beginning";
        EXPECT_NE(vantor::test::firstDifferentLine(row(0), row(2)), -1) << "the line shows nothing of its beginning";
    }

    const std::string changed = "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-ישן" + alike + "\n+חדש" + alike + "\n";
    DiffViewerWidget* viewer = show(changed, distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const glimra::gfx::Bitmap picture = frame();
    const int h = viewer->rowHeight();
    EXPECT_TRUE(contains(picture, { 0, h, 780, 2 * h }, distinctColors().removedWordHighlight)) << "\"ישן\" shows";
    EXPECT_TRUE(contains(picture, { 0, h, 780, 2 * h }, distinctColors().addedWordHighlight)) << "\"חדש\" shows";
}

// A Persian line holding a long link shows its longest beginning that fits
// its column, in its own direction, with an ellipsis where the link is cut:
// it paints exactly as a line written as it shows. Lines whose links begin
// alike paint alike however they end, and a link that begins otherwise
// paints otherwise, side by side and unified, with the changed words of a
// changed line highlighted too. The column showed a piece from the middle of
// the link beside the Persian words, its beginning cut off by the column's
// left edge, as though the link ended where it does not.
TEST_F(ScriptsDiffViewer, ALineMixingPersianAndALongLinkShowsItsBeginning)
{
    const std::string persian = "اسلاید های درس مهندسی - "; // "slides of the engineering course - "
    const std::string path = "/~saiedian/teaching/courses/810/slides/chapter-one/introduction.html";
    // Links that begin alike and end otherwise, and one that begins otherwise.
    const std::string lines[] = { persian + "http://people.eecs.ku.edu" + path,
        persian + "http://people.eecs.ku.edu" + path + "#summary", persian + "hxxp://people.eecs.ku.edu" + path };
    const DiffViewerColors colors = distinctColors();
    for (const int width : { 780, 300 }) {
        SCOPED_TRACE(width);
        const bool sideBySide = width == 780;
        const int left = sideBySide ? 44 : 88; // the old text column, as above
        const int right = sideBySide ? 44 + (width - 64 - 88) / 2 : width;
        const float room = float(right - left - 2 * colors.textPadding);
        const auto shown = glimra::ui::elideShowingKept(lines[0], "\u2026", room,
            glimra::ui::TextMeasurer(glimra::ui::Font("JetBrainsMono", 400, 0, colors.fontSize)));
        ASSERT_TRUE(shown && shown->kept > persian.size() + 4) << "the link's beginning fits";
        const std::string context = "--- a/f\n+++ b/f\n@@ -1,4 +1,4 @@\n " + lines[0] + "\n " + lines[1] + "\n " + lines[2]
            + "\n " + shown->shown + "\n";
        DiffViewerWidget* viewer = show(context, colors, width);
        viewer->setGeometry({ 0, 0, width, viewer->heightAt(width) });
        const glimra::gfx::Bitmap picture = frame();
        const int h = viewer->rowHeight();
        ASSERT_EQ(viewer->layout(), sideBySide ? DiffViewerWidget::Layout::SideBySide : DiffViewerWidget::Layout::Unified);
        const auto row = [&](int i) { return vantor::test::copyArea(picture, { left, (i + 1) * h, right, (i + 2) * h }); };
        EXPECT_EQ(vantor::test::firstDifferentLine(row(0), row(3)), -1)
            << "the line paints unlike \"" << shown->shown << "\"";
        EXPECT_EQ(vantor::test::firstDifferentLine(row(0), row(1)), -1) << "the line shows the link's end, not its beginning";
        EXPECT_NE(vantor::test::firstDifferentLine(row(0), row(2)), -1) << "the line shows nothing of the link's beginning";
    }

    const auto changedLine = [&](const std::string& word, const std::string& link) {
        return "اسلاید های " + word + " مهندسی - " + link + path;
    };
    const std::string changed = "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-" + changedLine("درس", "http://people.eecs.ku.edu") + "\n-"
        + changedLine("درس", "https://www.ittc.ku.edu") + "\n+" + changedLine("کلاس", "http://people.eecs.ku.edu") + "\n+"
        + changedLine("کلاس", "https://www.ittc.ku.edu") + "\n";
    DiffViewerWidget* viewer = show(changed, distinctColors(), 780, DiffViewerWidget::WordHighlights);
    const glimra::gfx::Bitmap picture = frame();
    const int h = viewer->rowHeight();
    const glimra::ui::Rect rows[] = { { 44, h, 44 + (780 - 64 - 88) / 2, 2 * h }, { 44, 2 * h, 44 + (780 - 64 - 88) / 2, 3 * h } };
    EXPECT_TRUE(contains(picture, rows[0], distinctColors().removedWordHighlight)) << "\"درس\" shows highlighted";
    EXPECT_TRUE(contains(picture, { 390, h, 780, 2 * h }, distinctColors().addedWordHighlight)) << "\"کلاس\" shows highlighted";
    EXPECT_NE(vantor::test::firstDifferentLine(vantor::test::copyArea(picture, rows[0]), vantor::test::copyArea(picture, rows[1])), -1)
        << "the changed line shows nothing of the link's beginning";
}
