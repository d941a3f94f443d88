#include "glimra/ui/popup.h"

#include "glimra/ui/popupPlacement.h"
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
    const Rect anchor = Rect::fromPointSize(m_anchor->windowPosition(), m_anchor->size());
    const Size own = size();
    const Rect area = window()->popupArea();
    // A side without room for the popup gives way to the opposite one where that has it.
    const bool roomBelow = anchor.bottom + own.height <= area.bottom;
    const bool roomAbove = anchor.top - own.height >= area.top;
    const bool roomLeft = anchor.left - own.width >= area.left;
    const bool roomRight = anchor.right + own.width <= area.right;
    const bool below = roomBelow || !roomAbove;
    const bool above = roomAbove || !roomBelow;
    Point topLeft;
    switch (placement) {
    case 0: topLeft = { anchor.left, below ? anchor.bottom : anchor.top - own.height }; break;
    case 1: topLeft = { anchor.right - own.width, below ? anchor.bottom : anchor.top - own.height }; break;
    case 2: topLeft = { anchor.left, above ? anchor.top - own.height : anchor.bottom }; break;
    case 3: topLeft = { roomLeft || !roomRight ? anchor.left - own.width : anchor.right, anchor.top }; break;
    case 4: topLeft = { roomRight || !roomLeft ? anchor.right : anchor.left - own.width, anchor.top }; break;
    default: break;
    }
    // A popup's window position is its top-left; move recomputes its subtree.
    move(movedInside(Rect::fromPointSize(topLeft, own), area).topLeft());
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
