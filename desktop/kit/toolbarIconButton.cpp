/*
 * Draws a tinted icon button and turns pointer and key events into its clicked signal. The
 * handlers only change the hovered and pressed flags and ask for a repaint; paint and iconColor
 * derive the look from those flags, the focus and the flash phase. While flashing, a platform
 * timer keyed by the button's address advances the phase, so it has to be stopped before the
 * button goes away.
 */
#include "desktop/kit/toolbarIconButton.h"

#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"

#include <cmath>

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

namespace {

constexpr float fullTurn = 6.2832f;

// Unique among live buttons only: a later button may get the same address.
std::uint64_t animationKey(const ToolbarIconButton* button) { return reinterpret_cast<std::uintptr_t>(button); }

} // namespace

ToolbarIconButton::ToolbarIconButton(Image icon, int iconSize, int width, int height)
    : m_icon(std::move(icon))
    , m_iconSize(iconSize)
    , m_buttonWidth(width)
    , m_buttonHeight(height)
{
    setPreferredSize({ width, height });
    setFocusable(false);
}

ToolbarIconButton::~ToolbarIconButton()
{
    // The timer's callback holds `this`, so it must not outlive the button. The application may
    // already be gone at shutdown.
    if (m_flashing)
        if (auto* app = ui::Application::instance())
            app->platform().stopAnimationTimer(animationKey(this));
}

void ToolbarIconButton::setFlashing(bool on)
{
    // Repeated calls with the same state neither start a second timer nor restart the phase.
    if (m_flashing == on)
        return;
    m_flashing = on;
    if (auto* app = ui::Application::instance()) {
        if (on) {
            app->platform().startAnimationTimer(animationKey(this), [this] { advanceFlash(); });
        } else {
            app->platform().stopAnimationTimer(animationKey(this));
        }
    }
    if (!on)
        m_flashPhase = 0;
    update();
}

void ToolbarIconButton::advanceFlash()
{
    m_flashPhase += 0.05f;
    if (m_flashPhase > fullTurn)
        m_flashPhase -= fullTurn;
    update();
}

std::uint32_t ToolbarIconButton::iconColor() const
{
    const auto colors = toolbarIconButtonColors();
    if (m_pressed)
        return colors[2];
    if (m_hovered || hasFocus())
        return colors[1];
    if (!m_flashing)
        return colors[0];
    // Moves between 0 and 1 and is 0.5 at phase 0, so a flash starts halfway. A channel going from
    // 100 to 200 is then 150. Alpha is always full.
    const float t = 0.5f + 0.5f * std::sin(m_flashPhase);
    std::uint32_t color = 0xFF000000;
    for (int shift : { 16, 8, 0 }) {
        const float normal = float((colors[0] >> shift) & 0xFF);
        const float target = float((colors[5] >> shift) & 0xFF);
        color |= std::uint32_t(int(normal + (target - normal) * t)) << shift;
    }
    return color;
}

void ToolbarIconButton::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    const auto colors = toolbarIconButtonColors();
    if (m_pressed || m_hovered || hasFocus()) {
        gfx::Paint background(m_pressed ? colors[4] : colors[3]);
        background.setAntiAlias(true);
        canvas->drawRoundRect({ 0, 0, float(width()), float(height()) }, 4, 4, background);
    }
    if (!m_icon.isValid())
        return;
    gfx::Paint tint;
    tint.setTint(iconColor());
    const int left = (width() - m_iconSize) / 2;
    const int top = (height() - m_iconSize) / 2;
    // The icon is drawn into a layer that gets the tint when restored, so one image serves all
    // states. A 16 wide icon in a 32 wide button starts at 8.
    canvas->saveLayer(nullptr, &tint);
    m_icon.draw(canvas, { left, top, left + m_iconSize, top + m_iconSize });
    canvas->restore();
}

void ToolbarIconButton::mouseEnterEvent(MouseEnterEvent& event)
{
    m_hovered = true;
    update();
}

void ToolbarIconButton::mouseLeaveEvent(MouseLeaveEvent& event)
{
    // Leaving with the button held cancels the click.
    m_hovered = false;
    m_pressed = false;
    update();
}

void ToolbarIconButton::mousePressEvent(MouseButtonPressEvent& event)
{
    // A press is over the button even when no move announced the pointer first.
    m_hovered = true;
    m_pressed = true;
    update();
    event.accept();
}

void ToolbarIconButton::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    // Accepted even when the press was cancelled, though no click follows then.
    event.accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    update();
    // Hover can be lost while the press still holds, through hoverAbandonedEvent; the release then
    // does not click.
    if (m_hovered)
        clicked.emit(); // last: a slot may destroy the button
}

void ToolbarIconButton::pressAbandonedEvent()
{
    // Without this, a later release would still count as a click.
    m_pressed = false;
    update();
}

void ToolbarIconButton::hoverAbandonedEvent()
{
    m_hovered = false;
    update();
}

void ToolbarIconButton::keyPressEvent(KeyPressEvent& event)
{
    // Other keys stay unaccepted. Return clicks on the press itself, without showing the pressed
    // look.
    if (event.key() != Key::Return)
        return;
    event.accept();
    clicked.emit();
}

} // namespace vantor::desktop
