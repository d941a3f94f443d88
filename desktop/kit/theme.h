#pragma once

// The application's theme: every style of the framework's controls made from
// the palette, so buttons, fields, menus, tables and the rest take the colours
// of the chosen variant and accent. Toasts keep the framework's light style in
// every variant. loadAppearanceSettings installs the one instance of a run.

#include "desktop/kit/palette.h"
#include "glimra/ui/theme.h"

namespace vantor::desktop {

class Theme : public glimra::ui::Theme {
public:
    /** Copies the palette; every getter reads the copy. */
    explicit Theme(const Palette& palette);

    const Palette& palette() const { return m_palette; }

    std::shared_ptr<glimra::ui::WindowStyle> windowStyle() const override;
    std::shared_ptr<glimra::ui::ProgressIndicatorStyle> progressIndicatorStyle() const override;
    std::shared_ptr<glimra::ui::PushButtonStyle> pushButtonStyle() const override;
    std::shared_ptr<glimra::ui::CheckBoxStyle> checkBoxStyle() const override;
    std::shared_ptr<glimra::ui::RadioButtonStyle> radioButtonStyle() const override;
    std::shared_ptr<glimra::ui::TextFieldStyle> textFieldStyle() const override;
    std::shared_ptr<glimra::ui::SliderStyle> sliderStyle() const override;
    std::shared_ptr<glimra::ui::SpinnerStyle> spinnerStyle() const override;
    std::shared_ptr<glimra::ui::SelectStyle> selectStyle() const override;
    std::shared_ptr<glimra::ui::ComboBoxStyle> comboBoxStyle() const override;
    std::shared_ptr<glimra::ui::LabelStyle> labelStyle() const override;
    std::shared_ptr<glimra::ui::BadgeStyle> badgeStyle() const override;
    std::shared_ptr<glimra::ui::KbdStyle> kbdStyle() const override;
    std::shared_ptr<glimra::ui::ScrollViewStyle> scrollViewStyle() const override;
    std::shared_ptr<glimra::ui::SidebarStyle> sidebarStyle() const override;
    std::shared_ptr<glimra::ui::TableStyle> tableStyle() const override;
    std::shared_ptr<glimra::ui::TabViewStyle> tabViewStyle() const override;
    std::shared_ptr<glimra::ui::TreeViewStyle> treeViewStyle() const override;
    std::shared_ptr<glimra::ui::MenuStyle> menuStyle() const override;
    std::shared_ptr<glimra::ui::CardStyle> cardStyle() const override;
    std::shared_ptr<glimra::ui::DialogStyle> dialogStyle() const override;
    std::shared_ptr<glimra::ui::TooltipStyle> tooltipStyle() const override;

private:
    Palette m_palette;
};

} // namespace vantor::desktop
