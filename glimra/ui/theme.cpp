/*
 * Builds the light style records and holds the two shared themes. Each Theme getter fills a new
 * record from literals and reads no member, so getters can be called in any order. Constructor
 * arguments go by position and long runs of them have the same kind of value, so two swapped
 * colours or sizes can still compile: check the style's constructor before editing a list. Some
 * getters then set state or focus colours by field name on the finished record.
 */
#include "glimra/ui/theme.h"

#include "glimra/ui/darkTheme.h"
#include "glimra/ui/styles.h"

namespace glimra::ui {

namespace {

// Fixes the family and the third Font argument for the fonts made here, so a getter states only
// weight and size.
Font uiFont(int weight, float size) { return Font("", weight, 0, size); }

} // namespace

std::shared_ptr<Theme> lightTheme()
{
    // Initialised once, even when threads race to the first call. The static reference keeps the
    // theme alive after callers drop theirs.
    static const std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

std::shared_ptr<Theme> darkTheme()
{
    // Held as a Theme, so a getter reaches the DarkTheme override through the virtual call, and
    // changes to the light values below do not alter what it overrides.
    static const std::shared_ptr<Theme> theme = std::make_shared<DarkTheme>();
    return theme;
}

std::shared_ptr<LabelStyle> makeLabelStyle(const gfx::Color& color, const Font& font)
{
    return std::make_shared<LabelStyle>(color, font);
}

std::shared_ptr<WindowStyle> Theme::windowStyle() const
{
    auto style = std::make_shared<WindowStyle>(0xffffffff, 0xffdcdcdc, 0xff323232);
    // Taken from the shared constant, as in the scroll view, sidebar, table and tree view getters,
    // so these rings change together with accentColor.
    style->focusRing = accentColor;
    return style;
}

std::shared_ptr<ProgressIndicatorStyle> Theme::progressIndicatorStyle() const
{
    // 0xff007aff is not accentColor, which is 0xff0078d7. sliderStyle uses the same value, so
    // change both to keep them matched.
    return std::make_shared<ProgressIndicatorStyle>(0xffdcdcdc, 0xff007aff, 0xffb4b4b4, 1.0f, 4.0f);
}

std::shared_ptr<PushButtonStyle> Theme::pushButtonStyle() const
{
    auto style = std::make_shared<PushButtonStyle>(0xfff0f0f0, 0xff000000, 0xffb4b4b4, 1.0f, 4.0f);
    // Hover and press darken in equal steps from the first constructor colour: f0, dc and c8 are
    // 240, 220 and 200.
    style->hoverBackground = 0xffdcdcdc;
    style->pressedBackground = 0xffc8c8c8;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    style->focusBorder = accentColor;
    return style;
}

std::shared_ptr<CheckBoxStyle> Theme::checkBoxStyle() const
{
    auto style = std::make_shared<CheckBoxStyle>(0xffffffff, 0xff000000, 0xff000000, 0xffb4b4b4, 1.0f, 16.0f, 8.0f);
    // Starting from white, hover and press are each one step lighter than the push button's: f0
    // and dc against dc and c8.
    style->hoverBackground = 0xfff0f0f0;
    style->pressedBackground = 0xffdcdcdc;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    style->focusBorder = accentColor;
    return style;
}

std::shared_ptr<RadioButtonStyle> Theme::radioButtonStyle() const
{
    auto style = std::make_shared<RadioButtonStyle>(0xffffffff, 0xff000000, 0xff000000, 0xffb4b4b4, 1.0f, 8.0f, 4.0f,
        8.0f, Font());
    // The same four state colours as in checkBoxStyle, so edit both to keep the controls alike. No
    // focus colour is set here.
    style->hoverBackground = 0xfff0f0f0;
    style->pressedBackground = 0xffdcdcdc;
    style->disabledBackground = 0xfffafafa;
    style->disabledText = 0xffa0a0a0;
    return style;
}

std::shared_ptr<TextFieldStyle> Theme::textFieldStyle() const
{
    // Both 0xff0078d7 values equal accentColor but are written out, so a new accent has to be
    // entered here too.
    return std::make_shared<TextFieldStyle>(0xffffffff, 0xff000000, 0xff0078d7, 0xff000000, 0xffb4b4b4, 0xff0078d7,
        1.0f, 2.0f, 4.0f, uiFont(400, 14));
}

std::shared_ptr<SliderStyle> Theme::sliderStyle() const
{
    return std::make_shared<SliderStyle>(0xffd1d1d6, 0xff007aff, 0xffffffff, 0xffd1d1d6, 0x40000000, 4.0f, 2.0f, 10.0f,
        0.5f, 1.0f);
}

std::shared_ptr<SpinnerStyle> Theme::spinnerStyle() const
{
    // Every spoke, the faintest included, stays readable on a light window.
    return std::make_shared<SpinnerStyle>(0xFF323232, 0xFF8A8A8A, 3.0f, 0xFF646464, uiFont(400, 16));
}

std::shared_ptr<SelectStyle> Theme::selectStyle() const
{
    // The first four colours and the font equal those of comboBoxStyle, but the fifth colour
    // already differs, so values cannot be carried across by position.
    return std::make_shared<SelectStyle>(0xffffffff, 0xff000000, 0xff999999, 0xffe5e5e5, 0xfff0f0f0, 0xffe5e5e5,
        0xff000000, 0xffffffff, 0x40000000, 1.0f, 6.0f, 40.0f, 36.0f, 12.0f, uiFont(400, 14), 20.0f, 8.0f, 8);
}

std::shared_ptr<ComboBoxStyle> Theme::comboBoxStyle() const
{
    return std::make_shared<ComboBoxStyle>(0xffffffff, 0xff000000, 0xff999999, 0xffe5e5e5, 0xff000000, 0xffffffff,
        0x40000000, 0xfff0f0f0, 0xff000000, 1.0f, 6.0f, 36.0f, 10.0f, uiFont(400, 14), 32.0f, 0xff888888, 8);
}

// The colour and font are temporaries that last until makeLabelStyle returns, which is enough
// because the style copies them.
std::shared_ptr<LabelStyle> Theme::labelStyle() const { return makeLabelStyle(0xff000000, uiFont(400, 13)); }

std::shared_ptr<BadgeStyle> Theme::badgeStyle() const
{
    // A one-pixel border: the outline variant is nothing but its outline and text.
    return std::make_shared<BadgeStyle>(0xff1a1a1a, 0xffffffff, 0x00000000, 1.0f, 4.0f, uiFont(400, 12), 10, 2, 12, 4);
}

std::shared_ptr<KbdStyle> Theme::kbdStyle() const
{
    // 0xffd1d5db fills two separate arguments; changing one leaves the other as it was.
    return std::make_shared<KbdStyle>(0xfff3f4f6, 0xff6b7280, 0xffd1d5db, 0xffd1d5db, 4.0f, uiFont(400, 11), 6, 2,
        1.0f);
}

std::shared_ptr<ScrollViewStyle> Theme::scrollViewStyle() const
{
    auto style = std::make_shared<ScrollViewStyle>(0x00000000, 0x80888888, 0xa0888888, 0xc0666666, 8.0f, 4.0f, 20.0f, 2.0f);
    style->focusRing = accentColor;
    return style;
}

std::shared_ptr<SidebarStyle> Theme::sidebarStyle() const
{
    // The regular font comes before the bold one here, the reverse of tableStyle, cardStyle and
    // toastStyle. Both are Font values, so a swap would go unnoticed by the compiler.
    auto style = std::make_shared<SidebarStyle>(0xFFF8F8F8, 0xFFE0E0E0, 0xFFF8F8F8, 0xFFF8F8F8, 0xFF000000, 0xFFF0F0F0,
        0xFFE8E8E8, 0xFF000000, 0xFF888888, 0xFFE0E0E0, 0xFF0078D7, 0xFF666666, 1.0f, 32.0f, 36.0f, 48.0f, 48.0f,
        16.0f, 4.0f, 8.0f, 20.0f, 12.0f, uiFont(400, 14), uiFont(700, 12));
    style->focusRing = accentColor;
    return style;
}

std::shared_ptr<TableStyle> Theme::tableStyle() const
{
    auto style = std::make_shared<TableStyle>(0xffffffff, 0xfff9fafb, 0xff6b7280, 0xffffffff, 0xfff9fafb, 0xfff3f4f6,
        0xffe5e7eb, 0xff000000, 0xffe5e7eb, 1.0f, 36.0f, 40.0f, 16.0f, uiFont(700, 12), uiFont(400, 13));
    style->focusRing = accentColor;
    return style;
}

std::shared_ptr<TabViewStyle> Theme::tabViewStyle() const
{
    return std::make_shared<TabViewStyle>(0xfff0f0f0, 0xffe0e0e0, 0xffe8e8e8, 0xffffffff, 0xff666666, 0xff000000,
        0xffd0d0d0, 0xffffffff, 0xffd0d0d0, 1.0f, 0xff999999, 0xff333333, 12.0f, 4.0f, 32.0f, 12.0f, 6.0f, 1.0f, 4.0f,
        16.0f, 6.0f, uiFont(400, 13));
}

std::shared_ptr<TreeViewStyle> Theme::treeViewStyle() const
{
    // The literal 0xff0078d7 matches the focus ring set below, but changing accentColor moves only
    // the ring.
    auto style = std::make_shared<TreeViewStyle>(0xffffffff, 0xff000000, 0xff0078d7, 0xffffffff, 0xfff0f0f0, 0xff666666,
        30.0f, 20.0f, 16.0f, 6.0f, 8.0f, 6.0f, uiFont(400, 14));
    style->focusRing = accentColor;
    return style;
}

std::shared_ptr<MenuStyle> Theme::menuStyle() const
{
    // Thirteen colours, ten floats and a font, in that order: a value inserted or removed shifts
    // the role of those after it. The fourth colour repeats accentColor as a literal.
    return std::make_shared<MenuStyle>(0xffffffff, 0xff000000, 0xff999999, 0xff0078d7, 0xffffffff, 0xffe0e0e0,
        0x40000000, 0xff666666, 0xff000000, 0xfff0f0f0, 0xff000000, 0xffe0e0e0, 0xffd0d0d0, 28.0f, 9.0f, 8.0f, 16.0f,
        8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f, uiFont(400, 13));
}

std::shared_ptr<CardStyle> Theme::cardStyle() const
{
    // The heavier font is passed first, as in toastStyle.
    return std::make_shared<CardStyle>(0xFFFFFFFF, 0xFFE5E5E5, 1.0f, 8.0f, 0xFF000000, 0xFF737373, uiFont(700, 16),
        uiFont(400, 14), 24.0f, 4.0f, 16.0f, 0x1A000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> Theme::dialogStyle() const
{
    return std::make_shared<DialogStyle>(0xffffffff, 0xff000000, 0xffc8c8c8, 1.0f, 0.0f);
}

std::shared_ptr<ToastStyle> Theme::toastStyle() const
{
    return std::make_shared<ToastStyle>(0xFFFFFFFF, 0xFFE2E2E2, 1.0f, 8.0f, 0xFF111111, 0xFF555555, uiFont(600, 14),
        uiFont(400, 13), 16.0f, 4.0f, 12.0f, 356.0f, 10.0f, 16.0f, 0x33000000, 4.0f, 12.0f);
}

std::shared_ptr<TooltipStyle> Theme::tooltipStyle() const
{
    // The 500 after the font is a whole number, unlike the float sizes before it.
    return std::make_shared<TooltipStyle>(0xFF303030, 0xFFFFFFFF, 0x00000000, 0.0f, 6.0f, 0x40000000, 10.0f, 6.0f,
        uiFont(400, 12), 500);
}

} // namespace glimra::ui
