#include "desktop/historyPage/selectableMultilineText.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/application.h"
#include "glimra/ui/caretGeometry.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/font.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/chineseText.h"
#include "tests/support/tabbedSource.h"

#include <cmath>

using namespace vantor::desktop;

namespace {

constexpr std::uint32_t textColour = 0xFF202020;
constexpr std::uint32_t selectionColour = 0xFF3366CC;

} // namespace

class SelectableText : public vantor::test::WidgetFixture {
protected:
    SelectableMultilineText* make(std::string text)
    {
        auto made = std::make_unique<SelectableMultilineText>(std::move(text), font, textColour, selectionColour);
        SelectableMultilineText* plain = add(std::move(made));
        plain->setGeometry(Rect::fromXYWH(origin.x, origin.y, 300, plain->preferredSize().height));
        return plain;
    }
    /** The window point of a byte position: x after the first `bytes` of line `row`, mid-height. */
    Point at(const SelectableMultilineText& view, std::string_view line, std::size_t bytes, int row) const
    {
        const float x = font.toScaledFont().measureText(line.substr(0, bytes));
        return { origin.x + int(std::lround(x)), origin.y + row * view.lineHeight() + view.lineHeight() / 2 };
    }
    std::string clipboardText() { return glimra::ui::Application::instance()->clipboard()->text(); }

    glimra::ui::Font font { "", 400, 0, 12.5f };
    Point origin { 20, 30 };
};

TEST_F(SelectableText, SplitsLinesAtLineFeedsOnly)
{
    const auto metrics = font.toScaledFont().metrics();
    const int lineHeight = int(metrics.descent - metrics.ascent + 2);
    struct Case {
        std::string text;
        std::size_t lines;
    };
    const Case cases[] = {
        { "", 1 },
        { "one line", 1 },
        { "ab\n\ncd", 3 },
        { "ends with a feed\n", 2 },  // the empty last line counts
        { "crlf\r\nkeeps its return", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SelectableMultilineText* view = make(c.text);
        EXPECT_EQ(view->lineCount(), c.lines);
        EXPECT_EQ(view->lineHeight(), lineHeight);
        EXPECT_EQ(view->preferredSize().height, int(c.lines) * lineHeight);
    }
}

TEST_F(SelectableText, DragSelectsAcrossLinesInEitherDirection)
{
    SelectableMultilineText* view = make("ab\n\ncd");
    // From between a and b down to between c and d: b, two line feeds and c.
    press(at(*view, "ab", 1, 0));
    move(at(*view, "cd", 1, 2));
    release(at(*view, "cd", 1, 2));
    EXPECT_EQ(view->selectedText(), "b\n\nc");
    EXPECT_TRUE(view->hasFocus());
    key(Key::Character, KeyModifier::Control, "c");
    EXPECT_EQ(clipboardText(), "b\n\nc");

    auto picture = frame();
    // b is highlighted on the first line, nothing on the empty second line.
    const Point b = at(*view, "ab", 1, 0);
    bool highlighted = false;
    for (int x = b.x; x < b.x + 6; ++x)
        highlighted = highlighted || picture.pixel(x, b.y - view->lineHeight() / 2 + 1) == selectionColour;
    EXPECT_TRUE(highlighted);
    const int emptyLineTop = origin.y + view->lineHeight();
    for (int x = origin.x; x < origin.x + 40; ++x)
        ASSERT_NE(picture.pixel(x, emptyLineTop + 2), selectionColour);

    // Upwards selects the same range.
    press(at(*view, "cd", 1, 2));
    move(at(*view, "ab", 1, 0));
    release(at(*view, "ab", 1, 0));
    EXPECT_EQ(view->selectedText(), "b\n\nc");

    // A click alone leaves an empty selection, and copying then writes nothing.
    glimra::ui::Application::instance()->clipboard()->setText("before");
    click(at(*view, "ab", 1, 0));
    EXPECT_EQ(view->selectedText(), "");
    key(Key::Character, KeyModifier::Control, "c");
    EXPECT_EQ(clipboardText(), "before");
}

TEST_F(SelectableText, HitTestLandsOnCharacterBoundaries)
{
    SelectableMultilineText* view = make("\xC3\xA9x\nsecond line");
    const auto scaled = font.toScaledFont();
    const float e = scaled.measureText("\xC3\xA9");
    struct Case {
        int x, y;
        std::size_t offset;
    };
    const Case cases[] = {
        { int(e * 0.5f) - 1, 2, 0 },     // left of é's middle: before it
        { int(e * 0.5f) + 1, 2, 2 },     // right of its middle: after it, never inside
        { -50, 2, 0 },                   // left of all text
        { 1000, 2, 3 },                  // right of the line's end
        { 1000, -40, 3 },                // above the first line counts as the first line
        { 0, 10000, 4 },                 // below the last line: the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(view->hitTest(c.x, c.y), c.offset);
    }
}

TEST_F(SelectableText, KeysAndMenuSelectAndCopy)
{
    SelectableMultilineText* view = make("first\nsecond");
    click(at(*view, "first", 2, 0));
    EXPECT_TRUE(view->hasFocus());
    key(Key::Character, KeyModifier::Control, "a");
    EXPECT_EQ(view->selectedText(), "first\nsecond");
    key(Key::Character, KeyModifier::Control, "C"); // upper case is not the copy key
    EXPECT_EQ(clipboardText(), "");
    key(Key::Character, KeyModifier::Meta, "c");
    EXPECT_EQ(clipboardText(), "first\nsecond");

    // The context menu: "Select All", a separator, "Copy".
    click(at(*view, "second", 3, 1));
    glimra::ui::Application::instance()->clipboard()->setText("");
    ASSERT_NE(view->contextMenu(), nullptr);
    const auto& items = view->contextMenu()->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->text(), "Select All");
    EXPECT_EQ(items[2]->text(), "Copy");
    items[0]->trigger();
    items[2]->trigger();
    EXPECT_EQ(clipboardText(), "first\nsecond");

    // Tab never enters the text; a click does.
    EXPECT_FALSE(view->isFocusable());
}

