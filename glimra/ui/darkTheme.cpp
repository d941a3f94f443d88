/*
 * Supplies the dark look of the widgets: each method fills a style object with colours, sizes and
 * fonts and returns it as a shared pointer. The methods keep no state and do not call one another,
 * so they can be called in any order. Most values go in as constructor arguments matched by
 * position alone, and some methods then assign further fields by name. Colours used by several
 * widgets are often repeated as literals, so a change of palette has to visit each method; the
 * focus accent is the exception, a shared constant.
 */
#include "glimra/ui/darkTheme.h"

#include "glimra/ui/styles.h"

namespace glimra::ui {

namespace {

// Callers choose only weight and size; the other two arguments are fixed here, so changing them
// reaches each style that takes its font from this helper.
Font uiFont(int weight, float size) { return Font("", weight, 0, size); }

} // namespace

std::shared_ptr<WindowStyle> DarkTheme::windowStyle() const
{
    auto style = std::make_shared<WindowStyle>(0xff1e1e1e, 0xffdcdcdc, 0xff323232);
    // The same accent marks focus in the other styles here that set one, so changing the constant
    // changes them together.
    style->focusRing = accentColorOnDark;
    return style;
}

std::shared_ptr<ProgressIndicatorStyle> DarkTheme::progressIndicatorStyle() const
{
    // The second colour, 0xff007aff, is also the second one of sliderStyle; change both to keep
    // the two widgets alike.
    return std::make_shared<ProgressIndicatorStyle>(0xff3c3c3c, 0xff007aff, 0xff505050, 1.0f, 4.0f);
}

std::shared_ptr<PushButtonStyle> DarkTheme::pushButtonStyle() const
{
    auto style = std::make_shared<PushButtonStyle>(0xff3c3c3c, 0xffffffff, 0xff555555, 1.0f, 4.0f);
    // Each state is one step lighter than the one before: 0x3c, 0x4b, 0x5a, or 60, 75, 90 per
    // channel. The disabled background goes a step the other way, to 0x2d (45).
    style->hoverBackground = 0xff4b4b4b;
    style->pressedBackground = 0xff5a5a5a;
    style->disabledBackground = 0xff2d2d2d;
    style->disabledText = 0xff646464;
    style->focusBorder = accentColorOnDark;
    return style;
}

std::shared_ptr<CheckBoxStyle> DarkTheme::checkBoxStyle() const
{
    auto style = std::make_shared<CheckBoxStyle>(0xff2d2d2d, 0xffffffff, 0xffffffff, 0xff555555, 1.0f, 16.0f, 8.0f);
    // The push button's steps, begun one lower: 0x2d at rest, 0x3c under the mouse, 0x4b pressed.
    // The disabled background drops by 10 to 0x23. radioButtonStyle repeats these values, so keep
    // the two in line.
    style->hoverBackground = 0xff3c3c3c;
    style->pressedBackground = 0xff4b4b4b;
    style->disabledBackground = 0xff232323;
    style->disabledText = 0xff646464;
    style->focusBorder = accentColorOnDark;
    return style;
}

std::shared_ptr<RadioButtonStyle> DarkTheme::radioButtonStyle() const
{
    // The font is a default-constructed one, so a change to uiFont does not reach radio buttons.
    auto style = std::make_shared<RadioButtonStyle>(0xff2d2d2d, 0xffffffff, 0xffffffff, 0xff555555, 1.0f, 8.0f, 4.0f,
        8.0f, Font());
    style->hoverBackground = 0xff3c3c3c;
    style->pressedBackground = 0xff4b4b4b;
    style->disabledBackground = 0xff232323;
    style->disabledText = 0xff646464;
    return style;
}

std::shared_ptr<TextFieldStyle> DarkTheme::textFieldStyle() const
{
    // The accent is a constructor argument here, not a field assigned afterwards as in the button
    // styles. The blue 0xff0078d7 returns as a literal in the sidebar, tree view and menu styles.
    return std::make_shared<TextFieldStyle>(0xff2d2d2d, 0xffffffff, 0xff0078d7, 0xffffffff, 0xff555555, accentColorOnDark,
        1.0f, 2.0f, 4.0f, uiFont(400, 14));
}

std::shared_ptr<SliderStyle> DarkTheme::sliderStyle() const
{
    return std::make_shared<SliderStyle>(0xff3c3c3c, 0xff007aff, 0xffc8c8c8, 0xff555555, 0x40000000, 4.0f, 2.0f, 10.0f,
        0.5f, 1.0f);
}

std::shared_ptr<SpinnerStyle> DarkTheme::spinnerStyle() const
{
    return std::make_shared<SpinnerStyle>(0xFFFFFFFF, 0xFF808080, 3.0f, 0xFFB4B4B4, uiFont(400, 16));
}

std::shared_ptr<SelectStyle> DarkTheme::selectStyle() const
{
    return std::make_shared<SelectStyle>(0xff2d2d2d, 0xffffffff, 0xff999999, 0xff555555, 0xff3c3c3c, 0xff4b4b4b,
        accentColorOnDark, 0xff2d2d2d, 0x60000000, 1.0f, 6.0f, 40.0f, 36.0f, 12.0f, uiFont(400, 14), 20.0f, 8.0f, 8);
}

std::shared_ptr<ComboBoxStyle> DarkTheme::comboBoxStyle() const
{
    // The first four colours equal those of selectStyle; change them in both places to keep the
    // two controls matching.
    return std::make_shared<ComboBoxStyle>(0xff2d2d2d, 0xffffffff, 0xff999999, 0xff555555, 0xffffffff, 0xff2d2d2d,
        0x60000000, 0xff414141, 0xffffffff, 1.0f, 6.0f, 36.0f, 10.0f, uiFont(400, 14), 32.0f, 0xff888888, 8);
}

std::shared_ptr<LabelStyle> DarkTheme::labelStyle() const { return makeLabelStyle(0xffc8c8c8, uiFont(400, 13)); }

std::shared_ptr<BadgeStyle> DarkTheme::badgeStyle() const
{
    auto style
        = std::make_shared<BadgeStyle>(0xffc8c8c8, 0xff1e1e1e, 0x00000000, 1.0f, 4.0f, uiFont(400, 12), 10, 2, 12, 4);
    // The variants come from a shared definition, so new colours in the arguments above do not
    // change them.
    style->variants = darkBadgeVariants;
    return style;
}

std::shared_ptr<KbdStyle> DarkTheme::kbdStyle() const
{
    return std::make_shared<KbdStyle>(0xff2d2d2d, 0xffb4b4b4, 0xff555555, 0xff3c3c3c, 4.0f, uiFont(400, 11), 6, 2,
        1.0f);
}

std::shared_ptr<ScrollViewStyle> DarkTheme::scrollViewStyle() const
{
    auto style = std::make_shared<ScrollViewStyle>(0x14ffffff, 0xc0bbbbbb, 0xe0d8d8d8, 0xffaaaaaa, 8.0f, 4.0f, 20.0f, 2.0f);
    style->focusRing = accentColorOnDark;
    return style;
}

std::shared_ptr<SidebarStyle> DarkTheme::sidebarStyle() const
{
    // Twelve colours, ten sizes and two fonts: swapping two of the same kind still compiles and
    // shows only on screen.
    auto style = std::make_shared<SidebarStyle>(0xFF1E1E1E, 0xFF3C3C3C, 0xFF1E1E1E, 0xFF1E1E1E, 0xFFFFFFFF, 0xFF323232,
        0xFF3C3C3C, 0xFFFFFFFF, 0xFF8C8C8C, 0xFF3C3C3C, 0xFF0078D7, 0xFF8C8C8C, 1.0f, 32.0f, 28.0f, 48.0f, 48.0f,
        12.0f, 4.0f, 8.0f, 20.0f, 12.0f, uiFont(400, 14), uiFont(700, 12));
    style->focusRing = accentColorOnDark;
    return style;
}

std::shared_ptr<TableStyle> DarkTheme::tableStyle() const
{
    // The bold font comes before the regular one here, while sidebarStyle passes them the other
    // way round.
    auto style = std::make_shared<TableStyle>(0xff1e1e1e, 0xff262626, 0xffa0a0a0, 0xff1e1e1e, 0xff232323, 0xff2d2d2d,
        0xff373737, 0xffffffff, 0xff3c3c3c, 1.0f, 36.0f, 40.0f, 16.0f, uiFont(700, 12), uiFont(400, 13));
    style->focusRing = accentColorOnDark;
    return style;
}

std::shared_ptr<TabViewStyle> DarkTheme::tabViewStyle() const
{
    // The arguments are not grouped by kind: a 1.0f stands between the ninth and tenth colours, so
    // count positions with care when adding or removing one.
    return std::make_shared<TabViewStyle>(0xff1e1e1e, 0xff2d2d2d, 0xff373737, 0xff3c3c3c, 0xffa0a0a0, 0xffffffff,
        0xff3c3c3c, 0xff1e1e1e, 0xff3c3c3c, 1.0f, 0xff787878, 0xffffffff, 12.0f, 4.0f, 32.0f, 12.0f, 6.0f, 1.0f, 4.0f,
        16.0f, 6.0f, uiFont(400, 13));
}

std::shared_ptr<TreeViewStyle> DarkTheme::treeViewStyle() const
{
    auto style = std::make_shared<TreeViewStyle>(0xff1e1e1e, 0xffffffff, 0xff0078d7, 0xffffffff, 0xff323232, 0xffa0a0a0,
        30.0f, 20.0f, 16.0f, 6.0f, 8.0f, 6.0f, uiFont(400, 14));
    style->focusRing = accentColorOnDark;
    return style;
}

std::shared_ptr<MenuStyle> DarkTheme::menuStyle() const
{
    // Thirteen colours, then ten sizes, then the font.
    return std::make_shared<MenuStyle>(0xff282828, 0xffffffff, 0xff646464, 0xff0078d7, 0xffffffff, 0xff3c3c3c,
        0x60000000, 0xff8c8c8c, 0xffffffff, 0xff1e1e1e, 0xffc8c8c8, 0xff373737, 0xff414141, 28.0f, 9.0f, 8.0f, 16.0f,
        8.0f, 40.0f, 8.0f, 6.0f, 28.0f, 10.0f, uiFont(400, 13));
}

std::shared_ptr<CardStyle> DarkTheme::cardStyle() const
{
    // The first six arguments are the same as in toastStyle, so cards and toasts share a look as
    // long as both are edited together.
    return std::make_shared<CardStyle>(0xFF1E1E1E, 0xFF3C3C3C, 1.0f, 8.0f, 0xFFFFFFFF, 0xFFA0A0A0, uiFont(700, 16),
        uiFont(400, 14), 24.0f, 4.0f, 16.0f, 0x30000000, 1.0f, 2.0f);
}

std::shared_ptr<DialogStyle> DarkTheme::dialogStyle() const
{
    return std::make_shared<DialogStyle>(0xff2d2d2d, 0xffffffff, 0xff555555, 1.0f, 0.0f);
}

std::shared_ptr<ToastStyle> DarkTheme::toastStyle() const
{
    auto style = std::make_shared<ToastStyle>(0xFF1E1E1E, 0xFF3C3C3C, 1.0f, 8.0f, 0xFFFFFFFF, 0xFFA0A0A0,
        uiFont(600, 14), uiFont(400, 13), 16.0f, 4.0f, 12.0f, 356.0f, 10.0f, 16.0f, 0x60000000, 4.0f, 12.0f);
    // The constructor call leaves out the close, action and progress colours, so they are assigned
    // by name. The progress blue differs from the one in progressIndicatorStyle, and a change
    // there does not carry over.
    style->closeColor = 0xFF808080;
    style->closeHoverColor = 0xFFFFFFFF;
    style->actionTextColor = 0xFF000000;
    style->actionColor = 0xFFFFFFFF;
    style->actionHoverColor = 0xFFD0D0D0;
    style->progressColor = 0xFF3B82F6;
    return style;
}

std::shared_ptr<TooltipStyle> DarkTheme::tooltipStyle() const
{
    return std::make_shared<TooltipStyle>(0xFF3C3C3C, 0xFFFFFFFF, 0xFF555555, 1.0f, 6.0f, 0x60000000, 10.0f, 6.0f,
        uiFont(400, 12), 500);
}

} // namespace glimra::ui
