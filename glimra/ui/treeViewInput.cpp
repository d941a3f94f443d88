// TreeView: hover and keyboard row, click selection, keyboard map, item drags.

#include "glimra/gfx/canvas.h"
#include "glimra/ui/event.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/treeViewContent.h"
#include "glimra/ui/treeViewStyle.h"

#include <algorithm>

namespace glimra::ui {

// Checks against the rows as last built and does not rebuild them.
std::optional<std::size_t> TreeView::hotRow() const
{
    // Rows may have gone (collapsed, removed, cleared) while the mouse rested.
    if (m_hotRow && *m_hotRow < m_rows.size())
        return m_hotRow;
    return std::nullopt;
}

// Stores any index unchecked, leaving hotRow() to filter it. Mouse moves within one row return
// early and cause no repaint.
void TreeView::setHotRow(std::optional<std::size_t> row)
{
    if (row == m_hotRow)
        return;
    m_hotRow = row;
    update();
}

void TreeView::clickItem(Item* item, KeyModifier modifiers)
{
    if (!item || m_selectionMode == SelectionMode::None)
        return;
    const bool shift = hasFlag(modifiers, KeyModifier::Shift);
    const bool meta = hasFlag(modifiers, KeyModifier::Meta);
    // Single mode ignores modifiers. In Multi, Shift wins when Meta is held too.
    if (m_selectionMode == SelectionMode::Single || (!shift && !meta)) {
        m_currentItem = item; // before the signal: its slots may destroy the tree or the item
        selectItem(item);
        return;
    }
    if (shift) {
        extendSelectionTo(item);
        return;
    }
    // Works on a copy, as setSelection replaces the whole list. With A and B selected, Meta on A
    // leaves B selected, while A becomes the anchor and is what currentChanged carries.
    std::vector<Item*> toggled = m_selectedItems;
    if (auto it = std::find(toggled.begin(), toggled.end(), item); it != toggled.end())
        toggled.erase(it);
    else
        toggled.push_back(item);
    m_currentItem = item;
    setSelection(std::move(toggled), item);
}

// The anchor is set only when there is none, so successive extensions pivot on one item: from
// anchor row 3, extending to row 6 selects 3 to 6, and then to row 1 selects 1 to 3, less the rows
// that are not selectable.
void TreeView::extendSelectionTo(Item* item)
{
    if (!m_currentItem)
        m_currentItem = item;
    setSelection(itemsBetween(m_currentItem, item), item);
}

// `row` may lie just outside the rows: -1 with step +1 begins at row 0, and the row count with
// step -1 begins at the last row. `step` must not be 0, or the loop would stay on one unselectable
// row. The 64-bit sum cannot overflow.
std::optional<std::size_t> TreeView::nextSelectableRow(int row, int step)
{
    const auto& rows = visibleRows();
    const auto count = static_cast<std::int64_t>(rows.size());
    for (std::int64_t r = std::int64_t(row) + step; r >= 0 && r < count; r += step) {
        if (rows[std::size_t(r)].item->selectable)
            return std::size_t(r);
    }
    return std::nullopt;
}

// Tries the row itself, then the preferred direction, then the other; empty when no row is
// selectable. Reads m_rows directly, so the rows must be up to date and `row` within them.
std::optional<std::size_t> TreeView::nearestSelectable(std::size_t row, int preferredStep)
{
    if (m_rows[row].item->selectable)
        return row;
    if (auto found = nextSelectableRow(int(row), preferredStep))
        return found;
    return nextSelectableRow(int(row), -preferredStep);
}

// Needs at least one row, since `last` would wrap around otherwise; keyPressEvent returns early on
// an empty tree. Without a hot row, PageUp counts from the last row and PageDown from the first.
std::optional<std::size_t> TreeView::pageTarget(Key key, std::optional<std::size_t> hot)
{
    const int h = rowHeight();
    if (!m_scrollView || h <= 0)
        return std::nullopt;
    // Whole rows that fit the scroll view, but at least one so the key still moves: height 205
    // with rows of 20 gives 10.
    const std::size_t page = std::max(1, m_scrollView->height() / h);
    const std::size_t last = m_rows.size() - 1;
    if (key == Key::PageUp) {
        const std::size_t from = hot.value_or(last);
        // Compared before subtracting because the indices are unsigned: from row 4 with a page of
        // 10 the target is row 0, not a huge number.
        return nearestSelectable(from < page ? 0 : from - page, -1);
    }
    const std::size_t from = hot.value_or(0);
    return nearestSelectable(std::min(from + page, last), +1);
}

void TreeView::moveToRow(std::size_t row, bool extend)
{
    setHotRow(row);
    GuardScope guard(*this);
    scrollToRow(row); // the scroll view's signal may reach a slot that rebuilds or destroys the tree
    // visibleRows() also rebuilds stale rows here, which makes the direct read of m_rows below
    // valid.
    if (guard.widgetDestroyed() || row >= visibleRows().size())
        return;
    Item* item = m_rows[row].item;
    if (extend)
        extendSelectionTo(item);
    else
        selectItem(item);
}

void TreeView::keyPressEvent(KeyPressEvent& event)
{
    const auto& rows = visibleRows();
    if (rows.empty() || m_selectionMode == SelectionMode::None)
        return;
    const Key key = event.key();
    const bool navigation = key == Key::Enter || key == Key::Left || key == Key::Right || key == Key::Up
        || key == Key::Down || key == Key::Home || key == Key::End || key == Key::PageUp || key == Key::PageDown;
    if (!navigation)
        return;
    // These cases return before accept(), leaving the page keys to whoever else handles the event.
    if ((key == Key::PageUp || key == Key::PageDown)
        && (hasFlag(event.modifiers(), KeyModifier::Control) || !m_scrollView || !m_style || rowHeight() <= 0))
        return;
    // Handled here, so the key does not also scroll the page around the tree.
    event.accept();

    const bool extend = m_selectionMode == SelectionMode::Multi && hasFlag(event.modifiers(), KeyModifier::Shift);
    // Without Shift, the selection outranks the mouse: with row 2 selected and the mouse over row
    // 8, Down goes to row 3. While extending, the hot row is the moving end and must be kept:
    // after extending from row 3 to row 5, Down should reach 6, whereas restarting from row 3
    // would give 4.
    if (Item* first = selectedItem(); first && !(hotRow() && extend)) {
        if (const auto row = rowOf(first))
            m_hotRow = row; // plain navigation starts from the first selected item
    }
    // Read through hotRow() so that a stale index becomes empty and `rows[*hot]` below stays in
    // range.
    const auto hot = hotRow();
    std::optional<std::size_t> target;
    switch (key) {
    case Key::Enter:
        if (!hot)
            return;
        if (rows[*hot].item->selectable)
            selectItem(rows[*hot].item);
        else if (rows[*hot].item->hasChildren())
            toggleExpanded(rows[*hot].item);
        return;
    case Key::Left: {
        if (!hot)
            return;
        Item* item = rows[*hot].item;
        if (item->hasChildren() && item->expanded) {
            toggleExpanded(item);
        } else if (const auto parentRow = rowOf(item->parent)) {
            // Only the hot row moves to the parent; the selection stays as it is.
            setHotRow(parentRow);
            scrollToRow(*parentRow);
        }
        return;
    }
    case Key::Right: {
        if (!hot || !rows[*hot].item->hasChildren())
            return;
        Item* item = rows[*hot].item;
        if (!item->expanded) {
            // Rows are in pre-order, so the row after an expanded item with children is its first
            // child.
            toggleExpanded(item);
        } else if (*hot + 1 < rows.size()) {
            setHotRow(*hot + 1);
            scrollToRow(*hot + 1);
        }
        return;
    }
    // Without a hot row, Up starts just past the end and Down just before the beginning, reaching
    // the last and the first selectable row.
    case Key::Up: target = nextSelectableRow(hot ? int(*hot) : int(rows.size()), -1); break;
    case Key::Down: target = nextSelectableRow(hot ? int(*hot) : -1, +1); break;
    case Key::Home: target = nearestSelectable(0, +1); break;
    case Key::End: target = nearestSelectable(rows.size() - 1, -1); break;
    case Key::PageUp:
    case Key::PageDown: target = pageTarget(key, hot); break;
    default: return;
    }
    // No target means no selectable row was found, as with Up on the topmost one; nothing changes
    // then.
    if (target)
        moveToRow(*target, extend);
}

// [SECTION] Drags

void TreeView::setItemDragEnabled(bool enabled)
{
    if (!m_content)
        return;
    m_content->setDragEnabled(enabled);
    if (!enabled) {
        m_dragConnection.disconnect();
        return;
    }
    // The event is passed on by reference, so what the slots of itemDragStarted put into it
    // reaches the drag.
    m_dragConnection = m_content->dragStarted.connect([this](DragStartEvent& event) {
        onContentDragStart(event.position(), event);
    });
}

void TreeView::onContentDragStart(Point point, DragStartEvent& event)
{
    if (!m_style)
        return;
    const auto row = rowAtContentY(point.y);
    if (!row)
        return;
    Item* item = m_rows[*row].item;
    // The second value is the grab point inside the image: with rows of 24, a drag from y = 110 is
    // in row 4, which starts at 96, so the point lies 14 down. Set before the signal, so slots
    // receive the event with its image.
    event.setDragImage({ renderRowImage(*row), { point.x, point.y - int(float(*row) * m_style->rowHeight) } });
    itemDragStarted.emit(item, event);
}

gfx::Bitmap TreeView::renderRowImage(std::size_t row)
{
    if (!m_style)
        return {};
    const int h = rowHeight();
    const int w = std::max(1, width());
    gfx::Bitmap bitmap = gfx::Bitmap::allocate(w, h);
    if (bitmap.isEmpty())
        return bitmap;
    // paintRows leaves the background to the tree's own paint, so the bitmap needs it filled
    // first.
    bitmap.erase(m_style->background);
    gfx::Canvas canvas(bitmap);
    const int top = int(row) * h;
    // Shifts the row's content coordinates to the bitmap's top: row 4 at height 24 spans 96 to 120
    // and lands on 0 to 24.
    canvas.translate(0, float(-top));
    paintRows(&canvas, { 0, top, w, top + h });
    return bitmap;
}

} // namespace glimra::ui
