#include "glimra/ui/window.h"

#include "glimra/gfx/canvas.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/application.h"
#include "glimra/ui/layout.h"
#include "glimra/ui/menuBarWidget.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/menuShortcutTable.h"
#include "glimra/ui/popup.h"
#include "glimra/ui/popupPlacement.h"
#include "glimra/ui/styleSupport.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/tooltipController.h"
#include "glimra/ui/windowStyle.h"
#include "glimra/ui/windowImpl.h"

#include <algorithm>
#include <unordered_set>

namespace glimra::ui {

namespace {
std::shared_ptr<WindowStyle> themeWindowStyle()
{
    auto* app = Application::instance();
    auto theme = app ? app->theme() : nullptr;
    return theme ? theme->windowStyle() : nullptr;
}
} // namespace

Window::Window(const Rect& rect, std::string title, std::shared_ptr<WindowStyle> style)
    : Widget(rect)
    , m_dragTracker(std::make_unique<DragTracker>(*this))
    , m_tooltips(std::make_unique<TooltipController>(*this))
    , m_toaster(std::make_unique<Toaster>(*this))
    , m_style(style ? std::move(style) : themeWindowStyle())
{
    setWindowPointer(this);
    Widget::setContextMenuPresenter(&MenuPopup::presentContextMenu);
    // Every member is in place before the native window exists: callbacks that
    // arrive while it is being made find a complete window.
    Impl::Callbacks callbacks;
    callbacks.paint = [this](gfx::Canvas& canvas, const Rect& dirty) { render(&canvas, dirty); };
    callbacks.resized = [this](const Size& size) { return resize(size); };
    callbacks.moved = [this](const Point& topLeft) {
        move(topLeft);
        fitMinimumSizeToDisplay(); // it may have gone to another display
    };
    callbacks.mousePressed = [this](const Point& p, MouseButton b, KeyModifier m) { onMousePress(p, b, m); };
    callbacks.mouseReleased = [this](const Point& p, MouseButton b, KeyModifier m) { onMouseRelease(p, b, m); };
    callbacks.mouseMoved = [this](const Point& p) { onMouseMove(p); };
    callbacks.mouseEntered = [this](const Point& p) { onMouseEnter(p); };
    callbacks.mouseLeft = [this](const Point& p) { onMouseLeave(p); };
    callbacks.wheel = [this](const Point& p, double dx, double dy) { dispatchMouseWheel(p, dx, dy); };
    callbacks.keyPressed = [this](Key k, KeyModifier m, const std::string& t) { onKeyPress(k, m, t); };
    callbacks.keyReleased = [this](Key k, KeyModifier m, const std::string& t) { onKeyRelease(k, m, t); };
    callbacks.closeRequest = [this] { onCloseRequested(); };
    callbacks.focusGained = [this] { focusFirstWidget(); };
    callbacks.dragEntered = [this](const Point& p, std::vector<std::string> types, DropAction allowed) {
        m_dragTracker->dragEnter(p, types, allowed);
    };
    callbacks.dragMoved = [this](const Point& p, std::vector<std::string> types, DropAction allowed) {
        m_dragTracker->dragMove(p, types, allowed);
    };
    callbacks.dragLeft = [this] { m_dragTracker->dragLeave(); };
    callbacks.dropped = [this](const Point& p, DataTransfer data, DropAction allowed) {
        return m_dragTracker->drop(p, std::move(data), allowed);
    };
    try {
        m_impl = Impl::create(*this, rect, title, std::move(callbacks));
    } catch (...) {
        setWindowPointer(nullptr); // the widget part must not reach into a window that was never made
        throw;
    }
    if (auto* app = Application::instance())
        app->addWindow(this);
}

Window::Window(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string title,
    std::shared_ptr<WindowStyle> style)
    : Window(Rect::fromXYWH(x, y, width, height), std::move(title), std::move(style))
{
}

Window::~Window()
{
    // The children go first, while the window is whole: their destructors clear
    // the focus and the drag target here.
    m_menuBarWidget = nullptr; // a child: clearChildren destroys it, then lays out again
    clearChildren();
    m_shortcuts.reset();
    m_menuBar.reset();
    m_toaster.reset();
    // Popups their creators own outlive us: they must not keep this window.
    std::vector<Popup*> keptByCreators;
    for (Popup* popup : m_openPopups) {
        if (std::none_of(m_ownedPopups.begin(), m_ownedPopups.end(), [popup](const auto& p) { return p.get() == popup; }))
            keptByCreators.push_back(popup);
    }
    closeAllPopups();
    deleteClosedPopups();
    for (Popup* popup : keptByCreators)
        popup->attachToWindow({ nullptr, true });
    if (auto* app = Application::instance())
        app->removeWindow(this);
    keyFilter = nullptr;
    m_focusWidget = nullptr;
    m_focusBeforePopups = nullptr;
    m_focusChainCache.clear();
    m_ownedPopups.clear(); // closed above; nothing left open refers to us
    m_tooltips.reset();
    m_openPopups.clear();
    m_style.reset();
    m_impl.reset();
    m_dragTracker.reset();
    setWindowPointer(nullptr); // the widget part must not reach back into a dismantled window
}

// [SECTION] Widget operations

void Window::setGeometry(const Rect& rect)
{
    if (m_impl)
        m_impl->setGeometry(rect);
}

void Window::relayout()
{
    Layout* layout = this->layout();
    if (isLayoutSuspended()) {
        Widget::relayout(); // records the request
        return;
    }
    int barHeight = 0;
    if (m_menuBarWidget) {
        barHeight = m_menuBarWidget->height();
        m_menuBarWidget->setGeometry({ 0, 0, width(), barHeight });
    }
    if (m_toaster)
        m_toaster->layoutToasts();
    if (!layout || width() <= 0 || height() <= 0)
        return;
    auto& visible = layout->m_visibleChildren;
    visible.clear();
    for (const auto& child : children()) {
        if (child->isVisible() && child.get() != m_menuBarWidget)
            visible.push_back(child.get());
    }
    layout->apply({ 0, barHeight, width(), height() }, visible);
}

void Window::update(const std::optional<Rect>& rect)
{
    if (!m_impl)
        return;
    if (!rect) {
        m_impl->invalidate(std::nullopt);
        return;
    }
    const Rect area = localRect();
    if (rect->left > area.right || rect->right < 0 || rect->top > area.bottom || rect->bottom < 0)
        return;
    m_impl->invalidate(rect->intersected(area));
}

void Window::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    if (m_impl)
        m_impl->setVisible(visible);
    Widget::setVisible(visible);
}

