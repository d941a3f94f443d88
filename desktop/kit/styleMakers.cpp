/*
 * Turns entries of the current palette into button, select, caption and text field styles, and
 * names the two font families. The palette is read at each call, so a style made earlier keeps the
 * colours it was made with. Filled buttons derive their label and hover colours from the fill
 * alone.
 */
#include "desktop/kit/styleMakers.h"

#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/selectStyle.h"
#include "glimra/ui/textFieldStyle.h"
#include "glimra/ui/theme.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

// Primary and danger buttons differ only in the fill passed here; the label and the hover shade
// follow from it, so a new fill needs no other colours.
std::shared_ptr<PushButtonStyle> filledButtonStyle(std::uint32_t background)
{
    auto style = std::make_shared<PushButtonStyle>(background, labelColorOnFill(background), 0x00000000, 0.0f, 6.0f, uiFont(700, 12),
        12.0f, 20.0f, 8.0f);
    style->hoverBackground = darkenedColor(background);
    return style;
}

} // namespace

std::uint32_t labelColorOnFill(std::uint32_t fill)
{
    // Below this, white on the fill is hardly readable (1.7:1 on the dark danger pink).
    constexpr double leastContrast = 2.5;
    constexpr std::uint32_t white = 0xFFFFFFFF;
    constexpr std::uint32_t ink = 0xFF191C1E;
    // A ratio of exactly 2.5 still gives white; the danger pink's 1.7 falls below it and gets the
    // ink.
    return gfx::contrastRatio(white, fill) >= leastContrast ? white : ink;
}

Font uiFont(int weight, float size) { return Font("", weight, 0, size); }

Font monospaceFont(float size) { return Font("JetBrainsMono", 400, 0, size); }

// The temporary Theme copies the palette and is gone after this line; the style outlives it
// through its shared pointer.
std::shared_ptr<TextFieldStyle> makeTextFieldStyle() { return Theme(currentPalette()).textFieldStyle(); }

std::shared_ptr<SelectStyle> makeSelectStyle()
{
    const Palette& p = currentPalette();
    return std::make_shared<SelectStyle>(p[5], p[11], p[13], p[9], p[5], p[7], p[15], p[30], p[20], 1.0f, 4.0f,
        40.0f, 36.0f, 12.0f, uiFont(400, 13), 20.0f, 8.0f, 8);
}

std::shared_ptr<LabelStyle> makeStrongCaptionStyle() { return makeLabelStyle(currentPalette()[13], uiFont(700, 11)); }

std::shared_ptr<LabelStyle> makeCaptionStyle() { return makeLabelStyle(currentPalette()[13], uiFont(400, 11)); }

std::shared_ptr<LabelStyle> makeMonoCaptionStyle() { return makeLabelStyle(currentPalette()[13], monospaceFont(11)); }

std::shared_ptr<PushButtonStyle> makePrimaryButtonStyle() { return filledButtonStyle(currentPalette()[15]); }

std::shared_ptr<PushButtonStyle> makeDangerButtonStyle() { return filledButtonStyle(currentPalette()[17]); }

std::shared_ptr<PushButtonStyle> makeSecondaryButtonStyle()
{
    const Palette& p = currentPalette();
    auto style = std::make_shared<PushButtonStyle>(p[3], p[12], p[9], 1.0f, 6.0f, uiFont(700, 12), 12.0f, 20.0f, 8.0f);
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    style->focusBorder = p[15];
    return style;
}

std::array<std::uint32_t, 6> toolbarIconButtonColors()
{
    const Palette& p = currentPalette();
    // Colours are 0xAARRGGBB: the two literals are one light blue at alpha 30 and 50 of 255, so
    // the pressed background is the stronger. Entries 2 and 5 are both the accent, so a flash
    // peaks in the colour of a pressed icon.
    return { p[13], p[11], p[15], 0x1E8ED5FF, 0x328ED5FF, p[15] };
}

} // namespace vantor::desktop
