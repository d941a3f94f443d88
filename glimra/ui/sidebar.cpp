/*
 * Shows a scrolling list of plain items and collapsible sections between a header and a footer
 * band, and lets the right edge be dragged to change the width. Changes to m_entries are followed
 * by updateContentSize(), which fits the list widget to listHeight(); changes of size or style go
 * through layoutAll(). The selection is the pair m_selectedEntry and m_selectedItem, where an
 * empty item means that the entry itself is selected. State is stored before a signal is emitted,
 * and code that goes on afterwards checks a GuardScope, since a slot may destroy the sidebar.
 */
#include "glimra/ui/sidebar.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/sidebarContent.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace glimra::ui {

namespace {
// These stand in for the style's measures while m_style is null.
constexpr float unstyledBand = 48;
constexpr int unstyledGrip = 12;
constexpr int headerIconSize = 24;
const Font headerTitleFont("", 700, 0, 16);

/** Whether paint fills the whole sidebar: its background is opaque. */
bool fillsItsArea(const SidebarStyle* style) { return style && style->background >> 24 == 0xff; }
} // namespace

Sidebar::Sidebar()
    : Sidebar(Rect {})
{
}

Sidebar::Sidebar(const Rect& geometry)
    : Control(geometry)
    , m_style(currentTheme()->sidebarStyle())
{
    // The style must be set before this point, because both the opacity and the band heights used
    // by buildList() come from it.
    setOpaque(fillsItsArea(m_style.get()));
    buildList();
}

Sidebar::Sidebar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : Sidebar(Rect::fromXYWH(x, y, width, height))
{
}

Sidebar::~Sidebar() = default;

// [SECTION] Bands

int Sidebar::bandHeight(float value) const { return int(std::trunc(value)); }

float Sidebar::headerHeight() const { return m_style ? m_style->headerHeight : unstyledBand; }

float Sidebar::footerTop() const { return float(height()) - (m_style ? m_style->footerHeight : unstyledBand); }

int Sidebar::resizeGripWidth() const
{
    return m_style ? int(m_style->resizeHandleWidth + m_style->resizeHitSlop) : unstyledGrip;
}

void Sidebar::buildList()
{
    const int h = bandHeight(headerHeight());
    const int f = bandHeight(m_style ? m_style->footerHeight : unstyledBand);
    auto scrollView = std::make_unique<ScrollView>(Rect { 0, h, width(), h + std::max(0, height() - h - f) });
    scrollView->setTakesFocus(false); // the sidebar keeps the focus: its keys move the selection
    auto list = std::make_unique<SidebarContent>(this, Rect { 0, 0, width(), 0 });
    // The scroll view takes ownership of the list on the next line; this plain pointer is kept for
    // resizing and has to be cleared whenever the scroll view is removed.
    m_listWidget = list.get();
    scrollView->setContent(std::move(list));
    m_scrollView = addChild(std::move(scrollView));
    updateContentSize();
}

// The rectangle holds edges, not a size: with a height of 300, a header of 48 and a footer of 40
// it runs from 48 to 48 + 212 = 260. When the bands leave no room, max() makes it empty instead of
// upside down. Without a style the old geometry stays.
void Sidebar::placeScrollView()
{
    if (!m_scrollView || !m_style)
        return;
    const int h = bandHeight(m_style->headerHeight);
    const int f = bandHeight(m_style->footerHeight);
    m_scrollView->setGeometry({ 0, h, width(), h + std::max(0, height() - h - f) });
}

void Sidebar::layoutHeaderFooter()
{
    const int h = bandHeight(headerHeight());
    const int f = bandHeight(m_style ? m_style->footerHeight : unstyledBand);
    if (m_headerWidget)
        m_headerWidget->setGeometry({ 0, 0, width(), h });
    if (m_footerWidget)
        m_footerWidget->setGeometry({ 0, height() - f, width(), height() });
}

void Sidebar::layoutContentWidget()
{
    if (!m_contentWidget)
        return;
    // Without a style no room is kept for the bands, so the content gets the full height.
    const int h = m_style ? bandHeight(m_style->headerHeight) : 0;
    const int f = m_style ? bandHeight(m_style->footerHeight) : 0;
    // Short of the grip band, so the edge stays draggable over the content.
    m_contentWidget->setGeometry({ 0, h, std::max(0, width() - resizeGripWidth()), h + std::max(0, height() - h - f) });
}

