#pragma once

#include "glimra/ui/widget.h"

namespace glimra::ui {

/** A widget that takes the keyboard focus when clicked: the base of every interactive control. */
class Control : public Widget {
public:
    explicit Control(const Rect& geometry = {})
        : Widget(geometry)
    {
    }
    /** A negative width or height extends left or up. */
    Control(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : Widget(Rect::fromXYWH(x, y, width, height))
    {
    }

    bool acceptsFocus() const override { return true; }
};

} // namespace glimra::ui
