/*
 * Turns pointer and key input into clicks. Pointer events walk m_state through the values of
 * State, while m_pressed separately remembers that a left press began here, so a drag out and back
 * in can still end in a click. Release, click() and the space bar all end in emitClicked.
 */
#include "glimra/ui/button.h"

namespace glimra::ui {

Button::Button(const Rect& geometry, const std::string& text)
    : Control(geometry)
    , m_text(text)
{
}

Button::Button(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text)
    : Control(x, y, width, height)
    , m_text(text)
{
}

Button::Button(const std::string& text)
    : Button(Rect {}, text)
{
}

void Button::setText(std::string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    update();
}

void Button::setEnabled(bool enabled)
{
    // m_pressed is left alone: if the button is disabled during a press, the release is still
    // accepted but gives no click while the state is Disabled.
    m_state = enabled ? Normal : Disabled;
    update();
}

void Button::setState(int state)
{
    m_state = state;
    update();
}

void Button::emitClicked()
{
    ButtonClickEvent click(this);
    // Nothing of this button is touched after the emission: a slot may delete it.
    clicked.emit(click);
}

void Button::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left || m_state == Disabled)
        return;
    // A press from Hovered (1) goes back to 1 when the pointer leaves. A release out there finds
    // 1, not Pressed (2), so the button turns Normal without a click.
    m_stateBeforePress = m_state;
    m_pressed = true;
    setState(Pressed);
    event.accept();
}

void Button::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left || !m_pressed)
        return;
    event.accept();
    m_pressed = false;
    if (m_state == Pressed) {
        // Both m_pressed and the look must be settled first, since the button may be gone once
        // emitClicked returns.
        setState(Hovered);
        emitClicked();
    } else if (m_state != Disabled) {
        setState(Normal);
    }
}

void Button::mouseEnterEvent(MouseEnterEvent& event)
{
    if (m_state == Normal)
        setState(Hovered);
    else if (m_state == Hovered && m_pressed)
        setState(Pressed);
    event.accept();
}

void Button::mouseLeaveEvent(MouseLeaveEvent& event)
{
    if (m_state == Hovered && !m_pressed)
        setState(Normal);
    else if (m_pressed && m_state == Pressed)
        setState(m_stateBeforePress);
    event.accept();
}

void Button::pressAbandonedEvent()
{
    // No click can follow; where the pointer is now, the next move will say.
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_state != Disabled)
        setState(Normal);
}

void Button::hoverAbandonedEvent()
{
    if (m_state == Hovered)
        setState(Normal);
}

void Button::click()
{
    if (m_state != Disabled)
        emitClicked();
}

void Button::keyPressEvent(KeyPressEvent& event)
{
    if (m_state == Disabled || event.key() != Key::Character || event.text() != " ")
        return;
    event.accept();
    emitClicked();
}

} // namespace glimra::ui
