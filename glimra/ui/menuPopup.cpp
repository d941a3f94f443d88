/*
 * Lays out, paints and scrolls a menu as a column of rows, and turns mouse and key input into a
 * hovered row, an open child or a triggered item. No row rectangles are stored: hit testing,
 * painting and scrolling each add up the style's two row heights from popupPadding, so these walks
 * and MenuStyle::measurePopupHeight must agree. The window owns a popup once addPopup has taken
 * it; parent and child hold plain pointers to each other, which have to be cleared on both sides
 * before either goes.
 */
#include "glimra/ui/menuPopup.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuStyle.h"
#include "glimra/ui/popupPlacement.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace glimra::ui {

namespace {

MenuItemLook::Kind lookKind(MenuItem::Kind kind)
{
    switch (kind) {
    case MenuItem::Kind::Separator: return MenuItemLook::Kind::Separator;
    case MenuItem::Kind::Submenu: return MenuItemLook::Kind::Submenu;
    case MenuItem::Kind::Action: break;
    }
    return MenuItemLook::Kind::Action;
}

// The looks point into `shortcutTexts`, which must outlive them.
std::vector<MenuItemLook> looksOf(const Menu& menu, std::vector<std::string>& shortcutTexts)
{
    shortcutTexts.clear();
    // Reserved for every item up front: a reallocation would move the strings, and the views taken
    // from back() below would dangle.
    shortcutTexts.reserve(menu.itemCount());
    std::vector<MenuItemLook> looks;
    looks.reserve(menu.itemCount());
    for (const auto& item : menu.items()) {
        shortcutTexts.push_back(item->shortcut().toString());
        MenuItemLook look;
        look.kind = lookKind(item->kind());
        look.text = item->text();
        look.enabled = item->isEnabled();
        look.checked = item->isChecked();
        look.icon = &item->icon();
        look.shortcutText = shortcutTexts.back();
        looks.push_back(look);
    }
    return looks;
}

} // namespace

// The base starts at 0 by 0. The real size comes from measure, which does nothing without a style,
// so themeChanged has to fill in a null one first.
MenuPopup::MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style)
    : Popup(owner, 0, 0)
    , m_menu(menu)
    , m_style(std::move(style))
{
    themeChanged();
    measure();
}

MenuPopup::~MenuPopup()
{
    closeSubmenu();
    onClosed = nullptr;
    onNavigate = nullptr;
    // The parent may hold another child by now, so its link is cleared only while it still names
    // this popup.
    if (m_parentPopup && m_parentPopup->m_submenu == this) {
        m_parentPopup->m_submenu = nullptr;
        m_parentPopup->m_submenuIndex.reset();
    }
}

void MenuPopup::presentContextMenu(Widget& owner, Menu& menu, Point windowPoint)
{
    Window* window = owner.window();
    if (!window)
        return;
    auto popup = std::make_unique<MenuPopup>(&owner, &menu, nullptr);
    popup->popupAt(windowPoint);
    window->addPopup(std::move(popup));
}

void MenuPopup::measure()
{
    if (!m_style || !m_menu)
        return;
    std::vector<std::string> shortcutTexts;
    const auto looks = looksOf(*m_menu, shortcutTexts);
    // Fractions are cut to whole pixels, 150.7 to 150. The full height is kept apart from the
    // widget's own, which placeAt may lower.
    m_fullHeight = int(std::trunc(m_style->measurePopupHeight(looks)));
    resize({ int(std::trunc(m_style->measurePopup(looks))), m_fullHeight });
}

void MenuPopup::themeChanged()
{
    // A style already held stays, whether it was passed in or taken from the theme before.
    if (!m_style)
        m_style = currentTheme()->menuStyle();
}

void MenuPopup::popupAt(Point point)
{
    const Window* window = this->window();
    // Asks for the full height, not height(), so a popup cut down earlier can grow back where
    // there is room.
    placeAt(placeAtPoint(point, { width(), m_fullHeight }, window ? window->popupArea() : Rect {}));
}

void MenuPopup::placeAt(const Rect& place)
{
    resize(place.size());
    move(place.topLeft());
    scrollTo(m_scroll); // within what a new height leaves to scroll
}

void MenuPopup::close()
{
    closeSubmenu();
    // Emptied before the call, so a callback that closes this popup again does not run twice.
    if (auto closed = std::exchange(onClosed, nullptr))
        closed();
    if (MenuPopup* parent = std::exchange(m_parentPopup, nullptr); parent && parent->m_submenu == this) {
        // Closed by itself (Escape, Left): the parent must not close it again, and may open it anew.
        parent->m_submenu = nullptr;
        parent->m_submenuIndex.reset();
    }
    Popup::close();
}

