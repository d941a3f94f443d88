#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/control.h"
#include "glimra/ui/font.h"
#include "glimra/ui/image.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimra::ui {

class ScrollView;
class TreeViewContent;
class TreeViewStyle;

/**
 * A forest of items shown as indented rows that expand and collapse, with
 * single or multiple selection, keyboard navigation, a context-menu request
 * and item drags. The tree paints only its background; a scroll view fills
 * it, whose content (TreeViewContent, as tall as all rows) paints the rows
 * and takes the mouse. Row i spans y = i × rowHeight in the content.
 *
 * The tree only reports what happened through its signals; its owner decides
 * what a press, a context menu or a drag means.
 *
 * Selection modes: None, Single (default), Multi. In Multi a plain click
 * selects one item, Shift extends from the anchor (currentItem), Meta toggles.
 * A key the tree handles is accepted, so it does not also scroll the page.
 */
class TreeView : public Control {
public:
    enum class SelectionMode : int { None = 0, Single = 1, Multi = 2 };

    /**
     * One item. Every field is public; the setters are the ones that tell the
     * tree. The tree owns its roots, each item its children.
     */
    struct Item {
        Item(std::string text, Image icon);
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        std::string text;
        std::size_t keptTail = 0;            // bytes ending text (a name's counts) kept whole when it is elided
        Image icon;                          // empty: no icon, and no space for one
        std::optional<Font> font;            // empty: the style's font
        std::optional<gfx::Color> textColor; // ignored on selected rows
        std::vector<std::unique_ptr<Item>> children;
        bool expanded = true;
        bool selectable = true; // navigation skips rows that are not
        Item* parent = nullptr;
        TreeView* tree = nullptr;

        /** Appends a child (expanded, selectable) and tells the tree. */
        Item* addChild(const std::string& text, const Image& icon = {});
        bool hasChildren() const { return !children.empty(); }

        void setText(std::string text);
        void setIcon(Image icon);
        void setFont(std::optional<Font> font);
        void setTextColor(std::optional<gfx::Color> color);
        /** Emits itemExpanded or itemCollapsed when the flag changes, also on a leaf. */
        void setExpanded(bool expanded);
        /** This item and all its descendants. */
        void setTree(TreeView* tree);
    };

    struct VisibleRow {
        Item* item = nullptr;
        std::size_t depth = 0;
    };

    explicit TreeView(std::shared_ptr<TreeViewStyle> style = {});
    TreeView(const Rect& geometry, std::shared_ptr<TreeViewStyle> style = {});
    /** A negative width or height extends left or up. */
    TreeView(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
        std::shared_ptr<TreeViewStyle> style = {});
    ~TreeView() override;

    // [SECTION] Items

    Item* addItem(const std::string& text, const Image& icon = {});
    /** Destroys the item and its subtree; a selection inside it is dropped with currentChanged. */
    void removeItem(Item* item);
    /**
     * Destroys each item (null ones skipped) and its subtree, sweeping each
     * list of siblings once: ten thousand removals cost about one. A selection
     * inside them is dropped with at most one currentChanged.
     */
    void removeItems(const std::vector<Item*>& items);
    /** Destroys every item, empties the selection and scrolls to the top; emits nothing. */
    void clear();
    const std::vector<std::unique_ptr<Item>>& roots() const { return m_roots; }
    /**
     * Puts the children of `parent` (the roots when null) in the order of
     * `order`, which names each of them exactly once. The items stay what
     * they were: selection, expansion and subtrees go with them.
     */
    void reorderChildren(Item* parent, const std::vector<Item*>& order);

    // [SECTION] Rows and expansion

    /** The expanded items flattened in pre-order; rebuilt when stale. */
    const std::vector<VisibleRow>& visibleRows();
    void invalidateRows();
    /** Only for an item with children. */
    void toggleExpanded(Item* item);
    /** Without signals. */
    void expandAll();
    void collapseAll();
    std::optional<std::size_t> rowOf(const Item* item);

    // [SECTION] Selection

