/*
 * Keeps a tree of owned items and shows it as a flat list of equally high rows inside a scroll
 * view. Changes to structure or expansion mark that list stale; the next use of visibleRows
 * rebuilds it and resizes the scrolled content. Parents own their children, while the rows, the
 * selection and the current item are plain pointers into the tree, so removal clears them before
 * it destroys items. Signals run slots that may change or destroy the tree, which is why some
 * methods hold a GuardScope across an emit.
 */
#include "glimra/ui/treeView.h"

#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/treeViewContent.h"
#include "glimra/ui/treeViewStyle.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <unordered_set>

namespace glimra::ui {

// [SECTION] Items

TreeView::Item::Item(std::string text, Image icon)
    : text(std::move(text))
    , icon(std::move(icon))
{
}

// The child takes over this item's tree pointer, which may be null; then there are no rows to
// invalidate yet. The returned pointer stays owned by this item.
TreeView::Item* TreeView::Item::addChild(const std::string& childText, const Image& childIcon)
{
    auto child = std::make_unique<Item>(childText, childIcon);
    child->parent = this;
    child->tree = tree;
    // Taken before the move below, which leaves the unique pointer empty.
    Item* plain = child.get();
    children.push_back(std::move(child));
    if (tree)
        tree->invalidateRows();
    return plain;
}

void TreeView::Item::setText(std::string newText)
{
    text = std::move(newText);
    if (tree)
        tree->update();
}

void TreeView::Item::setIcon(Image newIcon)
{
    icon = std::move(newIcon);
    if (tree)
        tree->update();
}

void TreeView::Item::setFont(std::optional<Font> newFont)
{
    font = std::move(newFont);
    if (tree)
        tree->update();
}

void TreeView::Item::setTextColor(std::optional<gfx::Color> color)
{
    textColor = color;
    if (tree)
        tree->update();
}

void TreeView::Item::setExpanded(bool value)
{
    if (value == expanded)
        return;
    expanded = value;
    if (!tree)
        return;
    // A slot may remove this item, after which its tree member can no longer be read. The local
    // copy and the guard on the tree outlive that.
    TreeView* owner = tree;
    GuardScope guard(*owner);
    (value ? owner->itemExpanded : owner->itemCollapsed).emit(this);
    if (!guard.widgetDestroyed())
        owner->invalidateRows();
}

// Each item stores its own tree pointer, so the whole subtree has to be visited.
void TreeView::Item::setTree(TreeView* newTree)
{
    tree = newTree;
    for (auto& child : children)
        child->setTree(newTree);
}

// [SECTION] Construction

TreeView::TreeView(std::shared_ptr<TreeViewStyle> style)
    : TreeView(Rect {}, std::move(style))
{
}

TreeView::TreeView(const Rect& geometry, std::shared_ptr<TreeViewStyle> style)
    : Control(geometry)
    , m_style(std::move(style))
{
    init();
}

TreeView::TreeView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    std::shared_ptr<TreeViewStyle> style)
    : TreeView(Rect::fromXYWH(x, y, width, height), std::move(style))
{
}

TreeView::~TreeView()
{
    m_dragConnection.disconnect();
    // These hold plain pointers into the items, so they are emptied before the roots and their
    // subtrees are destroyed.
    m_selectedItems.clear();
    m_currentItem = nullptr;
    m_rows.clear();
    m_roots.clear();
}

void TreeView::init()
{
    if (!m_style)
        m_style = currentTheme()->treeViewStyle();
    auto scrollView = std::make_unique<ScrollView>(Rect { 0, 0, width(), height() });
    scrollView->setTakesFocus(false); // a press on the rows keeps the focus on the tree
    if (m_style)
        scrollView->setScrollStep(int(m_style->rowHeight)); // one notch, one row
    // Starts with no height; updateContentSize gives it one from the row count. The plain pointer
    // is kept because the scroll view takes ownership below.
    auto content = std::make_unique<TreeViewContent>(this, Rect { 0, 0, width(), 0 });
    m_content = content.get();
    scrollView->setContent(std::move(content));
    m_scrollView = addChild(std::move(scrollView));
}

TreeView::Item* TreeView::addItem(const std::string& text, const Image& icon)
{
    auto item = std::make_unique<Item>(text, icon);
    item->tree = this;
    Item* plain = item.get();
    m_roots.push_back(std::move(item));
    invalidateRows();
    return plain;
}

void TreeView::removeItem(Item* item)
{
    removeItems({ item });
}

