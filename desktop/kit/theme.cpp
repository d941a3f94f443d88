/*
 * Maps palette entries to the framework's control styles, one getter per control. Getters build
 * their style anew from the palette copied at construction, so a changed palette needs a new
 * Theme. Most values go to the style constructors by position, many of them of the same type, so
 * two swapped arguments still compile and show only on screen. Entries used by several getters tie
 * those controls together: changing one entry recolours them all.
 */
#include "desktop/kit/theme.h"

#include "desktop/kit/styleMakers.h"
#include "glimra/ui/styles.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

Theme::Theme(const Palette& palette)
    : m_palette(palette)
{
}

std::shared_ptr<WindowStyle> Theme::windowStyle() const
{
    const Palette& p = m_palette;
    auto style = std::make_shared<WindowStyle>(p[1], p[3], p[11]);
    // The constructor arguments do not cover the focus ring, so its colour is derived from the
    // palette and set afterwards.
    style->focusRing = focusRingColor(p);
    return style;
}

std::shared_ptr<ProgressIndicatorStyle> Theme::progressIndicatorStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<ProgressIndicatorStyle>(p[4], p[15], p[9], 1.0f, 4.0f);
}

std::shared_ptr<PushButtonStyle> Theme::pushButtonStyle() const
{
    const Palette& p = m_palette;
    // Takes a default-constructed Font, as the radio button does, where other controls name
    // uiFont.
    auto style = std::make_shared<PushButtonStyle>(p[4], p[11], p[9], 1.0f, 6.0f, Font(), 12.0f, 20.0f, 8.0f);
    // State colours are set as members after construction. States not named here, such as
    // focusBorder, which makeSecondaryButtonStyle does set, keep what the constructor gave them.
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    style->disabledBackground = p[8];
    style->disabledText = p[14];
    return style;
}

std::shared_ptr<CheckBoxStyle> Theme::checkBoxStyle() const
{
    const Palette& p = m_palette;
    // Opaque white is fixed here, so it stays the same in every palette, while the last colour is
    // the accent.
    auto style
        = std::make_shared<CheckBoxStyle>(p[3], 0xFFFFFFFF, p[12], p[9], 1.5f, 16.0f, 8.0f, uiFont(400, 13), p[15]);
    style->cornerRadius = 4.0f;
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    return style;
}

std::shared_ptr<RadioButtonStyle> Theme::radioButtonStyle() const
{
    const Palette& p = m_palette;
    auto style = std::make_shared<RadioButtonStyle>(p[4], p[15], p[12], p[9], 1.0f, 8.0f, 4.0f, 8.0f, Font());
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    return style;
}

std::shared_ptr<TextFieldStyle> Theme::textFieldStyle() const
{
    const Palette& p = m_palette;
    // makeTextFieldStyle returns this style as well, so a change here also reaches the fields of
    // dialogs that use it.
    return std::make_shared<TextFieldStyle>(p[3], p[11], p[15], p[12], p[9], p[15], 1.0f, 4.0f, 4.0f,
        uiFont(400, 14));
}

std::shared_ptr<SliderStyle> Theme::sliderStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<SliderStyle>(p[9], p[15], p[24], p[9], p[20], 4.0f, 2.0f, 10.0f, 0.5f, 1.0f);
}

std::shared_ptr<SpinnerStyle> Theme::spinnerStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<SpinnerStyle>(p[11], p[9], 3.0f, p[13], uiFont(400, 16));
}

std::shared_ptr<SelectStyle> Theme::selectStyle() const
{
    const Palette& p = m_palette;
    // makeSelectStyle repeats this list with four differences: the first two colours, 4 instead of
    // 6, and 40 instead of 32. A change meant for both selects has to be made in both places.
    return std::make_shared<SelectStyle>(p[30], p[12], p[13], p[9], p[5], p[7], p[15], p[30], p[20], 1.0f, 6.0f,
        32.0f, 36.0f, 12.0f, uiFont(400, 13), 20.0f, 8.0f, 8);
}

std::shared_ptr<ComboBoxStyle> Theme::comboBoxStyle() const
{
    const Palette& p = m_palette;
    // The grey literal is opaque and does not come from the palette, so it is the same in every
    // variant.
    return std::make_shared<ComboBoxStyle>(p[4], p[11], p[13], p[9], p[15], p[30], p[20], p[6], p[11], 1.0f, 6.0f,
        36.0f, 10.0f, uiFont(400, 14), 32.0f, 0xFF888888, 8);
}

