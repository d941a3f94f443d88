#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/control.h"
#include "glimra/ui/event.h"

#include <string>

namespace glimra::ui {

/** Sent to `Button::clicked`; its target is the button. */
class ButtonClickEvent : public Event {
public:
    using Event::Event;
};

/**
 * A control with a text label and four interaction states. A click is a left
 * press and release with the pointer over the button at release time, or the
 * space bar while the button has the focus. Dragging out while holding drops
 * the look back to what it was at the press; dragging back in shows it pressed
 * again. A disabled button (state 3) ignores presses and the space bar.
 */
class Button : public Control {
public:
    enum State : int { Normal = 0, Hovered = 1, Pressed = 2, Disabled = 3 };

    Button(const Rect& geometry, const std::string& text);
    Button(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text);
    explicit Button(const std::string& text);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    int state() const { return m_state; }
    bool isPressed() const { return m_pressed; }
    bool isEnabled() const { return m_state != Disabled; }
    /** Normal when enabled, Disabled otherwise; repaints either way. */
    void setEnabled(bool enabled);
    /** Clicks as the space bar does: emits `clicked` unless disabled. */
    void click();

    /** Emitted on every click; slots may delete the button. */
    Signal<ButtonClickEvent&> clicked;

protected:
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseEnterEvent(MouseEnterEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    void pressAbandonedEvent() override;
    void hoverAbandonedEvent() override;

private:
    void setState(int state);
    void emitClicked();

    std::string m_text;
    int m_state = Normal;
    int m_stateBeforePress = Normal;
    bool m_pressed = false;
};

} // namespace glimra::ui
