/*
 * Keeps a drop-down's items, chosen index and open flag, and leaves the drawing to a shared style
 * object. Left presses, Enter and space go through toggleDropdown, which fits a list to the room
 * around the box and opens it as a popup; keys that arrive while the flag is set go to
 * keyWhileOpen instead. The flag and the list object are separate state: the flag can be set
 * without a new list, and a closed list stays allocated until the next one is built.
 */
#include "glimra/ui/select.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/dropdownPlacement.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/selectDropdown.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <cmath>

namespace glimra::ui {

Select::Select(const Rect& geometry, const std::string& placeholder, std::shared_ptr<SelectStyle> style)
    : Control(geometry)
    , m_placeholder(placeholder)
    , m_style(style ? std::move(style) : currentTheme()->selectStyle())
{
}

Select::Select(const std::string& placeholder, std::shared_ptr<SelectStyle> style)
    : Select(Rect {}, placeholder, std::move(style))
{
}

Select::Select(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& placeholder,
    std::shared_ptr<SelectStyle> style)
    : Select(Rect::fromXYWH(x, y, width, height), placeholder, std::move(style))
{
}

Select::~Select()
{
    m_dropdown.reset(); // an open one leaves the window's popup layer as it goes
}

// [SECTION] Items and choice

void Select::addItem(const std::string& text) { addItem(text, Image {}); }

void Select::addItem(const std::string& text, const Image& icon)
{
    // Growing the vector can move the items, so pointers from itemWithIcon() or look() do not
    // outlast this call.
    m_items.push_back({ icon, text });
    update();
}

void Select::removeItem(std::size_t index)
{
    if (index >= m_items.size())
        return;
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    // With item 3 chosen, removing 3 drops the choice, removing 1 makes it 2, and removing 5
    // leaves it at 3.
    if (m_selectedIndex == index)
        m_selectedIndex.reset();
    else if (m_selectedIndex && *m_selectedIndex > index)
        --*m_selectedIndex;
    update();
}

void Select::clearItems()
{
    m_items.clear();
    m_selectedIndex.reset();
    update();
}

const Select::Item* Select::itemWithIcon(std::size_t index) const
{
    if (index >= m_items.size() || !m_items[index].icon.isValid())
        return nullptr;
    return &m_items[index];
}

void Select::setSelectedIndex(std::optional<std::size_t> index)
{
    // An empty index passes this check, which is how a caller clears the choice.
    if (index && *index >= m_items.size())
        return;
    if (index == m_selectedIndex)
        return;
    // Stored before the signal, so a slot reading selectedIndex() sees the new choice, and one
    // setting the same index again returns early.
    m_selectedIndex = index;
    // A slot may delete this select; the guard notices, and no member is touched afterwards.
    GuardScope guard(*this);
    selectionChanged.emit(index);
    if (!guard.widgetDestroyed())
        update();
}

std::string Select::selectedText() const
{
    if (!m_selectedIndex || *m_selectedIndex >= m_items.size())
        return {};
    return m_items[*m_selectedIndex].text;
}

void Select::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    update();
}

// [SECTION] Dropdown

void Select::toggleDropdown()
{
    if (m_open) {
        closeDropdown();
        return;
    }
    m_open = true;
    Window* window = this->window();
    if (m_items.empty() || !window || !m_style) {
        update(); // marked open (chevron up) without a list
        return;
    }
    // The room on the screen above and below it: the list never runs off it.
    const int top = windowPosition().y;
    const Rect area = window->popupArea();
    // Passes the room below, then the room above. With an area from 0 to 1000, a top of 900 and a
    // height of 30, that is 70 and 900.
    const DropdownPlacement placement = placeDropdown(m_style->itemHeight, m_style->maxVisibleItems, m_items.size(),
        area.bottom - (top + height()), top - area.top);
    m_dropdown.reset(); // the previous, closed one
    m_dropdown = std::make_unique<SelectDropdown>(this, placement.height);
    if (m_selectedIndex)
        m_dropdown->setHoveredIndex(m_selectedIndex);
    m_dropdown->placeNearAnchor(placement.above ? 2 : 0);
    window->openPopup(m_dropdown.get());
    if (m_selectedIndex)
        m_dropdown->ensureRowVisible(*m_selectedIndex);
    update();
}

void Select::closeDropdown()
{
    if (!m_open)
        return;
    // Cleared before the list closes, so a call that comes back here from close() returns at once.
    m_open = false;
    if (m_dropdown)
        m_dropdown->close();
    update();
}

void Select::setStyle(std::shared_ptr<SelectStyle> style)
{
    m_style = std::move(style);
    update();
}

SelectLook Select::look(std::vector<SelectItemLook>& storage) const
{
    storage.clear();
    storage.reserve(m_items.size());
    // Iterates by reference because the address of each icon is kept; a copy's address would
    // dangle after its pass.
    for (const auto& item : m_items)
        storage.push_back({ item.text, &item.icon });
    SelectLook look;
    look.width = float(width());
    look.focused = hasFocus();
    look.open = m_open;
    look.chosen = m_selectedIndex;
    look.items = storage;
    look.placeholder = m_placeholder;
    return look;
}

Size Select::preferredSize() const
{
    if (!m_style)
        return {};
    // The fraction is cut off, not rounded: a style height of 31.8 gives 31. The width is reported
    // as 0 whatever the items hold.
    return { 0, int(std::trunc(m_style->height)) };
}

// Also replaces a style given to the constructor or setStyle().
void Select::themeChanged() { m_style = currentTheme()->selectStyle(); }

void Select::paint(gfx::Canvas* canvas, const Rect&)
{
    // setStyle() accepts null, so the style is checked before each use.
    if (!m_style)
        return;
    std::vector<SelectItemLook> storage;
    m_style->paint(look(storage), canvas);
}

// [SECTION] Input

void Select::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    toggleDropdown();
    setFocus(true);
    event.accept();
}

void Select::keyPressEvent(KeyPressEvent& event)
{
    if (m_open) {
        keyWhileOpen(event);
        return;
    }
    const bool space = event.key() == Key::Character && event.text() == " ";
    // Other keys return unaccepted, with the list left closed.
    if (event.key() != Key::Enter && !space)
        return;
    // Handled keys stop here: Enter must not also reach a dialog's default button.
    event.accept();
    toggleDropdown();
}

// Keys that reach the select itself while it counts as open: a select
// without items is marked open without a list.
void Select::keyWhileOpen(KeyPressEvent& event)
{
    SelectDropdown* list = m_dropdown.get();
    switch (event.key()) {
    case Key::Enter:
        event.accept();
        // The mark is checked against the current items, as removeItem() does not adjust it: a
        // mark of 4 with four items left picks nothing, and Enter only closes.
        if (list && list->hoveredIndex() && *list->hoveredIndex() < m_items.size()) {
            list->pick(list->hoveredIndex());
            return;
        }
        closeDropdown();
        return;
    case Key::Escape:
        event.accept();
        closeDropdown();
        return;
    case Key::Up:
    case Key::Down:
        event.accept();
        if (list)
            list->moveMark(event.key() == Key::Up ? -1 : +1);
        return;
    default: return;
    }
}

} // namespace glimra::ui
