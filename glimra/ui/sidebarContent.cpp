/*
 * Draws a sidebar's built-in list and turns mouse input over it into selection, section toggling
 * and hover. Entries, selection and style are read from the Sidebar when needed, so the only
 * changing state kept here is the hovered row. Painting and hit testing walk the entries
 * separately with the same running top, so a change to the row layout must be made in both. A
 * press is resolved by hitTest and handed to the sidebar, while a move updates the hover here and
 * repaints.
 */
#include "glimra/ui/sidebarContent.h"

#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarStyle.h"

#include <variant>

namespace glimra::ui {

SidebarContent::SidebarContent(Sidebar* sidebar, const Rect& geometry)
    : Widget(geometry)
    , m_sidebar(sidebar)
{
}

SidebarContent::~SidebarContent() = default;

SidebarContent::HitResult SidebarContent::hitTest(Point point) const
{
    // Without a style there are no row heights to walk, so no row can be hit.
    const auto& style = m_sidebar->style();
    if (!style)
        return {};
    const float y = float(point.y);
    float top = 0;
    const auto& entries = m_sidebar->entries();
    // With headers 30 high and items 28, an expanded section of two items covers 0 to 30, 30 to 58
    // and 58 to 86; the divider takes 86 to 87 and a top-level item after it 87 to 115. Tops are
    // inclusive and bottoms exclusive, so y = 58 hits the second item and y = 86 nothing.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            top += 1; // the divider pixel hits nothing
        if (std::holds_alternative<Sidebar::Item>(entries[i])) {
            if (top <= y && y < top + style->itemHeight)
                return { HitKind::Item, i, 0 };
            top += style->itemHeight;
            continue;
        }
        const auto& section = std::get<Sidebar::Section>(entries[i]);
        if (top <= y && y < top + style->sectionHeaderHeight)
            return { HitKind::SectionHeader, i, 0 };
        top += style->sectionHeaderHeight;
        if (!section.expanded)
            continue;
        for (std::size_t j = 0; j < section.items.size(); ++j) {
            if (top <= y && y < top + style->itemHeight)
                return { HitKind::SectionItem, i, j };
            top += style->itemHeight;
        }
    }
    return {};
}

void SidebarContent::paint(gfx::Canvas* canvas, const Rect&)
{
    const auto& style = m_sidebar->style();
    if (!style)
        return;
    const float w = float(width());
    // Top and height are cut to whole pixels here while y keeps its fraction, so rounding does not
    // add up down the list. At a height of 28.5 the second row spans 28 to 56 and the third starts
    // at 57.
    const auto row = [](float top, float height, float width) {
        return Rect { 0, int(top), int(width), int(top) + int(height) };
    };
    // A top-level item passes nullopt and matches only while no item index is stored; an item of a
    // section must match on both values.
    const auto selected = [this](std::size_t entry, std::optional<std::size_t> item) {
        return m_sidebar->selectedEntry() == entry && m_sidebar->selectedItem() == item;
    };
    const auto hovered = [this](std::size_t entry, std::optional<std::size_t> item) {
        return m_hoveredEntry == entry && m_hoveredItem == item;
    };
    float y = 0;
    const auto& entries = m_sidebar->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            style->paintDivider(canvas, y, w);
            y += 1;
        }
        if (const auto* item = std::get_if<Sidebar::Item>(&entries[i])) {
            style->paintItem(canvas, row(y, style->itemHeight, w), item->text,
                item->icon.isValid() ? &item->icon : nullptr, selected(i, std::nullopt), hovered(i, std::nullopt));
            y += style->itemHeight;
            continue;
        }
        const auto& section = std::get<Sidebar::Section>(entries[i]);
        style->paintSectionHeader(canvas, row(y, style->sectionHeaderHeight, w), section.title, section.expanded);
        y += style->sectionHeaderHeight;
        if (!section.expanded)
            continue;
        for (std::size_t j = 0; j < section.items.size(); ++j) {
            const auto& item = section.items[j];
            style->paintItem(canvas, row(y, style->itemHeight, w), item.text,
                item.icon.isValid() ? &item.icon : nullptr, selected(i, j), hovered(i, j));
            y += style->itemHeight;
        }
    }
}

void SidebarContent::mousePressEvent(MouseButtonPressEvent& event)
{
    if (!m_sidebar->style())
        return;
    const HitResult hit = hitTest(event.position());
    // Once the slots have run, this widget and the sidebar may both be gone, so the guard is asked
    // before setFocus. A press that hits no row still gives the sidebar the focus.
    Sidebar* sidebar = m_sidebar;
    GuardScope guard(*this); // the sidebar's slots may rebuild it or destroy it
    switch (hit.kind) {
    case HitKind::Item: sidebar->selectItem(hit.entry); break;
    case HitKind::SectionItem: sidebar->selectSectionItem(hit.entry, hit.item); break;
    case HitKind::SectionHeader: sidebar->toggleSection(hit.entry); break;
    case HitKind::None: break;
    }
    if (!guard.widgetDestroyed())
        sidebar->setFocus(true);
}

void SidebarContent::mouseMoveEvent(MouseMoveEvent& event)
{
    if (!m_sidebar->style())
        return;
    // Comes before the unchanged-row return below, so the edge hover is cleared even when the
    // hovered row stays the same.
    m_sidebar->clearEdgeHover();
    const HitResult hit = hitTest(event.position());
    std::optional<std::size_t> entry;
    std::optional<std::size_t> item;
    // Section headers and dividers leave both values empty, which ends the hover of the previous
    // row.
    if (hit.kind == HitKind::Item) {
        entry = hit.entry;
    } else if (hit.kind == HitKind::SectionItem) {
        entry = hit.entry;
        item = hit.item;
    }
    if (entry == m_hoveredEntry && item == m_hoveredItem)
        return;
    m_hoveredEntry = entry;
    m_hoveredItem = item;
    update();
}

void SidebarContent::mouseLeaveEvent(MouseLeaveEvent&)
{
    if (!m_hoveredEntry && !m_hoveredItem)
        return;
    m_hoveredEntry.reset();
    m_hoveredItem.reset();
    update();
}

} // namespace glimra::ui