void Window::render(gfx::Canvas* canvas, const Rect& dirty)
{
    deleteClosedPopups();
    if (!canvas)
        return;
    CanvasRestore restore(*canvas); // also when a paint handler throws
    canvas->clipRect(toRectF(dirty), false);
    dispatchPaint(canvas, dirty);
    paintChildren(canvas, dirty);
    paintKeyboardFocusRing(canvas);
    for (std::size_t i = 0; i < m_openPopups.size(); ++i) {
        Popup* popup = m_openPopups[i];
        const Rect& area = popup->geometry();
        if (!dirty.meets(area))
            continue;
        popup->render(canvas, dirty.intersected(area).translated(Point {} - area.topLeft()));
    }
    if (m_toaster)
        m_toaster->paint(canvas, dirty);
    if (m_tooltips)
        m_tooltips->paint(canvas, dirty);
}

bool Window::dispatchMouseWheel(Point point, double dx, double dy)
{
    if (!m_enabled)
        return false;
    m_tooltips->reset();
    if (Popup* popup = topmostPopupAt(point))
        return popup->dispatchMouseWheel(point - popup->geometry().topLeft(), dx, dy);
    return Widget::dispatchMouseWheel(point, dx, dy);
}

void Window::themeChanged()
{
    if (auto style = themeWindowStyle())
        m_style = std::move(style);
}

namespace {

/** What of `rects` lies outside `covered`: each rectangle less `covered` is up to four bands. */
std::vector<Rect> partsOutside(const std::vector<Rect>& rects, const Rect& covered)
{
    std::vector<Rect> parts;
    for (const Rect& rect : rects) {
        const Rect cut = rect.intersected(covered);
        if (cut.isEmpty()) {
            parts.push_back(rect);
            continue;
        }
        const Rect bands[] = {
            { rect.left, rect.top, rect.right, cut.top },
            { rect.left, cut.bottom, rect.right, rect.bottom },
            { rect.left, cut.top, cut.left, cut.bottom },
            { cut.right, cut.top, rect.right, cut.bottom },
        };
        for (const Rect& band : bands) {
            if (!band.isEmpty())
                parts.push_back(band);
        }
    }
    return parts;
}

} // namespace

