/*
 * Lays out and paints a row of menu titles and keeps at most one popup open under them. Presses,
 * mouse moves, mnemonics and the popup's own navigation all end in openMenu, which closes the
 * current popup before it shows the next. The popup belongs to the window, so this widget holds a
 * plain pointer that the popup's onClosed callback clears. Hit tests and painting use the cells
 * stored by layoutTitles, not the model's current menus.
 */
#include "glimra/ui/menuBarWidget.h"

#include "glimra/ui/currentTheme.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/menuStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <cmath>

namespace glimra::ui {

namespace {
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
} // namespace

MenuBarWidget::MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style)
    : Widget(Rect {})
    , m_bar(bar)
    , m_style(std::move(style))
{
    // Fills in a null style before layoutTitles needs it for measuring; without a style no titles
    // are laid out.
    themeChanged();
    layoutTitles();
}

MenuBarWidget::~MenuBarWidget()
{
    if (MenuPopup* popup = std::exchange(m_openPopup, nullptr)) {
        // The callbacks go before close(), since onClosed would otherwise change and update a
        // widget that is being destroyed.
        popup->onClosed = nullptr;
        popup->onNavigate = nullptr;
        popup->close();
    }
}

void MenuBarWidget::themeChanged()
{
    if (!m_style)
        m_style = currentTheme()->menuStyle();
}

void MenuBarWidget::layoutTitles()
{
    if (!m_style || !m_bar)
        return;
    m_titles.clear();
    float x = 0;
    for (const auto& menu : m_bar->menus()) {
        const float width = m_style->measureBarItem(menu->title());
        m_titles.push_back({ x, width });
        x += width;
    }
    const Rect& g = geometry();
    // Only the height changes, cut to whole pixels: a bar height of 28.6 gives 28.
    setGeometry({ g.left, g.top, g.right, g.top + int(std::trunc(m_style->barHeight)) });
}

void MenuBarWidget::setStyle(std::shared_ptr<MenuStyle> style)
{
    m_style = std::move(style);
    layoutTitles();
    update();
}

std::optional<std::size_t> MenuBarWidget::titleAt(float x) const
{
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        // The right edge belongs to the next title: with widths 40 and 50, x = 40 hits the second
        // and x = 90 hits none.
        if (m_titles[i].x <= x && x < m_titles[i].x + m_titles[i].width)
            return i;
    }
    return std::nullopt;
}

void MenuBarWidget::openMenu(unsigned long long index)
{
    // Closing comes first, so an index that names no menu still closes the open one. It must also
    // precede setting m_openIndex, which the old popup's onClosed resets.
    closeMenu();
    Window* window = this->window();
    Menu* menu = m_bar ? m_bar->menuAt(index) : nullptr;
    if (!menu || !window || index >= m_titles.size())
        return;
    m_openIndex = index;
    auto popup = std::make_unique<MenuPopup>(this, menu, m_style);
    // Taken before ownership moves to the window in addPopup.
    m_openPopup = popup.get();
    popup->onClosed = [this] {
        m_openPopup = nullptr;
        m_openIndex.reset();
        m_hovered.reset();
        update();
    };
    popup->onNavigate = [this](int direction) {
        if (!m_bar || m_bar->menuCount() == 0 || !m_openIndex)
            return;
        const auto count = static_cast<long long>(m_bar->menuCount());
        const auto current = static_cast<long long>(*m_openIndex);
        // Adding count keeps the sum from going negative, so the ends wrap. With three menus, -1
        // from index 0 gives (-1 + 3 + 0) % 3 = 2, and 1 from index 2 gives 6 % 3 = 0.
        openMenu(static_cast<unsigned long long>((direction + count + current) % count));
    };
    const Point origin = windowPosition();
    popup->popupAt({ origin.x + int(m_titles[index].x), origin.y + height() });
    window->addPopup(std::move(popup));
    update();
}

void MenuBarWidget::closeMenu()
{
    // The member is null before close() runs, so a nested closeMenu finds no popup to close a
    // second time.
    if (MenuPopup* popup = std::exchange(m_openPopup, nullptr))
        popup->close(); // its onClosed resets the open state
    if (m_openIndex) {
        m_openIndex.reset();
        update();
    }
}

bool MenuBarWidget::openMnemonic(char ch)
{
    if (!m_bar)
        return false;
    for (std::size_t i = 0; i < m_bar->menuCount(); ++i) {
        const std::string& title = m_bar->menuAt(i)->title();
        if (!title.empty() && asciiLower(title[0]) == asciiLower(ch)) {
            openMenu(i);
            return true;
        }
    }
    return false;
}

void MenuBarWidget::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style || !m_bar)
        return;
    m_style->paintBarBackground(canvas, float(width()), float(height()));
    // Bounded by both counts, because the model may have gained or lost menus since the titles
    // were laid out.
    for (std::size_t i = 0; i < m_titles.size() && i < m_bar->menuCount(); ++i) {
        m_style->paintBarItem(canvas, m_bar->menuAt(i)->title(), m_titles[i].x, m_titles[i].width, float(height()),
            m_hovered == i, m_openIndex == i);
    }
}

void MenuBarWidget::mousePressEvent(MouseButtonPressEvent& event)
{
    const auto index = titleAt(float(event.position().x));
    if (!index)
        return;
    event.accept();
    // The index has a value here, so an empty m_openIndex never matches. A press on the open
    // menu's title closes it.
    if (m_openIndex == index)
        closeMenu();
    else
        openMenu(*index);
}

void MenuBarWidget::mouseMoveEvent(MouseMoveEvent& event)
{
    const auto index = titleAt(float(event.position().x));
    // Two empty values are equal too, so moving where there is no title causes no repaint.
    if (index == m_hovered)
        return;
    m_hovered = index;
    update();
    if (index && m_openIndex && m_openIndex != index)
        openMenu(*index); // with a menu open, sliding along the bar switches menus
}

void MenuBarWidget::mouseLeaveEvent(MouseLeaveEvent&)
{
    // With a menu open the highlight stays when the mouse leaves the bar; onClosed clears it
    // later.
    if (!m_hovered || m_openIndex)
        return;
    m_hovered.reset();
    update();
}

} // namespace glimra::ui
