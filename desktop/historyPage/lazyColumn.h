#pragma once

#include "glimra/common/connection.h"
#include "glimra/ui/widget.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace glimra::ui {
class ScrollView;
}

namespace vantor::desktop {

/**
 * A column of items of fixed heights that makes an item's widget only while
 * the item lies on screen or within a screen of it, and destroys it once it
 * lies further away: a section of a thousand rows costs what three screens
 * cost to build, lay out and destroy.
 *
 * An item is added as its height and a function that makes its widget. The
 * widget may be made any number of times, so what it shows must come from
 * that function alone. Each item spans the column's width less the padding
 * and sits below the one before it. An item's height may follow that width
 * (a diff shown unified when narrow has more rows): the offsets then move
 * whenever the width does.
 *
 * The column is the content of a scroll view, which followViewport names;
 * until then it makes every item. UI thread only.
 */
class LazyColumn : public glimra::ui::Widget {
public:
    using MakeItem = std::function<std::unique_ptr<glimra::ui::Widget>()>;
    /** An item's height for the width it spans. */
    using HeightForWidth = std::function<int(int width)>;

    LazyColumn(int top, int right, int bottom, int left);
    ~LazyColumn() override;

    void addItem(MakeItem make, int height);
    void addItem(MakeItem make, HeightForWidth height);
    /** The padding and every item's height, at the column's width. */
    int contentHeight() const { return m_top + m_itemsHeight + m_bottom; }
    /** What contentHeight() is once the column is `width` wide. */
    int contentHeightAt(int width) const;
    std::size_t itemCount() const { return m_items.size(); }
    /** Where item `index` starts, at the column's width; 0 past the last. */
    int itemTop(std::size_t index) const { return index < m_items.size() ? m_items[index].top : 0; }
    /** Item `index`'s widget while it exists, else null. */
    glimra::ui::Widget* itemWidget(std::size_t index) const;

    /** The scroll view whose content this column is: from now on only the items near what it shows exist. */
    void followViewport(glimra::ui::ScrollView& view);

    void relayout() override;

private:
    struct Item {
        MakeItem make;
        HeightForWidth heightAt; // empty: the height stays
        int top = 0;
        int height = 0;
        glimra::ui::Widget* widget = nullptr;
    };

    int itemWidth(int columnWidth) const { return std::max(0, columnWidth - m_left - m_right); }
    /** The heights and offsets of the items at the column's width. */
    void measure();
    void place(Item& item);
    void makeItemsNearViewport();

    int m_top;
    int m_right;
    int m_bottom;
    int m_left;
    int m_itemsHeight = 0;
    int m_measuredWidth = 0; // the item width the heights were taken at
    std::vector<Item> m_items;
    bool m_makingItems = false;
    glimra::ui::ScrollView* m_view = nullptr;
    glimra::ui::ScopedConnection m_scrolled;
};

} // namespace vantor::desktop
