/*
 * Paints a select's rows and maps the pointer to them by its y position. Moving marks a row,
 * leaving clears the mark and pressing hands the row to pick(); the mark itself is kept by the
 * dropdown.
 */
#include "glimra/ui/selectDropdownItems.h"

#include "glimra/ui/select.h"
#include "glimra/ui/selectDropdown.h"

#include <cmath>

namespace glimra::ui {

SelectDropdownItems::SelectDropdownItems(SelectDropdown* dropdown, const Rect& geometry)
    : Widget(geometry)
    , m_dropdown(dropdown)
{
}

SelectDropdownItems::~SelectDropdownItems() = default;

// Divides y by the row height and drops the fraction: at a height of 30, y 65 gives row 2, or
// nullopt if there are just two items. Negative y is refused first because the row number is
// unsigned, and a height of 0 cannot be divided by.
std::optional<std::size_t> SelectDropdownItems::rowAt(Point point) const
{
    Select* select = m_dropdown->select();
    if (!select || !select->style() || select->style()->itemHeight <= 0 || point.y < 0)
        return std::nullopt;
    const auto row = std::size_t(std::trunc(float(point.y) / select->style()->itemHeight));
    if (row >= select->itemCount())
        return std::nullopt;
    return row;
}

void SelectDropdownItems::paint(gfx::Canvas* canvas, const Rect&)
{
    Select* select = m_dropdown->select();
    if (!select || !select->style())
        return;
    // SelectLook carries its items as a span, so the vector handed to look() stays alive until
    // painting is over.
    std::vector<SelectItemLook> storage;
    select->style()->paintDropdownItems(select->look(storage), canvas, float(width()), m_dropdown->hoveredIndex());
}

void SelectDropdownItems::mousePressEvent(MouseButtonPressEvent& event)
{
    if (!m_dropdown->select())
        return;
    event.accept();
    m_dropdown->pick(rowAt(event.position())); // below the last row: closes without a choice
}

void SelectDropdownItems::mouseLeaveEvent(MouseLeaveEvent&) { m_dropdown->setHoveredIndex(std::nullopt); }

void SelectDropdownItems::mouseMoveEvent(MouseMoveEvent& event)
{
    const auto row = rowAt(event.position());
    if (row != m_dropdown->hoveredIndex())
        m_dropdown->setHoveredIndex(row);
}

} // namespace glimra::ui