void Window::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    if (!m_style)
        return;
    // The background only where no opaque widget paints over it: a page's
    // table, sidebar, panels and toolbar leave the gaps between them. Filling
    // a 1080p window once costs a millisecond here.
    constexpr std::size_t largestAreas = 8;
    std::vector<Rect> uncovered { dirty };
    for (const Rect& covered : opaqueAreasIn(dirty, largestAreas))
        uncovered = partsOutside(uncovered, covered);
    for (const Rect& part : uncovered)
        m_style->paint(canvas, part);
}

Rect Window::keyboardFocusRingArea() const
{
    if (!m_focusShownByKeys || !m_focusWidget)
        return {};
    // Round what is shown: a widget cut by a scrolled or narrow ancestor keeps a whole ring.
    Rect shown = Rect::fromPointSize(m_focusWidget->windowPosition(), m_focusWidget->size());
    for (const Widget* w = m_focusWidget->parent(); w; w = w->parent())
        shown = shown.intersected(Rect::fromPointSize(w->windowPosition(), w->size()));
    if (shown.isEmpty())
        return {};
    const auto band = static_cast<std::int32_t>(styleSupport::focusRingWidth);
    return { shown.left - band, shown.top - band, shown.right + band, shown.bottom + band };
}

void Window::paintKeyboardFocusRing(gfx::Canvas* canvas)
{
    const Rect area = keyboardFocusRingArea();
    if (m_style && !area.isEmpty())
        styleSupport::drawFocusRing(*canvas, toRectF(area), 0, m_style->focusRing);
}

void Window::updateKeyboardFocusRing()
{
    if (const Rect area = keyboardFocusRingArea(); !area.isEmpty())
        update(area);
}

void Window::setFocusWidget(Passkey<Widget>, Widget* widget)
{
    updateKeyboardFocusRing(); // where it was
    m_focusWidget = widget;
    updateKeyboardFocusRing();
}

void Window::focusFirstWidget()
{
    if (m_focusWidget)
        return;
    const auto& chain = focusChain();
    if (!chain.empty())
        chain.front()->setFocus(true);
}

void Window::close()
{
    if (m_impl)
        m_impl->destroy();
}

// [SECTION] Popups

Popup* Window::topmostPopupAt(Point point) const
{
    for (auto it = m_openPopups.rbegin(); it != m_openPopups.rend(); ++it) {
        if ((*it)->geometry().contains(point))
            return *it;
    }
    return nullptr;
}

Rect Window::popupArea() const
{
    const Rect client = localRect();
    const auto* app = Application::instance();
    const Rect here = geometry();
    const Rect display
        = app ? app->displayBoundsAt({ here.left + here.width() / 2, here.top + here.height() / 2 }) : Rect {};
    const Rect shown = client.intersected(display.translated(Point {} - here.topLeft()));
    return shown.isEmpty() ? client : shown;
}

void Window::openPopup(Popup* popup)
{
    if (m_tooltips)
        m_tooltips->reset();
    if (!popup || std::find(m_openPopups.begin(), m_openPopups.end(), popup) != m_openPopups.end())
        return;
    if (m_openPopups.empty())
        m_focusBeforePopups = m_focusWidget;
    m_openPopups.push_back(popup);
    popup->setWindowPointer(this);
    // Whoever placed it, it lies on the screen (an opener that places it better has done so).
    popup->move(movedInside(popup->geometry(), popupArea()).topLeft());
    popup->attachToWindow({ this, true }); // its subtree too, and its window position
    popup->setVisible(true);
    // Only the popup's area: a frame that repaints the whole window costs
    // milliseconds, and the popup follows its own moves (repaintWhereItWasAndIs).
    popup->m_layerArea = popup->geometry();
    update(popup->m_layerArea);
}

void Window::addPopup(std::unique_ptr<Popup> popup)
{
    if (!popup)
        return;
    Popup* plain = popup.get();
    m_ownedPopups.push_back(std::move(popup));
    openPopup(plain);
}

void Window::closePopup(Popup* popup)
{
    if (m_pressedPopup == popup)
        m_pressedPopup = nullptr;
    // Keys must never go to a widget inside a closed popup.
    for (Widget* w = m_focusWidget; w; w = w->parent()) {
        if (w == popup) {
            m_focusWidget->setFocus(false);
            break;
        }
    }
    const auto before = m_openPopups.size();
    std::erase(m_openPopups, popup);
    if (m_openPopups.size() != before)
        update(popup->m_layerArea); // the tree under it
    if (m_openPopups.empty()) {
        // A popup that took the keys (a field in it, a press on it) hands them back.
        Widget* giveBack = std::exchange(m_focusBeforePopups, nullptr);
        if (giveBack && !m_focusWidget)
            giveBack->setFocus(true);
    }
    // Deleted at the next frame, never here: a popup may close itself from its own handler.
    auto owned = std::find_if(m_ownedPopups.begin(), m_ownedPopups.end(), [popup](const auto& p) { return p.get() == popup; });
    if (owned != m_ownedPopups.end()) {
        m_closedPopups.push_back(std::move(*owned));
        m_ownedPopups.erase(owned);
    }
}

