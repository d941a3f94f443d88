/*
 * Shows the open list of a select and turns clicks and keys into a choice. The rows come from
 * DropdownItems, which calls back through the lambdas given to fill(); a row press or Enter ends
 * in pick(), which passes the choice to the select and then closes. m_select is the shared state:
 * close() clears it, and the callbacks and handlers test it before use, so a closed dropdown
 * leaves the select alone.
 */
#include "glimra/ui/selectDropdown.h"

#include "glimra/ui/dropdownItems.h"
#include "glimra/ui/select.h"

namespace glimra::ui {

SelectDropdown::SelectDropdown(Select* owner, int height)
    : Popup(owner, owner ? owner->width() : 0, height)
    , m_select(owner)
{
    // The callbacks read m_select on each call instead of keeping the owner pointer, so after
    // close() the row count and height become 0 and painting and presses do nothing.
    m_rows = DropdownItems::fill(*this,
        {
            .rowHeight = [this] { return m_select && m_select->style() ? m_select->style()->itemHeight : 0; },
            .rowCount = [this] { return m_select ? m_select->itemCount() : 0; },
            .paintRows =
                [this](gfx::Canvas* canvas, float width, std::optional<std::size_t> marked) {
                    if (!m_select || !m_select->style())
                        return;
                    std::vector<SelectItemLook> storage;
                    m_select->style()->paintDropdownItems(m_select->look(storage), canvas, width, marked);
                },
            .pressRow =
                [this](std::optional<std::size_t> row, MouseButtonPressEvent& event) {
                    if (!m_select)
                        return;
                    event.accept();
                    pick(row); // below the last row: closes without a choice
                },
        });
}

SelectDropdown::~SelectDropdown() = default;

ScrollView* SelectDropdown::scrollView() const { return m_rows->scrollView(); }

std::optional<std::size_t> SelectDropdown::hoveredIndex() const { return m_rows->markedRow(); }

void SelectDropdown::setHoveredIndex(std::optional<std::size_t> index) { m_rows->setMarkedRow(index); }

void SelectDropdown::ensureRowVisible(std::size_t row) { m_rows->ensureRowVisible(row); }

// The mark stops at the ends instead of wrapping: with 5 items, down from 4 stays at 4 and up from
// 0 stays at 0. Without a mark, up starts at 4 and down at 0. A mark left past the end by removed
// items counts as none.
void SelectDropdown::moveMark(int direction)
{
    if (!m_select)
        return;
    const std::size_t count = m_select->itemCount();
    if (count == 0)
        return;
    std::optional<std::size_t> mark = hoveredIndex();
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
    // A slot may close the dropdown and so null m_select; this copy still reaches the select, and
    // the guard tells whether it was destroyed.
    Select* select = m_select;
    if (!select)
        return;
    Widget::GuardScope guard(*select);
    if (row && *row < select->itemCount()) {
        if (row == select->selectedIndex())
            select->reselected.emit(*row);
        else
            select->setSelectedIndex(row);
        if (guard.widgetDestroyed())
            return; // a slot destroyed the select, and this dropdown with it
    }
    select->closeDropdown();
    select->setFocus(true);
}

void SelectDropdown::close()
{
    // m_select is emptied before the call, so a close() that comes back through the select skips
    // this branch instead of recursing.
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
            const auto mark = hoveredIndex();
            // A mark past the last item becomes nullopt, so Enter then closes without a choice.
            pick(mark && *mark < m_select->itemCount() ? mark : std::nullopt);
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
