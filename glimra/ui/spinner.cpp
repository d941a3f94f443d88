/*
 * Runs a spinner's animation and hands its angle and label to the style for painting. Showing the
 * spinner starts a platform timer whose callback is tick, which advances the angle and asks for a
 * repaint; hiding or destroying it stops the timer. m_animating records whether a timer was
 * started, so starts and stops stay paired.
 */
#include "glimra/ui/spinner.h"

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/spinnerStyle.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace glimra::ui {

namespace {
constexpr int minimumSide = 48;
constexpr float stepDegrees = 6;

// The object's address serves as the key, so start and stop name the same timer and living
// spinners never share one.
std::uint64_t timerKey(const Spinner* spinner) { return reinterpret_cast<std::uintptr_t>(spinner); }
} // namespace

Spinner::Spinner(std::string label, std::shared_ptr<SpinnerStyle> style)
    : Spinner(Rect {}, std::move(label), std::move(style))
{
}

Spinner::Spinner(const Rect& geometry, std::string label, std::shared_ptr<SpinnerStyle> style)
    : Control(geometry)
    , m_label(std::move(label))
    , m_style(style ? std::move(style) : currentTheme()->spinnerStyle())
{
}

Spinner::Spinner(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string label,
    std::shared_ptr<SpinnerStyle> style)
    : Spinner(Rect::fromXYWH(x, y, width, height), std::move(label), std::move(style))
{
}

// The timer's callback holds a bare this, so it must be stopped before the object goes.
Spinner::~Spinner() { stopAnimation(); }

void Spinner::setLabel(std::string label)
{
    if (label == m_label)
        return;
    m_label = std::move(label);
    update();
}

void Spinner::tick()
{
    m_angle += stepDegrees;
    // 60 steps make a full turn: 354 + 6 reaches 360 and becomes 0.
    if (m_angle >= 360)
        m_angle = 0;
    update();
}

void Spinner::setVisible(bool visible)
{
    const bool was = isVisible();
    Control::setVisible(visible);
    // Repeating the current state leaves the timer alone.
    if (visible == was)
        return;
    if (!visible) {
        stopAnimation();
        return;
    }
    auto* app = Application::instance();
    // Without an application the flag stays false, so a later change to visible can still start
    // the timer.
    if (m_animating || !app)
        return;
    m_animating = true;
    app->platform().startAnimationTimer(timerKey(this), [this] { tick(); });
}

void Spinner::stopAnimation()
{
    if (!m_animating)
        return;
    m_animating = false;
    if (auto* app = Application::instance())
        app->platform().stopAnimationTimer(timerKey(this));
}

Size Spinner::preferredSize() const
{
    if (m_label.empty())
        return { minimumSide, minimumSide };
    const Font font = m_style ? m_style->labelFont : Font {};
    const gfx::FontMetrics metrics = fontMetrics(font);
    // The label takes 40 per cent of the height, the wheel the rest.
    const int w = int(std::ceil(textAdvance(m_label, font)));
    // Ascent is subtracted as a negative number: with ascent -12 and descent 4 the label's share
    // is 36, and 36 / 0.4 gives a height of 90.
    const int h = int(std::ceil((20 - metrics.ascent + metrics.descent) / 0.4f));
    return { std::max(w, minimumSide), std::max(h, minimumSide) };
}

// This also replaces a style that was passed to the constructor.
void Spinner::themeChanged() { m_style = currentTheme()->spinnerStyle(); }

void Spinner::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, float(width()), float(height()), m_label, m_angle);
}

} // namespace glimra::ui