// Removes the items with their subtrees in one sweep per affected sibling list, however many of
// its items go. Null entries are skipped.
void TreeView::removeItems(const std::vector<Item*>& items)
{
    const std::unordered_set<const Item*> doomed(items.begin(), items.end());
    // True for a doomed item itself and for whatever lies below one. It follows parent pointers,
    // so it can be used only while the items still exist.
    const auto inDoomedSubtree = [&doomed](const Item* item) {
        for (const Item* up = item; up; up = up->parent) {
            if (doomed.contains(up))
                return true;
        }
        return false;
    };
    const auto before = m_selectedItems.size();
    std::erase_if(m_selectedItems, inDoomedSubtree);
    if (m_currentItem && inDoomedSubtree(m_currentItem))
        m_currentItem = nullptr;
    // The lists to sweep; an item below another doomed one goes with that one's subtree.
    std::unordered_set<Item*> parents;
    // The topmost doomed items. Given A, its child B and an unrelated C, this becomes A and C,
    // since B is destroyed along with A.
    std::vector<Item*> subtrees;
    bool fromRoots = false;
    for (Item* item : items) {
        if (!item || (item->parent && inDoomedSubtree(item->parent)))
            continue;
        subtrees.push_back(item);
        if (item->parent)
            parents.insert(item->parent);
        else
            fromRoots = true;
    }
    // Called while the subtrees are still whole, so their items can still be read.
    itemsRemoving(subtrees);
    const auto sweep = [&doomed](std::vector<std::unique_ptr<Item>>& siblings) {
        std::erase_if(siblings, [&doomed](const std::unique_ptr<Item>& own) { return doomed.contains(own.get()); });
    };
    m_rows.clear(); // no row may point into a destroyed subtree, even before the rebuild
    if (fromRoots)
        sweep(m_roots);
    for (Item* parent : parents)
        sweep(parent->children);
    invalidateRows();
    // Announced last: a slot may remove more items, rebuild the tree or destroy it.
    if (m_selectedItems.size() != before)
        currentChanged.emit(selectedItem());
}

// Sorts the children of the parent, or the roots for null, into the given order, which must name
// each sibling exactly once. Only the owning pointers move; the items keep their addresses, so
// selection and row pointers stay valid.
void TreeView::reorderChildren(Item* parent, const std::vector<Item*>& order)
{
    std::vector<std::unique_ptr<Item>>& siblings = parent ? parent->children : m_roots;
    assert(order.size() == siblings.size());
    std::unordered_map<const Item*, std::size_t> rank;
    rank.reserve(order.size());
    // The position in the order becomes the sort key: for C, A, B the ranks are C 0, A 1 and B 2.
    // The lookup with at() throws for a sibling the order lacks.
    for (std::size_t i = 0; i < order.size(); ++i)
        rank.emplace(order[i], i);
    std::ranges::sort(siblings, {}, [&rank](const std::unique_ptr<Item>& item) { return rank.at(item.get()); });
    invalidateRows();
}

// Empties the tree and scrolls back to the start. Unlike removeItems, it does not emit
// currentChanged itself when a selection is lost.
void TreeView::clear()
{
    std::vector<Item*> roots;
    roots.reserve(m_roots.size());
    for (const auto& root : m_roots)
        roots.push_back(root.get());
    itemsRemoving(roots);
    m_selectedItems.clear();
    m_currentItem = nullptr;
    m_rows.clear();
    m_roots.clear();
    if (m_scrollView)
        m_scrollView->setScrollPosition(0, 0);
    invalidateRows();
}

// [SECTION] Rows and expansion

const std::vector<TreeView::VisibleRow>& TreeView::visibleRows()
{
    rebuildVisibleRows();
    return m_rows;
}

// Marks the rows as stale without rebuilding them, so a run of insertions costs one rebuild at the
// next use.
void TreeView::invalidateRows()
{
    m_rowsDirty = true;
    update();
}

void TreeView::rebuildVisibleRows()
{
    if (!m_rowsDirty)
        return;
    // Cleared before the work because updateContentSize calls back into this method; with the flag
    // still set the two would call each other without end.
    m_rowsDirty = false;
    m_rows.clear();
    for (auto& root : m_roots)
        appendRows(root.get(), 0);
    updateContentSize();
}

// Adds the item, then its children depth first when it is expanded. A collapsed item hides its
// whole subtree, though the expanded flags in there are kept for when it opens again.
void TreeView::appendRows(Item* item, std::size_t depth)
{
    m_rows.push_back({ item, depth });
    if (!item->expanded)
        return;
    for (auto& child : item->children)
        appendRows(child.get(), depth + 1);
}

