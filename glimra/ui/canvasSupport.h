#pragma once

// Small helpers where the widget tree meets the canvas layer.

#include "glimra/common/geometry.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/rectF.h"

namespace glimra::ui {

inline gfx::RectF toRectF(const Rect& r)
{
    return { static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
        static_cast<float>(r.bottom) };
}

/** Saves the canvas state and restores it when the scope ends, however it ends. */
class CanvasRestore {
public:
    explicit CanvasRestore(gfx::Canvas& canvas)
        : m_canvas(canvas)
        , m_count(canvas.save())
    {
    }
    ~CanvasRestore() { m_canvas.restoreToCount(m_count); }
    CanvasRestore(const CanvasRestore&) = delete;
    CanvasRestore& operator=(const CanvasRestore&) = delete;

private:
    gfx::Canvas& m_canvas;
    int m_count;
};

} // namespace glimra::ui
