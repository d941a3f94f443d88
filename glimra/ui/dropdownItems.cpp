/*
 * Shows a dropdown's rows as one tall widget inside a scroll view and turns pointer positions into
 * row numbers for the owner's delegate. The marked row is the shared state: pointer moves, pointer
 * leave and outside callers set it, and painting passes it to the delegate.
 */
#include "glimra/ui/dropdownItems.h"

#include "glimra/ui/scrollView.h"

#include <cmath>

namespace glimra::ui {

DropdownItems* DropdownItems::fill(Widget& list, Delegate delegate)
{
    auto scrollView = std::make_unique<ScrollView>(Rect { 0, 0, list.width(), list.height() });
    scrollView->setTakesFocus(false); // the list's owner keeps the focus; keys reach the list anyway
    scrollView->setScrollStep(int(std::trunc(delegate.rowHeight())));
    auto rows = std::make_unique<DropdownItems>(std::move(delegate));
    // Taken before ownership moves into the scroll view and then the list; the returned pointer
    // does not own the rows.
    DropdownItems* plain = rows.get();
    // The width comes first, since fitRows keeps the current width and replaces only the height.
    plain->Widget::setGeometry({ 0, 0, list.width(), 0 });
    plain->fitRows();
    scrollView->setContent(std::move(rows));
    list.addChild(std::move(scrollView));
    return plain;
}

DropdownItems::DropdownItems(Delegate delegate)
    : m_delegate(std::move(delegate))
{
}

DropdownItems::~DropdownItems() = default;

// The cast is unchecked and relies on the direct parent being a ScrollView; without a parent the
// result is null.
ScrollView* DropdownItems::scrollView() const { return static_cast<ScrollView*>(parent()); }

void DropdownItems::setMarkedRow(std::optional<std::size_t> row)
{
    if (row == m_markedRow)
        return;
    m_markedRow = row;
    update();
}

void DropdownItems::ensureRowVisible(std::size_t row)
{
    const int rowHeight = int(std::trunc(m_delegate.rowHeight()));
    if (ScrollView* view = scrollView(); view && rowHeight > 0) {
        const int top = int(row) * rowHeight;
        view->ensureVisible({ 0, top, 1, top + rowHeight });
    }
}

void DropdownItems::fitRows()
{
    // Multiplied before truncating, so fractions add up: 3 rows of 20.5 give 61, not 60.
    const int rowsHeight = int(std::trunc(m_delegate.rowHeight() * float(m_delegate.rowCount())));
    Widget::setGeometry({ 0, 0, width(), rowsHeight });
}

std::optional<std::size_t> DropdownItems::rowAt(Point point) const
{
    const float rowHeight = m_delegate.rowHeight();
    // A y of -5 with rows of 20 would otherwise truncate to row 0.
    if (rowHeight <= 0 || point.y < 0)
        return std::nullopt;
    // With rows of 20, y 39 is row 1 and y 40 is row 2.
    const auto row = std::size_t(std::trunc(float(point.y) / rowHeight));
    if (row >= m_delegate.rowCount())
        return std::nullopt;
    return row;
}

void DropdownItems::paint(gfx::Canvas* canvas, const Rect&) { m_delegate.paintRows(canvas, float(width()), m_markedRow); }

void DropdownItems::mousePressEvent(MouseButtonPressEvent& event) { m_delegate.pressRow(rowAt(event.position()), event); }

void DropdownItems::mouseLeaveEvent(MouseLeaveEvent&) { setMarkedRow(std::nullopt); }

void DropdownItems::mouseMoveEvent(MouseMoveEvent& event)
{
    const auto row = rowAt(event.position());
    if (row != m_markedRow)
        setMarkedRow(row);
}

} // namespace glimra::ui