void TreeView::toggleExpanded(Item* item)
{
    // An item without children has nothing to open, so neither its flag nor a signal changes here;
    // Item::setExpanded has no such check.
    if (!item || !item->hasChildren())
        return;
    item->expanded = !item->expanded;
    GuardScope guard(*this);
    (item->expanded ? itemExpanded : itemCollapsed).emit(item);
    if (!guard.widgetDestroyed())
        invalidateRows();
}

// Sets the flags directly and emits no itemExpanded or itemCollapsed; the callers invalidate the
// rows once at the end.
void TreeView::setExpandedRecursive(Item& item, bool expanded)
{
    item.expanded = expanded;
    for (auto& child : item.children)
        setExpandedRecursive(*child, expanded);
}

void TreeView::expandAll()
{
    for (auto& root : m_roots)
        setExpandedRecursive(*root, true);
    invalidateRows();
}

void TreeView::collapseAll()
{
    for (auto& root : m_roots)
        setExpandedRecursive(*root, false);
    invalidateRows();
}

// Searches the current rows from the top, so the cost grows with their number. An item below a
// collapsed ancestor has no row and gives nullopt, as does null.
std::optional<std::size_t> TreeView::rowOf(const Item* item)
{
    if (!item)
        return std::nullopt;
    const auto& rows = visibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item == item)
            return i;
    }
    return std::nullopt;
}

// [SECTION] Selection

void TreeView::setSelectionMode(SelectionMode mode)
{
    if (mode == m_selectionMode)
        return;
    m_selectionMode = mode;
    if (m_selectedItems.empty())
        return;
    m_selectedItems.clear();
    m_currentItem = nullptr;
    currentChanged.emit(nullptr);
    update();
}

void TreeView::selectItem(Item* item)
{
    // Already the sole selection: no signal and no scrolling.
    if (item && m_selectedItems.size() == 1 && m_selectedItems.front() == item)
        return;
    m_currentItem = item;
    m_selectedItems.clear();
    if (item)
        m_selectedItems.push_back(item);
    update();
    GuardScope guard(*this);
    currentChanged.emit(item);
    if (guard.widgetDestroyed())
        return;
    if (item) {
        // Looked up after the signal, because slots may have changed the rows. The item is merely
        // compared by address, so one that has been removed is not found.
        if (const auto row = rowOf(item))
            scrollToRow(*row);
    }
}

// Takes the list as it is, and its last entry becomes the current item. The pointers must belong
// to this tree, since removal finds them through their parents.
void TreeView::setSelectedItems(std::vector<Item*> items)
{
    m_selectedItems = std::move(items);
    m_currentItem = m_selectedItems.empty() ? nullptr : m_selectedItems.back();
    update();
    currentChanged.emit(selectedItem());
}

// Unlike setSelectedItems, leaves m_currentItem alone; the given item is just the one announced.
void TreeView::setSelection(std::vector<Item*> items, Item* item)
{
    m_selectedItems = std::move(items);
    update();
    currentChanged.emit(item);
}

bool TreeView::isSelected(const Item* item) const
{
    return std::find(m_selectedItems.begin(), m_selectedItems.end(), item) != m_selectedItems.end();
}

// Returns the selectable items from one row to the other, both ends included, from top to bottom
// whichever comes first: rows 5 and 2 give 2, 3, 4 and 5. The result is empty when either end has
// no row.
std::vector<TreeView::Item*> TreeView::itemsBetween(Item* a, Item* b)
{
    const auto rowA = rowOf(a);
    const auto rowB = rowOf(b);
    if (!rowA || !rowB)
        return {};
    std::vector<Item*> items;
    // The rowOf calls above have brought m_rows up to date, so it can be indexed directly.
    for (std::size_t r = std::min(*rowA, *rowB); r <= std::max(*rowA, *rowB); ++r) {
        if (m_rows[r].item->selectable)
            items.push_back(m_rows[r].item);
    }
    return items;
}

void TreeView::selectRow(std::size_t row)
{
    const auto& rows = visibleRows();
    if (row >= rows.size())
        return;
    selectItem(rows[row].item);
    // Needed for an item that is already the sole selection, where selectItem returns before it
    // scrolls.
    scrollToRow(row);
}

// [SECTION] Geometry and scrolling

int TreeView::rowHeight() const { return m_style ? int(m_style->rowHeight) : 0; }

