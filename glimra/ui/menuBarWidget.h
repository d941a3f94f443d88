#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace glimra::ui {

class MenuBar;
class MenuPopup;
class MenuStyle;

/**
 * The strip of menu titles across a window's top, for the window's MenuBar.
 * Opens one MenuPopup at a time below a title: by a press, by sliding along
 * the bar while a menu is open, by Left and Right inside an open menu, and by
 * an Alt mnemonic (the first letter of a title). It lays its titles out when
 * built and when its style is replaced, not when the model changes.
 */
class MenuBarWidget : public Widget {
public:
    struct TitleCell {
        float x = 0;
        float width = 0;
    };

    /** A null style takes the theme's menu style. */
    MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style);
    /** Closes a menu it still shows: the popup's callbacks refer to this widget. */
    ~MenuBarWidget() override;

    void layoutTitles();
    void setStyle(std::shared_ptr<MenuStyle> style);
    const std::shared_ptr<MenuStyle>& style() const { return m_style; }
    std::optional<std::size_t> titleAt(float x) const;
    const std::vector<TitleCell>& titles() const { return m_titles; }

    void openMenu(unsigned long long index);
    void closeMenu();
    /** Opens the first menu whose title starts with `ch` (ASCII case folded); false when none does. */
    bool openMnemonic(char ch);
    std::optional<std::size_t> openIndex() const { return m_openIndex; }
    std::optional<std::size_t> hovered() const { return m_hovered; }
    MenuPopup* openPopup() const { return m_openPopup; }
    MenuBar* bar() const { return m_bar; }

    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;

private:
    MenuBar* m_bar;
    std::shared_ptr<MenuStyle> m_style;
    std::vector<TitleCell> m_titles;
    std::optional<std::size_t> m_hovered;
    std::optional<std::size_t> m_openIndex;
    MenuPopup* m_openPopup = nullptr; // owned by the window's popup layer
};

} // namespace glimra::ui