void MenuPopup::closeSubmenu()
{
    // Both links are cut before the child closes, so its close finds no parent to write back to.
    // The child closes its own child first, so a chain ends from the deepest popup up.
    if (MenuPopup* child = std::exchange(m_submenu, nullptr)) {
        m_submenuIndex.reset();
        child->m_parentPopup = nullptr;
        child->close();
    }
}

void MenuPopup::openSubmenu(std::size_t index)
{
    if (m_submenu && m_submenuIndex == index)
        return;
    // Runs before the checks, so an index that opens nothing still closes the child that was open.
    closeSubmenu();
    MenuItem* item = m_menu ? m_menu->itemAt(index) : nullptr;
    Window* window = this->window();
    if (!item || item->kind() != MenuItem::Kind::Submenu || !item->submenu() || !window)
        return;
    auto child = std::make_unique<MenuPopup>(this, item->submenu(), m_style);
    child->m_parentPopup = this;
    // Beside the row that opened it: to the right, or to the left where the screen ends there.
    const int top = geometry().top + int(itemTop(index));
    child->placeAt(placeBeside(geometry(), top, { child->width(), child->m_fullHeight }, window->popupArea()));
    // Taken before the move below empties the local pointer; the window becomes the owner, this is
    // only a link.
    m_submenu = child.get();
    m_submenuIndex = index;
    window->addPopup(std::move(child));
}

// [SECTION] Rows

std::optional<std::size_t> MenuPopup::itemIndexAt(float y) const
{
    // Checked against the visible height before the scroll is added, so rows scrolled out of view
    // cannot be hit.
    if (!m_style || !m_menu || y < 0 || y >= float(height()))
        return std::nullopt;
    y += float(m_scroll);
    float top = m_style->popupPadding;
    for (std::size_t i = 0; i < m_menu->itemCount(); ++i) {
        const float h = m_menu->itemAt(i)->isSeparator() ? m_style->separatorHeight : m_style->itemHeight;
        // The top edge counts, the bottom edge does not, so neighbours cannot both match. With
        // padding 4, rows of 30 and a scroll of 10, y 25 becomes 35 and falls in row 1, from 34 to
        // 64. A separator gives its index too; callers rule it out.
        if (top <= y && y < top + h)
            return i;
        top += h;
    }
    return std::nullopt;
}

float MenuPopup::itemTop(std::size_t index) const { return rowTop(index) - float(m_scroll); }

float MenuPopup::rowTop(std::size_t index) const
{
    if (!m_style || !m_menu)
        return 0;
    float top = m_style->popupPadding;
    for (std::size_t i = 0; i < index && i < m_menu->itemCount(); ++i)
        top += m_menu->itemAt(i)->isSeparator() ? m_style->separatorHeight : m_style->itemHeight;
    return top;
}

void MenuPopup::scrollTo(int offset)
{
    // With a full height of 500 and a popup 300 high, the offset stays within 0 to 200; a menu
    // that shows whole allows only 0.
    const int scroll = std::clamp(offset, 0, std::max(0, m_fullHeight - height()));
    if (scroll == m_scroll)
        return;
    m_scroll = scroll;
    closeSubmenu(); // it stood beside a row that moved
    update();
}

// Scrolls just far enough to show the row and the padding next to it, rounding outward. With
// padding 4, rows of 30 and a height of 100, row 3 ends at 124, so 128 must fit and the offset
// becomes 28. The index must be a real row, as itemAt's result is used unchecked.
void MenuPopup::scrollToRow(std::size_t index)
{
    if (!m_style || !m_menu)
        return;
    const float top = rowTop(index);
    const float bottom = top + (m_menu->itemAt(index)->isSeparator() ? m_style->separatorHeight : m_style->itemHeight);
    if (top - m_style->popupPadding < float(m_scroll))
        scrollTo(int(std::floor(top - m_style->popupPadding)));
    else if (bottom + m_style->popupPadding > float(m_scroll + height()))
        scrollTo(int(std::ceil(bottom + m_style->popupPadding)) - height());
}

bool MenuPopup::isPickable(std::size_t index) const
{
    const MenuItem* item = m_menu ? m_menu->itemAt(index) : nullptr;
    return item && !item->isSeparator() && item->isEnabled();
}

// [SECTION] Painting

