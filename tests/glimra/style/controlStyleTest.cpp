#include "glimra/ui/darkTheme.h"
#include "glimra/ui/image.h"
#include "glimra/ui/styles.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/style/styleFixture.h"
#include "tests/support/paintedInk.h"

using namespace glimra;
using namespace glimra::ui;

using ControlStyles = vantor::test::StyleFixture;

TEST(ButtonStyle, StateColoursReplaceOnlyWhatIsSet)
{
    auto style = lightTheme()->pushButtonStyle();
    struct Case {
        int state;
        gfx::Color fill, label;
    };
    // The theme sets state fills and the disabled label only: hovered and pressed keep the normal label.
    const Case cases[] = {
        { 0, style->background, style->text },
        { 1, style->hoverBackground, style->text },
        { 2, style->pressedBackground, style->text },
        { 3, style->disabledBackground, style->disabledText },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(style->stateColors(c.state).first, c.fill) << c.state;
        EXPECT_EQ(style->stateColors(c.state).second, c.label) << c.state;
    }
}

TEST(ToggleSwitchStyle, TrackColourArithmetic)
{
    struct Case {
        int state;
        gfx::Color expected;
    };
    const Case cases[] = {
        { 0, 0xff808080 },
        { 1, 0xff737373 }, // 128 × 0.9 = 115
        { 2, 0xff666666 }, // 128 × 0.8 = 102
        { 3, 0x80bfbfbf }, // (128 + 255) / 2 = 191, alpha 0x80 whatever it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToggleSwitchStyle::trackColorFor(0xff808080, c.state), c.expected) << c.state;
    EXPECT_EQ(ToggleSwitchStyle::trackColorFor(0x20808080, 3) >> 24, 0x80u);
}

TEST_F(ControlStyles, FocusedPushButtonShowsARingNotTheHoverLook)
{
    for (auto theme : { lightTheme(), darkTheme() }) {
        auto style = theme->pushButtonStyle();
        ASSERT_NE(gfx::alphaOf(style->focusBorder), 0); // the themes set it from the accent
        ButtonLook button { { 80, 30 }, 0, true, "" };
        paintArea(80, 30);
        style->paint(button, canvas.get());
        EXPECT_EQ(at(40, 15), style->background); // focus is not hover
        EXPECT_EQ(at(40, 0), style->focusBorder); // a ring two pixels wide
        EXPECT_EQ(at(40, 1), style->focusBorder);
        EXPECT_EQ(at(40, 2), style->background);

        button.state = 1; // hovered while focused: both show
        paintArea(80, 30);
        style->paint(button, canvas.get());
        EXPECT_EQ(at(40, 15), style->hoverBackground);
        EXPECT_EQ(at(40, 0), style->focusBorder);

        style->focusBorder = 0; // a style without a focus colour keeps its border
        button.state = 2;
        paintArea(80, 30);
        style->paint(button, canvas.get());
        EXPECT_EQ(at(40, 15), style->pressedBackground);
        EXPECT_EQ(at(40, 0), style->border);
    }
}

TEST_F(ControlStyles, PushButtonCentresContentAndCutsItsLabelInsideThePadding)
{
    PushButtonStyle style(0x00000000, 0xff000000, 0, 0, 0);
    ButtonLook button { { 200, 30 }, 0, false, "Push" };
    paintArea(200, 30);
    style.paint(button, canvas.get());
    float width = textAdvance("Push", style.font);
    gfx::RectF ink = inkedArea();
    float expectedLeft = 12 + (200 - 24 - width) / 2 + textInkBounds("Push", style.font).left;
    EXPECT_NEAR(ink.left, expectedLeft, 1.5);

    // Too wide for the button: its beginning and "…", between the paddings, and centred.
    button = { { 60, 30 }, 0, false, "A rather long label" };
    EXPECT_TRUE(style.shownLabel(button).text.ends_with("\u2026")) << style.shownLabel(button).text;
    paintArea(200, 30);
    style.paint(button, canvas.get());
    ink = inkedArea();
    EXPECT_GE(ink.left, 12);
    EXPECT_LE(ink.right, 60 - 12);
    EXPECT_NEAR(ink.left, 60 - ink.right, 3) << "as far from both sides";

    // The width the style measures shows the label whole, a pixel less cuts it.
    button.size.width = style.widthFor(button.text, false);
    EXPECT_EQ(style.shownLabel(button).text, button.text);
    --button.size.width;
    EXPECT_NE(style.shownLabel(button).text, button.text);
}

TEST_F(ControlStyles, PushButtonIconComesBeforeTheLabel)
{
    PushButtonStyle style(0x00000000, 0xff000000, 0, 0, 0);
    Image icon = Image::fromRgba(std::vector<std::uint8_t>(4 * 4, 0xff), 1, 1); // opaque white
    ButtonLook button { { 100, 30 }, 0, false, "", false, &icon };
    paintArea(100, 30);
    style.paint(button, canvas.get());
    // The icon alone is centred: 20 wide from x 40, 5 down.
    EXPECT_EQ(inkedArea(), (gfx::RectF { 40, 5, 60, 25 }));
}

TEST_F(ControlStyles, CheckBoxBorderRulesAndCheckMark)
{
    auto square = lightTheme()->checkBoxStyle();
    ButtonLook box { { 100, 20 }, 0, false, "", true };
    paintArea(100, 20);
    square->paint(box, canvas.get());
    EXPECT_EQ(at(0, 10), square->border);          // square corners keep the border when checked
    EXPECT_LT(gfx::redOf(at(6, 13)), 60); // on the mark's first leg, from (4, 10) to (8, 16)
    EXPECT_EQ(at(12, 14), square->background); // below the mark

    CheckBoxStyle rounded = *square;
    rounded.cornerRadius = 3;
    rounded.checkedBackground = 0xff0078d7;
    paintArea(100, 20);
    rounded.paint(box, canvas.get());
    EXPECT_EQ(at(0, 10), rounded.checkedBackground); // no border while checked
    box.checked = false;
    paintArea(100, 20);
    rounded.paint(box, canvas.get());
    EXPECT_NE(at(0, 10), rounded.background);
}

TEST_F(ControlStyles, FocusedCheckBoxRingsItsBoxOnly)
{
    auto style = lightTheme()->checkBoxStyle();
    ButtonLook box { { 100, 20 }, 0, false, "Option" };
    paintArea(100, 20);
    style->paint(box, canvas.get());
    auto unfocused = bitmap;
    box.focused = true;
    paintArea(100, 20);
    style->paint(box, canvas.get());
    EXPECT_EQ(at(8, 2), style->focusBorder); // the box spans y 2 to 18
    EXPECT_EQ(at(8, 3), style->focusBorder);
    EXPECT_EQ(at(8, 10), style->background);
    for (int y = 0; y < 20; ++y) // the label is untouched
        for (int x = 17; x < 100; ++x)
            ASSERT_EQ(at(x, y), unfocused.pixel(x, y)) << x << ", " << y;

    ToggleSwitchStyle toggle(0xff808080, 0xff00a000, 0xffffffff, 0xff000000, 40, 20, 2, 8, Font());
    box = { { 100, 24 }, 0, true, "" };
    paintArea(100, 24);
    toggle.paint(box, canvas.get());
    gfx::Color rim = at(3, 12); // the thumb's rim, left of its centre at x 10, in the accent
    EXPECT_GT(gfx::blueOf(rim), 180);
    EXPECT_LT(gfx::redOf(rim), 60);
    EXPECT_EQ(at(10, 12), toggle.thumb);
}

TEST_F(ControlStyles, SwitchThumbSlidesToTheCheckedSide)
{
    ToggleSwitchStyle style(0xff808080, 0xff00a000, 0xffffffff, 0xff000000, 40, 20, 2, 8, Font());
    ButtonLook box { { 100, 24 }, 0, false, "" };
    paintArea(100, 24);
    style.paint(box, canvas.get());
    EXPECT_EQ(at(12, 12), 0xffffffffu); // thumb at the left: centre x = 2 + 8
    EXPECT_EQ(at(30, 12), 0xff808080u);
    box.checked = true;
    paintArea(100, 24);
    style.paint(box, canvas.get());
    EXPECT_EQ(at(30, 12), 0xffffffffu); // centre x = 40 − 2 − 8
    EXPECT_EQ(at(10, 12), 0xff00a000u);
}

TEST_F(ControlStyles, DisabledRadioButtonUsesItsDisabledColours)
{
    auto style = lightTheme()->radioButtonStyle();
    ButtonLook button { { 80, 20 }, 3, false, "", true };
    paintArea(80, 20);
    style->paint(button, canvas.get());
    EXPECT_EQ(at(8, 10), style->dot);
    EXPECT_EQ(at(4, 6), style->disabledBackground);
}

TEST_F(ControlStyles, TextFieldBaselineSelectionCaretAndBorder)
{
    auto style = lightTheme()->textFieldStyle();
    EXPECT_EQ(style->baseline(28), 19);

    TextFieldLook field;
    field.size = { 100, 28 };
    field.displayText = "";
    field.selectionAnchor = 0;
    field.selectionEnd = 3;
    field.caret = 3;
    field.caretForced = true; // no focus, but a forced caret shows selection and caret
    field.caretVisible = true;
    field.glyphX = [](std::size_t offset) { return float(offset) * 10; };
    paintArea(100, 28);
    style->paint(field, canvas.get());
    EXPECT_EQ(at(20, 14), style->selection);
    EXPECT_TRUE(at(33, 14) == style->caret || at(34, 14) == style->caret); // caret at padding + 30
    EXPECT_EQ(at(50, 0), style->border);    // not focused: the plain border
    EXPECT_EQ(at(20, 3), style->background); // selection is inset by the padding

    field.caretForced = false; // unfocused without forced caret: no selection
    field.caretVisible = false;
    paintArea(100, 28);
    style->paint(field, canvas.get());
    EXPECT_EQ(at(20, 14), style->background);
}

TEST_F(ControlStyles, TextFieldClipsScrolledTextAtTheFieldEdge)
{
    auto style = lightTheme()->textFieldStyle();
    TextFieldLook field;
    field.size = { 60, 28 };
    field.displayText = "WWWWWWWWWWWWWWWWWWWW";
    field.scrollX = 40;
    field.enabled = false;
    paintArea(100, 40);
    canvas->translate(20, 6);
    style->paint(field, canvas.get());
    EXPECT_EQ(gfx::alphaOf(at(10, 20)), 0);  // nothing left of the field
    EXPECT_EQ(gfx::alphaOf(at(90, 20)), 0);  // nor right of it
    // Disabled text is grey, and the text reaches the field's very left edge (cut there, not at the padding).
    EXPECT_GT(countPixels([](gfx::Color c) { return c == TextFieldStyle::disabledTextColor; }), 0);
    int darkAtEdge = 0;
    for (int y = 10; y < 30; ++y)
        darkAtEdge += gfx::redOf(at(22, y)) < 200;
    EXPECT_GT(darkAtEdge, 0);
}

TEST_F(ControlStyles, ElisionKeepsWholeCharacters)
{
    Font font("", 400, 0, 13);
    std::string text = "Repository";
    float full = textAdvance(text, font);
    EXPECT_EQ(elideText(text, font, full), text); // fits exactly
    EXPECT_EQ(elideText(text, font, 1), "...");   // not even one character
    std::string elided = elideText(text, font, full / 2);
    ASSERT_GT(elided.size(), 3u);
    EXPECT_EQ(elided.substr(elided.size() - 3), "...");
    EXPECT_LE(textAdvance(elided, font), full / 2 + 0.01f);
    EXPECT_EQ(text.rfind(elided.substr(0, elided.size() - 3), 0), 0u);

    // Multi-byte characters stay whole; a character cut by the end of the text is dropped.
    std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    std::string cut = elideText(accents, font, textAdvance(accents, font) - 1);
    EXPECT_EQ((cut.size() - 3) % 2, 0u);
    std::string malformed = "abc\xE2\x82";
    EXPECT_EQ(elideText(malformed, font, textAdvance("ab", font) + textAdvance("...", font)), "ab...");
}

TEST_F(ControlStyles, SelectBorderRules)
{
    SelectStyle style = *lightTheme()->selectStyle();
    SelectLook select { 200 };
    paintArea(200, 40);
    style.paint(select, canvas.get());
    EXPECT_EQ(at(100, 0), style.border);
    select.focused = true; // a two-pixel ring when focused
    paintArea(200, 40);
    style.paint(select, canvas.get());
    EXPECT_EQ(at(100, 0), style.focusBorder);
    EXPECT_EQ(at(100, 1), style.focusBorder);
    EXPECT_EQ(at(100, 2), style.background);

    style.border = 0x00e5e5e5; // transparent: the select draws no border
    select.focused = false;
    paintArea(200, 40);
    style.paint(select, canvas.get());
    EXPECT_EQ(at(100, 0), style.background);
}

TEST_F(ControlStyles, SelectTextIsElidedBesideTheChevron)
{
    auto style = lightTheme()->selectStyle();
    SelectItemLook items[] = { { "A very long branch name that cannot fit" } };
    SelectLook select { 160, false, false, 0, items, "" };
    paintArea(200, 40);
    style->paint(select, canvas.get());
    float available = style->availableTextWidth(160, style->paddingX);
    // No text ink reaches into the chevron's gap.
    gfx::RectF ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (at(x, y) != style->background && gfx::alphaOf(at(x, y)) && y > 2 && y < 37 && x < 120)
                ink = ink.join({ float(x), float(y), float(x + 1), float(y + 1) });
    EXPECT_LE(ink.right, style->paddingX + available + 1);
}

// A list row narrower than its item (a repository's name and path, say) ends
// the text in an ellipsis inside the row's padding, as the closed box does,
// instead of running it into the panel's edge.
TEST_F(ControlStyles, SelectDropdownRowsEndLongTextInAnEllipsis)
{
    auto style = lightTheme()->selectStyle();
    SelectItemLook items[] = { { "project  ~/work/project" },
        { "a-repository-with-a-long-name  ~/work/clients/a-repository-with-a-long-name" } };
    const float width = 240;
    SelectLook select { width, false, true, 0, items, "" };
    const int rowHeight = int(style->itemHeight);
    paintArea(int(width) + 40, 2 * rowHeight); // room past the row: a text run on would show there
    style->paintDropdownItems(select, canvas.get(), width, std::nullopt);

    struct Case {
        const char* name;
        int row;
        bool elided;
    };
    for (const Case& c : { Case { "a short item, whole", 0, false }, Case { "a long item, elided", 1, true } }) {
        SCOPED_TRACE(c.name);
        const Rect band { 0, c.row * rowHeight, int(width) + 40, (c.row + 1) * rowHeight };
        // The chosen row is filled; the other is painted on nothing. The check mark lies left of the text.
        const auto ink = vantor::testing::inkRuns(bitmap, { int(style->paddingX) + 20, band.top, band.right, band.bottom },
            { vantor::testing::commonestColour(bitmap, { 0, band.top, int(width), band.bottom }), 0 });
        ASSERT_FALSE(ink.empty());
        EXPECT_LE(ink.back().right, int(width - style->paddingX)) << "the text ends inside the row's padding";
        EXPECT_EQ(vantor::testing::endsInDots(ink), c.elided);
    }
}

TEST_F(ControlStyles, ComboPlaceholderOnlyWithoutFocusAndText)
{
    ComboBoxStyle style = *lightTheme()->comboBoxStyle();
    style.placeholder = 0xffff00ff;
    auto placeholderPixels = [&](ComboBoxLook box) {
        paintArea(200, 36);
        style.paint(box, canvas.get());
        return countPixels([](gfx::Color c) { return gfx::redOf(c) > 150 && gfx::greenOf(c) < 100; });
    };
    EXPECT_GT(placeholderPixels({ { 200, 36 }, false, false, "", "Filter" }), 0);
    EXPECT_EQ(placeholderPixels({ { 200, 36 }, true, false, "", "Filter" }), 0);
    EXPECT_EQ(placeholderPixels({ { 200, 36 }, false, false, "x", "Filter" }), 0);
}

namespace {

// The styles with the fonts the client installs for Hebrew.
class ScriptControlStyles : private vantor::test::SystemScriptFonts, public vantor::test::StyleFixture { };

} // namespace

// A label or a button too narrow for its text shows the text's beginning and
// loses its end: Hebrew ends at the right edge, where it starts, and runs out
// at the left; English starts at the left as it always has. Texts that begin
// alike paint alike however they end; one that begins with another word
// paints otherwise.
TEST_F(ScriptControlStyles, TextWiderThanItsPlaceShowsItsBeginning)
{
    struct Case {
        const char* name;
        std::string texts[3]; // begin alike, end otherwise; the third begins otherwise
    };
    std::string hebrew, english;
    for (int i = 0; i < 6; ++i) {
        hebrew += " שלום עולם יפה"; // "hello, beautiful world"
        english += " hello beautiful world";
    }
    const Case cases[] = {
        { "Hebrew", { "ראשון" + hebrew + " סוף", "ראשון" + hebrew + " קץ", "אחרון" + hebrew + " סוף" } },
        { "English", { "First" + english + " end", "First" + english + " stop", "Final" + english + " end" } },
    };
    const Font font("Inter", 400, 0, 13);
    const LabelStyle label(0xff000000, font);
    const PushButtonStyle button(0x00000000, 0xff000000, 0x00000000, 0, 0, font, 0);
    const auto picture = [&] {
        std::vector<gfx::Color> pixels;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                pixels.push_back(at(x, y));
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(textAdvance(c.texts[0], font), 200);
        std::vector<std::vector<gfx::Color>> labels, buttons;
        for (const std::string& text : c.texts) {
            paintArea(120, 20);
            label.paint(canvas.get(), { 0, 0, 120, 20 }, text);
            labels.push_back(picture());
            paintArea(120, 20);
            button.paint({ { 120, 20 }, 0, false, text }, canvas.get());
            buttons.push_back(picture());
        }
        for (const auto* painted : { &labels, &buttons }) {
            const char* what = painted == &labels ? "the label" : "the button";
            EXPECT_TRUE((*painted)[0] == (*painted)[1]) << what << " shows the text's end, not its beginning";
            EXPECT_FALSE((*painted)[0] == (*painted)[2]) << what << " shows nothing of the text's beginning";
        }
    }
}