void Window::closeAllPopups()
{
    const auto open = m_openPopups;
    for (Popup* popup : open) {
        // An earlier close may have deleted a later popup (an owner closing its own popup).
        if (std::find(m_openPopups.begin(), m_openPopups.end(), popup) != m_openPopups.end())
            popup->close();
    }
}

void Window::deleteClosedPopups()
{
    while (!m_closedPopups.empty()) {
        auto doomed = std::move(m_closedPopups);
        m_closedPopups.clear();
        doomed.clear();
    }
}

// [SECTION] Focus

const std::vector<Widget*>& Window::focusChain()
{
    if (m_focusChainStale) {
        m_focusChainCache.clear();
        collectFocusChain(m_focusChainCache);
        m_focusChainStale = false;
    }
    return m_focusChainCache;
}

namespace {

enum class TabDirection { Forward, Backward };

Widget* linkOf(const Widget* widget, TabDirection direction)
{
    return direction == TabDirection::Forward ? widget->nextFocus() : widget->previousFocus();
}

// Visible up to its window (whose own visibility does not matter, as for setFocus).
bool isShown(const Widget* widget)
{
    for (const Widget* w = widget; w; w = w->parent()) {
        if (w == w->window())
            return true;
        if (!w->isVisible())
            return false;
    }
    return false; // not in a window's tree
}

// Where a link to `target` lands: the target itself when it takes focus, else
// its first focusable descendant (last, going backwards), so a link may name a
// whole area (a stack of pages) and Tab enters whichever part of it shows.
Widget* landingIn(Widget* target, TabDirection direction)
{
    if (!isShown(target))
        return nullptr;
    if (target->isFocusable())
        return target;
    std::vector<Widget*> chain;
    target->collectFocusChain(chain);
    if (chain.empty())
        return nullptr;
    return direction == TabDirection::Forward ? chain.front() : chain.back();
}

// Follows explicit focus links from `start`; the first link that lands on a
// shown focusable widget wins. A cycle without one ends the walk.
Widget* followFocusLinks(const Widget* start, TabDirection direction)
{
    std::unordered_set<const Widget*> seen;
    for (Widget* w = linkOf(start, direction); w && seen.insert(w).second; w = linkOf(w, direction)) {
        if (Widget* landing = landingIn(w, direction))
            return landing;
    }
    return nullptr;
}

// Tab from the last focusable widget of an area that has a link of its own
// (Shift+Tab from the first) leaves the area along that link; the innermost
// such area decides.
Widget* leaveLinkedArea(Widget* focus, TabDirection direction)
{
    for (Widget* area = focus->parent(); area && area != focus->window(); area = area->parent()) {
        if (!linkOf(area, direction))
            continue;
        std::vector<Widget*> chain;
        area->collectFocusChain(chain);
        const Widget* edge = chain.empty() ? nullptr : direction == TabDirection::Forward ? chain.back() : chain.front();
        if (edge != focus)
            return nullptr; // the focus moves on inside the area
        return followFocusLinks(area, direction);
    }
    return nullptr;
}

Widget* linkedTabTarget(Widget* focus, TabDirection direction)
{
    if (!focus)
        return nullptr;
    if (Widget* linked = followFocusLinks(focus, direction))
        return linked;
    return leaveLinkedArea(focus, direction);
}

} // namespace

void Window::focusNext()
{
    if (Widget* linked = linkedTabTarget(m_focusWidget, TabDirection::Forward)) {
        linked->setFocus(true);
        return;
    }
    const auto& chain = focusChain();
    if (chain.empty())
        return;
    auto it = std::find(chain.begin(), chain.end(), m_focusWidget);
    Widget* next = (it == chain.end() || std::next(it) == chain.end()) ? chain.front() : *std::next(it);
    next->setFocus(true);
}

void Window::focusPrevious()
{
    if (Widget* linked = linkedTabTarget(m_focusWidget, TabDirection::Backward)) {
        linked->setFocus(true);
        return;
    }
    const auto& chain = focusChain();
    if (chain.empty())
        return;
    auto it = std::find(chain.begin(), chain.end(), m_focusWidget);
    Widget* previous = (it == chain.end() || it == chain.begin()) ? chain.back() : *std::prev(it);
    previous->setFocus(true);
}

