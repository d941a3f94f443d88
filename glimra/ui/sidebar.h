#pragma once

#include "glimra/common/signal.h"
#include "glimra/ui/control.h"
#include "glimra/ui/image.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glimra::ui {

class ScrollView;
class SidebarContent;
class SidebarStyle;

/**
 * A vertical side panel widened or narrowed by dragging its right edge (the
 * grip is shown by the cursor only). Three bands from top to bottom: a header
 * (a caller's widget, or a built-in title with an icon), a content area (the
 * built-in list, or a caller's widget) and a footer (a widget or a text).
 *
 * The built-in list is a scrollable column of collapsible sections and
 * top-level items with one selection, hover, mouse and keyboard navigation.
 * Giving the sidebar a content widget removes the list for good (its entries
 * and selection stay stored, and keys still move the selection).
 */
class Sidebar : public Control {
public:
    struct Item {
        std::string text;
        Image icon; // may hold no pixels
    };
    struct Section {
        std::string title;
        std::vector<Item> items;
        bool expanded = true;
    };
    using Entry = std::variant<Section, Item>;
    /** A row the keyboard can select: a top-level item (no item index) or an item of a section. */
    struct Row {
        std::size_t entry = 0;
        std::optional<std::size_t> item;
        friend bool operator==(const Row&, const Row&) = default;
    };

    Sidebar();
    explicit Sidebar(const Rect& geometry);
    /** A negative width or height extends left or up. */
    Sidebar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~Sidebar() override;

    int minWidth = 180; // the narrowest a resize drag makes it
    int maxWidth = 400; // the widest; wins when the bounds cross

    // [SECTION] Bands and look (each repaints)

    /** Replaces (and deletes) the header widget; null brings back the built-in header. */
    void setHeaderWidget(std::unique_ptr<Widget> widget);
    void setFooterWidget(std::unique_ptr<Widget> widget);
    /** Removes the built-in list for good and any previous content widget. */
    Widget* setContentWidget(std::unique_ptr<Widget> widget);
    Widget* headerWidget() const { return m_headerWidget; }
    Widget* footerWidget() const { return m_footerWidget; }
    Widget* contentWidget() const { return m_contentWidget; }
    ScrollView* scrollView() const { return m_scrollView; }
    SidebarContent* listWidget() const { return m_listWidget; }

    /** Shared with the caller, who may change its heights and call setStyle again to lay out. */
    void setStyle(std::shared_ptr<SidebarStyle> style);
    const std::shared_ptr<SidebarStyle>& style() const { return m_style; }
    void setTitle(const std::string& title);
    void setIcon(const Image& icon);
    void setFooterText(const std::string& text);
    float headerHeight() const;
    float footerTop() const;

    // [SECTION] The list

    std::size_t addSection(const std::string& title);
    std::size_t addItem(const std::string& text, const Image& icon = {});
    /** 0, adding nothing, when `section` is not a section. */
    std::size_t addSectionItem(std::size_t section, const std::string& text, const Image& icon = {});
    Section* sectionAt(std::size_t index);
    const Section* sectionAt(std::size_t index) const;
    const std::vector<Entry>& entries() const { return m_entries; }
    void setSectionExpanded(std::size_t section, bool expanded);
    void toggleSection(std::size_t section);
    void selectItem(std::size_t entry);
    void selectSectionItem(std::size_t section, std::size_t item);
    void clearSelection();
    void clear();
    std::optional<std::size_t> selectedEntry() const { return m_selectedEntry; }
    std::optional<std::size_t> selectedItem() const { return m_selectedItem; }

    /** Every selectable row in entry order (collapsed sections hide theirs). */
    std::vector<Row> visibleRows() const;
    /** The list's total height. */
    float listHeight() const;
    /** The top of a row in the list, as in painting. */
    float rowTop(const Row& row) const;
    void ensureRowVisible(const Row& row);
    void clearEdgeHover();
    int resizeGripWidth() const;
    bool isOnResizeEdge(Point point) const;
    bool isResizing() const { return m_resizing; }

    /** A selection was made, or Enter was pressed on it. */
    Signal<std::size_t, std::optional<std::size_t>> itemSelected;
    Signal<int> widthChanged;
    Signal<std::size_t, bool> sectionToggled;

    Size preferredSize() const override { return { width(), 0 }; }
    bool acceptsFocus() const override { return true; }
    void themeChanged() override;
    Widget* childAt(Point point) override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void paintOverChildren(gfx::Canvas* canvas, const Rect& dirty) override;
    void sizeChangedEvent(SizeChangedEvent& event) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(MouseLeaveEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    void pressAbandonedEvent() override;

private:
    void buildList();
    void placeScrollView();
    void layoutHeaderFooter();
    void layoutContentWidget();
    void updateContentSize();
    void layoutAll();
    void watchEnter(Widget* widget);
    std::optional<std::size_t> currentRowIndex(const std::vector<Row>& rows) const;
    void selectRow(const Row& row);
    int bandHeight(float value) const;

    std::string m_title;
    Image m_icon;
    std::string m_footerText;
    Widget* m_headerWidget = nullptr;
    Widget* m_footerWidget = nullptr;
    std::vector<Entry> m_entries;
    std::optional<std::size_t> m_selectedEntry;
    std::optional<std::size_t> m_selectedItem;
    bool m_edgeHovered = false;
    bool m_resizing = false;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
    ScrollView* m_scrollView = nullptr;
    SidebarContent* m_listWidget = nullptr;
    Widget* m_contentWidget = nullptr;
    std::shared_ptr<SidebarStyle> m_style;
};

} // namespace glimra::ui
