#pragma once

#include "glimra/ui/widget.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace glimra::ui {

class ScrollView;

/**
 * The rows of a dropdown list, a combo box's suggestions and a select's items
 * alike: the content of the list's scroll view, painted and hit in row
 * coordinates, with the row that the pointer or the arrow keys mark. What the
 * rows show and what a press does belong to the list's owner, which answers
 * through the Delegate; its functions are called only while the rows exist.
 */
class DropdownItems : public Widget {
public:
    struct Delegate {
        std::function<float()> rowHeight; // 0 or less hits no row (an owner without a style)
        std::function<std::size_t()> rowCount;
        std::function<void(gfx::Canvas* canvas, float width, std::optional<std::size_t> marked)> paintRows;
        /** A press on `row`, or below the last row (empty); accepting the event is the delegate's call. */
        std::function<void(std::optional<std::size_t> row, MouseButtonPressEvent& event)> pressRow;
    };

    /**
     * Fills `list` (a dropdown popup) with a scroll view of its size holding
     * new rows, as many as the delegate counts. The view scrolls a row at a
     * time and never takes the keyboard focus: the list's owner keeps it.
     */
    static DropdownItems* fill(Widget& list, Delegate delegate);

    explicit DropdownItems(Delegate delegate);
    ~DropdownItems() override;

    /** The scroll view that shows the rows. */
    ScrollView* scrollView() const;

    /** May point past the last row after rows went away; readers check it. */
    std::optional<std::size_t> markedRow() const { return m_markedRow; }
    void setMarkedRow(std::optional<std::size_t> row);
    void ensureRowVisible(std::size_t row);
    /** Takes the height of the delegate's rows again, after their number changed. */
    void fitRows();

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;

private:
    std::optional<std::size_t> rowAt(Point point) const;

    Delegate m_delegate;
    std::optional<std::size_t> m_markedRow;
};

} // namespace glimra::ui