namespace {

// The text with the CJK fonts the client installs.
class ChineseSelectableText : private vantor::test::SystemCjkFonts, public SelectableText { };

} // namespace

// A commit message body in Chinese draws every character through the
// window's fallback (it paints unlike its twin of characters that no font
// has), and a click finds the character where its glyph shows.
TEST_F(ChineseSelectableText, ABodyInChineseDrawsItsCharactersAndAClickFindsThem)
{
    const std::string body = "说明: " + std::string(vantor::test::chineseComment) + "\n第二行";
    const auto picture = [this](const std::string& text) {
        SelectableMultilineText* view = make(text);
        frame();
        auto drawn = vantor::test::copyArea(native().picture(), vantor::test::shownArea(*view));
        window.removeChild(view);
        return drawn;
    };
    EXPECT_NE(vantor::test::firstDifferentLine(picture(body), picture(vantor::test::boxTwin(body))), -1);

    SelectableMultilineText* view = make(body);
    const float afterTwo = glimra::ui::textAdvance("说明", font);
    EXPECT_EQ(view->hitTest(int(std::lround(afterTwo)), view->lineHeight() / 2), std::string("说明").size());
}

// A body in Hebrew reads from the right: a click at the right end of its
// line is at the line's start, a drag leftwards from there selects its first
// word, and the selection shows over that word, at the right.
TEST_F(SelectableText, ARightToLeftBodyIsSelectedWhereItIsDrawn)
{
    const std::string line = "שלום עולם"; // "hello world": eight bytes, a space, eight bytes
    SelectableMultilineText* view = make(line + "\nabc");
    const glimra::ui::CaretGeometry carets = glimra::ui::CaretGeometry::ofText(line, font.toScaledFont());
    ASSERT_TRUE(carets.isRightToLeft());
    const int y = view->lineHeight() / 2;
    EXPECT_EQ(view->hitTest(int(std::lround(carets.width())) + 2, y), 0u) << "the start at the right";
    EXPECT_EQ(view->hitTest(-2, y), line.size()) << "the end at the left";

    const auto point = [&](std::size_t offset) {
        return Point { origin.x + int(std::lround(carets.caretX(offset))), origin.y + y };
    };
    press(point(0));
    move(point(8));
    release(point(8));
    EXPECT_EQ(view->selectedText(), "שלום");

    frame();
    int left = 0, right = 0;
    const auto picture = vantor::test::copyArea(native().picture(), vantor::test::shownArea(*view));
    const float middle = carets.width() / 2;
    for (int row = 0; row < view->lineHeight(); ++row) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.pixels[std::size_t(row * picture.width + x)] == selectionColour)
                ++(float(x) < middle ? left : right);
        }
    }
    EXPECT_EQ(left, 0) << "nothing selected shows at the left, where the second word is";
    EXPECT_GT(right, 0);
}

// A Hebrew line wider than the widget shows its beginning at the widget's
// right edge, where it starts: a click there is at the line's start, a click
// at the left edge lands inside the line, and the selection of its first word
// shows at the right.
TEST_F(SelectableText, ARightToLeftLineWiderThanTheWidgetIsSelectedWhereItShows)
{
    std::string line = "ראשון"; // "first", then more words than the widget holds
    while (glimra::ui::textAdvance(line, font) < 700)
        line += " שלום עולם";
    SelectableMultilineText* view = make(line);
    ASSERT_EQ(view->width(), 300);
    const int y = view->lineHeight() / 2;
    EXPECT_EQ(view->hitTest(299, y), 0u) << "the start at the right edge";
    const std::size_t atLeft = view->hitTest(1, y);
    EXPECT_GT(atLeft, 0u);
    EXPECT_LT(atLeft, line.size()) << "the end is cut off at the left";

    press({ origin.x + 299, origin.y + y });
    move({ origin.x + 200, origin.y + y });
    release({ origin.x + 200, origin.y + y });
    EXPECT_EQ(view->selectedText().substr(0, std::string_view("ראשון").size()), "ראשון");
    frame();
    const auto picture = vantor::test::copyArea(native().picture(), vantor::test::shownArea(*view));
    int selected = 0;
    for (int x = 200; x < 300; ++x)
        selected += picture.pixels[std::size_t(y * picture.width + x)] == selectionColour;
    EXPECT_GT(selected, 0) << "the selection shows where the first word is drawn";
}