// Must run after each change that alters the rows or their heights, or the scroll range no longer
// fits the list. It does nothing once a content widget has replaced the list, or without a style.
void Sidebar::updateContentSize()
{
    if (!m_listWidget || !m_style)
        return;
    const int w = m_scrollView ? m_scrollView->width() : width();
    m_listWidget->setGeometry({ 0, 0, w, int(listHeight()) });
}

void Sidebar::layoutAll()
{
    // The scroll view goes first because updateContentSize() takes the list's width from it.
    placeScrollView();
    updateContentSize();
    layoutHeaderFooter();
    layoutContentWidget();
}

void Sidebar::watchEnter(Widget* widget)
{
    // Lives as long as the widget; entering it ends the grip hover.
    widget->mouseEntered.connect([this](MouseEnterEvent&) { clearEdgeHover(); });
}

void Sidebar::setHeaderWidget(std::unique_ptr<Widget> widget)
{
    // The member is nulled before the child is removed, so code that runs during the removal does
    // not find a widget on its way out. Passing null just removes the old one, and the painted
    // header shows again.
    if (m_headerWidget)
        removeChild(std::exchange(m_headerWidget, nullptr));
    if (widget) {
        m_headerWidget = addChild(std::move(widget));
        watchEnter(m_headerWidget);
        layoutHeaderFooter();
    }
    update();
}

void Sidebar::setFooterWidget(std::unique_ptr<Widget> widget)
{
    if (m_footerWidget)
        removeChild(std::exchange(m_footerWidget, nullptr));
    if (widget) {
        m_footerWidget = addChild(std::move(widget));
        watchEnter(m_footerWidget);
        layoutHeaderFooter();
    }
    update();
}

Widget* Sidebar::setContentWidget(std::unique_ptr<Widget> widget)
{
    // The first call drops the built-in list for good, even when given null: the entries remain,
    // but their scroll view is not rebuilt. m_listWidget is cleared first because the list goes
    // away with the scroll view that owns it.
    if (m_scrollView) {
        m_listWidget = nullptr;
        removeChild(std::exchange(m_scrollView, nullptr));
    }
    if (m_contentWidget)
        removeChild(std::exchange(m_contentWidget, nullptr));
    if (widget) {
        m_contentWidget = addChild(std::move(widget));
        watchEnter(m_contentWidget);
        layoutContentWidget();
    }
    update();
    return m_contentWidget;
}

void Sidebar::setStyle(std::shared_ptr<SidebarStyle> style)
{
    m_style = std::move(style);
    // Opacity depends on the background's alpha, so it has to be worked out again for the new
    // style; a null style counts as not opaque.
    setOpaque(fillsItsArea(m_style.get()));
    layoutAll();
    update();
}

void Sidebar::setTitle(const std::string& title)
{
    m_title = title;
    update();
}

void Sidebar::setIcon(const Image& icon)
{
    m_icon = icon;
    update();
}

void Sidebar::setFooterText(const std::string& text)
{
    m_footerText = text;
    update();
}

void Sidebar::themeChanged()
{
    m_style = currentTheme()->sidebarStyle();
    setOpaque(fillsItsArea(m_style.get()));
}

void Sidebar::sizeChangedEvent(SizeChangedEvent& event)
{
    layoutAll();
    Control::sizeChangedEvent(event);
}

// [SECTION] The list

std::size_t Sidebar::addSection(const std::string& title)
{
    // The returned number is a position in m_entries, which sections and plain items share: adding
    // an item, a section and an item gives 0, 1 and 2. A section starts expanded.
    m_entries.emplace_back(Section { title, {}, true });
    updateContentSize();
    update();
    return m_entries.size() - 1;
}

std::size_t Sidebar::addItem(const std::string& text, const Image& icon)
{
    m_entries.emplace_back(Item { text, icon });
    updateContentSize();
    update();
    return m_entries.size() - 1;
}

std::size_t Sidebar::addSectionItem(std::size_t section, const std::string& text, const Image& icon)
{
    // An index past the end or of a plain item adds nothing and returns 0, the same value as for a
    // first item.
    Section* target = sectionAt(section);
    if (!target)
        return 0;
    target->items.push_back({ text, icon });
    updateContentSize();
    update();
    return target->items.size() - 1;
}

// Gives null both for an index past the end and for a plain item, so callers need a single test.
Sidebar::Section* Sidebar::sectionAt(std::size_t index)
{
    return index < m_entries.size() ? std::get_if<Section>(&m_entries[index]) : nullptr;
}

const Sidebar::Section* Sidebar::sectionAt(std::size_t index) const
{
    return index < m_entries.size() ? std::get_if<Section>(&m_entries[index]) : nullptr;
}

