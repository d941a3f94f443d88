/*
 * Pins the colours and fonts that the theme and the style makers derive from the current palette.
 * Most tests pick a variant and accent with usePalette first and then ask for styles, comparing
 * them with fixed hex values or with palette entries by index. One test also places a real button
 * and reads its pixels, so that the painting is covered as well as the style.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/styleMakers.h"
#include "desktop/kit/theme.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/styles.h"

#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;

namespace {

class ThemeTest : public vantor::test::KitFixture { };

} // namespace

TEST_F(ThemeTest, PushButtonsOfTheConsoleVariantPaintTheirStates)
{
    // The hex values below belong to this variant, so the palette has to be set before the style
    // is taken.
    usePalette("consoleDeep", accentColorFor("sky"));
    auto style = app.theme()->pushButtonStyle();
    EXPECT_EQ(hex(style->background), "FF212935");
    EXPECT_EQ(hex(style->text), "FFDAE2FD");
    EXPECT_EQ(hex(style->border), "FF2C3744");
    EXPECT_EQ(hex(style->hoverBackground), "FF212935") << "entry 6 equals entry 4";
    EXPECT_EQ(hex(style->pressedBackground), "FF27313D");

    // What a button shows when the pointer is over it and when it is pressed.
    auto* button = place(std::make_unique<PushButton>("Fetch"), { 20, 20, 140, 52 });
    (void)button;
    // The point is 10 pixels in from the button's left edge and at mid-height, (20 + 52) / 2 = 36,
    // so it reads the background and not the border.
    EXPECT_EQ(hex(pixelAt({ 30, 36 })), "FF212935");
    press({ 30, 36 });
    EXPECT_EQ(hex(pixelAt({ 30, 36 })), "FF27313D");
    release({ 30, 36 });
}

TEST_F(ThemeTest, DialogButtonStylesDarkenOnlyWhenHovered)
{
    usePalette("tideMinimal", accentColorFor("sky"));
    struct Case {
        std::shared_ptr<PushButtonStyle> style;
        const char* background;
        const char* hover;
    };
    // The hover values fit each channel scaled by 0.88 and truncated: 0x4D is 77, 77 × 0.88 is
    // 67.76, and 67 is 0x43.
    const Case cases[] = {
        { makePrimaryButtonStyle(), "FF4D9DE0", "FF438AC5" },
        { makeDangerButtonStyle(), "FFBA1A1A", "FFA31616" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        EXPECT_EQ(hex(c.style->background), c.background);
        EXPECT_EQ(hex(c.style->text), "FFFFFFFF");
        EXPECT_EQ(hex(c.style->hoverBackground), c.hover);
        EXPECT_EQ(c.style->pressedBackground, 0u) << "pressing keeps the normal colour";
        EXPECT_EQ(c.style->font, Font("", 700, 0, 12));
    }
    auto secondary = makeSecondaryButtonStyle();
    EXPECT_EQ(secondary->focusBorder, currentPalette()[15]);
    EXPECT_EQ(secondary->background, currentPalette()[3]);
}

TEST_F(ThemeTest, GettersMakeNewStylesAndToastsKeepTheFrameworkLook)
{
    usePalette("editorialObsidian", accentColorFor("rose"));
    vantor::desktop::Theme theme(currentPalette());
    auto first = theme.menuStyle();
    auto second = theme.menuStyle();
    // Both styles are still held, so different addresses prove two objects. A caller can change
    // one without touching the other.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->background, second->background);
    EXPECT_EQ(first->borderColor, currentPalette()[10]);
    EXPECT_EQ(first->borderWidth, 1.0f);

    // A plain framework theme serves as the reference, so the test holds even if the framework's
    // own colours change.
    const auto framework = glimra::ui::Theme().toastStyle();
    const auto ours = theme.toastStyle();
    EXPECT_EQ(ours->background, framework->background);
    EXPECT_EQ(ours->titleColor, framework->titleColor);
}

TEST_F(ThemeTest, ToolbarIconBackgroundsAreFixedInEveryVariant)
{
    // Entries 3 and 4 must equal the same literals under three different palettes, while entries 0
    // and 5 follow the palette in use.
    for (const char* variant : { "calmLinen", "tideMinimal", "consoleDeep" }) {
        usePalette(variant, 0);
        const auto colors = toolbarIconButtonColors();
        EXPECT_EQ(colors[3], 0x1E8ED5FFu) << variant;
        EXPECT_EQ(colors[4], 0x328ED5FFu) << variant;
        EXPECT_EQ(colors[0], currentPalette()[13]) << variant;
        EXPECT_EQ(colors[5], currentPalette()[15]) << variant;
    }
}

TEST_F(ThemeTest, MonospaceAndCaptionFonts)
{
    EXPECT_EQ(monospaceFont(10.5f), Font("JetBrainsMono", 400, 0, 10.5f));
    EXPECT_EQ(makeStrongCaptionStyle()->font, Font("", 700, 0, 11));
    EXPECT_EQ(makeMonoCaptionStyle()->font, monospaceFont(11));
    EXPECT_EQ(makeCaptionStyle()->color, currentPalette()[13]);
    EXPECT_EQ(app.theme()->tableStyle()->headerFont, Font("JetBrainsMono", 700, 0, 11));
}
