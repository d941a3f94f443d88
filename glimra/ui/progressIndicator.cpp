/*
 * Holds a value and its range and has a shared style draw them. The setters store what they are
 * given, clamp the value again and ask for a repaint, so paint only passes the fields on and
 * leaves the filled share to the style.
 */
#include "glimra/ui/progressIndicator.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/progressIndicatorStyle.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

ProgressIndicator::ProgressIndicator(const Rect& geometry, std::shared_ptr<ProgressIndicatorStyle> style)
    : Control(geometry)
    , m_style(style ? std::move(style) : currentTheme()->progressIndicatorStyle())
{
}

ProgressIndicator::ProgressIndicator(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    std::shared_ptr<ProgressIndicatorStyle> style)
    : ProgressIndicator(Rect::fromXYWH(x, y, width, height), std::move(style))
{
}

ProgressIndicator::ProgressIndicator(std::shared_ptr<ProgressIndicatorStyle> style)
    : ProgressIndicator(Rect {}, std::move(style))
{
}

ProgressIndicator::~ProgressIndicator() = default;

double ProgressIndicator::clamp(double value) const
{
    if (value > m_maximum)
        return m_maximum;
    if (value < m_minimum)
        return m_minimum;
    return value;
}

void ProgressIndicator::setValue(double value)
{
    m_value = clamp(value);
    update();
}

void ProgressIndicator::setMinimum(double minimum)
{
    m_minimum = minimum;
    // A raised minimum can push the value up: 0 becomes 20 after setMinimum(20), and stays 20 when
    // the minimum drops again, as the earlier value is not kept.
    m_value = clamp(m_value);
    update();
}

void ProgressIndicator::setMaximum(double maximum)
{
    m_maximum = maximum;
    m_value = clamp(m_value);
    update();
}

void ProgressIndicator::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Clamped once, against both new ends: 50 becomes 60 for the range 60 to 80.
    m_value = clamp(m_value);
    update();
}

// Replaces a style given at construction too.
void ProgressIndicator::themeChanged() { m_style = currentTheme()->progressIndicatorStyle(); }

void ProgressIndicator::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(canvas, float(width()), float(height()), m_value, m_minimum, m_maximum);
}

} // namespace glimra::ui
