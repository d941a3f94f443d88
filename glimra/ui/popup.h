#pragma once

#include "glimra/ui/widget.h"

namespace glimra::ui {

/**
 * A floating widget shown in its window's popup layer, above every ordinary
 * widget (menus, dropdowns, tooltips, floating panels). Its geometry is in
 * window coordinates. The window routes input to open popups first and paints
 * them after its tree.
 *
 * Owned either by the window (Window::addPopup; deleted at the next frame after
 * it closes, so it may close itself from its own handler) or by its creator
 * (Window::openPopup; deleting it while open takes it out of the layer first).
 */
class Popup : public Widget {
public:
    /** Sized (0, 0)-(width, height), normalised; takes the anchor's window and is open when anchored. */
    Popup(Widget* anchor, int width, int height);
    ~Popup() override;

    /** Takes the popup out of its window's layer, once. Overrides notify their owner, then call this. */
    virtual void close();

    bool isOpen() const { return m_open; }
    Widget* anchor() const { return m_anchor; }

    /**
     * 0 below, left edges aligned; 1 below, right edges aligned; 2 above; 3
     * left of; 4 right of; else the window origin. Where the side asked for
     * has no room in the window's popup area and the opposite one has, the
     * popup opens there; it is then moved inside the area.
     */
    void placeNearAnchor(int placement);

protected:
    void positionChangedEvent(PositionChangedEvent& event) override;
    void sizeChangedEvent(SizeChangedEvent& event) override;

private:
    friend class Window;

    /** Repaints where the popup was in its window's layer and where it is now. */
    void repaintWhereItWasAndIs();

    Widget* m_anchor = nullptr;
    bool m_open = false;
    // While the popup is in its window's layer, the area it was last shown
    // in: a move or a resize repaints the tree under that area.
    Rect m_layerArea;
};

} // namespace glimra::ui
