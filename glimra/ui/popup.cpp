#include "glimra/ui/popup.h"

#include "glimra/ui/window.h"

#include <algorithm>

namespace glimra::ui {

Popup::Popup(Widget* anchor, int width, int height)
    : Widget(Rect::fromXYWH(0, 0, width, height))
    , m_anchor(anchor)
    , m_open(anchor != nullptr)
{
    if (anchor)
        setWindowPointer(anchor->window());
}

Popup::~Popup()
{
    Popup::close();
    // Also a popup opened without an anchor (never "open"): the window must
    // not keep a pointer to it.
    if (Window* window = this->window())
        window->closePopup(this);
}

void Popup::close()
{
    if (!m_open || !window())
        return;
    window()->closePopup(this);
    m_open = false;
}

void Popup::placeNearAnchor(int placement)
{
    if (!m_anchor || !window())
        return;
    const Point a = m_anchor->windowPosition();
    const Size anchorSize = m_anchor->size();
    const Size own = size();
    Point topLeft;
    switch (placement) {
    case 0: topLeft = { a.x, a.y + anchorSize.height }; break;
    case 1: topLeft = { a.x + anchorSize.width - own.width, a.y + anchorSize.height }; break;
    case 2: topLeft = { a.x, a.y - own.height }; break;
    case 3: topLeft = { a.x - own.width, a.y }; break;
    case 4: topLeft = { a.x + anchorSize.width, a.y }; break;
    default: break;
    }
    move(topLeft); // a popup's window position is its top-left; move recomputes its subtree
}

void Popup::positionChangedEvent(PositionChangedEvent&) { repaintWhereItWasAndIs(); }

void Popup::sizeChangedEvent(SizeChangedEvent& event)
{
    Widget::sizeChangedEvent(event);
    repaintWhereItWasAndIs();
}

void Popup::repaintWhereItWasAndIs()
{
    // The window paints its popups over the tree and repaints only what is
    // dirty: a popup that moved or shrank leaves its old pixels until the
    // tree under them is painted again.
    Window* window = this->window();
    if (!window || std::ranges::find(window->openPopups(), this) == window->openPopups().end())
        return;
    window->update(m_layerArea);
    m_layerArea = geometry();
    window->update(m_layerArea);
}

} // namespace glimra::ui
