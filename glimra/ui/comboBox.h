#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/comboBoxStyle.h"
#include "glimra/ui/control.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class ComboBoxDropdown;
class TextField;
class TextFieldStyle;

/** True when `query` is a non-empty substring of `item`, ASCII letters compared case-insensitively. */
bool containsIgnoringCase(const std::string& item, const std::string& query);

/**
 * An editable choice: a text field on the left, a button area with a chevron
 * on the right, and a list of suggestions (ComboBoxDropdown) that shows the
 * items matching the typed text. Typing filters the items and opens or
 * updates the list; picking a suggestion copies its text into the field and
 * emits `itemSelected` after the list has closed.
 *
 * The combo box, not its field, holds the keyboard focus; it forces the
 * field's caret on and hands it the keys. While the list is open the keys go
 * to the list (the window's topmost popup), which keeps Up, Down, Enter and
 * Escape and passes the rest to the field, so typing goes on.
 */
class ComboBox : public Control {
public:
    using Filter = std::function<bool(const std::string& item, const std::string& query)>;

    /** An empty filter matches with containsIgnoringCase; a null style takes the theme's. */
    ComboBox(const Rect& geometry, std::string placeholder = {}, Filter filter = {},
        std::shared_ptr<ComboBoxStyle> style = {});
    explicit ComboBox(std::string placeholder = {}, Filter filter = {}, std::shared_ptr<ComboBoxStyle> style = {});
    /** A negative width or height extends left or up. */
    ComboBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string placeholder = {},
        Filter filter = {}, std::shared_ptr<ComboBoxStyle> style = {});
    ~ComboBox() override;

    // [SECTION] Items and text

    void addItem(const std::string& text);
    /** Ignored out of range; the list drops the item and renumbers the rest. */
    void removeItem(std::size_t index);
    void clearItems();
    const std::vector<std::string>& items() const { return m_items; }
    /** The caller keeps `index` in range. */
    const std::string& itemText(std::size_t index) const { return m_items[index]; }
    void setFilter(Filter filter);

    /** The field's text. */
    const std::string& text() const;
    /** Sets the field's text without filtering or touching the list; the caret goes to its end. */
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    std::optional<std::size_t> currentIndex() const { return m_currentIndex; }
    void clearCurrentIndex() { m_currentIndex.reset(); }

    // [SECTION] The list

    /** Indices into items() of the suggestions shown, ascending. */
    const std::vector<std::size_t>& filteredIndices() const { return m_filteredIndices; }
    bool isOpen() const { return m_open; }
    void closeDropdown();
    void toggleDropdown();
    void showAllItems();
    void applyFilter(const std::string& query);
    /** Makes the item current, copies its text into the field, closes the list, then emits `itemSelected`. */
    void pickItem(std::size_t index);
    ComboBoxDropdown* dropdown() const { return m_dropdown.get(); }
    TextField* field() const { return m_field; }

    const std::shared_ptr<ComboBoxStyle>& style() const { return m_style; }
    /** The field keeps its own style; only the frame, button and list change. */
    void setStyle(std::shared_ptr<ComboBoxStyle> style);
    /** The transparent style of the inner field, from this box's current style. */
    std::shared_ptr<TextFieldStyle> fieldStyle() const;
    int buttonWidth() const;

    Signal<std::size_t> itemSelected;

    void setGeometry(const Rect& rect) override;
    void setFocus(bool focus) override;
    bool acceptsFocus() const override { return true; }
    /** The inner field is no Tab stop of its own. */
    void collectFocusChain(std::vector<Widget*>&) override { }
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    void init();
    void layoutField();
    void openDropdown();
    void showFiltered();
    void onTextChanged(const std::string& newText);
    void onDropdownKeyPress(KeyPressEvent& event);
    void forwardToField(KeyPressEvent& event);

    std::vector<std::string> m_items;
    std::vector<std::size_t> m_filteredIndices;
    std::optional<std::size_t> m_currentIndex;
    std::string m_placeholder;
    Filter m_filter;
    std::shared_ptr<ComboBoxStyle> m_style;
    TextField* m_field = nullptr;
    std::unique_ptr<ComboBoxDropdown> m_dropdown;
    bool m_open = false;
    bool m_suppressTextChanged = false;
    bool m_forwardingKey = false;
    bool m_fieldLeftKey = false; // set when a forwarded key came back from the field unaccepted
};

} // namespace glimra::ui