// [SECTION] Input

void Window::onMousePress(Point point, MouseButton button, KeyModifier modifiers)
{
    if (!m_enabled)
        return;
    updateKeyboardFocusRing();
    m_focusShownByKeys = false;
    m_tooltips->reset();
    if (m_toaster->mousePress(point, button, modifiers)) {
        abandonPress(); // the widgets' press gets no release now: a toast takes it
        return;
    }
    if (m_openPopups.empty()) {
        dispatchMousePress(point, button, modifiers);
        return;
    }
    abandonPress(); // a popup takes this press and its release
    if (Popup* popup = topmostPopupAt(point)) {
        m_pressedPopup = popup;
        popup->dispatchMousePress(point - popup->geometry().topLeft(), button, modifiers);
        return;
    }
    closeAllPopups(); // the press only closes them; the tree does not see it
}

void Window::onMouseRelease(Point point, MouseButton button, KeyModifier modifiers)
{
    if (!m_enabled)
        return;
    m_tooltips->reset();
    if (m_toaster->mouseRelease(point, button, modifiers))
        return;
    if (Popup* popup = std::exchange(m_pressedPopup, nullptr)) {
        popup->dispatchMouseRelease(point - popup->geometry().topLeft(), button, modifiers);
        return;
    }
    dispatchMouseRelease(point, button, modifiers);
}

void Window::onMouseMove(Point point)
{
    if (!m_enabled)
        return;
    if (m_toaster->mouseMove(point)) {
        m_tooltips->reset();
        // The pointer is on a toast now: what it hovered below must not stay lit.
        if (Widget* hovered = std::exchange(m_hoveredChild, nullptr))
            hovered->dispatchMouseLeave(mapToChild(point, hovered));
        return;
    }
    if (Popup* popup = topmostPopupAt(point)) {
        m_tooltips->reset();
        popup->dispatchMouseMove(point - popup->geometry().topLeft());
        return;
    }
    m_tooltips->mouseMoved(point);
    dispatchMouseMove(point);
}

void Window::onMouseEnter(Point point)
{
    if (m_enabled)
        dispatchMouseEnter(point);
}

void Window::onMouseLeave(Point point)
{
    m_tooltips->reset();
    dispatchMouseLeave(point);
}

bool Window::onKeyPress(Key key, KeyModifier modifiers, const std::string& text)
{
    if (!m_enabled)
        return false;
    if (keyFilter && keyFilter(key, modifiers, text))
        return true;
    m_tooltips->reset();
    if (!m_openPopups.empty())
        return m_openPopups.back()->dispatchKeyPress(key, modifiers, text);
    // An Alt chord naming a menu opens it whatever has the focus: a text field
    // would otherwise take Alt+F as typing.
    if (openMnemonic(modifiers, text))
        return true;
    if (m_focusWidget && m_focusWidget->dispatchKeyPress(key, modifiers, text))
        return true;
    if (m_shortcuts && m_shortcuts->triggerMatchingShortcut(key, modifiers, text))
        return true; // the action may have replaced the menu bar, and with it the table
    if (key != Key::Tab)
        return dispatchKeyPress(key, modifiers, text);
    m_focusShownByKeys = true;
    if (hasFlag(modifiers, KeyModifier::Shift))
        focusPrevious();
    else
        focusNext();
    updateKeyboardFocusRing(); // also where the focus stayed
    return true;
}

bool Window::triggerMenuShortcut(Key key, KeyModifier modifiers, const std::string& text)
{
    return m_shortcuts && m_shortcuts->triggerMatchingShortcut(key, modifiers, text);
}

// Alt (Shift may be held) with one byte of text opens the menu whose title starts with it.
bool Window::openMnemonic(KeyModifier modifiers, const std::string& text)
{
    const KeyModifier commandKeys = modifiers & (KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta);
    return commandKeys == KeyModifier::Alt && text.size() == 1 && m_menuBarWidget
        && m_menuBarWidget->openMnemonic(text[0]);
}

