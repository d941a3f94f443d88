/*
 * Drives an InputAdornment, a text field in a frame with an optional prefix and suffix, through
 * real layout, painting and input. Each test places one in the fixture's window, then checks child
 * rectangles, samples pixels against palette entries and sends mouse or key events. Positions for
 * pixels and clicks are in window coordinates, while geometry() is relative to the parent, so the
 * adornment's left edge of 50 is added by hand.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textFieldStyle.h"
#include "glimra/ui/textPainter.h"

#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;

namespace {

// Expected width of a text prefix or suffix: the text's advance in the 12.5 monospace font plus 24
// pixels, cut to a whole number. It must follow the widget's own font and padding, or the geometry
// checks fail.
int sideWidth(const std::string& text) { return int(textAdvance(text, monospaceFont(12.5f)) + 24); }

class InputAdornmentTest : public vantor::test::KitFixture { };

} // namespace

TEST_F(InputAdornmentTest, WithoutPrefixOrSuffixTheFieldFillsTheFrame)
{
    // A suffix can be text or a widget; the typed empty optional gives the text form with nothing
    // in it.
    auto* adornment = place(std::make_unique<InputAdornment>(std::nullopt, std::optional<std::string>()),
        { 50, 50, 450, 86 });
    EXPECT_EQ(adornment->preferredSize(), Size(0, 36));
    EXPECT_EQ(adornment->minimumSize(), Size(0, 36));
    EXPECT_EQ(adornment->field->geometry(), Rect(0, 0, 400, 36));
    // The field paints neither background nor border, so the frame's own fill and border are what
    // the pixel checks below see.
    EXPECT_EQ(adornment->field->style()->background, 0x00000000u);
    EXPECT_EQ(adornment->field->style()->borderWidth, 0.0f);
    EXPECT_EQ(adornment->field->maxLength(), 1024u);
    EXPECT_EQ(hex(pixelAt({ 250, 60 })), hex(palette()[3]));
    EXPECT_EQ(hex(pixelAt({ 250, 50 })), hex(palette()[9])) << "the border";
}

TEST_F(InputAdornmentTest, TextSuffixShadesOnHoverAndReportsReleases)
{
    auto* adornment = place(std::make_unique<InputAdornment>(std::nullopt, std::optional<std::string>("Browse\u2026")),
        { 50, 50, 450, 86 });
    const int suffix = sideWidth("Browse\u2026");
    EXPECT_EQ(adornment->field->geometry(), Rect(0, 0, 400 - suffix, 36));
    int clicks = 0;
    adornment->suffixClicked.connect([&] { ++clicks; });

    // Four pixels in from the right edge, which is inside the suffix whatever the font, as its
    // width includes 24 pixels beyond the text.
    const Point inSuffix { 450 - 4, 56 };
    EXPECT_EQ(hex(pixelAt(inSuffix)), hex(palette()[3]));
    move(inSuffix);
    EXPECT_TRUE(adornment->isSuffixHovered());
    EXPECT_EQ(hex(pixelAt(inSuffix)), hex(palette()[6]));
    click(inSuffix);
    EXPECT_EQ(clicks, 1);
    // Leaving for the field must both clear the hover flag and repaint the suffix in its resting
    // colour.
    move({ 100, 60 });
    EXPECT_FALSE(adornment->isSuffixHovered());
    EXPECT_EQ(hex(pixelAt(inSuffix)), hex(palette()[3]));
    click({ 100, 60 });
    EXPECT_EQ(clicks, 1) << "the field is not the suffix";
}

// "Browse…" is a button for the keyboard too: Tab reaches it after the field,
// Space and Return press it, other keys do nothing.
TEST_F(InputAdornmentTest, TheTextSuffixIsATabStopThatSpaceAndReturnPress)
{
    auto* adornment = place(std::make_unique<InputAdornment>(std::nullopt, std::optional<std::string>("Browse\u2026")),
        { 50, 50, 450, 86 });
    int clicks = 0;
    adornment->suffixClicked.connect([&] { ++clicks; });
    // An assertion that stops the test, since the pointer is dereferenced next.
    ASSERT_NE(adornment->suffix(), nullptr);
    adornment->field->setFocus(true);
    key(Key::Tab);
    // Also fatal: the key presses below mean something only if the suffix has the focus.
    ASSERT_TRUE(adornment->suffix()->hasFocus());
    key(Key::Character, KeyModifier::None, "x");
    EXPECT_EQ(clicks, 0);
    key(Key::Character, KeyModifier::None, " ");
    EXPECT_EQ(clicks, 1);
    key(Key::Return);
    EXPECT_EQ(clicks, 2);
    key(Key::Tab, KeyModifier::Shift);
    EXPECT_TRUE(adornment->field->hasFocus());
    EXPECT_EQ(adornment->field->text(), "") << "the keys pressed on the suffix never reached the field";
}

TEST_F(InputAdornmentTest, FocusThickensTheBorderInTheAccent)
{
    // Chosen before the widget is placed, so entry 15, compared below, comes from this palette and
    // accent.
    usePalette("consoleDeep", accentColorFor("sky"));
    auto* adornment = place(std::make_unique<InputAdornment>(std::optional<std::string>("git init"),
                                std::optional<std::string>()),
        { 50, 50, 450, 86 });
    EXPECT_EQ(adornment->field->geometry().left, sideWidth("git init"));
    EXPECT_EQ(hex(pixelAt({ 56, 68 })), hex(palette()[4])) << "the shaded prefix";
    EXPECT_EQ(hex(pixelAt({ 300, 50 })), hex(palette()[9]));
    click({ 300, 68 });
    EXPECT_TRUE(adornment->field->hasFocus());
    EXPECT_EQ(hex(pixelAt({ 300, 50 })), hex(palette()[15]));
    EXPECT_EQ(hex(pixelAt({ 60, 50 })), hex(palette()[15])) << "also along the prefix";
    EXPECT_NE(hex(pixelAt({ 300, 51 })), hex(palette()[3])) << "1.5 px: the second row is part accent";
    // Dropping the focus has to restore the resting border along the whole frame, so the pixel
    // checked is one over the prefix.
    adornment->field->setFocus(false);
    EXPECT_EQ(hex(pixelAt({ 60, 50 })), hex(palette()[9]));
}

TEST_F(InputAdornmentTest, WidgetSuffixSitsCentredInItsContainer)
{
    auto button = std::make_unique<PushButton>("Sign in");
    button->setPreferredSize({ 80, 24 });
    // Kept because ownership moves into the adornment on the next statement; the pointer is good
    // only while the button lives there.
    PushButton* plain = button.get();
    auto* adornment = place(std::make_unique<InputAdornment>(std::optional<std::string>("git clone"), std::move(button)),
        { 50, 50, 550, 86 });
    const int prefix = sideWidth("git clone");
    // The container takes the button's 80 pixels plus 12 on each side, 104 in all, so the field
    // ends at 500 - 104 = 396.
    EXPECT_EQ(adornment->field->geometry(), Rect(prefix, 0, 500 - 104, 36));
    Widget* container = plain->parent();
    EXPECT_EQ(container->geometry(), Rect(396, 0, 500, 36));
    // Relative to the container: 12 from its left, and (36 - 24) / 2 = 6 from its top.
    EXPECT_EQ(plain->geometry(), Rect(12, 6, 92, 30));

    int suffixClicks = 0;
    int buttonClicks = 0;
    adornment->suffixClicked.connect([&] { ++suffixClicks; });
    plain->clicked.connect([&](ButtonClickEvent&) { ++buttonClicks; });
    // 40 pixels into the container, within the button's span of 12 to 92.
    click({ 50 + 396 + 40, 68 }); // the caller's button handles its own release
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(suffixClicks, 0);
    click({ 50 + 396 + 4, 68 }); // the container's margin
    EXPECT_EQ(suffixClicks, 1);
}
