#pragma once

#include "glimra/ui/control.h"

#include <memory>
#include <string>

namespace glimra::ui {

class SpinnerStyle;

/**
 * An activity indicator: a wheel of twelve spokes whose brightest spoke runs
 * round while the spinner itself is visible (one turn a second on the 16 ms
 * animation timer), with an optional label below. Never takes the focus.
 */
class Spinner : public Control {
public:
    explicit Spinner(std::string label = {}, std::shared_ptr<SpinnerStyle> style = {});
    Spinner(const Rect& geometry, std::string label = {}, std::shared_ptr<SpinnerStyle> style = {});
    /** A negative width or height extends left or up. */
    Spinner(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string label = {},
        std::shared_ptr<SpinnerStyle> style = {});
    ~Spinner() override;

    const std::string& label() const { return m_label; }
    /** Repaints; the size stays. */
    void setLabel(std::string label);
    float angle() const { return m_angle; }
    bool isAnimating() const { return m_animating; }
    const std::shared_ptr<SpinnerStyle>& style() const { return m_style; }
    /** One step: 6 degrees on, wrapping to 0 at 360. */
    void tick();

    Size preferredSize() const override;
    bool acceptsFocus() const override { return false; }
    /** Starts and stops the animation with the spinner's own visibility. */
    void setVisible(bool visible) override;
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    void stopAnimation();

    std::string m_label;
    bool m_animating = false;
    float m_angle = 0;
    std::shared_ptr<SpinnerStyle> m_style;
};

} // namespace glimra::ui