std::shared_ptr<LabelStyle> Theme::labelStyle() const { return makeLabelStyle(m_palette[12], uiFont(400, 13)); }

std::shared_ptr<BadgeStyle> Theme::badgeStyle() const
{
    const Palette& p = m_palette;
    // The third colour has alpha 0 and so paints nothing.
    return std::make_shared<BadgeStyle>(p[9], p[12], 0x00000000, 0.0f, 4.0f, uiFont(400, 12), 10, 2, 12, 4);
}

std::shared_ptr<KbdStyle> Theme::kbdStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<KbdStyle>(p[5], p[12], p[9], p[9], 4.0f, monospaceFont(11), 6, 2, 1.0f);
}

std::shared_ptr<ScrollViewStyle> Theme::scrollViewStyle() const
{
    const Palette& p = m_palette;
    // The first colour is wholly transparent, so it hides nothing behind it; the three entries
    // after it are consecutive, p[21] to p[23].
    return std::make_shared<ScrollViewStyle>(0x00000000, p[21], p[22], p[23], 8.0f, 4.0f, 20.0f, 2.0f);
}

std::shared_ptr<SidebarStyle> Theme::sidebarStyle() const
{
    const Palette& p = m_palette;
    // The two fonts share a size of 11 and differ only in weight, 400 and 700.
    return std::make_shared<SidebarStyle>(p[25], p[9], p[25], p[0], p[12], p[5], p[5], p[11], p[13], p[9], p[15],
        p[13], 1.0f, 32.0f, 28.0f, 48.0f, 48.0f, 12.0f, 4.0f, 8.0f, 20.0f, 12.0f, uiFont(400, 11), uiFont(700, 11));
}

std::shared_ptr<TableStyle> Theme::tableStyle() const
{
    const Palette& p = m_palette;
    Font header = monospaceFont(11);
    // monospaceFont fixes the weight at 400, so the bold header needs its own copy changed before
    // it is passed on.
    header.weight = 700;
    return std::make_shared<TableStyle>(p[26], p[0], p[13], p[26], p[26], p[6], p[33], p[11], p[9], 1.0f, 40.0f,
        36.0f, 16.0f, header, uiFont(400, 13));
}

std::shared_ptr<TabViewStyle> Theme::tabViewStyle() const
{
    const Palette& p = m_palette;
    // Starts with p[26], like the table and the tree view, so a change to that entry shows in all
    // three.
    return std::make_shared<TabViewStyle>(p[26], p[4], p[6], p[5], p[13], p[11], p[9], p[26], p[9], 1.0f, p[14],
        p[11], 12.0f, 4.0f, 32.0f, 12.0f, 6.0f, 1.0f, 4.0f, 16.0f, 6.0f, uiFont(400, 13));
}

std::shared_ptr<TreeViewStyle> Theme::treeViewStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<TreeViewStyle>(p[26], p[12], p[15], p[11], p[5], p[13], 28.0f, 20.0f, 16.0f, 6.0f, 8.0f,
        6.0f, uiFont(400, 14));
}

std::shared_ptr<MenuStyle> Theme::menuStyle() const
{
    const Palette& p = m_palette;
    // p[27], p[10] and p[20] are shared with tooltipStyle, so menus and tooltips change together.
    auto style = std::make_shared<MenuStyle>(p[27], p[11], p[14], p[15], p[11], p[9], p[20], p[13], p[11], p[3],
        p[12], p[6], p[7], 28.0f, 9.0f, 14.0f, 16.0f, 8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f, uiFont(400, 13));
    // The border is set through members, separately from the positional list above.
    style->borderColor = p[10];
    style->borderWidth = 1.0f;
    return style;
}

std::shared_ptr<CardStyle> Theme::cardStyle() const
{
    const Palette& p = m_palette;
    // The two fonts are 16 bold and 14 regular; the last colour has alpha 0 and paints nothing.
    return std::make_shared<CardStyle>(p[28], p[9], 1.0f, 8.0f, p[11], p[12], uiFont(700, 16), uiFont(400, 14), 0.0f,
        4.0f, 0.0f, 0x00000000, 0.0f, 0.0f);
}

std::shared_ptr<DialogStyle> Theme::dialogStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<DialogStyle>(p[29], p[11], p[9], 0.0f, 0.0f);
}

std::shared_ptr<TooltipStyle> Theme::tooltipStyle() const
{
    const Palette& p = m_palette;
    return std::make_shared<TooltipStyle>(p[27], p[11], p[10], 1.0f, 6.0f, p[20], 10.0f, 6.0f, uiFont(400, 12), 500);
}

} // namespace vantor::desktop
