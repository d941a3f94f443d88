#pragma once

#include "glimra/ui/popup.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

class DropdownItems;
class ScrollView;
class Select;

/**
 * The list of a Select: a popup as wide as the select holding a scroll view
 * of rows. The select owns it and opens it with Window::openPopup. Closing
 * unlinks it from the select first, so a closed dropdown never calls back.
 * While open it takes every key (the window sends keys to the topmost popup).
 */
class SelectDropdown : public Popup {
public:
    SelectDropdown(Select* owner, int height);
    ~SelectDropdown() override;

    /** The owner while open; null once closed. */
    Select* select() const { return m_select; }
    ScrollView* scrollView() const;
    DropdownItems* rows() const { return m_rows; }

    /** May point past the last item after items were removed; readers check it. */
    std::optional<std::size_t> hoveredIndex() const;
    void setHoveredIndex(std::optional<std::size_t> index);
    void ensureRowVisible(std::size_t row);
    /** Moves the mark one row up (-1) or down (+1) as the arrow keys do, and shows it. */
    void moveMark(int direction);
    /** Chooses the row (when it exists), closes, and leaves the keyboard focus on the select. */
    void pick(std::optional<std::size_t> row);

    void close() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    Select* m_select;
    DropdownItems* m_rows = nullptr;
};

} // namespace glimra::ui
