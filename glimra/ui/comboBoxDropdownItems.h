#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

class ComboBoxDropdown;

/** The rows of a combo box's list: the scroll view's content, in row coordinates. */
class ComboBoxDropdownItems : public Widget {
public:
    ComboBoxDropdownItems(ComboBoxDropdown* dropdown, const Rect& geometry);
    ~ComboBoxDropdownItems() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;

private:
    std::optional<std::size_t> rowAt(Point point) const;

    ComboBoxDropdown* m_dropdown;
};

} // namespace glimra::ui
