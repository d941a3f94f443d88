/*
 * Stacks items of known height and keeps widgets only for those near the viewport. Items are added
 * with a function that makes their widget and a height, fixed or depending on the width, so every
 * position is known before a widget exists. Once followViewport has tied the column to a scroll
 * view, each scroll and each relayout makes the widgets that came near and removes those that
 * moved away.
 */
#include "desktop/historyPage/lazyColumn.h"

#include "glimra/ui/scrollView.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vantor::desktop {

LazyColumn::LazyColumn(int top, int right, int bottom, int left)
    : m_top(top)
    , m_right(right)
    , m_bottom(bottom)
    , m_left(left)
{
}

LazyColumn::~LazyColumn() = default;

void LazyColumn::addItem(MakeItem make, int height)
{
    m_items.push_back(Item { .make = std::move(make), .top = m_top + m_itemsHeight, .height = height });
    m_itemsHeight += height;
}

// Measures at the last known width; relayout measures again once the real width differs.
void LazyColumn::addItem(MakeItem make, HeightForWidth height)
{
    const int measured = height(m_measuredWidth);
    m_items.push_back(Item { .make = std::move(make), .heightAt = std::move(height), .top = m_top + m_itemsHeight,
        .height = measured });
    m_itemsHeight += measured;
}

// Changes no stored position, so a width can be tried before it is applied.
int LazyColumn::contentHeightAt(int width) const
{
    const int items = itemWidth(width);
    int height = m_top + m_bottom;
    for (const Item& item : m_items)
        height += item.heightAt ? item.heightAt(items) : item.height;
    return height;
}

void LazyColumn::measure()
{
    m_measuredWidth = itemWidth(width());
    m_itemsHeight = 0;
    for (Item& item : m_items) {
        item.top = m_top + m_itemsHeight;
        if (item.heightAt)
            item.height = item.heightAt(m_measuredWidth);
        m_itemsHeight += item.height;
    }
}

glimra::ui::Widget* LazyColumn::itemWidget(std::size_t index) const
{
    return index < m_items.size() ? m_items[index].widget : nullptr;
}

void LazyColumn::followViewport(glimra::ui::ScrollView& view)
{
    m_view = &view;
    m_scrolled = view.scrolled.connect([this](int, int) { makeItemsNearViewport(); });
    makeItemsNearViewport();
}

void LazyColumn::relayout()
{
    if (m_makingItems)
        return; // adding or removing a child asks for this
    if (itemWidth(width()) != m_measuredWidth)
        measure();
    for (Item& item : m_items) {
        if (item.widget)
            place(item);
    }
    makeItemsNearViewport();
}

void LazyColumn::place(Item& item)
{
    const int right = std::max(m_left, width() - m_right);
    item.widget->setGeometry({ m_left, item.top, right, item.top + item.height });
}

void LazyColumn::makeItemsNearViewport()
{
    // A screen above and below what shows: a scroll by a screen finds its items made.
    int from = std::numeric_limits<int>::min();
    // Without a scroll view these limits take in every item, so all widgets are made.
    int to = std::numeric_limits<int>::max();
    if (m_view) {
        const int screen = std::max(m_view->height(), 0);
        // With a screen of 600 scrolled to 1000, the range runs from 400 to 2200.
        from = m_view->scrollY() - screen;
        to = m_view->scrollY() + 2 * screen;
    }
    m_makingItems = true;
    for (Item& item : m_items) {
        // An item of no height counts as a line at its top.
        const bool near = item.top <= to && item.top + item.height >= from;
        if (near && !item.widget) {
            item.widget = addChild(item.make());
            if (item.widget)
                place(item);
        } else if (!near && item.widget) {
            // The item forgets its widget before the removal. Coming near again calls make anew,
            // so make must be repeatable and state held only in the widget is lost.
            removeChild(std::exchange(item.widget, nullptr));
        }
    }
    m_makingItems = false;
}

} // namespace vantor::desktop
