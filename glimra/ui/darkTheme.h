/*
 * Declares a theme that overrides the style getters of Theme, handing out each widget's style
 * through a shared pointer. The getters are const and the class adds no data members, so a
 * DarkTheme carries no settings of its own. Widgets reach such getters through the current theme
 * and keep the returned pointer.
 */
#pragma once

#include "glimra/ui/theme.h"

namespace glimra::ui {

/** Every getter with its dark values. */
class DarkTheme : public Theme {
public:
    // Marked override so that it compiles only while Theme's destructor is virtual, which deleting
    // through a Theme pointer needs.
    ~DarkTheme() override = default;

    std::shared_ptr<WindowStyle> windowStyle() const override;
    std::shared_ptr<ProgressIndicatorStyle> progressIndicatorStyle() const override;
    std::shared_ptr<PushButtonStyle> pushButtonStyle() const override;
    std::shared_ptr<CheckBoxStyle> checkBoxStyle() const override;
    std::shared_ptr<RadioButtonStyle> radioButtonStyle() const override;
    std::shared_ptr<TextFieldStyle> textFieldStyle() const override;
    std::shared_ptr<SliderStyle> sliderStyle() const override;
    std::shared_ptr<SpinnerStyle> spinnerStyle() const override;
    std::shared_ptr<SelectStyle> selectStyle() const override;
    std::shared_ptr<ComboBoxStyle> comboBoxStyle() const override;
    std::shared_ptr<LabelStyle> labelStyle() const override;
    std::shared_ptr<BadgeStyle> badgeStyle() const override;
    std::shared_ptr<KbdStyle> kbdStyle() const override;
    std::shared_ptr<ScrollViewStyle> scrollViewStyle() const override;
    std::shared_ptr<SidebarStyle> sidebarStyle() const override;
    std::shared_ptr<TableStyle> tableStyle() const override;
    std::shared_ptr<TabViewStyle> tabViewStyle() const override;
    std::shared_ptr<TreeViewStyle> treeViewStyle() const override;
    std::shared_ptr<MenuStyle> menuStyle() const override;
    std::shared_ptr<CardStyle> cardStyle() const override;
    // Dialog asks the current theme for this when it is built without a style, and again in
    // themeChanged, where the result replaces the style it held.
    std::shared_ptr<DialogStyle> dialogStyle() const override;
    std::shared_ptr<ToastStyle> toastStyle() const override;
    std::shared_ptr<TooltipStyle> tooltipStyle() const override;
};

} // namespace glimra::ui