void Sidebar::setSectionExpanded(std::size_t section, bool expanded)
{
    Section* target = sectionAt(section);
    if (!target || target->expanded == expanded)
        return;
    // The flag is set before the signal so that slots see the new state. target is not used after
    // the emit, because a slot that adds entries may move the vector's elements.
    target->expanded = expanded;
    GuardScope guard(*this);
    sectionToggled.emit(section, expanded);
    if (guard.widgetDestroyed())
        return;
    updateContentSize();
    update();
}

void Sidebar::toggleSection(std::size_t section)
{
    if (const Section* target = sectionAt(section))
        setSectionExpanded(section, !target->expanded);
}

// Selecting the current item again is silent, so a slot may call this with the same entry without
// looping. An index of a section is ignored; its items go through selectSectionItem().
void Sidebar::selectItem(std::size_t entry)
{
    if (entry >= m_entries.size() || !std::holds_alternative<Item>(m_entries[entry]))
        return;
    if (m_selectedEntry == entry && !m_selectedItem)
        return;
    m_selectedEntry = entry;
    m_selectedItem.reset();
    GuardScope guard(*this);
    itemSelected.emit(entry, std::nullopt);
    if (!guard.widgetDestroyed())
        update();
}

void Sidebar::selectSectionItem(std::size_t section, std::size_t item)
{
    const Section* target = sectionAt(section);
    if (!target || item >= target->items.size())
        return;
    if (m_selectedEntry == section && m_selectedItem == item)
        return;
    m_selectedEntry = section;
    m_selectedItem = item;
    GuardScope guard(*this);
    itemSelected.emit(section, item);
    if (!guard.widgetDestroyed())
        update();
}

// Emits no signal, so listeners of itemSelected do not hear of it.
void Sidebar::clearSelection()
{
    m_selectedEntry.reset();
    m_selectedItem.reset();
    update();
}

void Sidebar::clear()
{
    m_entries.clear();
    // The selection holds positions in m_entries and would point at nothing, or at a later entry,
    // if it were kept.
    m_selectedEntry.reset();
    m_selectedItem.reset();
    updateContentSize();
    update();
}

// Lists what the arrow keys can reach, in display order: plain items and the items of expanded
// sections, but no section headers. An item, an expanded section of two and a collapsed one give
// {0, none}, {1, 0} and {1, 1}.
std::vector<Sidebar::Row> Sidebar::visibleRows() const
{
    std::vector<Row> rows;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (std::holds_alternative<Item>(m_entries[i])) {
            rows.push_back({ i, std::nullopt });
            continue;
        }
        const Section& section = std::get<Section>(m_entries[i]);
        if (!section.expanded)
            continue;
        for (std::size_t j = 0; j < section.items.size(); ++j)
            rows.push_back({ i, j });
    }
    return rows;
}

// Must add up the same heights as rowTop(). With itemHeight 30 and sectionHeaderHeight 28, an item
// followed by an expanded section of three gives 30 + 1 + 28 + 90 = 149.
float Sidebar::listHeight() const
{
    if (!m_style)
        return 0;
    float total = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            total += 1; // the divider before every entry but the first
        if (std::holds_alternative<Item>(m_entries[i])) {
            total += m_style->itemHeight;
            continue;
        }
        const Section& section = std::get<Section>(m_entries[i]);
        total += m_style->sectionHeaderHeight;
        if (section.expanded)
            total += float(section.items.size()) * m_style->itemHeight;
    }
    return total;
}

// Walks the entries above the row and adds their heights. In a list of one item and an expanded
// section of three, with heights 30 and 28, row {1, 2} is at 30 + 1 + 28 + 60 = 119. A section row
// without an item gives the top of its header.
float Sidebar::rowTop(const Row& row) const
{
    if (!m_style)
        return 0;
    float y = 0;
    for (std::size_t i = 0; i < m_entries.size() && i <= row.entry; ++i) {
        if (i > 0)
            y += 1;
        const bool isItem = std::holds_alternative<Item>(m_entries[i]);
        if (i == row.entry) {
            if (!isItem && row.item)
                y += m_style->sectionHeaderHeight + float(*row.item) * m_style->itemHeight;
            return y;
        }
        if (isItem) {
            y += m_style->itemHeight;
            continue;
        }
        const Section& section = std::get<Section>(m_entries[i]);
        y += m_style->sectionHeaderHeight;
        if (section.expanded)
            y += float(section.items.size()) * m_style->itemHeight;
    }
    return y;
}

