#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

class SelectDropdown;

/** The rows of a select's dropdown: the scroll view's content, painted and hit in row coordinates. */
class SelectDropdownItems : public Widget {
public:
    SelectDropdownItems(SelectDropdown* dropdown, const Rect& geometry);
    ~SelectDropdownItems() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;

private:
    std::optional<std::size_t> rowAt(Point point) const;

    SelectDropdown* m_dropdown;
};

} // namespace glimra::ui