TreeView::Item* TreeView::itemAt(Point point)
{
    if (!m_style)
        return nullptr;
    const auto& rows = visibleRows();
    if (rows.empty())
        return nullptr;
    // From the view to the content: with rows 20 high and a scroll offset of 30, y 15 becomes 45
    // and falls in row 2.
    const int y = point.y + scrollOffset();
    // Checked before the division and the conversion to an unsigned row, which a negative y or a
    // zero height would spoil.
    if (y < 0 || m_style->rowHeight <= 0)
        return nullptr;
    const auto row = std::size_t(float(y) / m_style->rowHeight);
    return row < rows.size() ? rows[row].item : nullptr;
}

// The result is in window coordinates and is not clipped to the view, so a row scrolled out of
// sight still gets a rectangle. Null and items without a row give nullopt.
std::optional<Rect> TreeView::itemRect(const Item* item)
{
    if (!m_style || !item)
        return std::nullopt;
    const auto row = rowOf(item);
    if (!row)
        return std::nullopt;
    const int h = rowHeight();
    const Point origin = windowPosition();
    const int top = origin.y + int(*row) * h - scrollOffset();
    return Rect { origin.x, top, origin.x + width(), top + h };
}

void TreeView::scrollToRow(std::size_t row)
{
    if (!m_scrollView || !m_style)
        return;
    const int h = rowHeight();
    const int top = int(row) * h;
    // One pixel wide at the left edge, so the request concerns the row's height and not its full
    // width.
    m_scrollView->ensureVisible({ 0, top, 1, top + h });
}

int TreeView::scrollOffset() const { return m_scrollView ? m_scrollView->scrollY() : 0; }

void TreeView::setScrollOffset(int offset)
{
    if (m_scrollView)
        m_scrollView->setScrollY(offset);
}

void TreeView::updateContentSize()
{
    if (!m_content || !m_style)
        return;
    // The count below must be current. Stale rows make this call come back here once, with the
    // flag already cleared, so the nesting stops there.
    rebuildVisibleRows();
    m_content->setGeometry({ 0, 0, width(), int(float(m_rows.size()) * m_style->rowHeight) });
}

// Expects y in content coordinates, where scrolling is already included; itemAt adds the offset
// itself.
std::optional<std::size_t> TreeView::rowAtContentY(int y)
{
    if (!m_style || y < 0 || m_style->rowHeight <= 0)
        return std::nullopt;
    const auto row = std::size_t(float(y) / m_style->rowHeight);
    if (row >= visibleRows().size())
        return std::nullopt;
    return row;
}

// [SECTION] Style and painting

void TreeView::setStyle(std::shared_ptr<TreeViewStyle> style)
{
    m_style = std::move(style);
    // Another style can have another row height, so the content has to be sized again along with
    // the rows.
    invalidateRows();
}

void TreeView::themeChanged() { m_style = currentTheme()->treeViewStyle(); }

void TreeView::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paintBackground(size(), canvas);
}

// The scroll view covers the tree's whole area, so a ring drawn in paint would end up beneath it.
void TreeView::paintOverChildren(gfx::Canvas* canvas, const Rect&)
{
    if (m_style && hasFocus())
        styleSupport::drawFocusRing(*canvas, toRectF(localRect()), 0, m_style->focusRing);
}

void TreeView::paintRows(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!m_style)
        return;
    const auto& rows = visibleRows();
    TreeRows looks;
    looks.count = rows.size();
    looks.hotRow = hotRow();
    // Builds a row's look on request, so the style decides which rows cost anything. It refers to
    // the local rows and points into the items for icon and font, so neither it nor a look may be
    // kept after this call.
    looks.row = [this, &rows](std::size_t i) {
        const VisibleRow& row = rows[i];
        const Item& item = *row.item;
        TreeRowLook look;
        look.text = item.text;
        look.keptTail = item.keptTail;
        look.icon = &item.icon;
        look.font = item.font ? &*item.font : nullptr;
        look.textColor = item.textColor;
        look.hasChildren = item.hasChildren();
        look.expanded = item.expanded;
        look.depth = row.depth;
        look.selected = isSelected(&item);
        return look;
    };
    m_style->paintRows(looks, canvas, float(m_content ? m_content->width() : width()), dirty);
}

void TreeView::sizeChangedEvent(SizeChangedEvent& event)
{
    if (m_scrollView)
        m_scrollView->setGeometry({ 0, 0, event.newSize().width, event.newSize().height });
    // The content is as wide as the tree, so a new width has to reach it too.
    updateContentSize();
    Control::sizeChangedEvent(event);
}

} // namespace glimra::ui
