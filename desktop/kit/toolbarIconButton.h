#pragma once

// ToolbarIconButton: a small fixed-size button showing one icon, tinted by
// state (muted, primary text when hovered or focused, accent when pressed),
// with hover and pressed backgrounds. It can pulse its icon between the muted
// colour and the accent to draw attention (the tasks button while git runs).

#include "glimra/ui/image.h"
#include "glimra/ui/widget.h"

namespace vantor::desktop {

class ToolbarIconButton : public glimra::ui::Widget {
public:
    /** Not in the Tab chain; a click still focuses it, and Return then clicks it. */
    ToolbarIconButton(glimra::ui::Image icon, int iconSize, int width, int height);
    ~ToolbarIconButton() override;

    /** A press and release over the button (any mouse button), or Return while focused. */
    glimra::ui::Signal<> clicked;

    /** Starts or stops the pulse (16 ms ticks); stopping resets the phase. */
    void setFlashing(bool on);
    bool isFlashing() const { return m_flashing; }
    /** One animation tick: the phase moves on by 0.05 radians, wrapping past 2π. */
    void advanceFlash();
    float flashPhase() const { return m_flashPhase; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    /** The icon colour the button paints now. */
    std::uint32_t iconColor() const;

    glimra::ui::Size preferredSize() const override { return { m_buttonWidth, m_buttonHeight }; }
    glimra::ui::Size minimumSize() const override { return { m_buttonWidth, m_buttonHeight }; }
    glimra::ui::Size maximumSize() const override { return { m_buttonWidth, m_buttonHeight }; }
    bool acceptsFocus() const override { return true; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mouseEnterEvent(glimra::ui::MouseEnterEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;
    void pressAbandonedEvent() override;
    void hoverAbandonedEvent() override;

private:
    glimra::ui::Image m_icon;
    int m_iconSize;
    int m_buttonWidth;
    int m_buttonHeight;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_flashing = false;
    float m_flashPhase = 0;
};

} // namespace vantor::desktop
