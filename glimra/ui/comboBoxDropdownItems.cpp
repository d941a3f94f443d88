/*
 * Maps mouse positions to rows of the combo box's list and has the box's style paint them. The
 * widget keeps no state of its own: the highlight is read and set through the dropdown and the
 * matches come from the box, so m_dropdown must outlive it.
 */
#include "glimra/ui/comboBoxDropdownItems.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/comboBoxDropdown.h"

#include <cmath>

namespace glimra::ui {

ComboBoxDropdownItems::ComboBoxDropdownItems(ComboBoxDropdown* dropdown, const Rect& geometry)
    : Widget(geometry)
    , m_dropdown(dropdown)
{
}

ComboBoxDropdownItems::~ComboBoxDropdownItems() = default;

std::optional<std::size_t> ComboBoxDropdownItems::rowAt(Point point) const
{
    const ComboBox* box = m_dropdown->comboBox();
    if (!box || !box->style() || box->style()->itemHeight <= 0 || point.y < 0)
        return std::nullopt;
    // With rows 24 high, y 47 gives row 1 and y 48 gives row 2. The checks above rule out a
    // division by zero and a negative quotient, which std::size_t can't hold.
    const auto row = std::size_t(std::trunc(float(point.y) / box->style()->itemHeight));
    if (row >= box->filteredIndices().size())
        return std::nullopt;
    return row;
}

void ComboBoxDropdownItems::paint(gfx::Canvas* canvas, const Rect&)
{
    const ComboBox* box = m_dropdown->comboBox();
    if (!box || !box->style())
        return;
    box->style()->paintDropdownItems(box->items(), box->filteredIndices(), canvas, float(width()),
        m_dropdown->highlightedIndex());
}

void ComboBoxDropdownItems::mousePressEvent(MouseButtonPressEvent& event)
{
    const auto row = rowAt(event.position());
    if (!row)
        return; // below the last suggestion: the list stays open
    event.accept();
    m_dropdown->pickRow(*row);
}

void ComboBoxDropdownItems::mouseLeaveEvent(MouseLeaveEvent&) { m_dropdown->setHighlightedIndex(std::nullopt); }

void ComboBoxDropdownItems::mouseMoveEvent(MouseMoveEvent& event)
{
    const auto row = rowAt(event.position());
    // Moving within one row changes nothing; moving below the last row clears the highlight, as
    // rowAt then returns nullopt.
    if (row != m_dropdown->highlightedIndex())
        m_dropdown->setHighlightedIndex(row);
}

} // namespace glimra::ui
