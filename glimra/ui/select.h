#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/control.h"
#include "glimra/ui/image.h"
#include "glimra/ui/selectStyle.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class SelectDropdown;

/**
 * A drop-down choice: a closed box showing the chosen item (or a placeholder)
 * with a chevron, and a list (SelectDropdown) that opens below or above it in
 * the window's popup layer, in whole rows.
 *
 * `selectionChanged` fires only from setSelectedIndex (which a pick reaches);
 * removing or clearing items never fires it. A pick of the item already
 * chosen changes nothing and fires `reselected` instead: the user chose it
 * again. After a pick, by mouse or keys, the keyboard focus is on the select.
 */
class Select : public Control {
public:
    struct Item {
        Image icon; // empty: no icon
        std::string text;
    };

    Select(const Rect& geometry, const std::string& placeholder = {}, std::shared_ptr<SelectStyle> style = {});
    explicit Select(const std::string& placeholder = {}, std::shared_ptr<SelectStyle> style = {});
    /** A negative width or height extends left or up. */
    Select(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& placeholder = {},
        std::shared_ptr<SelectStyle> style = {});
    ~Select() override;

    // [SECTION] Items and choice

    void addItem(const std::string& text);
    void addItem(const std::string& text, const Image& icon);
    /** Ignored out of range; the choice follows its item, or is dropped with it (no signal). */
    void removeItem(std::size_t index);
    void clearItems();
    const std::vector<Item>& items() const { return m_items; }
    std::size_t itemCount() const { return m_items.size(); }
    /** The caller keeps `index` in range. */
    const std::string& itemText(std::size_t index) const { return m_items[index].text; }
    /** The item when in range and its icon is valid, else null. */
    const Item* itemWithIcon(std::size_t index) const;

    std::optional<std::size_t> selectedIndex() const { return m_selectedIndex; }
    /** Ignored out of range or when equal; else stores, emits `selectionChanged`, repaints. */
    void setSelectedIndex(std::optional<std::size_t> index);
    /** Empty when nothing is chosen. */
    std::string selectedText() const;

    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);

    // [SECTION] Dropdown

    bool isOpen() const { return m_open; }
    void toggleDropdown();
    void closeDropdown();
    /** The last dropdown built, kept after closing until the next opening. */
    SelectDropdown* dropdown() const { return m_dropdown.get(); }

    const std::shared_ptr<SelectStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<SelectStyle> style);
    /** What the style paints; the item looks point into `storage` and the items. */
    SelectLook look(std::vector<SelectItemLook>& storage) const;

    Signal<std::optional<std::size_t>> selectionChanged;
    /** A pick from the list of the item already chosen, with its index. */
    Signal<std::size_t> reselected;

    Size preferredSize() const override;
    bool acceptsFocus() const override { return true; }
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;

private:
    void keyWhileOpen(KeyPressEvent& event);

    std::vector<Item> m_items;
    std::optional<std::size_t> m_selectedIndex;
    std::string m_placeholder;
    bool m_open = false;
    std::unique_ptr<SelectDropdown> m_dropdown;
    std::shared_ptr<SelectStyle> m_style;
};

} // namespace glimra::ui