void MenuPopup::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style || !m_menu)
        return;
    m_style->paintPopupBackground(canvas, float(width()), float(height()));
    std::vector<std::string> shortcutTexts;
    const auto looks = looksOf(*m_menu, shortcutTexts);
    // Starts higher by the scroll offset, so the rows land where itemTop puts them.
    float y = m_style->popupPadding - float(m_scroll);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i].kind == MenuItemLook::Kind::Separator) {
            m_style->paintSeparator(canvas, float(width()), y);
            y += m_style->separatorHeight;
        } else {
            m_style->paintItem(canvas, looks[i], float(width()), y, m_hovered == i);
            y += m_style->itemHeight;
        }
    }
}

// [SECTION] Input

void MenuPopup::pickAction(std::size_t index)
{
    // Both callers have checked isPickable, so neither the menu nor the item is null here.
    MenuItem* item = m_menu->itemAt(index);
    if (Window* window = this->window())
        window->closeAllPopups(); // this popup stays alive until the window's next frame
    item->trigger(); // may destroy the menu, the menu bar or this popup's owner: touch nothing after
}

void MenuPopup::mousePressEvent(MouseButtonPressEvent& event)
{
    const auto index = itemIndexAt(float(event.position().y));
    if (!index || !isPickable(*index))
        return;
    event.accept();
    if (m_menu->itemAt(*index)->kind() == MenuItem::Kind::Submenu)
        openSubmenu(*index);
    else
        pickAction(*index);
}

void MenuPopup::mouseMoveEvent(MouseMoveEvent& event)
{
    auto index = itemIndexAt(float(event.position().y));
    if (index && m_menu->itemAt(*index)->isSeparator())
        index.reset(); // disabled items hover, separators never
    // Also keeps an open child in place while the pointer moves within its row.
    if (index == m_hovered)
        return;
    m_hovered = index;
    update();
    if (index && m_menu->itemAt(*index)->kind() == MenuItem::Kind::Submenu)
        openSubmenu(*index);
    else
        closeSubmenu();
}

void MenuPopup::mouseWheelEvent(MouseWheelEvent& event)
{
    if (m_fullHeight <= height() || !m_style)
        return;
    event.accept();
    // One unit of deltaY is one item row: 1.5 with rows of 30 scrolls 45 pixels.
    scrollTo(m_scroll + int(std::lround(event.deltaY() * double(m_style->itemHeight))));
}

void MenuPopup::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (m_submenu || !m_hovered)
        return; // the row whose child is open stays highlighted
    m_hovered.reset();
    update();
}

void MenuPopup::keyPressEvent(KeyPressEvent& event)
{
    const MenuItem* hoveredItem = (m_hovered && m_menu) ? m_menu->itemAt(*m_hovered) : nullptr;
    switch (event.key()) {
    case Key::Enter:
        event.accept();
        if (!hoveredItem || !isPickable(*m_hovered))
            return;
        if (hoveredItem->kind() == MenuItem::Kind::Submenu)
            openSubmenu(*m_hovered);
        else
            pickAction(*m_hovered);
        return;
    case Key::Escape:
        event.accept();
        close();
        return;
    case Key::Left:
        event.accept();
        // openSubmenu sets no onNavigate on a child, so there Left closes only that child, and
        // Right on a plain row does nothing.
        if (onNavigate)
            onNavigate(-1);
        else
            close();
        return;
    case Key::Right:
        event.accept();
        if (hoveredItem && hoveredItem->kind() == MenuItem::Kind::Submenu)
            openSubmenu(*m_hovered);
        else if (onNavigate)
            onNavigate(+1);
        return;
    case Key::Up:
        event.accept();
        hoverPrevious();
        return;
    case Key::Down:
        event.accept();
        hoverNext();
        return;
    default: return;
    }
}

void MenuPopup::hoverPrevious()
{
    if (!m_menu || m_menu->itemCount() == 0 || m_hovered == std::size_t(0))
        return;
    // With nothing hovered the search starts past the end and finds the last pickable row. From
    // row 2 with a separator at 1 it lands on 0. If no row above is pickable, the hover stays; it
    // does not wrap round.
    std::size_t i = m_hovered ? *m_hovered : m_menu->itemCount();
    while (i > 0) {
        --i;
        if (isPickable(i)) {
            m_hovered = i;
            scrollToRow(i);
            update();
            return;
        }
    }
}

void MenuPopup::hoverNext()
{
    if (!m_menu)
        return;
    for (std::size_t i = m_hovered ? *m_hovered + 1 : 0; i < m_menu->itemCount(); ++i) {
        if (isPickable(i)) {
            m_hovered = i;
            scrollToRow(i);
            update();
            return;
        }
    }
}

} // namespace glimra::ui