void Window::setMenuBar(std::unique_ptr<MenuBar> bar)
{
    // The widget goes first: it closes a menu it still shows, whose callbacks refer to it.
    if (MenuBarWidget* widget = std::exchange(m_menuBarWidget, nullptr))
        removeChild(widget);
    m_shortcuts.reset();
    m_menuBar = std::move(bar);
    if (m_menuBar) {
        m_shortcuts = std::make_unique<MenuShortcutTable>();
        m_shortcuts->rebuildShortcutItems(m_menuBar.get()); // and follows the bar from now on
        auto widget = std::make_unique<MenuBarWidget>(m_menuBar.get(), nullptr);
        widget->setGeometry({ 0, 0, width(), 28 });
        // Known before it is added: adding relayouts, and the window's layout must leave the bar alone.
        m_menuBarWidget = widget.get();
        addChild(std::move(widget));
    }
    relayout();
    update();
}

bool Window::onKeyRelease(Key key, KeyModifier modifiers, const std::string& text)
{
    if (!m_enabled)
        return false;
    m_tooltips->reset();
    Widget* target = !m_openPopups.empty() ? m_openPopups.back() : m_focusWidget ? m_focusWidget : this;
    return target->dispatchKeyRelease(key, modifiers, text);
}

void Window::onCloseRequested()
{
    CloseEvent event(this);
    if (closeRequested.hasConnections()) {
        closeRequested.emit(event);
        if (event.isAccepted())
            return;
    }
    close();
}

// [SECTION] Native window state

void Window::setTitle(const std::string& title)
{
    if (m_impl)
        m_impl->setTitle(title);
}

const std::string& Window::title() const
{
    static const std::string none;
    return m_impl ? m_impl->title() : none;
}

void Window::maximize()
{
    if (m_impl)
        m_impl->maximize();
}

void Window::minimize()
{
    if (m_impl)
        m_impl->minimize();
}

void Window::restore()
{
    if (m_impl)
        m_impl->restore();
}

bool Window::isMaximized() const { return m_impl && m_impl->isMaximized(); }

bool Window::isMinimized() const { return m_impl && m_impl->isMinimized(); }

void Window::setCursor(CursorShape shape)
{
    if (m_impl)
        m_impl->setCursor(shape);
}

Point Window::contentOrigin() const { return m_impl ? m_impl->contentOrigin() : Point {}; }

void Window::activate()
{
    if (m_impl && m_impl->isShown())
        m_impl->activate();
}

void Window::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_impl)
        m_impl->setEnabled(enabled);
}

void Window::setResizable(bool resizable)
{
    m_resizable = resizable;
    if (m_impl)
        m_impl->setResizable(resizable);
}

void Window::setMinimumSize(Size size)
{
    m_askedMinimumSize = size;
    fitMinimumSizeToDisplay();
}

void Window::fitMinimumSizeToDisplay()
{
    Size fitting = m_askedMinimumSize;
    const auto* app = Application::instance();
    const Rect here = geometry();
    const Rect display
        = app ? app->displayBoundsAt({ here.left + here.width() / 2, here.top + here.height() / 2 }) : Rect {};
    if (!display.isEmpty()) {
        fitting.width = std::min(fitting.width, display.width());
        fitting.height = std::min(fitting.height, display.height());
    }
    if (fitting == m_minimumSize)
        return;
    m_minimumSize = fitting;
    if (m_impl)
        m_impl->setMinimumSize(fitting);
}

void Window::startDrag(DataTransfer payload, DropAction allowed, std::optional<DragImage> image)
{
    // The drag consumes the release of the press that started it.
    m_pressedPopup = nullptr;
    m_dragTracker->setPayload(payload);
    if (m_impl)
        m_impl->startDrag(std::move(payload), allowed, std::move(image));
}

void Window::forgetWidget(Passkey<Widget>, Widget* widget)
{
    if (widget == m_menuBarWidget)
        m_menuBarWidget = nullptr; // taken out of the tree or destroyed (clearChildren)
    // Before the popups below close: the last one to close gives this focus back.
    if (m_focusBeforePopups && widget->containsInSubtree(m_focusBeforePopups))
        m_focusBeforePopups = nullptr;
    // A popup anchored in the subtree (its context menu, a dropdown) closes with it: the
    // context menu it shows is about to be freed, and the anchor must not be read again.
    for (Popup* popup : std::vector<Popup*>(m_openPopups)) { // closing edits the list
        if (popup->m_anchor && widget->containsInSubtree(popup->m_anchor)) {
            popup->m_anchor = nullptr;
            popup->close();
            // Its creator may keep it beyond this window: it must not reach back into it.
            popup->attachToWindow({ nullptr, true });
        }
    }
    if (m_dragTracker)
        m_dragTracker->forgetWidget(widget);
}

} // namespace glimra::ui
