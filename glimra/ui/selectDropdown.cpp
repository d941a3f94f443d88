#include "glimra/ui/selectDropdown.h"

#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/selectDropdownItems.h"

#include <cmath>

namespace glimra::ui {

SelectDropdown::SelectDropdown(Select* owner, int height)
    : Popup(owner, owner ? owner->width() : 0, height)
    , m_select(owner)
{
    const float itemHeight = owner && owner->style() ? owner->style()->itemHeight : 0;
    auto scrollView = std::make_unique<ScrollView>(Rect { 0, 0, width(), this->height() });
    scrollView->setTakesFocus(false); // the select keeps the focus; keys come here anyway
    scrollView->setScrollStep(int(std::trunc(itemHeight)));
    const int rowsHeight = int(std::trunc(itemHeight * float(owner ? owner->itemCount() : 0)));
    auto rows = std::make_unique<SelectDropdownItems>(this, Rect { 0, 0, width(), rowsHeight });
    m_rows = rows.get();
    scrollView->setContent(std::move(rows));
    m_scrollView = addChild(std::move(scrollView));
}

SelectDropdown::~SelectDropdown() = default;

void SelectDropdown::setHoveredIndex(std::optional<std::size_t> index)
{
    if (index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    update();
}

void SelectDropdown::ensureRowVisible(std::size_t row)
{
    if (!m_scrollView || !m_select || !m_select->style())
        return;
    const int itemHeight = int(std::trunc(m_select->style()->itemHeight));
    const int top = int(row) * itemHeight;
    m_scrollView->ensureVisible({ 0, top, 1, top + itemHeight });
}

void SelectDropdown::moveMark(int direction)
{
    if (!m_select)
        return;
    const std::size_t count = m_select->itemCount();
    if (count == 0)
        return;
    std::optional<std::size_t> mark = m_hoveredIndex;
    if (mark && *mark >= count)
        mark.reset();
    std::size_t next;
    if (direction < 0)
        next = !mark ? count - 1 : (*mark == 0 ? 0 : *mark - 1);
    else
        next = !mark ? 0 : std::min(*mark + 1, count - 1);
    setHoveredIndex(next);
    ensureRowVisible(next);
    update();
}

void SelectDropdown::pick(std::optional<std::size_t> row)
{
    Select* select = m_select;
    if (!select)
        return;
    Widget::GuardScope guard(*select);
    if (row && *row < select->itemCount()) {
        select->setSelectedIndex(row);
        if (guard.widgetDestroyed())
            return; // a slot destroyed the select, and this dropdown with it
    }
    select->closeDropdown();
    select->setFocus(true);
}

void SelectDropdown::close()
{
    if (Select* select = std::exchange(m_select, nullptr))
        select->closeDropdown();
    Popup::close();
}

void SelectDropdown::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_select && m_select->style())
        m_select->style()->paintDropdown(canvas, float(width()), float(height()));
}

void SelectDropdown::keyPressEvent(KeyPressEvent& event)
{
    switch (event.key()) {
    case Key::Enter:
        event.accept();
        if (m_select) {
            const bool hovered = m_hoveredIndex && *m_hoveredIndex < m_select->itemCount();
            pick(hovered ? m_hoveredIndex : std::nullopt);
        }
        return;
    case Key::Escape:
        event.accept();
        if (Select* select = m_select) {
            select->closeDropdown();
            select->setFocus(true);
        }
        return;
    case Key::Up:
    case Key::Down:
        event.accept();
        moveMark(event.key() == Key::Up ? -1 : +1);
        return;
    default: return; // the window drops keys a popup leaves alone
    }
}

} // namespace glimra::ui
