#pragma once

#include "glimra/common/geometry.h"
#include "glimra/ui/forward.h"

#include <cstdint>
#include <span>
#include <vector>

namespace glimra::ui {

/**
 * Places the visible children of the widget that owns it. The owner's relayout
 * hands it the owner's area and its visible children in child order; the layout
 * sets each child's rectangle with Widget::setGeometry.
 */
class Layout {
public:
    struct Padding {
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        std::int32_t left = 0;
    };

    Layout() = default;
    virtual ~Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    Widget* owner() const { return m_owner; }
    /** Called by Widget::setLayout. */
    virtual void setOwner(Widget* owner) { m_owner = owner; }

    /** Places `children` inside `area` (the owner's coordinates), less the padding. */
    virtual void apply(const Rect& area, std::span<Widget* const> children) = 0;

    /** The owner lost `widget` (taken, removed or cleared). */
    virtual void widgetRemoved(Widget* widget) { }

    const Padding& padding() const { return m_padding; }
    void setPadding(std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t left)
    {
        m_padding = { top, right, bottom, left };
    }

private:
    friend class Widget;
    friend class Window;

    Widget* m_owner = nullptr;
    Padding m_padding;
    std::vector<Widget*> m_visibleChildren; // refilled by the owner before each apply
};

} // namespace glimra::ui
