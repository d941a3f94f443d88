#pragma once

// Themes hand every widget kind a new style record on request, in light or
// dark values. `Theme` itself is the light theme; `DarkTheme` overrides every
// getter. An application may derive a theme of its own: getters it does not
// override keep the light values. Getters never cache or share: two calls give
// two distinct records with equal values.

#include "glimra/gfx/color.h"

#include <memory>

namespace glimra::ui {

class BadgeStyle;
class CardStyle;
class CheckBoxStyle;
class ComboBoxStyle;
class DialogStyle;
class Font;
class KbdStyle;
class LabelStyle;
class MenuStyle;
class ProgressIndicatorStyle;
class PushButtonStyle;
class RadioButtonStyle;
class ScrollViewStyle;
class SelectStyle;
class SidebarStyle;
class SliderStyle;
class SpinnerStyle;
class TableStyle;
class TabViewStyle;
class TextFieldStyle;
class ToastStyle;
class TooltipStyle;
class TreeViewStyle;
class WindowStyle;

/** The built-in themes' accent: selections, highlights and keyboard-focus rings. */
inline constexpr gfx::Color accentColor = 0xff0078d7;
/** The accent lightened for rings on dark surfaces, where `accentColor` is too dim (under 3:1 on a dark button). */
inline constexpr gfx::Color accentColorOnDark = 0xff4da3ff;

class Theme {
public:
    virtual ~Theme() = default;

    virtual std::shared_ptr<WindowStyle> windowStyle() const;
    virtual std::shared_ptr<ProgressIndicatorStyle> progressIndicatorStyle() const;
    virtual std::shared_ptr<PushButtonStyle> pushButtonStyle() const;
    virtual std::shared_ptr<CheckBoxStyle> checkBoxStyle() const;
    virtual std::shared_ptr<RadioButtonStyle> radioButtonStyle() const;
    virtual std::shared_ptr<TextFieldStyle> textFieldStyle() const;
    virtual std::shared_ptr<SliderStyle> sliderStyle() const;
    virtual std::shared_ptr<SpinnerStyle> spinnerStyle() const;
    virtual std::shared_ptr<SelectStyle> selectStyle() const;
    virtual std::shared_ptr<ComboBoxStyle> comboBoxStyle() const;
    virtual std::shared_ptr<LabelStyle> labelStyle() const;
    virtual std::shared_ptr<BadgeStyle> badgeStyle() const;
    virtual std::shared_ptr<KbdStyle> kbdStyle() const;
    virtual std::shared_ptr<ScrollViewStyle> scrollViewStyle() const;
    virtual std::shared_ptr<SidebarStyle> sidebarStyle() const;
    virtual std::shared_ptr<TableStyle> tableStyle() const;
    virtual std::shared_ptr<TabViewStyle> tabViewStyle() const;
    virtual std::shared_ptr<TreeViewStyle> treeViewStyle() const;
    virtual std::shared_ptr<MenuStyle> menuStyle() const;
    virtual std::shared_ptr<CardStyle> cardStyle() const;
    virtual std::shared_ptr<DialogStyle> dialogStyle() const;
    virtual std::shared_ptr<ToastStyle> toastStyle() const;
    virtual std::shared_ptr<TooltipStyle> tooltipStyle() const;
};

/** The process-wide light theme, made on first use. */
std::shared_ptr<Theme> lightTheme();
/** The process-wide dark theme, made on first use. */
std::shared_ptr<Theme> darkTheme();

/** A new label style of any colour and font (copied). */
std::shared_ptr<LabelStyle> makeLabelStyle(const gfx::Color& color, const Font& font);

} // namespace glimra::ui
