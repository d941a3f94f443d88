/*
 * Passes the row area's painting and mouse input to the tree, which keeps the rows, hover and
 * selection. A press goes out through itemPressed first; unless a slot handles it, it then toggles
 * expansion or arms a click, which a left release on the same row index completes through
 * clickItem. Since slots may change the tree, the press looks its row up again before acting.
 */
#include "glimra/ui/treeViewContent.h"

#include "glimra/ui/treeView.h"
#include "glimra/ui/treeViewStyle.h"

namespace glimra::ui {

TreeViewContent::TreeViewContent(TreeView* tree, const Rect& geometry)
    : Widget(geometry)
    , m_tree(tree)
{
}

TreeViewContent::~TreeViewContent() = default;

void TreeViewContent::paint(gfx::Canvas* canvas, const Rect& dirty) { m_tree->paintRows(canvas, dirty); }

void TreeViewContent::mousePressEvent(MouseButtonPressEvent& event)
{
    const auto& style = m_tree->style();
    const Point p = event.position();
    const auto row = m_tree->rowAtContentY(p.y);
    if (!style || !row)
        return;
    const TreeView::VisibleRow visible = m_tree->visibleRows()[*row];
    TreeView::Item* item = visible.item;
    if (event.button() == MouseButton::Right) {
        m_tree->contextMenuRequested.emit(windowPosition() + p);
        return;
    }
    TreeView* tree = m_tree;
    bool handled = false;
    GuardScope guard(*this); // a slot may rebuild the tree's rows or destroy the tree
    tree->itemPressed.emit(item, p, handled);
    if (guard.widgetDestroyed())
        return;
    if (handled) {
        tree->setFocus(true);
        return;
    }
    // A slot may have rebuilt the rows; act only on the item still under the press.
    const auto again = tree->rowAtContentY(p.y);
    if (!again || tree->visibleRows()[*again].item != item) {
        tree->setFocus(true);
        return;
    }
    // With indent 16, paddingLeft 4 and disclosureSize 12, an item at depth 2 toggles for x from
    // 36 to 48, both ends included.
    const float disclosureLeft = float(visible.depth) * style->indent + style->paddingLeft;
    if (item->hasChildren() && disclosureLeft <= float(p.x) && float(p.x) <= disclosureLeft + style->disclosureSize) {
        tree->toggleExpanded(item);
    } else if (item->selectable) {
        m_armedRow = *row;
        m_armed = true;
        // The click uses the modifiers held at the press; letting go of Shift before the button
        // still extends.
        m_pressModifiers = event.modifiers();
    } else if (item->hasChildren()) {
        tree->toggleExpanded(item); // a group row opens and closes anywhere
    }
    if (!guard.widgetDestroyed())
        tree->setFocus(true);
}

void TreeViewContent::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left || !m_armed)
        return;
    // Disarmed before clickItem, whose slots may destroy this widget; no member is touched after
    // that call.
    m_armed = false;
    const auto row = m_tree->rowAtContentY(event.position().y);
    if (!row || *row != m_armedRow)
        return; // released on another row: no selection
    TreeView::Item* item = m_tree->visibleRows()[*row].item;
    if (item->selectable)
        m_tree->clickItem(item, m_pressModifiers);
}

void TreeViewContent::pressAbandonedEvent() { m_armed = false; }

// Hover and the keyboard row share one field, so leaving forgets both.
void TreeViewContent::mouseLeaveEvent(MouseLeaveEvent&) { m_tree->setHotRow(std::nullopt); }

void TreeViewContent::mouseMoveEvent(MouseMoveEvent& event)
{
    m_tree->setHotRow(m_tree->rowAtContentY(event.position().y));
}

} // namespace glimra::ui