    SelectionMode selectionMode() const { return m_selectionMode; }
    /** A change of mode empties a non-empty selection (currentChanged with null). */
    void setSelectionMode(SelectionMode mode);
    /** Selects exactly this item (null: nothing) and scrolls to it; nothing when it already is the selection. */
    void selectItem(Item* item);
    /** In the vector's order; the anchor becomes its last item, currentChanged carries its first. */
    void setSelectedItems(std::vector<Item*> items);
    /** Replaces the selection; currentChanged(item); the anchor stays. */
    void setSelection(std::vector<Item*> items, Item* item);
    const std::vector<Item*>& selectedItems() const { return m_selectedItems; }
    Item* selectedItem() const { return m_selectedItems.empty() ? nullptr : m_selectedItems.front(); }
    bool isSelected(const Item* item) const;
    /** The anchor of range selection. */
    Item* currentItem() const { return m_currentItem; }
    /** The selectable visible items from a's row to b's (either order), both included; empty unless both are visible. */
    std::vector<Item*> itemsBetween(Item* a, Item* b);
    void selectRow(std::size_t row);
    /** Click selection by mode and modifiers. */
    void clickItem(Item* item, KeyModifier modifiers);

    // [SECTION] Geometry and scrolling

    /** `point` in the tree's coordinates; null above the first or below the last row. */
    Item* itemAt(Point point);
    /** The row's rectangle in window coordinates (for inline editors); empty when not visible. */
    std::optional<Rect> itemRect(const Item* item);
    void scrollToRow(std::size_t row);
    int scrollOffset() const;
    void setScrollOffset(int offset);
    void updateContentSize();
    int rowHeight() const;

    // [SECTION] Hover, keyboard row and drags

    /** The row under the mouse or the keyboard's row; an index past the rows counts as unset. */
    std::optional<std::size_t> hotRow() const;
    void setHotRow(std::optional<std::size_t> row);
    /** The first selectable row from row + step onwards in that direction (row itself never). */
    std::optional<std::size_t> nextSelectableRow(int row, int step);
    void setItemDragEnabled(bool enabled);
    /** One row as drawn, as wide as the tree and one row high; empty without a style. */
    gfx::Bitmap renderRowImage(std::size_t row);

    const std::shared_ptr<TreeViewStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<TreeViewStyle> style);
    ScrollView* scrollView() const { return m_scrollView; }
    TreeViewContent* content() const { return m_content; }

    Signal<Item*> currentChanged;
    Signal<Item*> itemExpanded;
    Signal<Item*> itemCollapsed;
    /** A non-right press on a row (row-area coordinates); a slot that sets handled stops expansion and selection. */
    Signal<Item*, Point, bool&> itemPressed;
    /** A right press on a row, in window coordinates. */
    Signal<Point> contextMenuRequested;
    /** A drag left a row; slots fill the event's data (the drag starts only with data). */
    Signal<Item*, DragStartEvent&> itemDragStarted;

    bool acceptsFocus() const override { return true; }
    void themeChanged() override;

    // Called by the row area (TreeViewContent).
    void paintRows(gfx::Canvas* canvas, const Rect& dirty);
    std::optional<std::size_t> rowAtContentY(int y);
    void onContentDragStart(Point point, DragStartEvent& event);

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void paintOverChildren(gfx::Canvas* canvas, const Rect& dirty) override;
    void sizeChangedEvent(SizeChangedEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    /**
     * Called by removeItem, removeItems and clear just before they destroy
     * `items`, each with its whole subtree, while all are still intact. None
     * lies below another (one may be listed twice when the caller named it
     * twice). A subclass that keeps state by item drops it here, so an item
     * allocated later at the same address starts afresh. Must not change
     * the tree.
     */
    virtual void itemsRemoving(const std::vector<Item*>& items) { (void)items; }

private:
    friend struct Item;

    void init();
    void rebuildVisibleRows();
    void appendRows(Item* item, std::size_t depth);
    static void setExpandedRecursive(Item& item, bool expanded);
    void extendSelectionTo(Item* item);
    std::optional<std::size_t> pageTarget(Key key, std::optional<std::size_t> hot);
    std::optional<std::size_t> nearestSelectable(std::size_t row, int preferredStep);
    void moveToRow(std::size_t row, bool extend);

    std::vector<std::unique_ptr<Item>> m_roots;
    std::vector<VisibleRow> m_rows;
    bool m_rowsDirty = true;
    SelectionMode m_selectionMode = SelectionMode::Single;
    std::vector<Item*> m_selectedItems;
    Item* m_currentItem = nullptr;
    std::optional<std::size_t> m_hotRow;
    ScrollView* m_scrollView = nullptr;
    TreeViewContent* m_content = nullptr;
    std::shared_ptr<TreeViewStyle> m_style;
    ScopedConnection m_dragConnection;
};

} // namespace glimra::ui
