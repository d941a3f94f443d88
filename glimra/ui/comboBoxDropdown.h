#pragma once

#include "glimra/ui/popup.h"

#include <cstddef>
#include <optional>

namespace glimra::ui {

class ComboBox;
class DropdownItems;
class ScrollView;

/**
 * The suggestion list of a ComboBox: a popup as wide as the box holding a
 * scroll view of rows, one per filtered item. Its keys are handled by the
 * combo box through the key-press signal. Closing unlinks it from the box.
 */
class ComboBoxDropdown : public Popup {
public:
    /** Rows for the owner's filtered indices. */
    ComboBoxDropdown(ComboBox* owner, int height);
    ~ComboBoxDropdown() override;

    /** The owner while open; null once closed. */
    ComboBox* comboBox() const { return m_comboBox; }
    ScrollView* scrollView() const;
    DropdownItems* rows() const { return m_rows; }

    /** A position in the owner's filtered indices. */
    std::optional<std::size_t> highlightedIndex() const;
    void setHighlightedIndex(std::optional<std::size_t> index);
    void ensureRowVisible(std::size_t row);
    /** New rows for the owner's new matches: back to the top, nothing highlighted; the popup keeps its height. */
    void refreshRows();
    void pickRow(std::size_t row);

    void close() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;

private:
    ComboBox* m_comboBox;
    DropdownItems* m_rows = nullptr;
};

} // namespace glimra::ui