void Sidebar::ensureRowVisible(const Row& row)
{
    // With a content widget in place there is no scroll view left to move, yet the keys can still
    // change the selection.
    if (!m_scrollView || !m_style || m_entries.empty())
        return;
    const int top = int(rowTop(row));
    m_scrollView->ensureVisible({ 0, top, 1, top + int(m_style->itemHeight) });
}

// Finds the selection by value, because positions among the visible rows shift whenever a section
// opens or closes.
std::optional<std::size_t> Sidebar::currentRowIndex(const std::vector<Row>& rows) const
{
    if (!m_selectedEntry)
        return std::nullopt;
    const Row selected { *m_selectedEntry, m_selectedItem };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == selected)
            return i;
    }
    return std::nullopt; // none, or hidden in a collapsed section
}

void Sidebar::selectRow(const Row& row)
{
    if (row.item)
        selectSectionItem(row.entry, *row.item);
    else
        selectItem(row.entry);
}

// [SECTION] Resizing

bool Sidebar::isOnResizeEdge(Point point) const
{
    // Both ends count: a width of 200 and a grip of 12 cover x from 188 to 200. y is not looked
    // at, so the grip runs the full height.
    return width() - resizeGripWidth() <= point.x && point.x <= width();
}

Widget* Sidebar::childAt(Point point)
{
    if (isOnResizeEdge(point))
        return nullptr; // the grip is ours even over the list or the bands' widgets
    return Control::childAt(point);
}

// The flag records that the resize cursor was set from here; without the early return, entering a
// child would reset the cursor each time.
void Sidebar::clearEdgeHover()
{
    if (!m_edgeHovered)
        return;
    m_edgeHovered = false;
    if (Window* window = this->window())
        window->setCursor(CursorShape::Arrow);
}

void Sidebar::mousePressEvent(MouseButtonPressEvent& event)
{
    if (event.button() != MouseButton::Left || !isOnResizeEdge(event.position()))
        return;
    m_resizing = true;
    // The move handler measures from this fixed start, so skipped or clamped moves do not build up
    // an error.
    m_dragStartX = event.position().x;
    m_dragStartWidth = width();
    event.accept();
}

void Sidebar::mouseMoveEvent(MouseMoveEvent& event)
{
    const Point p = event.position();
    if (!m_resizing) {
        const bool onEdge = isOnResizeEdge(p);
        if (onEdge != m_edgeHovered) {
            m_edgeHovered = onEdge;
            if (Window* window = this->window())
                window->setCursor(onEdge ? CursorShape::ResizeWestEast : CursorShape::Arrow);
        }
        return;
    }
    event.accept();
    // A drag begun at x 195 with a width of 200 and now at x 245 asks for 245 - 195 + 200 = 250.
    // The result is then held between minWidth and maxWidth, and an unchanged width ends the
    // handler without a signal.
    const int candidate = p.x - m_dragStartX + m_dragStartWidth;
    int next = minWidth;
    if (candidate > next)
        next = candidate;
    if (candidate > maxWidth)
        next = maxWidth;
    if (next == width())
        return;
    Widget::resizeDuringOwnPress({ next, height() }); // lays the bands out through sizeChangedEvent
    if (Widget* parent = this->parent()) {
        // The parent lays out again because the widgets beside the sidebar have to follow its new
        // edge.
        parent->relayout();
        parent->update();
    } else {
        update();
    }
    // Emitted last, with the new width already in place; nothing of the sidebar is touched
    // afterwards.
    widthChanged.emit(next);
}

void Sidebar::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left || !m_resizing)
        return;
    m_resizing = false;
    // Leave events are ignored during a drag, so a pointer that ended up off the grip, as when the
    // width was clamped, gets its normal cursor back here.
    if (!isOnResizeEdge(event.position()))
        clearEdgeHover();
    event.accept();
}

// Ends a drag that gets no release. There is no position to test, so the hover is cleared in any
// case, and a later press starts anew.
void Sidebar::pressAbandonedEvent()
{
    if (!std::exchange(m_resizing, false))
        return;
    clearEdgeHover();
}

void Sidebar::mouseLeaveEvent(MouseLeaveEvent&)
{
    // While dragging, the pointer may run ahead of the edge; the resize cursor stays until the
    // button is released.
    if (!m_resizing)
        clearEdgeHover();
}

// [SECTION] Keys

