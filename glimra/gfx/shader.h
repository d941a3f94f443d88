#pragma once

#include "glimra/gfx/color.h"
#include "glimra/gfx/pointF.h"

#include <memory>
#include <span>
#include <vector>

namespace glimra::gfx {

/**
 * A colour source that varies across the canvas: a linear or radial gradient,
 * clamped (the end colours continue beyond the ends). Coordinates are those of
 * the canvas at the time of drawing. Copies share one immutable gradient.
 * Colours are interpolated unpremultiplied.
 */
class Shader {
public:
    struct Stop {
        float offset; // 0 at the start point or centre, 1 at the end point or radius
        Color color;
    };

    Shader() = default;

    /**
     * `positions` may be empty (stops spread evenly); otherwise it holds one
     * increasing offset per colour. Fewer than two colours, or a position count
     * that differs from the colour count, gives an empty shader.
     */
    static Shader linearGradient(PointF start, PointF end, std::span<const Color> colors,
        std::span<const float> positions = {});
    static Shader radialGradient(PointF center, float radius, std::span<const Color> colors,
        std::span<const float> positions = {});

    bool isValid() const { return m_impl != nullptr; }
    explicit operator bool() const { return isValid(); }

    struct Impl;
    const Impl* impl() const { return m_impl.get(); }

private:
    explicit Shader(std::shared_ptr<const Impl> impl)
        : m_impl(std::move(impl))
    {
    }

    std::shared_ptr<const Impl> m_impl;
};

} // namespace glimra::gfx
