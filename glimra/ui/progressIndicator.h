#pragma once

#include "glimra/ui/control.h"

#include <memory>

namespace glimra::ui {

class ProgressIndicatorStyle;

/**
 * A horizontal bar showing a value inside a range. Every setter keeps the
 * value inside the range (tested against the maximum first, so with an
 * inverted range a value above the maximum becomes the maximum). It never
 * takes the focus.
 */
class ProgressIndicator : public Control {
public:
    /** A null style takes the current theme's progress style. */
    explicit ProgressIndicator(const Rect& geometry, std::shared_ptr<ProgressIndicatorStyle> style = nullptr);
    ProgressIndicator(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
        std::shared_ptr<ProgressIndicatorStyle> style = nullptr);
    explicit ProgressIndicator(std::shared_ptr<ProgressIndicatorStyle> style = nullptr);
    ~ProgressIndicator() override;

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    void setValue(double value);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);
    const std::shared_ptr<ProgressIndicatorStyle>& style() const { return m_style; }

    bool acceptsFocus() const override { return false; }
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    double clamp(double value) const;

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    std::shared_ptr<ProgressIndicatorStyle> m_style;
};

} // namespace glimra::ui