void Sidebar::keyPressEvent(KeyPressEvent& event)
{
    // With no entries the key is left unaccepted.
    if (m_entries.empty())
        return;
    const Section* selectedSection = m_selectedEntry ? sectionAt(*m_selectedEntry) : nullptr;
    switch (event.key()) {
    case Key::Enter:
        event.accept();
        // Enter repeats the signal for the current selection, which selectItem() and
        // selectSectionItem() would suppress as unchanged.
        if (m_selectedEntry)
            itemSelected.emit(*m_selectedEntry, m_selectedItem);
        return;
    case Key::Left:
        event.accept();
        // Collapsing keeps the selection although its row is now hidden, so Right can open the
        // same section again. For a selected plain item selectedSection is null and the key does
        // nothing.
        if (selectedSection && selectedSection->expanded)
            setSectionExpanded(*m_selectedEntry, false);
        return;
    case Key::Right:
        event.accept();
        if (selectedSection && !selectedSection->expanded)
            setSectionExpanded(*m_selectedEntry, true);
        return;
    case Key::Up:
    case Key::Down: {
        const auto rows = visibleRows();
        // No rows remain when the list holds nothing but collapsed or empty sections; the key is
        // then not accepted.
        if (rows.empty())
            return;
        event.accept();
        const auto current = currentRowIndex(rows);
        std::size_t next;
        // Wraps at both ends: with 3 rows, up from 0 goes to 2 and down from 2 goes to 0. Without
        // a visible selection, up starts at the last row and down at the first.
        if (event.key() == Key::Up)
            next = (current && *current > 0) ? *current - 1 : rows.size() - 1;
        else
            next = (current && *current + 1 < rows.size()) ? *current + 1 : 0;
        // selectRow() emits itemSelected, and a slot may destroy the sidebar before the row is
        // scrolled into view. rows is a local copy and stays valid either way.
        GuardScope guard(*this);
        selectRow(rows[next]);
        if (!guard.widgetDestroyed())
            ensureRowVisible(rows[next]);
        return;
    }
    default: return;
    }
}

// [SECTION] Painting

void Sidebar::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style)
        return;
    const SidebarStyle& s = *m_style;
    const float w = float(width());
    const float h = float(height());
    s.paintBackground(canvas, { 0, 0, width(), height() });
    // A header widget replaces the painted band as a whole, including title, icon and divider; the
    // footer below works the same way.
    if (s.headerHeight > 0 && !m_headerWidget) {
        canvas->drawRect({ 0, 0, w, s.headerHeight }, styleSupport::fillPaint(s.headerBackground, false));
        if (!m_title.empty() || m_icon.isValid()) {
            float x = s.insetX + s.chevronSize + 8;
            if (m_icon.isValid()) {
                // Centres the icon: a header of 48 gives (48 - 24) / 2 = 12. The title then starts
                // 32 further right, the 24 of the icon and a gap of 8.
                const int top = int((s.headerHeight - headerIconSize) / 2);
                m_icon.draw(canvas, Rect::fromXYWH(int(x), top, headerIconSize, headerIconSize));
                x += 32;
            }
            if (!m_title.empty()) {
                drawText(canvas, m_title, headerTitleFont, x,
                    centredBaseline(fontMetrics(headerTitleFont), 0, s.headerHeight), s.textColor);
            }
        }
        s.paintDivider(canvas, s.headerHeight, w);
    }
    if (s.footerHeight > 0 && !m_footerWidget) {
        canvas->drawRect({ 0, h - s.footerHeight, w, h }, styleSupport::fillPaint(s.footerBackground, false));
        s.paintDivider(canvas, h - s.footerHeight, w);
        if (!m_footerText.empty()) {
            drawText(canvas, m_footerText, s.font, s.insetX + s.chevronSize + 8,
                centredBaseline(fontMetrics(s.font), h - s.footerHeight, s.footerHeight), s.secondaryTextColor);
        }
    }
    if (s.borderWidth > 0) {
        // A stroke spreads to both sides of its line, so it is moved in by half its width: with w
        // 200 and a border of 2 the line lies at 199 and covers 198 to 200.
        const float x = w - s.borderWidth / 2;
        canvas->drawLine(x, 0, x, h, styleSupport::strokePaint(s.borderColor, s.borderWidth, false));
    }
}

// The ring is drawn after the children because they would cover it along the edges if it were part
// of paint().
void Sidebar::paintOverChildren(gfx::Canvas* canvas, const Rect&)
{
    if (m_style && hasFocus())
        styleSupport::drawFocusRing(*canvas, { 0, 0, float(width()), float(height()) }, 0, m_style->focusRing);
}

} // namespace glimra::ui
